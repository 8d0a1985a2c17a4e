#pragma once
// Files dropped on a page that only has their bytes (the browser never tells a page where a
// dropped file lives): each streamed into its target folder by the rules of copying files
// there, without ever holding the whole file in memory.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// One plain file name that a dropped file may take (check_dropped_file_name): never an
// item's _meta.json or _voice.json, nor one of our temporary names.
Result<void> check_upload_name(std::string_view name);

// A file being written: the bytes go to a temporary file beside the target, which takes the
// target's name, or when a file has it the first free name after it ("a (2).png"), only
// when commit() succeeds. Nothing is ever replaced. Dropped before that, the temporary file
// is removed.
class UploadedFile {
public:
    // Refuses a bad name, then prepares the folder (inside the library in force, created
    // when missing: prepare_folder_in_library) and opens the temporary file.
    static Result<std::unique_ptr<UploadedFile>> open(const std::string& target_folder, std::string_view name);
    ~UploadedFile();
    UploadedFile(const UploadedFile&) = delete;
    UploadedFile& operator=(const UploadedFile&) = delete;

    Result<void> append(std::string_view bytes);
    // Flushes to disk and moves into place; answers the name the file was stored under.
    Result<std::string> commit();

private:
    UploadedFile(int descriptor, std::string temporary, std::string folder, std::string name);
    Result<void> flush_buffer();

    int descriptor_;
    std::string temporary_;
    std::string folder_;
    std::string name_;
    std::string buffer_;
};

}  // namespace fig

#pragma once
// Files dropped on a page that only has their bytes (the browser never tells a page where a
// dropped file lives): each streamed into its target folder by the rules of copying files
// there, without ever holding the whole file in memory.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// One plain file name (item-name rules) that is not one of the library's own records:
// an upload never replaces an item's _meta.json or _voice.json.
Result<void> check_upload_name(std::string_view name);

// A file being written: the bytes go to a temporary file beside the target, which replaces
// a file of the target's name only when commit() succeeds. Dropped before that, the
// temporary file is removed and the old file stays as it was.
class UploadedFile {
public:
    // Refuses a bad name, then prepares the folder (inside the library in force, created
    // when missing: prepare_folder_in_library) and opens the temporary file.
    static Result<std::unique_ptr<UploadedFile>> open(const std::string& target_folder, std::string_view name);
    ~UploadedFile();
    UploadedFile(const UploadedFile&) = delete;
    UploadedFile& operator=(const UploadedFile&) = delete;

    Result<void> append(std::string_view bytes);
    // Flushes to disk and renames into place.
    Result<void> commit();

private:
    UploadedFile(int descriptor, std::string temporary, std::string destination);
    Result<void> flush_buffer();

    int descriptor_;
    std::string temporary_;
    std::string destination_;
    std::string buffer_;
};

}  // namespace fig

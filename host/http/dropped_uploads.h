#pragma once
// Files dropped on a page that only has their bytes (the browser never tells a page where a
// dropped file lives): written into the target folder by the rules of copying files there.
#include <string>
#include <vector>

#include "common/result.h"

namespace fig {

struct UploadedFile {
    std::string name;         // must be one plain file name
    std::string data_base64;  // the file's bytes, standard base64
};

// Creates target_folder with its missing parents (failure: the system's text, nothing
// written), then writes each file under its name, replacing a file of that name
// atomically (temporary file beside it, then rename). Entries whose name is not a single
// name (empty, ".", "..", a "/" or NUL) or whose data is not base64, and writes that fail,
// are skipped like failed copies. Returns how many were written.
Result<int> write_uploaded_files(const std::string& target_folder, const std::vector<UploadedFile>& files);

}  // namespace fig

#include "host/http/dropped_uploads.h"

#include "common/files.h"
#include "common/item_name.h"
#include "fileactions/base64.h"

namespace fig {

Result<int> write_uploaded_files(const std::string& target_folder, const std::vector<UploadedFile>& files) {
    TRY(create_directories(target_folder));
    int written = 0;
    for (const UploadedFile& file : files) {
        if (!check_item_name(file.name).ok())
            continue;
        const auto bytes = decode_base64(file.data_base64);
        if (!bytes)
            continue;
        if (write_file_atomically(join_path(target_folder, file.name), *bytes, Overwrite::Yes).ok())
            ++written;
    }
    return written;
}

}  // namespace fig

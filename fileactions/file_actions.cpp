#include "fileactions/file_actions.h"

#include <cerrno>

#include "common/files.h"
#include "common/system_error.h"
#include "fileactions/file_copy.h"
#include "fileactions/library_folder.h"
#include "fileactions/opener.h"
#include "fileactions/path_argument.h"
#include "fileactions/profile_template.h"

namespace fig {
namespace {

Result<void> with_prefix(Result<void> result, const char* prefix) {
    if (result.ok())
        return result;
    return make_error(prefix + result.error());
}

}  // namespace

Result<void> open_folder(const std::string& path) {
    TRY(check_absolute_path(path));
    if (!path_exists(path))
        TRY(create_directories(path));
    return with_prefix(open_with_default_application(path), "Failed to open folder: ");
}

Result<void> reveal_in_finder(const std::string& path) {
    TRY(check_absolute_path(path));
    if (!path_exists(path))
        return make_error("File does not exist");
    return with_prefix(reveal_in_file_manager(path), "Failed to reveal in Finder: ");
}

Result<void> open_profile(const std::string& path, const std::string& name) {
    TRY(check_absolute_path(path));
    if (!path_exists(path)) {
        TRY(create_directories(parent_path(path)));
        // Overwrite::No: a profile the user saved in the meantime is theirs and stays.
        auto written = write_file_atomically(path, profile_template(name), Overwrite::No);
        if (!written.ok() && written.error() != system_message(EEXIST))
            return written;
    }
    return with_prefix(open_in_text_editor(path), "Failed to open profile: ");
}

Result<size_t> copy_files_to_folder(const std::vector<std::string>& files, const std::string& target_folder) {
    TRY(prepare_folder_in_library(target_folder));
    size_t copied = 0;
    for (const std::string& file : files) {
        if (!check_absolute_path(file).ok() || !path_exists(file))
            continue;
        const auto name = last_path_component(file);
        if (!name)
            continue;
        if (copy_file_replacing(file, join_path(target_folder, *name)).ok())
            ++copied;
    }
    return copied;
}

}  // namespace fig

#include "host/ui_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fig {
namespace {

std::filesystem::path folder_beside_executable() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "ui";
    return executable.parent_path().parent_path() / "ui";
}

}  // namespace

Result<std::string> find_ui_folder() {
    const char* override_folder = std::getenv("FIGURARIUM_UI_DIR");
    std::filesystem::path folder = override_folder && *override_folder ? std::filesystem::path(override_folder)
                                                                       : folder_beside_executable();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(folder, error);
    if (!error)
        folder = absolute;
    if (!std::filesystem::is_regular_file(folder / "index.html", error))
        return make_error("The page files were not found: " + (folder / "index.html").string() + " is missing");
    return folder.string();
}

}  // namespace fig

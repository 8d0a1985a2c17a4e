#include "host/ui_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fig {
namespace {

// Where the page may sit, seen from the folder of the running host executable: in the
// source tree above a build folder, or where the install rules put it beside the hosts'
// libexec folder. Both are relative, so an installed tree works under any prefix.
std::vector<std::filesystem::path> folders_beside_executable() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {"ui"};
    const std::filesystem::path folder = executable.parent_path();
    return {
        folder.parent_path() / "ui",
        folder.parent_path().parent_path() / "share" / "morvaleth-figurarium" / "ui",
    };
}

bool holds_page(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "index.html", error);
}

std::filesystem::path made_absolute(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(folder, error);
    return error ? folder : absolute;
}

}  // namespace

Result<std::string> find_ui_folder() {
    const char* override_folder = std::getenv("FIGURARIUM_UI_DIR");
    const std::vector<std::filesystem::path> candidates = override_folder && *override_folder
                                                              ? std::vector<std::filesystem::path>{override_folder}
                                                              : folders_beside_executable();
    std::string missing;
    for (const auto& candidate : candidates) {
        const std::filesystem::path folder = made_absolute(candidate);
        if (holds_page(folder))
            return folder.string();
        missing += (missing.empty() ? "" : " and ") + (folder / "index.html").string();
    }
    return make_error("The page files were not found: " + missing + (candidates.size() > 1 ? " are" : " is") +
                      " missing");
}

}  // namespace fig

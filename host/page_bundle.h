#pragma once
// The page's modules bundled into one file at build time (tools/bundle-page.mjs), and its style
// sheets joined into another. Both hosts answer a bundle for the page file it stands for
// (main.js, page.css), so the page loads one script and one style sheet instead of one request
// per file; a bundle that is missing, belongs to another page folder or is older than any file
// it holds is never served, and the loose files answer as before.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fig {

// A page file answered with a bundle: the file the page asks for, the bundle, and its manifest
// (the page folder it was made from and every file it holds).
struct PageBundle {
    const char* entry;
    const char* file;
    const char* manifest;
};

inline constexpr PageBundle page_script_bundle{"main.js", "main.bundle.js", "main.bundle.json"};
inline constexpr PageBundle page_style_bundle{"page.css", "page.bundle.css", "page.bundle.json"};

// The bundle standing for the page file at `relative` (below the page folder), if any.
const PageBundle* page_bundle_for(std::string_view relative);

// Where a bundle for ui_folder may lie: the page folder itself (installed), then the build
// folder's page/ beside the running executable (a build run from the source tree).
std::vector<std::string> page_bundle_folders(const std::string& ui_folder);

// The bundle to answer for ui_folder's file `bundle.entry`, or nothing. A bundle in another
// folder than ui_folder counts only when its manifest names ui_folder as its source (relative
// to the bundle's folder); every file the manifest lists must exist in ui_folder and be no
// newer than the bundle.
std::optional<std::string> fresh_page_bundle(const std::string& ui_folder, const std::vector<std::string>& folders,
                                             const PageBundle& bundle = page_script_bundle);

}  // namespace fig

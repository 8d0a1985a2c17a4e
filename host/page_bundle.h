#pragma once
// The page's modules bundled into one file at build time (tools/bundle-page.mjs). Both hosts
// answer it for the page's main.js, so the page loads one script instead of one request per
// module; a bundle that is missing, belongs to another page folder or is older than any module
// it holds is never served, and the loose modules answer as before.
#include <optional>
#include <string>
#include <vector>

namespace fig {

inline constexpr const char* page_bundle_entry = "main.js";
inline constexpr const char* page_bundle_file = "main.bundle.js";
inline constexpr const char* page_bundle_manifest = "main.bundle.json";

// Where a bundle for ui_folder may lie: the page folder itself (installed), then the build
// folder's page/ beside the running executable (a build run from the source tree).
std::vector<std::string> page_bundle_folders(const std::string& ui_folder);

// The bundle to answer for ui_folder's main.js, or nothing. A bundle in another folder than
// ui_folder counts only when its manifest names ui_folder as its source (relative to the
// bundle's folder); every module the
// manifest lists must exist in ui_folder and be no newer than the bundle.
std::optional<std::string> fresh_page_bundle(const std::string& ui_folder, const std::vector<std::string>& folders);

}  // namespace fig

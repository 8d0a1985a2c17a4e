/*
 * Decides whether a prebuilt bundle may be served in place of a page entry file. page_bundle_for
 * maps a requested path to one of two bundle descriptors, and page_bundle_folders lists where
 * bundles may lie. fresh_page_bundle tries those folders in order and returns the first bundle
 * whose JSON manifest ties it to the canonical page folder and whose listed inputs all exist there
 * and are no newer than it. Any filesystem or parse error marks a candidate stale instead of
 * raising an error.
 */
#include "host/page_bundle.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "common/json.h"

namespace fig {
namespace {

namespace fs = std::filesystem;

// An empty result never equals a resolved page folder, so a path that cannot be resolved makes the
// comparison fail.
fs::path canonical_or_empty(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? fs::path() : canonical;
}

// A module path the manifest may name: relative, and never leaving the page folder.
bool is_module_path(const std::string& path) {
    // This rejects empty, absolute and NUL-containing paths, and the loop below rejects any "." or
    // ".." component. Even "lib/../x.js" fails.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    for (const auto& part : fs::path(path))
        if (part == ".." || part == ".")
            return false;
    return true;
}

bool bundle_is_fresh(const fs::path& ui, const fs::path& folder, const PageBundle& made) {
    std::error_code error;
    const fs::path bundle = folder / made.file;
    if (!fs::is_regular_file(bundle, error))
        return false;
    const auto bundle_time = fs::last_write_time(bundle, error);
    if (error)
        return false;
    // The manifest is read with a 1 MiB cap (1024 × 1024 bytes), and an unreadable one makes the
    // bundle stale.
    auto text = read_file((folder / made.manifest).string(), 1024 * 1024);
    if (!text.ok())
        return false;
    auto manifest = parse_json_strict(text.value());
    if (!manifest.ok() || !manifest.value().is_object())
        return false;
    const Json& record = manifest.value();
    // A bundle beside the page needs no source entry. Elsewhere, "source" is resolved from the
    // bundle's folder and must canonicalize to the page folder, as "../../ui" from build/page
    // might.
    if (canonical_or_empty(folder) != ui) {
        if (!record.contains("source") || !record["source"].is_string() ||
            canonical_or_empty(folder / record["source"].get<std::string>()) != ui)
            return false;
    }
    // An empty inputs list is refused, so a manifest naming no files cannot vouch for a bundle.
    if (!record.contains("inputs") || !record["inputs"].is_array() || record["inputs"].empty())
        return false;
    for (const auto& input : record["inputs"]) {
        if (!input.is_string() || !is_module_path(input.get<std::string>()))
            return false;
        const fs::path module = ui / input.get<std::string>();
        if (!fs::is_regular_file(module, error))
            return false;
        const auto module_time = fs::last_write_time(module, error);
        // The comparison is strict, so an input with the same timestamp as the bundle still counts
        // as fresh.
        if (error || module_time > bundle_time)
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> page_bundle_folders(const std::string& ui_folder) {
    std::vector<std::string> folders{ui_folder};
    std::error_code error;
    // If the executable's link cannot be read, only ui_folder is searched.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back((executable.parent_path() / "page").string());
    return folders;
}

const PageBundle* page_bundle_for(std::string_view relative) {
    for (const PageBundle* bundle : {&page_script_bundle, &page_style_bundle})
        if (relative == bundle->entry)
            return bundle;
    return nullptr;
}

std::optional<std::string> fresh_page_bundle(const std::string& ui_folder, const std::vector<std::string>& folders,
                                             const PageBundle& bundle) {
    const fs::path ui = canonical_or_empty(ui_folder);
    if (ui.empty())
        return std::nullopt;
    // Earlier folders win, so a fresh bundle in the page folder itself is preferred over the build
    // folder.
    for (const auto& folder : folders)
        if (bundle_is_fresh(ui, folder, bundle))
            return (fs::path(folder) / bundle.file).string();
    return std::nullopt;
}

}  // namespace fig

/*
 * Decides which folders a write on an item's behalf may use. writable_category_folder refuses a
 * category folder that is a link resolving outside the root. writable_item_folder builds on it and
 * also requires the item folder to exist, to be a folder and to resolve strictly below the root.
 * check_item_of_path reads category and item out of a path spelled below the root and applies
 * writable_item_folder to them.
 */
#include "library/item_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "common/resolved_paths.h"
#include "common/utf8.h"
#include "library/layout.h"

namespace fig {
namespace {

// Both paths are resolved, so links on either side are followed before comparing. A path that
// cannot be resolved counts as outside, and the root itself is not inside.
bool lies_inside(const std::string& path, const std::string& root) {
    const auto resolved = resolved_path(path);
    const auto resolved_root = resolved_path(root);
    return resolved && resolved_root && is_strictly_below(*resolved, *resolved_root);
}

std::string link_refusal(std::string_view what) {
    return std::string(what) + " is a link to a folder outside the library; the application does not write through it";
}

// The part of path after root, when path is spelled below root (trailing "/" of root ignored).
std::optional<std::string_view> spelled_below(std::string_view path, std::string_view root) {
    // "/lib//" becomes "/lib", while "/" stays "/" because the loop stops at one character.
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root == "/")
        return path.size() > 1 ? std::optional(path.substr(1)) : std::nullopt;
    // The byte after root must be '/', so "/lib2/x" is not below "/lib". A path equal to root, or
    // to root plus "/", gives nothing.
    if (path.size() <= root.size() + 1 || !path.starts_with(root) || path[root.size()] != '/')
        return std::nullopt;
    return path.substr(root.size() + 1);
}

}  // namespace

std::string_view item_noun(std::string_view category) {
    if (category == characters_folder)
        return "character";
    if (category == locations_folder)
        return "location";
    if (category == projects_folder)
        return "project";
    return "item";
}

Result<std::string> writable_category_folder(const std::string& root, std::string_view category) {
    std::string folder = join_path(root, category);
    struct stat status {};
    // Only a link is checked: a missing or plain folder passes, and so does a link that resolves
    // inside the root.
    if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && !lies_inside(folder, root))
        return make_error(link_refusal("The folder " + std::string(category)));
    return folder;
}

Result<std::string> writable_item_folder(const std::string& root, std::string_view category, const std::string& name) {
    const std::string category_folder = TRY(writable_category_folder(root, category));
    const std::string folder = join_path(category_folder, name);
    const std::string named = "The " + std::string(item_noun(category)) + " " + quote_json_string(to_valid_utf8(name));
    if (!path_exists(folder))
        return make_error(named + " no longer exists");
    if (!is_directory(folder))
        return make_error(named + " is not a folder");
    if (!lies_inside(folder, root))
        return make_error(link_refusal(named));
    return folder;
}

Result<void> check_item_of_path(const std::string& root, const std::string& path) {
    const auto below = spelled_below(path, root);
    if (!below)
        return {};
    // Empty parts ("a//b") are skipped as the system skips them.
    std::vector<std::string_view> parts;
    // At most two parts are taken, so "Characters//Ann/Shots" gives "Characters" and "Ann". The <=
    // lets a last part without a trailing slash end at size().
    for (size_t start = 0; start <= below->size() && parts.size() < 2;) {
        const size_t end = std::min(below->find('/', start), below->size());
        if (end > start)
            parts.push_back(below->substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() < 2)
        return {};
    const std::string_view category = parts[0];
    const std::string_view item = parts[1];
    // Paths in any other top-level folder of the root pass unchecked.
    if (category != characters_folder && category != locations_folder && category != projects_folder)
        return {};
    TRY(writable_item_folder(root, category, std::string(item)));
    return {};
}

}  // namespace fig

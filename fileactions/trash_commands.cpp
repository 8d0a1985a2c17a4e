#include "fileactions/trash_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "common/files.h"
#include "common/folder_lock.h"
#include "common/item_name.h"
#include "common/json.h"
#include "common/utf8.h"
#include "fileactions/path_argument.h"
#include "fileactions/trash.h"
#include "library/layout.h"
#include "settings/settings.h"

namespace fig {
namespace {

std::optional<std::string> real_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return std::nullopt;
    return std::string(resolved);
}

bool is_at_or_below(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

std::string outside_root(const std::string& path) {
    return "Only files below the library root can be moved to the trash: " + to_valid_utf8(path);
}

std::string restore_outside_root(const std::string& path) {
    return "Only files that lay below the library root can be restored from the trash: " + to_valid_utf8(path);
}

// path with its folders resolved (the last name kept as it is, so a link is trashed rather
// than what it points to), when that lies strictly below the library root.
Result<std::string> resolve_below_root(const std::string& root, const std::string& path) {
    TRY(check_absolute_path(path));
    const auto name = last_path_component(path);
    const auto real_root = real_path(root);
    const auto folder = real_path(parent_path(path));
    if (!name || *name == "." || *name == ".." || !real_root || !folder || !is_at_or_below(*folder, *real_root))
        return make_error(outside_root(path));
    return join_path(*folder, *name);
}

Result<std::string> real_root_of(const std::string& root) {
    const auto real = real_path(root);
    if (!real)
        return make_error(outside_root(root));
    return *real;
}

std::string trashed_json(const TrashedFile& trashed) {
    return to_compact_json(Json{{"originalPath", trashed.original_path}, {"trashedName", trashed.trashed_name}});
}

}  // namespace

Result<std::string> trash_item(const std::string& item_type, const std::string& name) {
    const std::string root = TRY(require_root_folder());
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    const std::string folder = TRY(resolve_below_root(root, join_path(join_path(root, category), name)));
    if (!is_directory(folder))
        return make_error(quote_json_string(to_valid_utf8(name)) + " is not in " + std::string(category));
    // Under the lock the record writers take (as rename does), so no record is being
    // written into the folder while it moves, least of all while it is copied to a trash on
    // another file system.
    const FolderLock lock =
        TRY(FolderLock::acquire(item_type == kind_projects ? join_path(root, category) : folder));
    const TrashedFile trashed = TRY(move_to_trash(folder, TRY(real_root_of(root))));
    return trashed_json(trashed);
}

Result<std::string> trash_file(const std::string& path) {
    const std::string root = TRY(require_root_folder());
    const std::string file = TRY(resolve_below_root(root, path));
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return make_error("Not a file: " + path);
    const TrashedFile trashed = TRY(move_to_trash(file, TRY(real_root_of(root))));
    return trashed_json(trashed);
}

Result<void> restore_from_trash(const std::string& original_path, const std::string& trashed_name) {
    const std::string root = TRY(require_root_folder());
    TRY(check_absolute_path(original_path));
    const auto real_root = real_path(root);
    // The original place may be gone with its folders; its resolved existing part must lie
    // below the root and the rest must not climb out again.
    std::string existing = parent_path(original_path);
    std::string rest = file_name_of(original_path);
    while (existing != "/" && !path_exists(existing)) {
        rest = file_name_of(existing) + "/" + rest;
        existing = parent_path(existing);
    }
    const auto real_existing = real_path(existing);
    bool climbs = false;
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view part = std::string_view(rest).substr(start, end - start);
        climbs = climbs || part.empty() || part == "." || part == "..";
        start = end + 1;
    }
    if (!real_root || !real_existing || climbs || !is_at_or_below(*real_existing, *real_root))
        return make_error(restore_outside_root(original_path));
    return restore_trashed(join_path(*real_existing, rest), trashed_name);
}

}  // namespace fig

#include "library/item_rename.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/files.h"
#include "common/folder_lock.h"
#include "common/item_name.h"
#include "common/json.h"
#include "common/rename_no_replace.h"
#include "common/system_error.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/meta_update.h"
#include "library/scanner.h"
#include "settings/settings.h"

namespace fig {
namespace {

std::string quoted(const std::string& name) { return quote_json_string(name); }

// Replaces name by new_name in one membership list; a list that held both keeps one entry.
bool replace_member(std::vector<std::string>& members, const std::string& name, const std::string& new_name) {
    if (std::find(members.begin(), members.end(), name) == members.end())
        return false;
    std::vector<std::string> replaced;
    for (const std::string& member : members) {
        const std::string& kept = member == name ? new_name : member;
        if (std::find(replaced.begin(), replaced.end(), kept) == replaced.end())
            replaced.push_back(kept);
    }
    members = std::move(replaced);
    return true;
}

// Every project that lists the item, under the lock every project writer takes; each failure
// as "Project (reason)".
std::vector<std::string> rewrite_memberships(const std::string& root, const std::string& item_type,
                                             const std::string& name, const std::string& new_name) {
    const std::string projects = join_path(root, projects_folder);
    if (!is_directory(projects))
        return {};
    auto lock = FolderLock::acquire(projects);
    if (!lock.ok())
        return {"all of them (" + lock.error() + ")"};
    std::vector<std::string> failures;
    for (const std::string& project : list_item_folders(projects)) {
        auto rewritten = update_meta_record(project, [&](MetaRecord& record) {
            return replace_member(item_type == kind_characters ? record.personen : record.orte, name, new_name);
        });
        if (!rewritten.ok())
            failures.push_back(quoted(file_name_of(project)) + " (" + rewritten.error() + ")");
    }
    return failures;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

Result<void> rename_item(const std::string& item_type, const std::string& name, const std::string& new_name) {
    const std::string root = TRY(require_root_folder());
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    TRY(check_new_item_name(new_name));
    if (name == new_name)
        return {};
    const std::string category_folder = TRY(writable_category_folder(root, category));
    const std::string from = join_path(category_folder, name);
    const std::string to = join_path(category_folder, new_name);
    if (!is_directory(from))
        return make_error(quoted(name) + " is not in " + std::string(category));
    TRY(writable_item_folder(root, category, name));
    const std::string exists = quoted(new_name) + " already exists in " + std::string(category);
    if (path_exists(to))
        return make_error(exists);

    std::vector<std::string> failures;
    {
        // A project's folder and record are guarded by the Projects folder's lock, a
        // character's or location's record by its own folder's lock, which stays with the
        // folder when it moves: a writer waiting for it finds the folder gone, rather than
        // writing a record into a folder that has just been renamed under it.
        const FolderLock lock = TRY(FolderLock::acquire(item_type == kind_projects ? category_folder : from));
        if (auto moved = rename_no_replace(from, to); !moved.ok())
            return make_error(moved.error() == system_message(EEXIST) ? exists : moved.error());
        auto own = update_meta_record(to, [&](MetaRecord& record) {
            record.name = new_name;
            return true;
        });
        if (!own.ok())
            failures.push_back("its own " + std::string(meta_file_name) + " (" + own.error() + ")");
    }
    if (item_type != kind_projects) {
        for (std::string& failure : rewrite_memberships(root, item_type, name, new_name))
            failures.push_back("project " + failure);
    }
    if (!failures.empty())
        return make_error("The folder " + quoted(name) + " was renamed to " + quoted(new_name) +
                          ", but these records still name " + quoted(name) + ": " + joined(failures));
    return {};
}

}  // namespace fig

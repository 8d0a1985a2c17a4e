/*
 * Checks the names to add against the characters or locations folder, then, holding the Projects
 * folder's lock, reads the project's record once. It drops the names to remove, appends the new
 * ones and saves once if anything changed. members_change_to_json turns the outcome into the
 * page's answer.
 */
#include "library/project_members.h"

#include <algorithm>
#include <unordered_set>

#include "common/files.h"
#include "common/folder_lock.h"
#include "common/item_name.h"
#include "library/item_commands.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/meta_record.h"
#include "settings/settings.h"

namespace fig {

Result<MembersChange> change_project_members(const std::string& project, const std::string& item_type,
                                             const std::vector<std::string>& add,
                                             const std::vector<std::string>& remove) {
    if (item_type != kind_characters && item_type != kind_locations)
        return make_error("Unknown member type \"" + item_type + "\": expected personen or orte");
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(project));
    const std::string projects = join_path(root, projects_folder);
    // The same message serves when the Projects folder is absent and when the project's folder
    // cannot be found under the lock.
    const std::string missing = quote_json_string(project) + " is not in " + std::string(projects_folder);
    if (!is_directory(projects))
        return make_error(missing);
    const std::string members_folder = join_path(root, category_for_prompt_item(item_type));

    MembersChange change;
    std::vector<std::string> addable;
    // Added names are checked before the lock is taken, and only for a valid name and an existing
    // folder. A failing name is recorded and the rest still go ahead.
    for (const std::string& name : add) {
        if (auto valid = check_item_name(name); !valid.ok())
            change.failures.push_back({name, valid.error()});
        else if (!is_directory(join_path(members_folder, name)))
            change.failures.push_back(
                {name, quote_json_string(name) + " is not in " + std::string(category_for_prompt_item(item_type))});
        else
            addable.push_back(name);
    }

    TRY(writable_category_folder(root, projects_folder));
    const FolderLock lock = TRY(FolderLock::acquire(projects));
    // The project folder is located only once the lock is held, so the folder found is the one the
    // lock guards while the record is read and written.
    const std::string folder = locate_project_folder(projects, project);
    if (!is_directory(folder))
        return make_error(missing);
    TRY(writable_item_folder(root, projects_folder, file_name_of(folder)));
    // When the project has no record yet, this starts a new one named after the project.
    MetaRecord record = TRY(read_meta_for_update(folder, project));
    std::vector<std::string>& members = item_type == kind_characters ? record.personen : record.orte;
    const std::unordered_set<std::string> removing(remove.begin(), remove.end());
    std::vector<std::string> kept;
    // The order of kept members is preserved. A name listed twice is dropped every time but
    // reported once: ["A","B","A"] with remove {"A"} gives kept ["B"] and removed ["A"].
    for (const std::string& member : members) {
        if (removing.count(member) != 0) {
            if (std::find(change.removed.begin(), change.removed.end(), member) == change.removed.end())
                change.removed.push_back(member);
        } else {
            kept.push_back(member);
        }
    }
    // present is built from the kept names, so a name both removed and added is appended at the
    // end and reported in both lists. Duplicates within add are appended once.
    std::unordered_set<std::string> present(kept.begin(), kept.end());
    for (const std::string& name : addable)
        if (present.insert(name).second) {
            kept.push_back(name);
            change.added.push_back(name);
        }
    // With nothing changed the record file is left untouched.
    if (change.added.empty() && change.removed.empty())
        return change;
    members = std::move(kept);
    TRY(save_meta(folder, record));
    return change;
}

Json members_change_to_json(const MembersChange& change) {
    Json failures = Json::array();
    for (const MemberFailure& failure : change.failures)
        failures.push_back(Json{{"name", failure.name}, {"error", failure.error}});
    return Json{{"added", change.added}, {"removed", change.removed}, {"failures", failures}};
}

}  // namespace fig

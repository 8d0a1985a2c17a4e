/*
 * Stores a rename's intent as a JSON journal in the library root and completes it: it sets the
 * item's own record name, replaces the item's old member names in every project's lists, then
 * removes the journal. finish_interrupted_renames replays journals a cut-short run left behind,
 * under the root's lock. It drops journals that cannot be read and those whose folder never moved.
 */
#include "library/rename_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "common/files.h"
#include "common/item_name.h"
#include "common/json.h"
#include "library/directory_listing.h"
#include "library/layout.h"
#include "library/meta_update.h"
#include "library/scanner.h"
#include "settings/settings.h"

namespace fig {
namespace {

// Sixteen hex digits from std::random_device. write_rename_journal writes with Overwrite::No, so a
// clash with an existing journal fails instead of replacing it.
std::string journal_name() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string name(rename_journal_prefix);
    for (int index = 0; index < 16; ++index)
        name += digits[device() % 16];
    return name + ".json";
}

std::string intent_text(const RenameIntent& intent) {
    return to_pretty_json(Json{{"itemType", intent.item_type},
                               {"from", intent.from},
                               {"to", intent.to},
                               {"replacing", intent.replacing}});
}

// Any fault yields nothing, and the caller then deletes the journal. Faults include a file that
// cannot be read within 1 MiB, invalid JSON, a missing or non-string key, an unknown item type or
// an invalid name. An absent "replacing" means an empty list.
std::optional<RenameIntent> read_intent(const std::string& path) {
    auto text = read_file(path, 1024 * 1024);
    if (!text.ok())
        return std::nullopt;
    auto json = parse_json_strict(text.value());
    if (!json.ok() || !json.value().is_object())
        return std::nullopt;
    const Json& object = json.value();
    RenameIntent intent;
    for (const auto& [key, target] : {std::pair{"itemType", &intent.item_type}, {"from", &intent.from}, {"to", &intent.to}}) {
        if (!object.contains(key) || !object.at(key).is_string())
            return std::nullopt;
        *target = object.at(key).get<std::string>();
    }
    auto replacing = object.contains("replacing") ? decode_string_array(object.at("replacing"))
                                                  : Result<std::vector<std::string>>(std::vector<std::string>{});
    if (!replacing.ok() || !category_for_item_type(intent.item_type).ok() || !check_item_name(intent.from).ok() ||
        !check_item_name(intent.to).ok())
        return std::nullopt;
    intent.replacing = std::move(replacing).value();
    return intent;
}

// Replaces every name of the item by its new one; a list that held several keeps one entry.
bool replace_member(std::vector<std::string>& members, const std::vector<std::string>& names,
                    const std::string& new_name) {
    // The new name never counts as old. A list that already holds only the new name is therefore
    // reported unchanged, and update_meta_record does not rewrite it.
    const auto is_old = [&](const std::string& member) {
        return member != new_name && std::find(names.begin(), names.end(), member) != names.end();
    };
    if (std::none_of(members.begin(), members.end(), is_old))
        return false;
    // Each entry keeps the place of its first occurrence: members ["Ann","Bob","Anna"] with names
    // ["Ann","Anna"] and new name "Anne" become ["Anne","Bob"].
    std::vector<std::string> replaced;
    for (const std::string& member : members) {
        const std::string& kept = is_old(member) ? new_name : member;
        if (std::find(replaced.begin(), replaced.end(), kept) == replaced.end())
            replaced.push_back(kept);
    }
    members = std::move(replaced);
    return true;
}

// Every project that lists the item, under the lock every project writer takes; each failure
// as "project \"Name\" (reason)".
std::vector<std::string> rewrite_memberships(const std::string& root, const RenameIntent& intent) {
    const std::string projects = join_path(root, projects_folder);
    // An empty replacing list means no project can list the item, so no lock is taken and nothing
    // is read.
    if (intent.replacing.empty() || !is_directory(projects))
        return {};
    auto lock = FolderLock::acquire(projects);
    // When the lock cannot be taken, no project is tried, and the single failure stands for all of
    // them.
    if (!lock.ok())
        return {"all projects (" + lock.error() + ")"};
    std::vector<std::string> failures;
    for (const std::string& project : list_item_folders(projects)) {
        // Projects without a record stay without one. An unparsable record is reported, and the
        // remaining projects are still rewritten.
        auto rewritten = update_meta_record(project, [&](MetaRecord& record) {
            return replace_member(intent.item_type == kind_characters ? record.personen : record.orte,
                                  intent.replacing, intent.to);
        });
        if (!rewritten.ok())
            failures.push_back("project " + quote_json_string(file_name_of(project)) + " (" + rewritten.error() + ")");
    }
    return failures;
}

// Only names with the journal prefix and the ".json" suffix count.
std::vector<std::string> journals_in(const std::string& root) {
    std::vector<std::string> journals;
    for (const DirectoryEntry& entry : list_directory(root))
        if (entry.name.starts_with(rename_journal_prefix) && entry.name.ends_with(".json"))
            journals.push_back(join_path(root, entry.name));
    return journals;
}

}  // namespace

Result<FolderLock> lock_renames(const std::string& root) { return FolderLock::acquire(root); }

Result<std::string> write_rename_journal(const std::string& root, const RenameIntent& intent) {
    const std::string path = join_path(root, journal_name());
    TRY(write_file_atomically(path, intent_text(intent), Overwrite::No));
    return path;
}

std::vector<std::string> member_names_of(const std::string& category_folder, const std::string& folder_name) {
    std::vector<std::string> names{folder_name};
    const auto record = load_meta(join_path(category_folder, folder_name));
    if (record && record->name != folder_name && !record->name.empty() &&
        !path_exists(join_path(category_folder, record->name)))
        names.push_back(record->name);
    return names;
}

std::vector<std::string> complete_rename(const std::string& root, const RenameIntent& intent,
                                         const std::string& journal) {
    // value() assumes item_type names a category. read_intent checks this for journals read back.
    const std::string category_folder = join_path(root, category_for_item_type(intent.item_type).value());
    const std::string folder = join_path(category_folder, intent.to);
    std::vector<std::string> failures;
    {
        // A project's record is guarded by the Projects folder's lock, a character's or
        // location's by its own folder's, as every other writer of the record has it.
        auto lock = FolderLock::acquire(intent.item_type == kind_projects ? category_folder : folder);
        // A lock failure is turned into the same Result as a failed update, so it is reported on
        // one path.
        auto own = lock.ok() ? update_meta_record(folder,
                                                  [&](MetaRecord& record) {
                                                      // Answering false when the name already matches
                                                      // means a replayed rename does not rewrite the
                                                      // record again.
                                                      if (record.name == intent.to)
                                                          return false;
                                                      record.name = intent.to;
                                                      return true;
                                                  })
                             : Result<bool>(std::move(lock).take_error());
        if (!own.ok())
            failures.push_back("its own " + std::string(meta_file_name) + " (" + own.error() + ")");
    }
    // Only characters and locations are members of projects, so a project's rename rewrites no
    // membership lists.
    if (intent.item_type != kind_projects)
        for (std::string& failure : rewrite_memberships(root, intent))
            failures.push_back(std::move(failure));
    // Every step was tried: what failed is told to whoever renamed, and retrying it on every
    // later command would not make an unreadable record readable.
    ::unlink(journal.c_str());
    return failures;
}

void finish_interrupted_renames(const std::string& root) {
    // This first listing happens without the lock. The journals are listed again once the lock is
    // held, because another process may have finished some in between.
    if (journals_in(root).empty())
        return;
    auto lock = lock_renames(root);
    if (!lock.ok())
        return;
    for (const std::string& journal : journals_in(root)) {
        const auto intent = read_intent(journal);
        if (!intent) {
            ::unlink(journal.c_str());
            continue;
        }
        const std::string category_folder = join_path(root, category_for_item_type(intent->item_type).value());
        // A journal counts as moved when the new folder exists and the old one is gone, or when
        // from equals to. For "Anna" to "Anne", a still-present "Anna" folder means the move never
        // happened, and the journal is dropped.
        const bool moved = is_directory(join_path(category_folder, intent->to)) &&
                           (intent->from == intent->to || !path_exists(join_path(category_folder, intent->from)));
        if (!moved) {
            ::unlink(journal.c_str());
            continue;
        }
        // No caller waits for these results, so each failure is written to standard error.
        for (const std::string& failure : complete_rename(root, *intent, journal))
            std::fprintf(stderr, "figurarium: finishing the rename of \"%s\" to \"%s\": %s\n", intent->from.c_str(),
                         intent->to.c_str(), failure.c_str());
    }
}

// Without a library root in force, nothing is done.
void finish_interrupted_renames() {
    if (const auto root = get_root_folder())
        finish_interrupted_renames(*root);
}

}  // namespace fig

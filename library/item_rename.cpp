/*
 * Renames items while holding the lock from lock_renames. rename_item checks both names and writes
 * a rename journal with the item's type, both names and the members from member_names_of. It then
 * moves the folder without replacing and lets complete_rename rewrite the records. use_folder_name
 * moves nothing: it journals a rename of the folder name to itself, so complete_rename rewrites
 * the record. report turns the records that could not be rewritten into one error.
 */
#include "library/item_rename.h"

#include <unistd.h>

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
#include "library/meta_record.h"
#include "library/rename_journal.h"
#include "settings/settings.h"

namespace fig {
namespace {

std::string quoted(const std::string& name) { return quote_json_string(name); }

// ["a", "b"] gives "a, b"; an empty list gives "".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// An empty list is success. Otherwise the message is extended, e.g. "..., but these records still
// name "Ann": x, y".
Result<void> report(const std::vector<std::string>& failures, const std::string& before, const std::string& message) {
    if (failures.empty())
        return {};
    return make_error(message + ", but these records still name " + quoted(before) + ": " + joined(failures));
}

}  // namespace

Result<void> rename_item(const std::string& item_type, const std::string& name, const std::string& new_name) {
    const std::string root = TRY(require_root_folder());
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    TRY(check_new_item_name(new_name));
    // Renaming to the same name succeeds at once, before any lock is taken.
    if (name == new_name)
        return {};
    const std::string category_folder = TRY(writable_category_folder(root, category));
    const std::string from = join_path(category_folder, name);
    const std::string to = join_path(category_folder, new_name);
    const std::string exists = quoted(new_name) + " already exists in " + std::string(category);
    // The existence checks of from and to come after this lock, so another rename cannot change
    // the answer between the check and the move.
    const FolderLock rename_lock = TRY(lock_renames(root));
    if (!is_directory(from))
        return make_error(quoted(name) + " is not in " + std::string(category));
    TRY(writable_item_folder(root, category, name));
    if (path_exists(to))
        return make_error(exists);

    const RenameIntent intent{item_type, name, new_name, member_names_of(category_folder, name)};
    // The journal is written before the folder moves. If the move fails, the journal is unlinked,
    // so none is left for a rename that never happened.
    const std::string journal = TRY(write_rename_journal(root, intent));
    {
        // The item folder's lock stays with the folder when it moves: a writer waiting for it
        // finds the folder gone, rather than writing a record into a folder just renamed.
        auto lock = FolderLock::acquire(item_type == kind_projects ? category_folder : from);
        auto moved = lock.ok() ? rename_no_replace(from, to) : Result<void>(std::move(lock).take_error());
        if (!moved.ok()) {
            ::unlink(journal.c_str());
            // A folder appearing at the target after the check makes rename_no_replace fail with
            // EEXIST, which is reported as the same "already exists" message.
            return make_error(moved.error() == system_message(EEXIST) ? exists : moved.error());
        }
    }
    return report(complete_rename(root, intent, journal), name,
                  "The folder " + quoted(name) + " was renamed to " + quoted(new_name));
}

Result<void> use_folder_name(const std::string& item_type, const std::string& name) {
    const std::string root = TRY(require_root_folder());
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    const std::string category_folder = join_path(root, category);
    const FolderLock rename_lock = TRY(lock_renames(root));
    if (!is_directory(join_path(category_folder, name)))
        return make_error(quoted(name) + " is not in " + std::string(category));
    const auto record = load_meta(join_path(category_folder, name));
    // When there is no readable record, or the record already carries the folder's name, there is
    // nothing to do and the call succeeds.
    if (!record || record->name == name)
        return {};
    std::vector<std::string> replacing = member_names_of(category_folder, name);
    const RenameIntent intent{item_type, name, name, std::move(replacing)};
    const std::string journal = TRY(write_rename_journal(root, intent));
    // The failures name the record's old name, the one the unrewritten records still carry.
    return report(complete_rename(root, intent, journal), record->name,
                  "The record of " + quoted(name) + " now carries its folder's name");
}

}  // namespace fig

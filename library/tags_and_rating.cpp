/*
 * Reads and rewrites the tags and rating kept in one item's _meta.json record. Each public change
 * call checks its input first, then hands a lambda to with_item_record. That function resolves the
 * root, checks the name and folders, takes the folder lock, reads the record, runs the lambda and
 * saves only when the lambda returns true. The lambda reads the current value through tags_of or
 * rating_of, which refuse a stored value of the wrong shape rather than overwrite it. It then
 * builds the new value and stores it with store_tags or store_rating, and the before and after
 * values it captures are returned to the caller.
 */
#include "library/tags_and_rating.h"

#include <algorithm>
#include <functional>

#include "common/files.h"
#include "common/fold_text.h"
#include "common/folder_lock.h"
#include "common/item_name.h"
#include "library/item_commands.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/meta_record.h"
#include "settings/settings.h"

namespace fig {
namespace {

std::string quoted(const std::string& name) { return quote_json_string(name); }

// The item's folder and the lock its record's writers share: the item folder's for
// characters and locations, the Projects folder's for projects (rename and membership
// rewrites take that one).
Result<void> with_item_record(const std::string& item_type, const std::string& name,
                              const std::function<Result<bool>(MetaRecord&)>& change) {
    // Every failure from here to the lock returns before any file is touched, so an unset root, an
    // unknown item type or a refused name writes nothing.
    const std::string root = TRY(require_root_folder());
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    const std::string category_folder = join_path(root, category);
    const bool project = item_type == kind_projects;
    // One message covers every way the item can be absent: no category folder, no item folder, or
    // no project folder found under the lock.
    const std::string missing = quoted(name) + " is not in " + std::string(category);
    if (!is_directory(category_folder))
        return make_error(missing);
    // For a project the lock is on the whole category folder, not on the project's own folder,
    // which is only looked up once that lock is held.
    const std::string lock_folder = project ? category_folder : join_path(category_folder, name);
    if (!is_directory(lock_folder))
        return make_error(missing);
    // Checked before the lock too, so no lock file lands in a folder a link leads out to.
    if (project)
        TRY(writable_category_folder(root, category));
    else
        TRY(writable_item_folder(root, category, name));
    const FolderLock lock = TRY(FolderLock::acquire(lock_folder));
    // The project folder is located under the lock, so a rename taking the same lock cannot move
    // it between this lookup and the read below.
    const std::string folder = project ? locate_project_folder(category_folder, name) : lock_folder;
    if (!is_directory(folder))
        return make_error(missing);
    // The folder found is checked again by its own name, because for a project it is only known
    // now; for a character or location this repeats the earlier check.
    TRY(writable_item_folder(root, category, file_name_of(folder)));
    MetaRecord record = TRY(read_meta_for_update(folder, name));
    // A lambda that returns false leaves _meta.json untouched, so an unchanged list or rating does
    // not rewrite the file; an error from it passes up through TRY and nothing is saved.
    if (!TRY(change(record)))
        return {};
    return save_meta(folder, record);
}

// A missing key means no tags, but a key holding anything other than a list of strings is an
// error, so the change stops instead of replacing data it cannot read.
Result<std::vector<std::string>> tags_of(const MetaRecord& record) {
    if (!record.unknown_keys.contains(label_keys::tags))
        return std::vector<std::string>{};
    if (auto tags = stored_tags(record.unknown_keys))
        return *tags;
    return make_error("The tags of " + quoted(record.name) +
                      " in _meta.json are not a list of texts; they were left as they are");
}

// Same rule as for tags: a missing key reads as 0, and a stored value that is not an integer from
// 0 to maximum_rating is refused.
Result<int> rating_of(const MetaRecord& record) {
    if (!record.unknown_keys.contains(label_keys::rating))
        return 0;
    if (auto rating = stored_rating(record.unknown_keys))
        return *rating;
    return make_error("The rating of " + quoted(record.name) +
                      " in _meta.json is not a whole number from 0 to 5; it was left as it is");
}

// An empty list removes the key; otherwise it keeps its place among the other tools' keys.
void store_tags(MetaRecord& record, const std::vector<std::string>& tags) {
    if (tags.empty())
        record.unknown_keys.erase(label_keys::tags);
    else
        record.unknown_keys[label_keys::tags] = tags;
}

// Zero drops the key, which rating_of reads back as 0, so a rating of 0 round-trips without
// leaving a key behind.
void store_rating(MetaRecord& record, int rating) {
    if (rating == 0)
        record.unknown_keys.erase(label_keys::rating);
    else
        record.unknown_keys[label_keys::rating] = rating;
}

// Only leading and trailing ASCII whitespace goes; inner spaces stay. For example "  red hair \t"
// becomes "red hair", and a tag of only spaces becomes empty.
std::string trimmed(const std::string& text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && space(text[first]))
        ++first;
    while (last > first && space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The whole list fails on the first tag that trims to nothing, so a call uses all of its tags or
// none; duplicates are not removed here.
Result<std::vector<std::string>> checked_tags(const std::vector<std::string>& tags) {
    std::vector<std::string> checked;
    for (const std::string& tag : tags) {
        std::string kept = trimmed(tag);
        if (kept.empty())
            return make_error("A tag cannot be empty");
        checked.push_back(std::move(kept));
    }
    return checked;
}

// The caller passes the wanted tag already folded; each stored tag is folded here before the
// comparison.
bool holds_tag(const std::vector<std::string>& tags, const std::string& folded) {
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) { return fold_text(tag) == folded; });
}

std::string changed_on_disk(const std::string& name) {
    return quoted(name) + " was changed on disk since; it was left as it is";
}

}  // namespace

// A single element that is not a string makes the whole list unreadable; it is not dropped on its
// own.
std::optional<std::vector<std::string>> stored_tags(const Json& unknown_keys) {
    const auto found = unknown_keys.find(label_keys::tags);
    if (found == unknown_keys.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::string> tags;
    for (const Json& tag : *found) {
        if (!tag.is_string())
            return std::nullopt;
        tags.push_back(tag.get<std::string>());
    }
    return tags;
}

// Only JSON integers count, so 3.0 gives nothing. The value is read as int64_t and range-checked
// before narrowing to int, so a huge number is refused rather than wrapped.
std::optional<int> stored_rating(const Json& unknown_keys) {
    const auto found = unknown_keys.find(label_keys::rating);
    if (found == unknown_keys.end() || !found->is_number_integer())
        return std::nullopt;
    const auto rating = found->get<int64_t>();
    if (rating < 0 || rating > maximum_rating)
        return std::nullopt;
    return static_cast<int>(rating);
}

Result<TagsChange> change_item_tags(const std::string& item_type, const std::string& name,
                                    const std::vector<std::string>& add, const std::vector<std::string>& remove) {
    // Both lists are checked before anything is locked, so an empty tag fails without reading or
    // touching the record.
    const std::vector<std::string> added = TRY(checked_tags(add));
    const std::vector<std::string> removed = TRY(checked_tags(remove));
    // The removals are folded once, outside the lock, and matched against the fold of each stored
    // tag.
    std::vector<std::string> removed_folded;
    for (const std::string& tag : removed)
        removed_folded.push_back(fold_text(tag));
    TagsChange change;
    TRY(with_item_record(item_type, name, [&](MetaRecord& record) -> Result<bool> {
        change.before = TRY(tags_of(record));
        // The record's tags keep their order, except those whose fold is among the removals; a
        // stored "Red" goes when remove holds "red".
        for (const std::string& tag : change.before)
            if (std::find(removed_folded.begin(), removed_folded.end(), fold_text(tag)) == removed_folded.end())
                change.after.push_back(tag);
        // Each added tag is appended unless its fold is already in the list, which also drops
        // repeats within add. With before ["Red"], add ["red", "Blue", "blue"] and remove [] the
        // result is ["Red", "Blue"]. A tag in both add and remove is taken out and then appended
        // again at the end.
        for (const std::string& tag : added)
            if (!holds_tag(change.after, fold_text(tag)))
                change.after.push_back(tag);
        // The comparison is on exact strings, so a tag moved to the end by a remove-and-add counts
        // as a change and is written.
        if (change.after == change.before)
            return false;
        store_tags(record, change.after);
        return true;
    }));
    return change;
}

Result<TagsChange> set_item_tags(const std::string& item_type, const std::string& name,
                                 const std::vector<std::string>& tags,
                                 const std::optional<std::vector<std::string>>& expected) {
    const std::vector<std::string> checked = TRY(checked_tags(tags));
    TagsChange change;
    TRY(with_item_record(item_type, name, [&](MetaRecord& record) -> Result<bool> {
        change.before = TRY(tags_of(record));
        // The expected list must equal the stored one exactly, order and case included. Otherwise
        // the call fails without writing, so an undo does not overwrite an edit made since.
        if (expected && change.before != *expected)
            return make_error(changed_on_disk(name));
        // The new list is written trimmed, but neither folded nor deduplicated.
        change.after = checked;
        if (change.after == change.before)
            return false;
        store_tags(record, change.after);
        return true;
    }));
    return change;
}

Result<RatingChange> set_item_rating(const std::string& item_type, const std::string& name, int64_t rating,
                                     std::optional<int64_t> expected) {
    // The range is checked on the int64_t before narrowing, so a value such as 2^40 is refused
    // instead of wrapping into range.
    if (rating < 0 || rating > maximum_rating)
        return make_error("A rating is a whole number from 0 to 5, not " + std::to_string(rating));
    RatingChange change;
    TRY(with_item_record(item_type, name, [&](MetaRecord& record) -> Result<bool> {
        change.before = TRY(rating_of(record));
        // expected is compared with the stored rating, which is 0 when no key is stored.
        if (expected && change.before != *expected)
            return make_error(changed_on_disk(name));
        change.after = static_cast<int>(rating);
        if (change.after == change.before)
            return false;
        store_rating(record, change.after);
        return true;
    }));
    return change;
}

// Both change records become {"before":…,"after":…}, the shape the tag and rating commands return.
Json tags_change_to_json(const TagsChange& change) {
    return Json{{"before", change.before}, {"after", change.after}};
}

Json rating_change_to_json(const RatingChange& change) {
    return Json{{"before", change.before}, {"after", change.after}};
}

}  // namespace fig

#include "library/item_commands.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/item_name.h"
#include "common/local_time.h"
#include "common/folder_lock.h"
#include "common/record_file.h"
#include "common/system_error.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/scanner.h"
#include "settings/settings.h"

namespace fig {
namespace {

// Removes a staged item that could not be moved into place: what create_item made in it.
void discard_staged_item(const std::string& staging, std::initializer_list<std::string_view> subfolders) {
    ::unlink(join_path(staging, meta_file_name).c_str());
    for (const std::string_view subfolder : subfolders)
        ::rmdir(join_path(staging, subfolder).c_str());
    ::rmdir(staging.c_str());
}

// Builds the whole item in a hidden folder beside its place and renames it in, so a crash
// never leaves a visible item without its record. EEXIST when the item folder appeared.
Result<void> create_staged_item(const std::string& category_folder, const std::string& item_folder,
                                std::initializer_list<std::string_view> subfolders, const std::string& text) {
    std::string staging;
    for (int attempt = 0; attempt < 16; ++attempt) {
        staging = temporary_path_in(category_folder, "new");
        if (::mkdir(staging.c_str(), 0777) == 0)
            break;
        if (errno != EEXIST)
            return make_error(system_message(errno));
        staging.clear();
    }
    if (staging.empty())
        return make_error(system_message(EEXIST));
    auto fail = [&](Error error) -> Result<void> {
        discard_staged_item(staging, subfolders);
        return error;
    };
    for (const std::string_view subfolder : subfolders)
        if (::mkdir(join_path(staging, subfolder).c_str(), 0777) != 0)
            return fail(make_error(system_message(errno)));
    if (auto written = write_file_atomically(join_path(staging, meta_file_name), text, Overwrite::No); !written.ok())
        return fail(std::move(written).take_error());
    int renamed = ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, item_folder.c_str(), RENAME_NOREPLACE);
    // File systems without RENAME_NOREPLACE: a plain rename still never replaces a folder
    // that holds anything.
    if (renamed != 0 && errno == EINVAL)
        renamed = ::rename(staging.c_str(), item_folder.c_str());
    if (renamed != 0) {
        const int error_number = errno == ENOTEMPTY ? EEXIST : errno;
        return fail(make_error(system_message(error_number)));
    }
    return {};
}

// An item folder of another name whose record carries name: an item renamed outside the
// application, which the page shows under name. Another item of that name would be a second
// card of the same name.
std::optional<std::string> folder_whose_record_names(const std::string& category_folder, const std::string& name) {
    for (const std::string& folder : list_item_folders(category_folder))
        if (const auto record = load_meta(folder); record && record->name == name && file_name_of(folder) != name)
            return file_name_of(folder);
    return std::nullopt;
}

// Makes the item folder with its subfolders and record. A folder that already holds a
// record keeps it: that record and its history belong to the user. A folder made by hand
// without one is completed in place.
Result<void> create_item(std::string_view category, const std::string& name,
                         std::initializer_list<std::string_view> subfolders, const MetaRecord& record) {
    const std::string root = TRY(require_root_folder());
    TRY(check_new_item_name(name));
    const std::string category_folder = TRY(writable_category_folder(root, category));
    const std::string item_folder = join_path(category_folder, name);
    const std::string meta_path = join_path(item_folder, meta_file_name);
    if (path_exists(meta_path))
        return make_error("\"" + name + "\" already exists in " + std::string(category) +
                          " with its own " + std::string(meta_file_name) + "; it was left unchanged");
    if (const auto named = folder_whose_record_names(category_folder, name))
        return make_error("\"" + name + "\" already exists in " + std::string(category) + " (in the folder \"" +
                          *named + "\", renamed outside the application)");
    const std::string text = write_meta(record);
    TRY(check_record_size(meta_path, text, maximum_meta_size));
    TRY(create_directories(category_folder));
    if (!path_exists(item_folder)) {
        auto staged = create_staged_item(category_folder, item_folder, subfolders, text);
        if (staged.ok() || staged.error() != system_message(EEXIST))
            return staged;
    }
    // A folder made by hand is completed in place, unless it leads out of the library.
    TRY(writable_item_folder(root, category, name));
    for (const std::string_view subfolder : subfolders)
        TRY(create_directories(join_path(item_folder, subfolder)));
    return write_record(meta_path, text, maximum_meta_size, Overwrite::No);
}

struct PromptItem {
    std::string folder;
    std::string meta_path;
};

Result<PromptItem> locate_prompt_item(const std::string& item_type, const std::string& item_name) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(item_name));
    PromptItem item;
    item.folder = join_path(join_path(root, category_for_prompt_item(item_type)), item_name);
    item.meta_path = join_path(item.folder, meta_file_name);
    return item;
}

// The item's folder for a rewrite of its record, checked again once its lock is held: a
// rename or trash that held the lock before us has moved the folder away.
Result<void> check_prompt_item(const std::string& item_type, const std::string& item_name) {
    const std::string root = TRY(require_root_folder());
    TRY(writable_item_folder(root, category_for_prompt_item(item_type), item_name));
    return {};
}

}  // namespace

// The folder of the project the page calls name: the folder of that name, else the one whose
// record carries it. The second is a project whose rename was cut short between moving its
// folder and writing its record (or one whose folder was renamed by hand): the page shows
// the record's name, and the project must stay editable under it.
std::string locate_project_folder(const std::string& projects, const std::string& name) {
    const std::string named = join_path(projects, name);
    if (is_directory(named))
        return named;
    for (const std::string& folder : list_item_folders(projects))
        if (const auto record = load_meta(folder); record && record->name == name)
            return folder;
    return named;
}

Result<void> create_person(const std::string& name, const std::string& short_prompt) {
    MetaRecord record{name, short_prompt, {}, {}, {}};
    return create_item(characters_folder, name, {foundation_folder, angles_folder, shots_folder, voice_folder}, record);
}

Result<void> create_location(const std::string& name, const std::string& short_prompt) {
    MetaRecord record{name, short_prompt, {}, {}, {}};
    return create_item(locations_folder, name, {foundation_folder, angles_folder, shots_folder}, record);
}

Result<void> create_project(const std::string& name, const std::vector<std::string>& personen,
                            const std::vector<std::string>& orte) {
    MetaRecord record{name, "", personen, orte, {}};
    return create_item(projects_folder, name, {shots_folder, videos_folder}, record);
}

// The record is read before the folder moves, so a record that must not be replaced stops
// the command before anything changed; it is written after the move, and a kill between the
// two leaves a project that locate_project_folder still finds under the name the page shows.
Result<void> update_project(const std::string& old_name, const std::string& name,
                            const std::vector<std::string>& personen, const std::vector<std::string>& orte) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(old_name));
    if (name != old_name)
        TRY(check_new_item_name(name));
    const std::string projects = TRY(writable_category_folder(root, projects_folder));
    const FolderLock lock = TRY(FolderLock::acquire(projects));
    const std::string old_folder = locate_project_folder(projects, old_name);
    TRY(writable_item_folder(root, projects_folder, file_name_of(old_folder)));
    MetaRecord record = TRY(read_meta_for_update(old_folder, name));
    record.name = name;
    record.personen = personen;
    record.orte = orte;
    TRY(check_record_size(join_path(old_folder, meta_file_name), write_meta(record), maximum_meta_size));
    const std::string new_folder = join_path(projects, name);
    if (old_folder != new_folder && ::rename(old_folder.c_str(), new_folder.c_str()) != 0)
        return make_error(system_message(errno));
    return save_meta(new_folder, record);
}

void replace_short_prompt(MetaRecord& record, const std::string& short_prompt, const std::string& timestamp) {
    if (!record.short_prompt.empty() && record.short_prompt != short_prompt) {
        record.prompt_history.insert(record.prompt_history.begin(), {record.short_prompt, timestamp});
        if (record.prompt_history.size() > prompt_history_limit)
            record.prompt_history.resize(prompt_history_limit);
    }
    record.short_prompt = short_prompt;
}

Result<void> update_prompt(const std::string& item_type, const std::string& item_name,
                           const std::string& short_prompt) {
    const PromptItem item = TRY(locate_prompt_item(item_type, item_name));
    TRY(check_prompt_item(item_type, item_name));
    const FolderLock lock = TRY(FolderLock::acquire(item.folder));
    TRY(check_prompt_item(item_type, item_name));
    MetaRecord record = TRY(read_meta_for_update(item.folder, item_name));
    replace_short_prompt(record, short_prompt, current_local_timestamp());
    return save_meta(item.folder, record);
}

Result<std::vector<PromptHistoryEntry>> get_prompt_history(const std::string& item_type,
                                                           const std::string& item_name) {
    const PromptItem item = TRY(locate_prompt_item(item_type, item_name));
    auto contents = read_file(item.meta_path, maximum_meta_size);
    if (!contents.ok())
        return std::vector<PromptHistoryEntry>{};
    auto parsed = parse_meta(contents.value());
    if (!parsed.ok())
        return std::vector<PromptHistoryEntry>{};
    return std::move(parsed).value().prompt_history;
}

}  // namespace fig

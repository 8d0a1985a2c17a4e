#include "library/item_commands.h"

#include <cerrno>

#include "common/files.h"
#include "common/item_name.h"
#include "common/local_time.h"
#include "common/path_lock.h"
#include "common/system_error.h"
#include "library/layout.h"
#include "settings/settings.h"

namespace fig {
namespace {

constexpr size_t maximum_meta_size = 8 * 1024 * 1024;

// Makes the item folder and its subfolders, then writes the new record. A folder that
// already holds a record keeps it: that record and its history belong to the user.
Result<void> create_item(std::string_view category, const std::string& name,
                         std::initializer_list<std::string_view> subfolders, const MetaRecord& record) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(name));
    const std::string item_folder = join_path(join_path(root, category), name);
    const std::string meta_path = join_path(item_folder, meta_file_name);
    if (path_exists(meta_path))
        return make_error("\"" + name + "\" already exists in " + std::string(category) +
                          " with its own " + std::string(meta_file_name) + "; it was left unchanged");
    TRY(create_directories(item_folder));
    for (const std::string_view subfolder : subfolders)
        TRY(create_directories(join_path(item_folder, subfolder)));
    return write_file_atomically(meta_path, write_meta(record), Overwrite::No);
}

// Keeps an unparsable record beside the item under a name of its own before it is replaced.
Result<void> keep_unreadable_meta(const std::string& item_folder, const std::string& contents) {
    const std::string base = join_path(item_folder, "_meta.unreadable-" + current_local_file_stamp());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = attempt == 0 ? base + ".json" : base + "-" + std::to_string(attempt) + ".json";
        auto written = write_file_atomically(candidate, contents, Overwrite::No);
        if (written.ok() || written.error() != system_message(EEXIST))
            return written;
    }
    return make_error(system_message(EEXIST));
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

}  // namespace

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

Result<void> update_project(const std::string& old_name, const std::string& name,
                            const std::vector<std::string>& personen, const std::vector<std::string>& orte) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(old_name));
    TRY(check_item_name(name));
    const std::string projects = join_path(root, projects_folder);
    const std::string new_folder = join_path(projects, name);
    if (old_name != name && ::rename(join_path(projects, old_name).c_str(), new_folder.c_str()) != 0)
        return make_error(system_message(errno));
    const MetaRecord record{name, "", personen, orte, {}};
    return write_file_atomically(join_path(new_folder, meta_file_name), write_meta(record));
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
    PathLock lock(item.meta_path);

    MetaRecord record{item_name, "", {}, {}, {}};
    auto contents = read_file(item.meta_path, maximum_meta_size);
    if (contents.ok()) {
        auto parsed = parse_meta(contents.value());
        if (parsed.ok())
            record = std::move(parsed).value();
        else
            TRY(keep_unreadable_meta(item.folder, contents.value()));
    } else if (path_exists(item.meta_path)) {
        // A record we cannot read is not ours to overwrite.
        return std::move(contents).take_error();
    }
    replace_short_prompt(record, short_prompt, current_local_timestamp());
    return write_file_atomically(item.meta_path, write_meta(record));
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

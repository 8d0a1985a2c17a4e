/*
 * Converts item records between the JSON text of _meta.json and MetaRecord. meta_from_json
 * requires a name and takes the other known fields when present. Every other key is kept in
 * unknown_keys, and write_meta appends them again, so a read followed by a write keeps fields this
 * code does not know. load_meta gives nothing on any failure. read_meta_for_update falls back to
 * an empty record named default_name, first passing an existing file to keep_unreadable_record.
 */
#include "library/meta_record.h"

#include "common/files.h"
#include "common/record_file.h"
#include "library/layout.h"

namespace fig {
namespace {

// Only an absent key gives "missing field". A present value that decode_string rejects fails with
// decode_string's own error.
Result<std::string> required_string(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return make_error(std::string("missing field `") + key + "`");
    return decode_string(*found);
}

Result<PromptHistoryEntry> history_entry_from_json(const Json& value) {
    if (!value.is_object())
        return make_error(invalid_type_message(value, "an object"));
    PromptHistoryEntry entry;
    entry.prompt = TRY(required_string(value, meta_keys::prompt));
    entry.timestamp = TRY(required_string(value, meta_keys::timestamp));
    // Keys other than prompt and timestamp stay with their entry, so history_to_json writes them
    // back.
    entry.unknown_keys = unknown_members(value, {meta_keys::prompt, meta_keys::timestamp});
    return entry;
}

}  // namespace

Result<MetaRecord> meta_from_json(const Json& value) {
    if (!value.is_object())
        return make_error(invalid_type_message(value, "an object"));
    MetaRecord record;
    record.name = TRY(required_string(value, meta_keys::name));
    // A field left out keeps MetaRecord's default, while a present field of the wrong type fails
    // the whole record.
    if (const auto found = value.find(meta_keys::short_prompt); found != value.end())
        record.short_prompt = TRY(decode_string(*found));
    if (const auto found = value.find(meta_keys::personen); found != value.end())
        record.personen = TRY(decode_string_array(*found));
    if (const auto found = value.find(meta_keys::orte); found != value.end())
        record.orte = TRY(decode_string_array(*found));
    if (const auto found = value.find(meta_keys::prompt_history); found != value.end()) {
        if (!found->is_array())
            return make_error(invalid_type_message(*found, "a sequence"));
        // A single bad entry fails the whole record; it is not dropped.
        for (const Json& element : *found)
            record.prompt_history.push_back(TRY(history_entry_from_json(element)));
    }
    // null means no chosen hero, so clearing it by hand does not make the record unreadable.
    if (const auto found = value.find(meta_keys::hero_image); found != value.end() && !found->is_null())
        record.hero_image = TRY(decode_string(*found));
    record.unknown_keys = unknown_members(value, {meta_keys::name, meta_keys::short_prompt, meta_keys::personen,
                                                  meta_keys::orte, meta_keys::prompt_history, meta_keys::hero_image});
    return record;
}

Result<MetaRecord> parse_meta(std::string_view text) {
    // Errors from parse_json_strict are passed on unchanged.
    const Json value = TRY(parse_json_strict(text));
    return meta_from_json(value);
}

Json history_to_json(const std::vector<PromptHistoryEntry>& history) {
    Json entries = Json::array();
    for (const PromptHistoryEntry& entry : history) {
        Json item = Json::object();
        item[meta_keys::prompt] = entry.prompt;
        item[meta_keys::timestamp] = entry.timestamp;
        append_members(item, entry.unknown_keys);
        entries.push_back(std::move(item));
    }
    return entries;
}

std::string write_meta(const MetaRecord& record) {
    Json object = Json::object();
    object[meta_keys::name] = record.name;
    // short_prompt, personen, orte and prompt_history are always written, even when empty;
    // hero_image only when it is set.
    object[meta_keys::short_prompt] = record.short_prompt;
    object[meta_keys::personen] = record.personen;
    object[meta_keys::orte] = record.orte;
    object[meta_keys::prompt_history] = history_to_json(record.prompt_history);
    if (record.hero_image)
        object[meta_keys::hero_image] = *record.hero_image;
    // Unknown members follow the known ones.
    append_members(object, record.unknown_keys);
    return to_pretty_json(object);
}

std::optional<MetaRecord> load_meta(const std::string& item_folder) {
    // A read failure and a parse failure both give nullopt, so the caller cannot tell them apart.
    auto text = read_file(join_path(item_folder, meta_file_name), maximum_meta_size);
    if (!text.ok())
        return std::nullopt;
    auto record = parse_meta(text.value());
    if (!record.ok())
        return std::nullopt;
    return std::move(record).value();
}

Result<MetaRecord> read_meta_for_update(const std::string& item_folder, const std::string& default_name) {
    const std::string path = join_path(item_folder, meta_file_name);
    const StoredRecord stored = TRY(read_record_for_update(path, maximum_meta_size));
    // A record that reads and parses is returned as it is. Otherwise, when a file was there,
    // keep_unreadable_record runs first, and a failure there stops the update.
    if (stored.text) {
        auto record = parse_meta(*stored.text);
        if (record.ok())
            return record;
    }
    if (stored.exists)
        TRY(keep_unreadable_record(path));
    // The record starts over with default_name as its name and its other fields empty.
    return MetaRecord{default_name, "", {}, {}, {}};
}

Result<void> save_meta(const std::string& item_folder, const MetaRecord& record) {
    // The whole record is serialized again and written with maximum_meta_size as its limit.
    return write_record(join_path(item_folder, meta_file_name), write_meta(record), maximum_meta_size);
}

}  // namespace fig

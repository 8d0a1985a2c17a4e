#pragma once
// _meta.json: the per-item record, its strict reader and its byte-exact writer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace fig {

namespace meta_keys {
inline constexpr const char* name = "name";
inline constexpr const char* short_prompt = "shortPrompt";
inline constexpr const char* personen = "personen";
inline constexpr const char* orte = "orte";
inline constexpr const char* prompt_history = "promptHistory";
inline constexpr const char* hero_image = "heroImage";
inline constexpr const char* prompt = "prompt";
inline constexpr const char* timestamp = "timestamp";
}  // namespace meta_keys

inline constexpr size_t prompt_history_limit = 10;
// A metadata file is a few kilobytes; anything past this is not read, so nothing larger
// is ever written.
inline constexpr size_t maximum_meta_size = 8 * 1024 * 1024;

struct PromptHistoryEntry {
    std::string prompt;
    std::string timestamp;
    // Keys other tools stored in the entry, written back after the two of ours.
    Json unknown_keys = Json::object();
};

struct MetaRecord {
    std::string name;
    std::string short_prompt;
    std::vector<std::string> personen;
    std::vector<std::string> orte;
    std::vector<PromptHistoryEntry> prompt_history;
    // The Foundation file chosen as the item's hero image (a bare file name). Written after
    // the five keys only when set, so records without a chosen hero keep their usual form.
    std::optional<std::string> hero_image;
    // Keys other tools stored in the record (tags, seed, ...), in their order, written back
    // after ours by every rewrite.
    Json unknown_keys = Json::object();
};

// The reader's text on failure: duplicate keys, nulls, wrong types, a missing name, prompt
// or timestamp, or anything but white space after the object.
Result<MetaRecord> parse_meta(std::string_view text);
Result<MetaRecord> meta_from_json(const Json& value);
Json history_to_json(const std::vector<PromptHistoryEntry>& history);
std::string write_meta(const MetaRecord& record);

// Reads folder/_meta.json; nothing when it is missing, unreadable or unparsable.
std::optional<MetaRecord> load_meta(const std::string& item_folder);

// The record a rewrite starts from: the stored one, or a new one named default_name when
// there is none. An unreadable record (unparsable, or larger than the reader accepts) is
// first kept beside it as _meta.unreadable-<date>-<time>.json, then started anew. Refused:
// a symbolic link, anything but a regular file, a file the system will not let us read.
Result<MetaRecord> read_meta_for_update(const std::string& item_folder, const std::string& default_name);
// Writes folder/_meta.json atomically; a record larger than the reader accepts is refused.
Result<void> save_meta(const std::string& item_folder, const MetaRecord& record);

}  // namespace fig

#pragma once
// Strict JSON reading on top of nlohmann/json: duplicate keys are refused and nothing but
// white space may follow the value. Decoding helpers describe mismatches in the reader's words.
#include <nlohmann/json.hpp>
#include <string>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace fig {

using Json = nlohmann::ordered_json;

Result<Json> parse_json_strict(std::string_view text);

// Compact text, UTF-8 written as is, as the bridge and the settings file want it.
std::string to_compact_json(const Json& value);
// Two spaces per level, "[]" for empty arrays, no final line break: the library's file format.
std::string to_pretty_json(const Json& value);
// A JSON string literal for text, escaped the same way as the writers above.
std::string quote_json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);
// The same JSON text in ASCII alone: every character past it, which in JSON text can only
// stand inside a string, written as a \u escape (two for one past U+FFFF), a byte that starts
// no character as U+FFFD. A page's engine keeps an ASCII answer in one byte a character and
// decodes and parses it on its fast path; one character past Latin-1 anywhere makes the
// whole answer two bytes a character. Text already ASCII comes back as it was.
std::string ascii_json(std::string json);

// "integer `5`", "null", "string \"x\"", "sequence", "map": what the reader saw.
std::string describe_json_value(const Json& value);
std::string invalid_type_message(const Json& value, std::string_view expected);

// The members of object (empty unless it is an object) whose keys are not among known, in
// their order: what other tools stored in a record, kept through every rewrite.
Json unknown_members(const Json& object, std::initializer_list<std::string_view> known);
// Adds the members of extra (an object) after target's own; a key target has already wins.
void append_members(Json& target, const Json& extra);

Result<std::string> decode_string(const Json& value);
Result<std::vector<std::string>> decode_string_array(const Json& value);

}  // namespace fig

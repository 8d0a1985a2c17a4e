#pragma once
// Strict JSON reading on top of nlohmann/json: duplicate keys are refused and nothing but
// white space may follow the value. Decoding helpers describe mismatches in the reader's words.
#include <nlohmann/json.hpp>
#include <string>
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

// "integer `5`", "null", "string \"x\"", "sequence", "map": what the reader saw.
std::string describe_json_value(const Json& value);
std::string invalid_type_message(const Json& value, std::string_view expected);

Result<std::string> decode_string(const Json& value);
Result<std::vector<std::string>> decode_string_array(const Json& value);

}  // namespace fig

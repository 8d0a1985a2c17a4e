#pragma once
// JSON from image metadata, read within bounds: too deep a nesting is refused while parsing,
// and objects are kept in sorted maps so a file with a huge object cannot make reading it
// quadratic. Numbers with a fraction or exponent, and integers too long for 64 bits, are kept
// as the text the file holds (as JSON strings): a double would round a 20-digit seed and turn
// "4.02" into whatever its binary value prints as.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace fig {

using MetadataJson = nlohmann::json;

inline constexpr size_t deepest_metadata_json = 64;

// Nothing for text that is not JSON or nests deeper than max_depth.
std::optional<MetadataJson> parse_metadata_json(std::string_view text, size_t max_depth = deepest_metadata_json);

// A number's text as a person reads it: as written, except the binary noise of a writer that
// printed a double in full ("4.0200000000000005", "0.30000000000000004") is rounded away.
std::string number_as_written(std::string_view text);

// Strings as they are, numbers and booleans as written in JSON; nothing for null, arrays
// and objects.
std::optional<std::string> scalar_text(const MetadataJson& value);

// The value under key of an object, as scalar_text; nothing when value is no object.
std::optional<std::string> scalar_member(const MetadataJson& object, const char* key);

}  // namespace fig

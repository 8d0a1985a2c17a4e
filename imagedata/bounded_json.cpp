#include "imagedata/bounded_json.h"

namespace fig {
namespace {

bool nesting_within(std::string_view text, size_t max_depth) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (in_string) {
            if (character == '\\')
                ++index;
            else if (character == '"')
                in_string = false;
        } else if (character == '"') {
            in_string = true;
        } else if (character == '{' || character == '[') {
            if (++depth > max_depth)
                return false;
        } else if ((character == '}' || character == ']') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<MetadataJson> parse_metadata_json(std::string_view text, size_t max_depth) {
    if (!nesting_within(text, max_depth))
        return std::nullopt;
    MetadataJson value = MetadataJson::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<std::string> scalar_text(const MetadataJson& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return std::nullopt;
}

std::optional<std::string> scalar_member(const MetadataJson& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return scalar_text(*found);
}

}  // namespace fig

/*
 * Parses metadata JSON through nlohmann's SAX interface into a builder. The builder keeps a stack
 * of pointers to the containers still open and refuses binary values and any container deeper than
 * the limit. Fractional numbers go through number_as_written, which rounds away the tail digits of
 * a double printed in full. scalar_text and scalar_member then read single values back as text.
 */
#include "imagedata/bounded_json.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fig {
namespace {

// Builds the value as nlohmann's own parser would, except that fractional numbers keep their
// text and that nesting deeper than the limit stops the parse.
class BoundedBuilder {
public:
    using number_integer_t = MetadataJson::number_integer_t;
    using number_unsigned_t = MetadataJson::number_unsigned_t;
    using number_float_t = MetadataJson::number_float_t;
    using string_t = MetadataJson::string_t;
    using binary_t = MetadataJson::binary_t;

    BoundedBuilder(MetadataJson& root, size_t max_depth) : root_(root), max_depth_(max_depth) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(number_integer_t value) { return put(value); }
    bool number_unsigned(number_unsigned_t value) { return put(value); }
    // The parsed double is dropped and the text is stored as a JSON string, so
    // "4.0200000000000005" is kept as the string "4.02".
    bool number_float(number_float_t, const string_t& text) { return put(number_as_written(text)); }
    bool string(string_t& value) { return put(std::move(value)); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t) { return open(MetadataJson::object()); }
    bool start_array(std::size_t) { return open(MetadataJson::array()); }
    bool key(string_t& value) {
        key_ = std::move(value);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    template <typename Value>
    MetadataJson* put_value(Value&& value) {
        // The first value of the parse becomes the root itself. A scalar document such as 42 ends
        // here with nothing pushed.
        if (stack_.empty()) {
            root_ = MetadataJson(std::forward<Value>(value));
            return &root_;
        }
        MetadataJson& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(MetadataJson(std::forward<Value>(value)));
            // Only the innermost open container receives values, so a push never moves a container
            // still on the stack.
            return &parent.back();
        }
        // A repeated key overwrites the earlier value in the same slot.
        MetadataJson& slot = parent[key_];
        slot = MetadataJson(std::forward<Value>(value));
        return &slot;
    }

    template <typename Value>
    bool put(Value&& value) {
        put_value(std::forward<Value>(value));
        return true;
    }

    bool open(MetadataJson container) {
        // Depth counts open containers. With max_depth 64, the 64th nested container opens (63 on
        // the stack) and the 65th returns false, which stops sax_parse.
        if (stack_.size() >= max_depth_)
            return false;
        stack_.push_back(put_value(std::move(container)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    MetadataJson& root_;
    size_t max_depth_;
    std::vector<MetadataJson*> stack_;
    string_t key_;
};

// Counts the mantissa digits from the first to the last nonzero one, ignoring sign, point and
// exponent. "0.30000000000000004" gives digits "030000000000000004", first nonzero at index 1 and
// last at 17, so 17.
size_t significant_digits(std::string_view text) {
    const size_t exponent = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponent);
    std::string digits;
    for (const char character : mantissa) {
        if (character >= '0' && character <= '9')
            digits += character;
    }
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    const size_t last = digits.find_last_not_of('0');
    return last - first + 1;
}

}  // namespace

std::string number_as_written(std::string_view text) {
    // A double printed in full carries 16 or 17 significant digits. When 15 of them already
    // say it in a dozen digits or fewer, the rest is the error of binary arithmetic.
    const bool fractional = text.find_first_of(".eE") != std::string_view::npos;
    // Integers, texts with at most 15 significant digits and texts over 64 characters stay exactly
    // as written.
    if (!fractional || significant_digits(text) < 16 || text.size() > 64)
        return std::string(text);
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.15g", value);
    // "0.30000000000000004" prints as "0.3", one digit, and is returned rounded.
    // 0.12345678901234567 still has 15 digits after rounding, so it keeps its text.
    if (significant_digits(rounded) > 12)
        return std::string(text);
    std::string shown = rounded;
    // "%g" drops a fraction of zeros; the writer wrote one, so a whole number keeps ".0".
    if (shown.find_first_of(".eE") == std::string::npos && text.find('.') != std::string_view::npos)
        shown += ".0";
    return shown;
}

std::optional<MetadataJson> parse_metadata_json(std::string_view text, size_t max_depth) {
    MetadataJson value;
    BoundedBuilder builder(value, max_depth);
    // With strict set, text after the value also fails the parse. Any false from the builder, for
    // depth or binary data, aborts it.
    if (!MetadataJson::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true))
        return std::nullopt;
    return value;
}

std::optional<std::string> scalar_text(const MetadataJson& value) {
    if (value.is_string())
        return value.get<std::string>();
    // dump() prints numbers and booleans as JSON text, e.g. true or a 20-digit unsigned seed in
    // full.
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

/*
 * Reads and writes JSON on top of nlohmann's Json. parse_json_strict drives StrictBuilder through
 * the SAX parser, which refuses duplicate keys and deep nesting, and keeps integers too large for
 * 64 bits as marker strings. to_compact_json and to_pretty_json dump the value, then
 * with_big_numbers writes those markers back as bare numbers. The rest escapes strings, makes text
 * pure ASCII, and decodes or describes values for error messages; decode_string refuses a marker
 * string, so a big integer is never read as text.
 */
#include "common/json.h"

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "common/utf8.h"

namespace fig {
namespace {

// Counts open containers in StrictBuilder::open: 256 nested levels pass, and the 257th is refused.
constexpr size_t maximum_depth = 256;

// Integers past 64 bits (other tools' ids and seeds) would become doubles and lose digits on
// the next rewrite. They are held as a string carrying this marker and the number's text,
// which the writers turn back into the number. The marker holds a NUL and a token drawn
// per process, so no string read from a file can pass for one.
const std::string& big_number_marker() {
    // Built once per process on first use; static initialisation in C++ runs only once, even when
    // threads race to it.
    static const std::string marker = [] {
        std::random_device device;
        return std::string(1, '\0') + "figurarium-number-" + std::to_string(device()) + std::to_string(device()) + ":";
    }();
    return marker;
}

// An optional minus followed by decimal digits only: "-123" passes, while "1.5", "1e3" and a lone
// "-" do not, so those stay floating point.
bool is_integer_text(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number's text when value is a kept big integer.
std::optional<std::string_view> big_number_text(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with(big_number_marker()))
        return std::nullopt;
    return std::string_view(text).substr(big_number_marker().size());
}

// The writers' text with every kept big integer written as the number it was.
std::string with_big_numbers(std::string dumped) {
    // The marker as the writers escape it: the NUL as \u0000.
    const std::string escaped = "\"\\u0000" + big_number_marker().substr(1);
    // Each escaped marker is dropped along with its opening quote, its digits are copied, and the
    // closing quote is skipped. The digits hold no quote, so the first quote after them is the
    // closing one; {"id":"<marker>184467440737095516160"} becomes {"id":184467440737095516160}.
    size_t found = dumped.find(escaped);
    if (found == std::string::npos)
        return dumped;
    std::string out;
    size_t copied = 0;
    while (found != std::string::npos) {
        const size_t digits = found + escaped.size();
        const size_t end = dumped.find('"', digits);
        out.append(dumped, copied, found - copied);
        out.append(dumped, digits, end - digits);
        copied = end + 1;
        found = dumped.find(escaped, copied);
    }
    out.append(dumped, copied);
    return out;
}

// Builds an ordered_json like nlohmann's own DOM parser, but refuses a key that occurs
// twice in one object and values nested deeper than anything the application writes.
class StrictBuilder : public nlohmann::json_sax<Json> {
public:
    // stack_ holds pointers to the containers still open, innermost last. A container gains its
    // next child only after the previous one is closed, so storage that moves as siblings are
    // added never leaves a pointer on the stack dangling.
    explicit StrictBuilder(Json& root) : root_(root) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    // Integer text that reaches here (too large for the 64-bit integer callbacks) is kept as
    // marker plus digits; a true fraction or exponent goes through as a double.
    bool number_float(number_float_t value, const string_t& text) override {
        if (is_integer_text(text))
            return add(Json(big_number_marker() + text));
        return add(Json(value));
    }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t& value) override {
        Json& object = *stack_.back();
        // Checked against the object now being filled; the false return stops the parse, and
        // parse_json_strict reports error_.
        if (object.contains(value)) {
            error_ = "duplicate field `" + value + "`";
            return false;
        }
        pending_key_ = std::move(value);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override {
        error_ = exception.what();
        // nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
        if (!error_.empty() && error_.front() == '[') {
            const size_t end = error_.find("] ");
            if (end != std::string::npos)
                error_.erase(0, end + 2);
        }
        // The reader quotes what it last read, which may be the record's broken bytes.
        error_ = to_valid_utf8(error_);
        return false;
    }

    const std::string& error() const { return error_; }

private:
    // Puts a new value where the parse now stands: as the root when nothing is open, at the end of
    // an open array, or under the key that key() last stored.
    Json* place(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[pending_key_];
        slot = std::move(value);
        return &slot;
    }

    bool add(Json value) {
        place(std::move(value));
        return true;
    }

    bool open(Json container) {
        if (stack_.size() >= maximum_depth) {
            error_ = "nesting too deep";
            return false;
        }
        // The container is placed in its parent before it is pushed, so the stack points at where
        // it now lives.
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        // Pops the finished container, so the next values go to its parent.
        stack_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> stack_;
    std::string pending_key_;
    std::string error_;
};

}  // namespace

Result<Json> parse_json_strict(std::string_view text) {
    Json root;
    StrictBuilder builder(root);
    // The final true asks for strict parsing, so text after the one top-level value is an error
    // rather than ignored.
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (!parsed)
        return make_error(builder.error().empty() ? "invalid JSON" : builder.error());
    return root;
}

std::string to_compact_json(const Json& value) {
    // replace writes invalid UTF-8 in strings as U+FFFD instead of throwing, and false leaves
    // non-ASCII bytes as they are.
    return with_big_numbers(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string to_pretty_json(const Json& value) {
    return with_big_numbers(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    out += '"';
    size_t run_start = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        // Copy the plain run in one go, then the escape.
        out.append(text.substr(run_start, index - run_start));
        run_start = index + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 0x0F];
        }
    }
    out.append(text.substr(run_start));
    out += '"';
}

namespace {

// The code point of the UTF-8 sequence at text[at] and its length, or nothing when no valid
// sequence starts there.
std::optional<std::pair<uint32_t, size_t>> code_point_at(std::string_view text, size_t at) {
    // Rejects a stray continuation or 0xF8+ lead byte, a truncated or broken sequence, an overlong
    // form (below smallest), anything above U+10FFFF and surrogates. E2 82 AC gives 0x20AC with
    // length 3.
    const auto byte = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t code = 0;
    uint32_t smallest = 0;
    if ((byte & 0xE0) == 0xC0) {
        length = 2, code = byte & 0x1F, smallest = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3, code = byte & 0x0F, smallest = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4, code = byte & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size())
        return std::nullopt;
    for (size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::make_pair(code, length);
}

// Four lowercase hex digits, high nibble first, so unit must fit in 16 bits.
void append_unicode_escape(std::string& out, uint32_t unit) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex_digits[(unit >> shift) & 0x0F];
}

}  // namespace

std::string ascii_json(std::string json) {
    const auto first = std::find_if(json.begin(), json.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Text that is already all ASCII is returned as it came.
    if (first == json.end())
        return json;
    const std::string_view text = json;
    std::string out;
    out.reserve(json.size() + json.size() / 16);
    size_t at = static_cast<size_t>(first - json.begin());
    out.append(text.substr(0, at));
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const auto character = code_point_at(text, at);
        if (!character) {
            append_unicode_escape(out, 0xFFFD);
            ++at;
            continue;
        }
        const auto [code, length] = *character;
        // Above U+FFFF a UTF-16 surrogate pair is written: U+1F600 leaves 0xF600 after subtracting
        // 0x10000, giving 0xD83D and 0xDE00.
        if (code > 0xFFFF) {
            append_unicode_escape(out, 0xD800 + ((code - 0x10000) >> 10));
            append_unicode_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            append_unicode_escape(out, code);
        }
        at += length;
    }
    return out;
}

std::string quote_json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
        // A kept big integer is described by its digits as an integer, so messages never show the
        // marker.
        if (const auto number = big_number_text(value))
            return "integer `" + std::string(*number) + "`";
        return "string " + to_compact_json(value);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

std::string invalid_type_message(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// Collects members whose keys are not in known, with their values; anything but an object yields
// an empty object.
Json unknown_members(const Json& object, std::initializer_list<std::string_view> known) {
    Json members = Json::object();
    if (!object.is_object())
        return members;
    for (const auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            members[key] = value;
    return members;
}

void append_members(Json& target, const Json& extra) {
    if (!extra.is_object())
        return;
    for (const auto& [key, value] : extra.items())
        if (!target.contains(key))
            target[key] = value;
}

Result<std::string> decode_string(const Json& value) {
    // A marker string is refused, so a big integer in a string's place reads "invalid type:
    // integer `...`, expected a string".
    if (!value.is_string() || big_number_text(value))
        return make_error(invalid_type_message(value, "a string"));
    return value.get<std::string>();
}

Result<std::vector<std::string>> decode_string_array(const Json& value) {
    if (!value.is_array())
        return make_error(invalid_type_message(value, "a sequence"));
    std::vector<std::string> strings;
    strings.reserve(value.size());
    for (const Json& element : value)
        strings.push_back(TRY(decode_string(element)));
    return strings;
}

}  // namespace fig

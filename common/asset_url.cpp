/*
 * Turns paths into asset URLs by percent-encoding every byte outside the unreserved set of
 * letters, digits and "-._~", so '/' and spaces are escaped as well, with uppercase hex. A path
 * that is not valid UTF-8 is first replaced by to_valid_utf8's result before it is encoded.
 * Decoding comes in two forms: a lenient one that copies malformed escapes through unchanged, and
 * a strict one that rejects the whole text.
 */
#include "common/asset_url.h"

#include "common/utf8.h"

namespace fig {
namespace {

constexpr bool is_unreserved_byte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// Built at compile time, so each byte's test is a single array lookup.
struct UnreservedTable {
    bool kept[256] = {};
    constexpr UnreservedTable() {
        for (int byte = 0; byte < 256; ++byte)
            kept[byte] = is_unreserved_byte(static_cast<unsigned char>(byte));
    }
};

constexpr UnreservedTable unreserved_table;

inline bool is_unreserved(unsigned char byte) { return unreserved_table.kept[byte]; }

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    // Grow once to the worst case, write through a pointer, then trim: scans encode
    // hundreds of thousands of paths, and per-character appends dominated their cost.
    const size_t start = out.size();
    // Three output bytes per input byte is the worst case: "a b" grows by 9, then is trimmed to
    // the 5 bytes of "a%20b". data() is taken only after the resize, because the resize may move
    // the buffer.
    out.resize(start + text.size() * 3);
    char* cursor = out.data() + start;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // Splits the byte into its two hex digits, high nibble first: 0xC3 becomes "%C3".
        if (is_unreserved(byte)) {
            *cursor++ = character;
        } else {
            *cursor++ = '%';
            *cursor++ = hex_digits[byte >> 4];
            *cursor++ = hex_digits[byte & 0x0F];
        }
    }
    out.resize(static_cast<size_t>(cursor - out.data()));
}

void append_path_percent_encoded(std::string& out, std::string_view path) {
    if (is_valid_utf8(path))
        append_percent_encoded(out, path);
    else
        append_percent_encoded(out, to_valid_utf8(path));
}

std::string asset_url_for_path(std::string_view path) {
    std::string url(asset_url_prefix);
    append_path_percent_encoded(url, path);
    return url;
}

std::string percent_decode_lenient(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        // The check index + 2 < size ensures that two characters follow the '%'. So "%41" decodes
        // to 'A', while a trailing "%4" or "%zz" is copied as written.
        const int high = text[index] == '%' && index + 2 < text.size() ? hex_value(text[index + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[index + 2]) : -1;
        // low stays -1 both for a plain character and for a failed escape, so this one test covers
        // both cases.
        if (low < 0) {
            decoded += text[index];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

Result<std::string> percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // In strict decoding, a '%' without two hex digits after it fails the whole text, so "50%"
        // and "%G1" both return an error.
        const int high = index + 1 < text.size() ? hex_value(text[index + 1]) : -1;
        const int low = index + 2 < text.size() ? hex_value(text[index + 2]) : -1;
        if (high < 0 || low < 0)
            return make_error("Invalid percent-encoding in \"" + std::string(text) + "\"");
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

}  // namespace fig

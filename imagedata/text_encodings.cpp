/*
 * Turns the byte forms that PNG text and UTF-16 metadata arrive in into UTF-8. Each decoder works
 * out code points and passes them to one encoder, append_code_point. The UTF-16 path ends in
 * trimmed_utf8, which cuts trailing NULs and leaves any remaining repair to to_valid_utf8.
 */
#include "imagedata/text_encodings.h"

#include "common/utf8.h"

namespace fig {
namespace {

// Writes one code point as one to four UTF-8 bytes, chosen by its range; e.g. U+00E9 gives 0xC3
// 0xA9, and U+1F600 gives 0xF0 0x9F 0x98 0x80.
void append_code_point(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

bool has_non_ascii(std::string_view bytes) {
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    return false;
}

}  // namespace

std::string png_latin1_text_to_utf8(std::string_view bytes) {
    // Pure ASCII reads the same in both encodings, so it is copied unchanged, as is valid UTF-8;
    // any other text has each byte taken as the code point of its own value.
    if (!has_non_ascii(bytes) || is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    // Each byte becomes one or two output bytes; the reserve allows for about a quarter of them
    // lying above 0x7F.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char byte : bytes)
        append_code_point(out, static_cast<unsigned char>(byte));
    return out;
}

std::string utf16_to_utf8(std::string_view bytes, ByteOrder fallback) {
    ByteOrder order = fallback;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        order = ByteOrder::LittleEndian;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        order = ByteOrder::BigEndian;
        bytes.remove_prefix(2);
    } else {
        // Without a byte order mark, ASCII text such as "A" stored as 41 00 leaves its zeros at
        // odd positions, which picks little-endian; a tie keeps fallback.
        size_t zeros_at_even = 0;
        size_t zeros_at_odd = 0;
        for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
            zeros_at_even += bytes[index] == '\0';
            zeros_at_odd += bytes[index + 1] == '\0';
        }
        if (zeros_at_even > zeros_at_odd)
            order = ByteOrder::BigEndian;
        else if (zeros_at_odd > zeros_at_even)
            order = ByteOrder::LittleEndian;
    }
    const auto unit_at = [&](size_t index) -> uint32_t {
        const auto first = static_cast<unsigned char>(bytes[index]);
        const auto second = static_cast<unsigned char>(bytes[index + 1]);
        return order == ByteOrder::BigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size());
    // A trailing odd byte is never read.
    for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const uint32_t unit = unit_at(index);
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600, and index then steps past both units.
        if (unit >= 0xD800 && unit < 0xDC00 && index + 3 < bytes.size()) {
            const uint32_t low = unit_at(index + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                append_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                index += 2;
                continue;
            }
        }
        // A lone surrogate of either half has no code point of its own, so it becomes U+FFFD.
        append_code_point(out, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
    }
    return trimmed_utf8(out);
}

std::string trimmed_utf8(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    return to_valid_utf8(bytes);
}

}  // namespace fig

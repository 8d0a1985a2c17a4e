/*
 * Decodes standard base64, skipping white space. "=" may only end the text. Any character outside
 * the alphabet, or a wrong amount of padding, gives std::nullopt.
 */
#include "fileactions/base64.h"

namespace fig {
namespace {

int sextet_of(char character) {
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}

bool is_white_space(char character) {
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned int accumulated = 0;
    size_t sextets = 0;
    size_t padding = 0;
    for (const char character : text) {
        if (is_white_space(character))
            continue;
        if (character == '=') {
            ++padding;
            continue;
        }
        const int value = sextet_of(character);
        // A letter after any "=" fails, so padding can only come at the end.
        if (value < 0 || padding > 0)
            return std::nullopt;
        // Sextets collect in accumulated, and every fourth one completes 24 bits, written as three
        // bytes from the high end; the masks drop older bits above them.
        accumulated = (accumulated << 6) | static_cast<unsigned int>(value);
        if (++sextets % 4 == 0)
            for (int shift = 16; shift >= 0; shift -= 8)
                bytes += static_cast<char>((accumulated >> shift) & 0xFF);
    }
    const size_t left_over = sextets % 4;
    // A single left-over sextet holds only six bits, and padding must fill the group to four:
    // "QQ==" and "QQ" pass, but "QQ=" fails.
    if (left_over == 1 || padding > 2 || (padding > 0 && left_over + padding != 4))
        return std::nullopt;
    // Two sextets give 12 bits, and the top eight form one byte: for "QQ", 16<<6|16 is 1040, and
    // 1040>>4 is 65, "A".
    if (left_over == 2)
        bytes += static_cast<char>((accumulated >> 4) & 0xFF);
    // Three sextets give 18 bits, and the top sixteen form two bytes.
    if (left_over == 3) {
        bytes += static_cast<char>((accumulated >> 10) & 0xFF);
        bytes += static_cast<char>((accumulated >> 2) & 0xFF);
    }
    return bytes;
}

}  // namespace fig

#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace fig {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at position, or 0 and the length of the
// maximal prefix that could have started one (at least 1) in invalid_length.
size_t valid_sequence_length(std::string_view bytes, size_t position, size_t& invalid_length) {
    const auto byte_at = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte_at(position);
    invalid_length = 1;
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (size_t offset = 1; offset < length; ++offset) {
        if (position + offset >= bytes.size())
            return 0;
        const unsigned char next = byte_at(position + offset);
        const unsigned char min = offset == 1 ? low : 0x80;
        const unsigned char max = offset == 1 ? high : 0xBF;
        if (next < min || next > max)
            return 0;
        invalid_length = offset + 1;
    }
    return length;
}

// The first position at or after position holding a byte beyond ASCII, eight bytes at a time.
size_t end_of_ascii_run(std::string_view bytes, size_t position) {
    constexpr uint64_t high_bits = 0x8080808080808080ull;
    while (position + 8 <= bytes.size()) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + position, sizeof word);
        if (word & high_bits)
            break;
        position += 8;
    }
    while (position < bytes.size() && static_cast<unsigned char>(bytes[position]) < 0x80)
        ++position;
    return position;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t position = 0;
    size_t invalid_length = 0;
    while (position < bytes.size()) {
        // Most text is ASCII with a few other letters: skip those runs before the careful check.
        position = end_of_ascii_run(bytes, position);
        if (position >= bytes.size())
            break;
        const size_t length = valid_sequence_length(bytes, position, invalid_length);
        if (length == 0)
            return false;
        position += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() + 8);
    size_t position = 0;
    size_t invalid_length = 0;
    while (position < bytes.size()) {
        const size_t length = valid_sequence_length(bytes, position, invalid_length);
        if (length == 0) {
            text += replacement_character;
            position += invalid_length;
        } else {
            text.append(bytes.substr(position, length));
            position += length;
        }
    }
    return text;
}

}  // namespace fig

#include "library/name_order.h"

#include <cstdint>

namespace fig {
namespace {

// What one place of a name weighs: blanks and punctuation before numbers, numbers before
// letters, letters before the rest, as collators order them.
enum class Group : uint8_t { Punctuation, Number, Letter, Other };

// The base letters of U+00C0..U+00FF ('?' for the two signs and the thorns, which stay
// letters of their own).
constexpr std::string_view latin1_bases = "aaaaaaaceeeeiiiidnooooo?ouuuuy?saaaaaaaceeeeiiiidnooooo?ouuuuy?y";

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

struct Place {
    Group group = Group::Other;
    uint32_t weight = 0;
    std::string_view digits;  // a number's digits without its leading zeros
};

// A byte that starts no character: past every code point, so it weighs as no letter does.
constexpr uint32_t stray_byte = 0x110000;

// Decodes one code point at text[at], advancing at.
uint32_t next_code_point(std::string_view text, size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    if (length == 1 || at + length > text.size()) {
        ++at;
        return byte < 0x80 ? byte : stray_byte + byte;
    }
    uint32_t code = byte & (0x7F >> length);
    for (size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return stray_byte + byte;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += length;
    return code;
}

Place next_place(std::string_view text, size_t& at) {
    Place place;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (is_digit(byte)) {
        const size_t start = at;
        while (at < text.size() && is_digit(static_cast<unsigned char>(text[at])))
            ++at;
        size_t first = start;
        while (first + 1 < at && text[first] == '0')
            ++first;
        place.group = Group::Number;
        place.digits = text.substr(first, at - first);
        return place;
    }
    const uint32_t code = next_code_point(text, at);
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) {
        place.group = Group::Letter;
        place.weight = code | 0x20;
    } else if (code < 0x80) {
        place.group = Group::Punctuation;
        place.weight = code;
    } else if (code >= 0xC0 && code <= 0xFF && latin1_bases[code - 0xC0] != '?') {
        place.group = Group::Letter;
        place.weight = static_cast<unsigned char>(latin1_bases[code - 0xC0]);
    } else {
        place.group = code < 0xC0 ? Group::Punctuation : Group::Other;
        place.weight = code;
    }
    return place;
}

// Negative, zero or positive as a comes before, weighs the same as, or comes after b.
int compare_places(const Place& a, const Place& b) {
    if (a.group != b.group)
        return a.group < b.group ? -1 : 1;
    if (a.group == Group::Number) {
        if (a.digits.size() != b.digits.size())
            return a.digits.size() < b.digits.size() ? -1 : 1;
        return a.digits.compare(b.digits);
    }
    return a.weight == b.weight ? 0 : a.weight < b.weight ? -1 : 1;
}

}  // namespace

bool name_order_before(std::string_view a, std::string_view b) {
    size_t at_a = 0;
    size_t at_b = 0;
    while (at_a < a.size() && at_b < b.size()) {
        const int order = compare_places(next_place(a, at_a), next_place(b, at_b));
        if (order != 0)
            return order < 0;
    }
    const bool a_ended = at_a >= a.size();
    const bool b_ended = at_b >= b.size();
    if (a_ended != b_ended)
        return a_ended;
    return a < b;
}

std::string name_order_key(std::string_view name) {
    // Each place: its group (1 to 4), then a number's digit count (four bytes) and digits, or
    // another place's weight (three bytes: every weight is below 2^24). A 0 ends the places, so
    // a name whose places run out first comes first; the name's own bytes break the last ties.
    std::string key;
    key.reserve(name.size() * 4 + 1);
    const auto append_big_endian = [&key](uint32_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            key += static_cast<char>((value >> shift) & 0xFF);
    };
    size_t at = 0;
    while (at < name.size()) {
        const Place place = next_place(name, at);
        key += static_cast<char>(static_cast<uint8_t>(place.group) + 1);
        if (place.group == Group::Number) {
            append_big_endian(static_cast<uint32_t>(place.digits.size()), 4);
            key += place.digits;
        } else {
            append_big_endian(place.weight, 3);
        }
    }
    key += '\0';
    key += name;
    return key;
}

}  // namespace fig

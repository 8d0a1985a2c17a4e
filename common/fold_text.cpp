/*
 * Folds text in one pass over its bytes. White space is collapsed into single spaces and ASCII
 * letters are lowered. A valid two-byte UTF-8 letter from U+00C0 to U+017F is replaced by its
 * entry in latin_folds, and every other byte is copied unchanged.
 */
#include "common/fold_text.h"

#include <array>
#include <cstdint>

namespace fig {
namespace {

// U+00C0 to U+017F folded; an empty entry keeps the letter as it is.
constexpr std::array<const char*, 0x180 - 0xC0> latin_folds = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00C0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",  // U+00F0
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",  // U+0100
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",  // U+0110
    "g", "g", "g", "g", "h", "h", "", "", "i", "i", "i", "i", "i", "i", "i", "i",  // U+0120
    "i", "i", "", "", "j", "j", "k", "k", "", "l", "l", "l", "l", "l", "l", "",  // U+0130
    "", "l", "l", "n", "n", "n", "n", "n", "n", "", "", "", "o", "o", "o", "o",  // U+0140
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",  // U+0150
    "s", "s", "t", "t", "t", "t", "", "", "u", "u", "u", "u", "u", "u", "u", "u",  // U+0160
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "",  // U+0170
};

// Only ASCII white space counts, so a no-break space or any other non-ASCII space is copied like a
// letter.
bool is_space(unsigned char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == '\v'; }

}  // namespace

std::string fold_text(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    // A space is owed only after some output and is written only before the next visible
    // character, so leading and trailing runs vanish: "  Villain  " gives "villain".
    bool pending_space = false;
    for (size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (is_space(byte)) {
            pending_space = !folded.empty();
            ++index;
            continue;
        }
        if (pending_space) {
            folded += ' ';
            pending_space = false;
        }
        if (byte < 0x80) {
            folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++index;
            continue;
        }
        // Two-byte sequences cover U+0080 to U+07FF, where the Latin letters lie.
        if ((byte & 0xE0) == 0xC0 && index + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[index + 1]);
            const uint32_t code_point = (static_cast<uint32_t>(byte & 0x1F) << 6) | (next & 0x3F);
            // The continuation byte must be 10xxxxxx and the table entry not empty. "ä" (C3 A4)
            // gives code point 0xE4, entry 0x24, "a". Otherwise the lead byte is copied here and
            // its continuation byte on the next pass.
            if ((next & 0xC0) == 0x80 && code_point >= 0xC0 && code_point < 0x180 && *latin_folds[code_point - 0xC0]) {
                folded += latin_folds[code_point - 0xC0];
                index += 2;
                continue;
            }
        }
        folded += static_cast<char>(byte);
        ++index;
    }
    return folded;
}

}  // namespace fig

#pragma once
// The character encodings image metadata arrives in, turned into UTF-8.
#include <string>
#include <string_view>

namespace fig {

// PNG's tEXt and zTXt hold Latin-1 by the format, yet many writers put UTF-8 there: bytes
// that are valid UTF-8 with something beyond ASCII are taken as UTF-8, anything else as
// Latin-1.
std::string png_latin1_text_to_utf8(std::string_view bytes);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 without a known byte order: a byte order mark decides, else the side where mostly
// ASCII text leaves its zero bytes, else fallback (the order of the file around it).
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, ByteOrder fallback);

// Text with the NUL bytes writers pad it with cut off at the end, invalid UTF-8 repaired.
std::string trimmed_utf8(std::string_view bytes);

}  // namespace fig

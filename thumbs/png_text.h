#pragma once
// The text entries of a PNG, where the thumbnail cache keeps what a thumbnail was made from.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace fig {

using PngText = std::vector<std::pair<std::string, std::string>>;

// png with one uncompressed tEXt chunk per entry, placed right after the header chunk so a
// reader finds them without walking the image data. Keys are 1 to 79 bytes; neither keys
// nor values may hold a NUL byte.
Result<std::string> with_png_text(std::string_view png, const PngText& entries);

// The tEXt and zTXt entries of the PNG open on descriptor, read chunk by chunk with pread
// (the image data is skipped, not read). Entries after the image data are looked for only
// when the ones before it lack a URI or a modification time. nullopt: not a PNG, or cut
// short before its first image data.
std::optional<PngText> read_png_text(int descriptor);

// The value of key in text, or nullopt.
std::optional<std::string> png_text_value(const PngText& text, std::string_view key);

}  // namespace fig

#pragma once
// The "stealth" form of the web UI's and NovelAI's generation text, kept where sites strip
// text chunks: hidden in the lowest bit of each pixel's alpha (or of its red, green and blue),
// read column by column from the top left. A 15-byte signature says which form
// ("stealth_pnginfo", "stealth_pngcomp" gzip-compressed, and "stealth_rgbinfo",
// "stealth_rgbcomp" in the colours), a 32-bit count of the bits that follow, then the text.
//
// The image data must be inflated and unfiltered to see those bits. Only the rows the answer
// needs are: an image without a signature costs the first rows of its first column.
#include <cstdint>
#include <optional>
#include <string>

#include "imagedata/image_bytes.h"

namespace fig {

struct StealthLimits {
    uint32_t widest = 1u << 16;
    uint32_t tallest = 1u << 16;
    uint64_t most_pixel_bytes = 256u * 1024 * 1024;  // inflated image data in one read
    uint64_t most_text_bits = 8u * 1024 * 1024;        // the hidden text as stored: 1 MB
    size_t largest_inflated = 16 * 1024 * 1024;        // the text once inflated
};

// The hidden text (UTF-8 repaired); nothing for a PNG without one, for interlaced images and
// depths other than 8 bits, and for damaged or oversized data.
std::optional<std::string> read_png_stealth_text(const ImageBytes& bytes, const StealthLimits& limits = {});

}  // namespace fig

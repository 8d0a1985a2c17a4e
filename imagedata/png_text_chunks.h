#pragma once
// The text entries of a PNG file (tEXt, zTXt, iTXt), read within fixed bounds: a file that
// lies about its chunk lengths, is cut short or inflates without end yields the entries read
// before the fault, never more memory or time than the bounds allow.
#include <string>
#include <vector>

#include "imagedata/image_bytes.h"

namespace fig {

struct TextEntry {
    std::string keyword;
    std::string text;  // UTF-8
};

struct PngTextLimits {
    size_t largest_chunk = 16 * 1024 * 1024;    // stored bytes of one text chunk
    size_t largest_inflated = 16 * 1024 * 1024;  // text of one compressed chunk
    size_t total_text = 32 * 1024 * 1024;        // all entries together
    size_t most_chunks = 100000;
};

bool is_png(const ImageBytes& bytes);

// The text entries in file order: those before the image data, or when there are none, those
// after it. Nothing for a file that is not a PNG. A compressed entry that would inflate
// beyond the limit is left out.
std::vector<TextEntry> read_png_text(const ImageBytes& bytes, const PngTextLimits& limits = {});

}  // namespace fig

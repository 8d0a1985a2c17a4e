#pragma once
// Making thumbnails with libvips: shrink-on-load where the format has it (JPEG, WebP), PNG
// out with the cache's text keys.
#include <string>

#include "thumbs/png_text.h"

namespace fig {

// Once per process, before any image work; later calls return at once. Restricts libvips
// to the loaders of the image formats the library holds.
void start_image_library();

enum class MadeKind {
    Thumbnail,     // png holds the thumbnail with the text keys
    OriginalFits,  // the original is no larger than the size in either direction: use it
    Unreadable,    // not an image of a known format, or corrupt, or cut short
};

struct MadeThumbnail {
    MadeKind kind = MadeKind::Unreadable;
    std::string png;
};

// Reads the original through descriptor (never by its path, which may since lead
// elsewhere) and fits it into a size x size square, aspect kept, never enlarged.
MadeThumbnail make_thumbnail(int descriptor, int size, const PngText& text);

// The small PNG a failure entry is: only its keys matter.
std::string failure_marker_png(const PngText& text);

}  // namespace fig

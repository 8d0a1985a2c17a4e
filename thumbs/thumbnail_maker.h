#pragma once
// Making thumbnails with libvips: shrink-on-load where the format has it (JPEG, WebP), PNG
// out with the cache's text keys.
#include <optional>
#include <string>

#include "thumbs/image_limits.h"
#include "thumbs/png_text.h"

namespace fig {

// Once per process, before any image work; later calls return at once. Restricts libvips
// to the loaders of the image formats the library holds.
void start_image_library();

enum class MadeKind {
    Thumbnail,     // png holds the thumbnail with the text keys
    OriginalFits,  // the original is no larger than the size in either direction: use it
    Unreadable,    // not an image of a known format, or corrupt, or cut short
    TooLarge,      // declares more pixels, or would take more memory, than the limits allow
    Stopped,       // out of time, or nobody waits for it any more: says nothing of the file
};

struct MadeThumbnail {
    MadeKind kind = MadeKind::Unreadable;
    std::string png;
    std::string refusal;  // with TooLarge: why
};

// Reads the original through descriptor (never by its path, which may since lead
// elsewhere) and fits it into a size x size square, aspect kept, never enlarged. The header
// is held against limits before any decoder sees the file; control can stop the decoding.
MadeThumbnail make_thumbnail(int descriptor, int size, const PngText& text, const ImageLimits& limits,
                             const JobControl& control);

// A smaller thumbnail of the same original made from a larger one the cache already holds
// (larger_png, of the size class larger_class): a few hundred pixels decoded instead of the
// whole original, about a third of the time for a 1 MB picture. Nothing when that PNG is not
// one (corrupt, or larger than its class says) or is no larger than size: then the original
// decides. Stopped passes through.
std::optional<MadeThumbnail> make_thumbnail_from_larger(const std::string& larger_png, int larger_class, int size,
                                                        const PngText& text, const JobControl& control);

// The small PNG a failure entry is: only its keys matter.
std::string failure_marker_png(const PngText& text);

}  // namespace fig

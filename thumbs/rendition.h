#pragma once
// Card-sized renditions for the page: WebP filling exactly the box a card's picture shows
// (each side a multiple of 16 pixels, cropped about the centre as the card's own "cover"
// crops), so a card neither downloads nor decodes much more than its own pixels, and a tall
// picture in a wide box is not stretched up from a copy too narrow for it. Made from the
// shared cache's PNG of the smallest freedesktop size that covers the box, kept in a folder
// of our own beside that cache ($XDG_CACHE_HOME/morvaleth-figurarium/renditions/<W>x<H>/),
// named by the original's URI, modification time and size, so a changed original gets a new one.
#include <string>

#include "thumbs/thumbnailer.h"

namespace fig {

inline constexpr int rendition_step = 16;
inline constexpr int smallest_rendition = 64;
inline constexpr int largest_rendition = 1024;

// One side of a box: a multiple of 16 from 64 to 1024.
bool is_rendition_side(int pixels);

// The device pixels of the box a card's picture fills.
struct RenditionBox {
    int width = 0;
    int height = 0;
};

// $XDG_CACHE_HOME/morvaleth-figurarium/renditions, or ~/.cache/... when that is unset.
std::string default_rendition_folder();

// The file a rendition of the original with these keys is kept in.
std::string rendition_path(const std::string& folder, const OriginalKeys& keys, RenditionBox box);

struct RenditionOutcome {
    ThumbnailKind kind = ThumbnailKind::Unreadable;
    std::string webp;     // with Thumbnail
    std::string refusal;  // with TooLarge: why
};

// Blocking, like find_or_make_thumbnail: run it on the thumbnail pool. Original when the
// original is no larger than the cache size that would cover the box (the page then loads
// the original itself). Smaller than the box only when even the largest cache size is.
// The shared cache's PNG it is made from is found or made within limits and control.
RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, RenditionBox box, const ImageLimits& limits,
                                        const JobControl& control);
// With the process's limits and a job of its own.
RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, RenditionBox box);

}  // namespace fig

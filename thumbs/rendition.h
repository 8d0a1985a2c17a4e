#pragma once
// Card-sized renditions for the page: WebP at exactly the size a card shows (a multiple of 16
// pixels), so a card neither downloads nor decodes a PNG several times its pixels. Made from
// the shared cache's PNG of the next larger freedesktop size, kept in a folder of our own
// beside that cache ($XDG_CACHE_HOME/morvaleth-figurarium/renditions/<size>/), named by the
// original's URI, modification time and size, so a changed original gets a new one.
#include <string>

#include "thumbs/thumbnailer.h"

namespace fig {

inline constexpr int rendition_step = 16;
inline constexpr int smallest_rendition = 64;
inline constexpr int largest_rendition = 1024;

bool is_rendition_size(int pixels);

// $XDG_CACHE_HOME/morvaleth-figurarium/renditions, or ~/.cache/... when that is unset.
std::string default_rendition_folder();

// The file a rendition of the original with these keys is kept in.
std::string rendition_path(const std::string& folder, const OriginalKeys& keys, int size);

struct RenditionOutcome {
    ThumbnailKind kind = ThumbnailKind::Unreadable;
    std::string webp;     // with Thumbnail
    std::string refusal;  // with TooLarge: why
};

// Blocking, like find_or_make_thumbnail: run it on the thumbnail pool. Original when the
// original is no larger than size (the page then loads the original itself).
// The shared cache's PNG it is made from is found or made within limits and control.
RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, int size, const ImageLimits& limits,
                                        const JobControl& control);
// With the process's limits and a job of its own.
RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, int size);

}  // namespace fig

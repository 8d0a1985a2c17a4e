#pragma once
// One thumbnail of one original: from the shared cache when a valid one is there (whoever
// made it), else made, stored and remembered, failures included.
#include <cstdint>
#include <string>

#include "thumbs/image_limits.h"
#include "thumbs/thumbnail_cache.h"
#include "thumbs/thumbnail_pool.h"

namespace fig {

// An original opened by the caller, with what its descriptor's fstat said.
struct OriginalFile {
    int descriptor = -1;
    std::string path;
    uint64_t size = 0;
    int64_t modified_seconds = 0;
};

enum class ThumbnailKind {
    Thumbnail,   // png holds it
    Original,    // the original is small enough to be its own thumbnail
    Unreadable,  // cannot be made (now or on an earlier try of this version of the file)
    TooLarge,    // refused by the image limits before decoding; recorded as a failure
    Stopped,     // out of time or abandoned: nothing recorded, a later request tries again
};

struct ThumbnailOutcome {
    ThumbnailKind kind = ThumbnailKind::Unreadable;
    std::string png;
    std::string refusal;  // with TooLarge: why
};

// Blocking: decoding takes milliseconds to seconds. Run it on the thumbnail pool.
ThumbnailOutcome find_or_make_thumbnail(const ThumbnailCache& cache, const OriginalFile& original, int size,
                                        const ImageLimits& limits, const JobControl& control);
// With the process's limits and a job of its own, stopped only by its time budget.
ThumbnailOutcome find_or_make_thumbnail(const ThumbnailCache& cache, const OriginalFile& original, int size);

// Whether nothing is left to do for this original: a valid thumbnail or failure entry.
bool has_settled_thumbnail(const ThumbnailCache& cache, const OriginalKeys& keys, int size);

// The cache and the pool a process shares between all its requests.
struct Thumbnails {
    ThumbnailCache cache;
    ThumbnailPool pool;
};

// Made on first use: the cache folder from the environment then, one thread per core.
Thumbnails& process_thumbnails();

}  // namespace fig

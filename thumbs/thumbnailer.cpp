#include "thumbs/thumbnailer.h"

#include <algorithm>
#include <thread>

#include "thumbs/thumbnail_maker.h"

namespace fig {

ThumbnailOutcome find_or_make_thumbnail(const ThumbnailCache& cache, const OriginalFile& original, int size) {
    const OriginalKeys keys = original_keys(original.path, original.modified_seconds, original.size);
    if (auto png = cache.read_valid_thumbnail(keys, size))
        return {ThumbnailKind::Thumbnail, std::move(*png)};
    if (cache.has_valid_failure(keys))
        return {ThumbnailKind::Unreadable, {}};
    const PngText text = thumbnail_text(keys);
    MadeThumbnail made = make_thumbnail(original.descriptor, size, text);
    switch (made.kind) {
    case MadeKind::Thumbnail:
        // A cache that cannot be written (full disk, read-only home) costs speed only: the
        // thumbnail made is answered all the same.
        (void)cache.store_thumbnail(keys, size, made.png);
        return {ThumbnailKind::Thumbnail, std::move(made.png)};
    case MadeKind::OriginalFits:
        return {ThumbnailKind::Original, {}};
    case MadeKind::Unreadable:
        break;
    }
    if (const std::string marker = failure_marker_png(text); !marker.empty())
        (void)cache.store_failure(keys, marker);
    return {ThumbnailKind::Unreadable, {}};
}

bool has_settled_thumbnail(const ThumbnailCache& cache, const OriginalKeys& keys, int size) {
    return cache.has_valid_thumbnail(keys, size) || cache.has_valid_failure(keys);
}

Thumbnails& process_thumbnails() {
    static Thumbnails thumbnails{ThumbnailCache(default_thumbnail_folder()),
                                 ThumbnailPool(std::max(1u, std::thread::hardware_concurrency()))};
    return thumbnails;
}

}  // namespace fig

/*
 * Answers a thumbnail request from the shared cache when it can: first a valid thumbnail, then a
 * recorded failure, and only then does it make one. Making tries a larger size class already
 * cached, else reads the original through its descriptor. The result is mapped to the caller's
 * kinds. New thumbnails and failures are written back, while stopped work and originals that fit
 * leave nothing, so a later request tries again. A short overload supplies the process limits and
 * a job control, and process_thumbnails holds the one cache and pool the process shares.
 */
#include "thumbs/thumbnailer.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "thumbs/thumbnail_maker.h"

namespace fig {
namespace {

// From the smallest larger size class the cache holds for this original, if any will do.
std::optional<MadeThumbnail> made_from_larger_class(const ThumbnailCache& cache, const OriginalKeys& keys, int size,
                                                    const PngText& text, const JobControl& control) {
    // thumbnail_sizes is walked in its own order and the first class that yields a result wins;
    // classes at or below size are skipped because they cannot be shrunk to it.
    for (const int larger : thumbnail_sizes) {
        if (larger <= size)
            continue;
        // A cached PNG the maker declines moves on to the next class, while any made result,
        // Stopped included, is returned at once.
        if (auto png = cache.read_valid_thumbnail(keys, larger))
            if (auto made = make_thumbnail_from_larger(*png, larger, size, text, control))
                return made;
    }
    return std::nullopt;
}

}  // namespace

ThumbnailOutcome find_or_make_thumbnail(const ThumbnailCache& cache, const OriginalFile& original, int size,
                                        const ImageLimits& limits, const JobControl& control) {
    // The keys include modification time and size, so a changed file finds no entry made for its
    // earlier version.
    const OriginalKeys keys = original_keys(original.path, original.modified_seconds, original.size);
    if (auto png = cache.read_valid_thumbnail(keys, size))
        return {ThumbnailKind::Thumbnail, std::move(*png)};
    // A recorded failure answers Unreadable without another try, even when it was first recorded
    // for a TooLarge refusal, whose text is not kept.
    if (cache.has_valid_failure(keys))
        return {ThumbnailKind::Unreadable, {}};
    // Cache answers are still given to an abandoned job because they are cheap; only the costly
    // making is skipped.
    if (control.abandoned())
        return {ThumbnailKind::Stopped, {}};
    const PngText text = thumbnail_text(keys);
    std::optional<MadeThumbnail> from_larger = made_from_larger_class(cache, keys, size, text, control);
    MadeThumbnail made = from_larger ? std::move(*from_larger)
                                     : make_thumbnail(original.descriptor, size, text, limits, control);
    switch (made.kind) {
    case MadeKind::Thumbnail:
        // A cache that cannot be written (full disk, read-only home) costs speed only: the
        // thumbnail made is answered all the same.
        (void)cache.store_thumbnail(keys, size, made.png);
        return {ThumbnailKind::Thumbnail, std::move(made.png)};
    case MadeKind::OriginalFits:
        return {ThumbnailKind::Original, {}};
    case MadeKind::Stopped:
        return {ThumbnailKind::Stopped, {}};
    case MadeKind::Unreadable:
    case MadeKind::TooLarge:
        break;
    }
    // An empty marker stores nothing, so no failure is recorded and a later request makes the
    // attempt again.
    if (const std::string marker = failure_marker_png(text); !marker.empty())
        (void)cache.store_failure(keys, marker);
    // Both failure kinds are stored alike; only this answer carries the TooLarge refusal text.
    if (made.kind == MadeKind::TooLarge)
        return {ThumbnailKind::TooLarge, {}, std::move(made.refusal)};
    return {ThumbnailKind::Unreadable, {}};
}

ThumbnailOutcome find_or_make_thumbnail(const ThumbnailCache& cache, const OriginalFile& original, int size) {
    const ImageLimits& limits = process_image_limits();
    const JobControl control(limits.time);
    return find_or_make_thumbnail(cache, original, size, limits, control);
}

bool has_settled_thumbnail(const ThumbnailCache& cache, const OriginalKeys& keys, int size) {
    return cache.has_valid_thumbnail(keys, size) || cache.has_valid_failure(keys);
}

Thumbnails& process_thumbnails() {
    // The function-local static is built once, on the first call; hardware_concurrency may return
    // 0, so at least one thread of each kind is started.
    static Thumbnails thumbnails{ThumbnailCache(default_thumbnail_folder()),
                                 ThumbnailPool(std::max(1u, std::thread::hardware_concurrency()))};
    return thumbnails;
}

}  // namespace fig

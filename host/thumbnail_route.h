#pragma once
// Thumbnails of library images, one rule for both hosts: an asset address with the query
// "?thumb=N" (N one of the cache's four sizes) answers a PNG no larger than N x N, made on
// the thumbnail pool ahead of prepared work, or the original itself when it is no larger.
// The refusals are the asset route's: 403 outside the root or without one, for traversal
// and for links out; 404 for what is missing; and 415 for what cannot be thumbnailed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "host/asset_files.h"
#include "thumbs/thumbnailer.h"

namespace fig {

// The size the query of an asset address asks for: nullopt without a "thumb" parameter, an
// error text (answered with 400) for any other value than the four sizes.
Result<std::optional<int>> requested_thumbnail_size(std::string_view query);

struct ThumbnailReply {
    int status = 200;
    std::string content_type;             // of body, or of the original
    std::string body;                     // the thumbnail, or a short text with an error status
    std::shared_ptr<AssetFile> original;  // with 200: answer the original's own bytes instead
    std::string entity_tag;               // with 200 and 304
};

// A thumbnail request after the checks: either answered already (a refusal, or 304 for a
// thumbnail the browser holds) or an opened original to make the thumbnail of.
struct ThumbnailRequest {
    std::optional<ThumbnailReply> reply;
    std::shared_ptr<AssetFile> original;
    int size = 0;            // the shared cache's size, or the rendition's width
    int height = 0;          // with a rendition: its height
    bool rendition = false;  // a WebP rendition (thumbs/rendition.h) rather than the shared cache's PNG
    std::string entity_tag;
};

// What the page asked for: "?thumb=N" (the shared cache's PNG, N one of its four sizes) or
// "?fit=WxH" (a WebP rendition filling a box of W by H pixels, each a multiple of 16 from 64
// to 1024); nothing without either.
struct ThumbnailAsk {
    static ThumbnailAsk cache_size(int pixels) { return {pixels, 0, false}; }
    static ThumbnailAsk rendition_box(int width, int height) { return {width, height, true}; }
    int size;    // the cache size, or the box's width
    int height;  // the box's height; 0 for a cache size
    bool rendition;
};
Result<std::optional<ThumbnailAsk>> requested_thumbnail(std::string_view query);

// Quick: a few system calls, no image work.
ThumbnailRequest start_thumbnail_request(std::string_view encoded_path, ThumbnailAsk ask,
                                         const std::optional<std::string>& root, std::string_view if_none_match);

// Where a request joins the pool's queue of waited-for work. A rendition (what a card or a
// detail view's hero shows, the picture looked at first) and a thumbnail the shared cache
// already holds (a read) go ahead of thumbnails still to be made, which a detail view's strip
// and galleries ask for by the dozen, each decoding a whole original. A cached thumbnail of
// an older version of the original is made again, ahead too: rare, and no slower than before.
WaitingTurn waiting_turn(const ThumbnailRequest& request, const ThumbnailCache& cache);

// Makes (or finds) the thumbnail on the process's pool, before prepared work; done runs
// once, on a pool thread. The requester abandons the job through the answer when nobody
// waits for the thumbnail any more: it then stops between strips, or does not start.
std::shared_ptr<JobControl> finish_thumbnail_request(ThumbnailRequest request,
                                                     std::function<void(ThumbnailReply)> done);

// Changes with the original's size and modification time and with the size asked for.
std::string thumbnail_entity_tag(const AssetFile& original, ThumbnailAsk ask);

// Whether an If-None-Match header names tag.
bool entity_tag_held(std::string_view if_none_match, std::string_view tag);

}  // namespace fig

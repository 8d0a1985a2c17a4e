/*
 * Turns an asset request with a "thumb" or "fit" query into a reply. requested_thumbnail parses
 * the query into a ThumbnailAsk. start_thumbnail_request decodes and opens the path, answers
 * refusals and 304s at once, and otherwise keeps the opened original. finish_thumbnail_request
 * queues the image work on the process pool in the turn waiting_turn picks, then hands the single
 * reply to done. The entity tag computed at the start travels in the request into every 200 and
 * 304 reply.
 */
#include "host/thumbnail_route.h"

#include <unistd.h>

#include "thumbs/rendition.h"
#include "thumbs/thumbnail_cache.h"

namespace fig {
namespace {

constexpr std::string_view size_parameter = "thumb";
constexpr std::string_view rendition_parameter = "fit";

ThumbnailReply text_reply(int status, std::string text) {
    // The body always ends in a newline; an error reply carries no original and no entity tag.
    return {status, "text/plain; charset=utf-8", std::move(text) + "\n", nullptr, {}};
}

ThumbnailReply reply_for(ThumbnailKind kind, std::string image, const std::string& refusal,
                         const ThumbnailRequest& request) {
    switch (kind) {
    case ThumbnailKind::Thumbnail:
        // A rendition is WebP and a cache thumbnail PNG; both carry the request's tag.
        return {200, request.rendition ? "image/webp" : "image/png", std::move(image), nullptr, request.entity_tag};
    case ThumbnailKind::Original:
        // The body stays empty and the reply points at the opened original, so the original's own
        // bytes are sent with its own content type.
        return {200, std::string(request.original->content_type()), {}, request.original, request.entity_tag};
    case ThumbnailKind::TooLarge:
        return text_reply(415, "This file cannot be shown as a thumbnail: " + refusal);
    case ThumbnailKind::Stopped:
        return text_reply(503, "The thumbnail took too long to make");
    case ThumbnailKind::Unreadable:
        break;
    }
    // Unreadable falls out of the switch to the generic 415, without the refusal text.
    return text_reply(415, "This file cannot be shown as a thumbnail");
}

// Written as the page writes it: no sign, no leading zero.
std::optional<int> rendition_side(std::string_view text) {
    // Compares against the canonical text of each allowed side, from smallest_rendition to
    // largest_rendition in steps of rendition_step. So "+64", "064" or a side off the step fails.
    for (int side = smallest_rendition; side <= largest_rendition; side += rendition_step)
        if (text == std::to_string(side))
            return side;
    return std::nullopt;
}

}  // namespace

Result<std::optional<int>> requested_thumbnail_size(std::string_view query) {
    size_t start = 0;
    // Using <= means an empty query, or one ending in '&', still yields a final empty parameter;
    // the loop ends once start passes the end.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view parameter = query.substr(start, end - start);
        const size_t equals = parameter.find('=');
        // substr(0, npos) is the whole parameter, so a bare "thumb" matches with the value "".
        if (parameter.substr(0, equals) == size_parameter) {
            const std::string_view value = equals == std::string_view::npos ? "" : parameter.substr(equals + 1);
            // Only the first "thumb" parameter counts: "thumb=256&thumb=9" gives 256, while
            // "thumb=0256" is an error.
            for (const int size : thumbnail_sizes)
                if (value == std::to_string(size))
                    return std::optional<int>(size);
            return make_error("Thumbnail size must be 128, 256, 512 or 1024");
        }
        start = end + 1;
    }
    return std::optional<int>();
}

Result<std::optional<ThumbnailAsk>> requested_thumbnail(std::string_view query) {
    auto thumbnail = requested_thumbnail_size(query);
    if (!thumbnail.ok())
        return make_error(thumbnail.error());
    // "thumb" wins when both are present: "fit=64x64&thumb=128" gives the cache size 128.
    if (thumbnail.value())
        return std::optional<ThumbnailAsk>(ThumbnailAsk::cache_size(*thumbnail.value()));
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view parameter = query.substr(start, end - start);
        const size_t equals = parameter.find('=');
        if (parameter.substr(0, equals) == rendition_parameter) {
            const std::string_view value = equals == std::string_view::npos ? "" : parameter.substr(equals + 1);
            // Without an 'x', by is npos: the width takes the whole value and the height stays
            // empty, so the request is an error. "256x128" gives 256 by 128.
            const size_t by = value.find('x');
            const std::optional<int> width = rendition_side(value.substr(0, by));
            const std::optional<int> height =
                by == std::string_view::npos ? std::nullopt : rendition_side(value.substr(by + 1));
            if (width && height)
                return std::optional<ThumbnailAsk>(ThumbnailAsk::rendition_box(*width, *height));
            return make_error("Rendition size must be WIDTHxHEIGHT, each a multiple of 16 from 64 to 1024");
        }
        start = end + 1;
    }
    return std::optional<ThumbnailAsk>();
}

std::string thumbnail_entity_tag(const AssetFile& original, ThumbnailAsk ask) {
    std::string tag = original.entity_tag();  // quoted
    // The suffix goes just before the last character, taken as the closing quote: a tag "abc"
    // becomes "abc-t256", or "abc-r256x128" for a rendition.
    tag.insert(tag.size() - 1, ask.rendition ? "-r" + std::to_string(ask.size) + "x" + std::to_string(ask.height)
                                             : "-t" + std::to_string(ask.size));
    return tag;
}

bool entity_tag_held(std::string_view if_none_match, std::string_view tag) {
    // A plain substring search: the header matches when it contains the tag anywhere, e.g. within
    // a list of several tags. The wildcard * alone matches nothing.
    return !if_none_match.empty() && if_none_match.find(tag) != std::string_view::npos;
}

ThumbnailRequest start_thumbnail_request(std::string_view encoded_path, ThumbnailAsk ask,
                                         const std::optional<std::string>& root, std::string_view if_none_match) {
    ThumbnailRequest request;
    request.size = ask.size;
    request.height = ask.height;
    request.rendition = ask.rendition;
    // An undecodable path is refused with 403, like traversal, and with the decoder's reason.
    const auto path = decode_asset_path(encoded_path);
    if (!path.ok()) {
        request.reply = text_reply(403, "Forbidden: " + path.error());
        return request;
    }
    AssetOpening opening = open_asset_below_root(path.value(), root);
    if (opening.status == AssetStatus::Forbidden) {
        request.reply = text_reply(403, "Forbidden: only files below the library root are served");
        return request;
    }
    if (opening.status == AssetStatus::NotFound) {
        request.reply = text_reply(404, "Not found");
        return request;
    }
    // The tag is computed before the If-None-Match check, so the 304 carries it too.
    request.entity_tag = thumbnail_entity_tag(*opening.file, ask);
    if (entity_tag_held(if_none_match, request.entity_tag)) {
        request.reply = ThumbnailReply{304, {}, {}, nullptr, request.entity_tag};
        return request;
    }
    // Only requests reaching this point hold an original, and finish_thumbnail_request
    // dereferences it. So it must get only requests without a reply.
    request.original = std::move(opening.file);
    return request;
}

WaitingTurn waiting_turn(const ThumbnailRequest& request, const ThumbnailCache& cache) {
    if (request.rendition)
        return WaitingTurn::First;
    // With no original, or a size the shared cache does not hold, there is no cache file to look
    // for, so the request waits in turn.
    if (!request.original || !is_thumbnail_size(request.size))
        return WaitingTurn::InTurn;
    const AssetFile& file = *request.original;
    const OriginalKeys keys =
        original_keys(file.path(), static_cast<int64_t>(file.modified_ns() / 1000000000u), file.size());
    // Only whether the cache file exists decides the turn, not whether it matches the current
    // original. The keys use whole seconds, as the cache does.
    return ::access(cache.thumbnail_path(keys, request.size).c_str(), F_OK) == 0 ? WaitingTurn::First
                                                                                 : WaitingTurn::InTurn;
}

std::shared_ptr<JobControl> finish_thumbnail_request(ThumbnailRequest request,
                                                     std::function<void(ThumbnailReply)> done) {
    Thumbnails& thumbnails = process_thumbnails();
    const ImageLimits& limits = process_image_limits();
    // Carries the time limit, and is returned so the requester can abandon the job through it.
    auto control = std::make_shared<JobControl>(limits.time);
    const WaitingTurn turn = waiting_turn(request, thumbnails.cache);
    thumbnails.pool.submit_waiting([&thumbnails, &limits, control, request = std::move(request), done = std::move(done)] {
        control->start();
        const AssetFile& file = *request.original;
        const OriginalFile original{file.descriptor(), file.path(), file.size(),
                                    static_cast<int64_t>(file.modified_ns() / 1000000000u)};
        ThumbnailReply reply;
        try {
            if (request.rendition) {
                // A function-local static: the folder is worked out once, on the first rendition,
                // and C++ makes that initialisation safe across pool threads.
                static const std::string renditions = default_rendition_folder();
                RenditionOutcome outcome =
                    find_or_make_rendition(thumbnails.cache, renditions, original,
                                           RenditionBox{request.size, request.height}, limits, *control);
                reply = reply_for(outcome.kind, std::move(outcome.webp), outcome.refusal, request);
            } else {
                ThumbnailOutcome outcome =
                    find_or_make_thumbnail(thumbnails.cache, original, request.size, limits, *control);
                reply = reply_for(outcome.kind, std::move(outcome.png), outcome.refusal, request);
            }
        } catch (...) {
            // The requester waits for exactly one answer.
            reply = text_reply(500, "The thumbnail could not be made");
        }
        // Called outside the try, so an exception thrown by done itself is not turned into a
        // second reply.
        done(std::move(reply));
    }, turn);
    return control;
}

}  // namespace fig

/*
 * Answers asset-scheme requests from WebKit on the window's thread. The address is split into its
 * encoded path and its query. A bad thumbnail query gets 400, and a thumbnail request goes to
 * serve_thumbnail. Any other request is decoded, opened below the library root and streamed, with
 * an optional byte range. Every reply carries the page's origin in Access-Control-Allow-Origin so
 * that the page's fetch can read it. Thumbnail replies either finish at once or come back through
 * run_on_window_thread, with a reference holding the request meanwhile.
 */
#include "host/desktop/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "common/asset_url.h"
#include "host/asset_files.h"
#include "host/desktop/asset_stream.h"
#include "host/desktop/main_thread.h"
#include "host/desktop/page_scheme.h"
#include "host/desktop/scheme_response.h"
#include "host/thumbnail_route.h"
#include "settings/settings.h"

namespace fig {
namespace {

// The encoded path of an asset address, without any query or fragment the page added.
std::optional<std::string_view> encoded_path_of(const char* address) {
    // A null address is treated as empty, which fails the prefix check. For example, the prefix
    // followed by "%2Fa.png?thumb=64#top" gives "%2Fa.png"; when neither mark is present,
    // find_first_of returns npos and substr keeps the rest.
    std::string_view text = address ? address : "";
    if (text.substr(0, asset_url_prefix.size()) != asset_url_prefix)
        return std::nullopt;
    text.remove_prefix(asset_url_prefix.size());
    return text.substr(0, text.find_first_of("?#"));
}

// The query of an asset address, without its fragment.
std::string_view query_of(const char* address) {
    // For example, "...?thumb=64#top" gives "thumb=64". An address without '?' gives an empty
    // view, and that empty view is still handed to the thumbnail parser.
    std::string_view text = address ? address : "";
    const size_t mark = text.find('?');
    if (mark == std::string_view::npos)
        return {};
    text.remove_prefix(mark + 1);
    return text.substr(0, text.find('#'));
}

// Returns empty when the request has no header block or lacks the header, so callers treat a
// missing header and an empty one alike.
std::string header_of(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

// Window's thread.
void finish_with_thumbnail_reply(WebKitURISchemeRequest* request, const ThumbnailReply& reply) {
    // Exposing ETag lets page scripts read the tag and send it back. no-cache makes the engine ask
    // again each time, and serve_thumbnail then passes the tag to start_thumbnail_request as
    // If-None-Match.
    HeaderList headers = {{"Access-Control-Allow-Origin", page_origin},
                          {"Access-Control-Expose-Headers", "ETag"},
                          {"Cache-Control", "no-cache"}};
    if (!reply.entity_tag.empty())
        headers.emplace_back("ETag", reply.entity_tag);
    const auto status = static_cast<unsigned>(reply.status);
    // When the reply points at the original file rather than at made bytes, the whole file is
    // streamed with the file's own content type.
    if (reply.original) {
        GInputStream* body = asset_range_stream_new(reply.original, 0, reply.original->size());
        finish_scheme_request(request, body, static_cast<gint64>(reply.original->size()), status,
                              reply.original->content_type(), headers);
        return;
    }
    // g_bytes_new copies the body, so the stream does not depend on reply after this returns. The
    // memory stream keeps its own reference to the bytes, so the local one is dropped.
    GBytes* bytes = g_bytes_new(reply.body.data(), reply.body.size());
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    finish_scheme_request(request, body, static_cast<gint64>(reply.body.size()), status,
                          reply.content_type.empty() ? "text/plain; charset=utf-8" : reply.content_type, headers);
}

// The checks run here, as for any asset; the image work goes to the thumbnail pool and the
// answer comes back to the window's thread.
void serve_thumbnail(WebKitURISchemeRequest* request, std::string_view encoded, ThumbnailAsk ask) {
    ThumbnailRequest started =
        start_thumbnail_request(encoded, ask, get_root_folder(), header_of(request, "If-None-Match"));
    // When start_thumbnail_request has already settled the answer, it is sent at once without any
    // pool work.
    if (started.reply) {
        finish_with_thumbnail_reply(request, *started.reply);
        return;
    }
    // The extra reference keeps the request alive while the pool's callback hops back to the
    // window's thread; the queued task releases it after finishing the request.
    g_object_ref(request);
    finish_thumbnail_request(std::move(started), [request](ThumbnailReply reply) {
        run_on_window_thread([request, reply = std::move(reply)] {
            finish_with_thumbnail_reply(request, reply);
            g_object_unref(request);
        });
    });
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    const char* address = webkit_uri_scheme_request_get_uri(request);
    const auto encoded = encoded_path_of(address);
    // The query is checked before the path, so a malformed thumbnail value gets 400 even for an
    // address that would otherwise be a 404.
    const auto thumbnail_size = requested_thumbnail(query_of(address));
    if (!thumbnail_size.ok()) {
        finish_scheme_request_with_text(request, 400, thumbnail_size.error(),
                                        {{"Access-Control-Allow-Origin", page_origin}});
        return;
    }
    // Only a valid asset path with a thumbnail size asked for takes the thumbnail route. A
    // non-asset address without one falls through to the 404 below.
    if (encoded && thumbnail_size.value()) {
        serve_thumbnail(request, *encoded, *thumbnail_size.value());
        return;
    }
    // The page loads these from its own origin with fetch as well as with <img>.
    HeaderList headers = {{"Access-Control-Allow-Origin", page_origin},
                          {"Access-Control-Expose-Headers", "Content-Range, Accept-Ranges"},
                          {"Accept-Ranges", "bytes"},
                          {"Cache-Control", "no-cache"}};
    auto path = encoded ? decode_asset_path(*encoded) : Result<std::string>(make_error("Not an asset address"));
    if (!path.ok()) {
        finish_scheme_request_with_text(request, 404, "Not found", headers);
        return;
    }
    const AssetOpening opening = open_asset_below_root(path.value(), get_root_folder());
    if (opening.status == AssetStatus::Forbidden) {
        finish_scheme_request_with_text(request, 403, "Forbidden", headers);
        return;
    }
    if (opening.status != AssetStatus::Found) {
        finish_scheme_request_with_text(request, 404, "Not found", headers);
        return;
    }
    const uint64_t size = opening.file->size();
    const ByteRange range = resolve_range(header_of(request, "Range"), size);
    if (range.kind == RangeKind::Unsatisfiable) {
        headers.emplace_back("Content-Range", content_range_value(range, size));
        finish_scheme_request_with_text(request, 416, "Range not satisfiable", headers);
        return;
    }
    // A Partial range gets 206 and a Content-Range header. Any other kind that reaches here is
    // sent with 200, still using range.offset and range.length.
    unsigned status = 200;
    if (range.kind == RangeKind::Partial) {
        status = 206;
        headers.emplace_back("Content-Range", content_range_value(range, size));
    }
    // The stream stops at offset plus length, so WebKit, which reads to the end of the stream,
    // sends only the resolved range.
    GInputStream* body = asset_range_stream_new(opening.file, range.offset, range.length);
    finish_scheme_request(request, body, static_cast<gint64>(range.length), status, opening.file->content_type(),
                          headers);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, asset_scheme, on_asset_request, nullptr, nullptr);
    // Registering the scheme as CORS-enabled, together with the headers above, lets the page's own
    // origin fetch asset addresses as well as load them in <img>.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                asset_scheme);
}

}  // namespace fig

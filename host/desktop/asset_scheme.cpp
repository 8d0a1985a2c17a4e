#include "host/desktop/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "common/asset_url.h"
#include "host/asset_files.h"
#include "host/desktop/asset_stream.h"
#include "host/desktop/page_scheme.h"
#include "host/desktop/scheme_response.h"
#include "settings/settings.h"

namespace fig {
namespace {

// The encoded path of an asset address, without any query or fragment the page added.
std::optional<std::string_view> encoded_path_of(const char* address) {
    std::string_view text = address ? address : "";
    if (text.substr(0, asset_url_prefix.size()) != asset_url_prefix)
        return std::nullopt;
    text.remove_prefix(asset_url_prefix.size());
    return text.substr(0, text.find_first_of("?#"));
}

std::string range_header_of(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
    return range ? range : "";
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    // The page loads these from its own origin with fetch as well as with <img>.
    HeaderList headers = {{"Access-Control-Allow-Origin", page_origin},
                          {"Access-Control-Expose-Headers", "Content-Range, Accept-Ranges"},
                          {"Accept-Ranges", "bytes"},
                          {"Cache-Control", "no-cache"}};
    const auto encoded = encoded_path_of(webkit_uri_scheme_request_get_uri(request));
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
    const ByteRange range = resolve_range(range_header_of(request), size);
    if (range.kind == RangeKind::Unsatisfiable) {
        headers.emplace_back("Content-Range", content_range_value(range, size));
        finish_scheme_request_with_text(request, 416, "Range not satisfiable", headers);
        return;
    }
    unsigned status = 200;
    if (range.kind == RangeKind::Partial) {
        status = 206;
        headers.emplace_back("Content-Range", content_range_value(range, size));
    }
    GInputStream* body = asset_range_stream_new(opening.file, range.offset, range.length);
    finish_scheme_request(request, body, static_cast<gint64>(range.length), status, opening.file->content_type(),
                          headers);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, asset_scheme, on_asset_request, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                asset_scheme);
}

}  // namespace fig

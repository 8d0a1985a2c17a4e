/*
 * Completes a custom-scheme request with a status, a content type and extra headers, then releases
 * the body stream. The text variant first wraps a string into such a stream.
 */
#include "host/desktop/scheme_response.h"

#include <libsoup/soup.h>

namespace fig {

void finish_scheme_request(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, unsigned status,
                           std::string_view content_type, const HeaderList& headers) {
    const std::string type(content_type);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* http_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(http_headers, "Content-Type", type.c_str());
    // A negative length means unknown, so no Content-Length header is sent.
    if (length >= 0)
        soup_message_headers_replace(http_headers, "Content-Length", std::to_string(length).c_str());
    // Replace, not append: a Content-Type or Content-Length in headers overrides the one set
    // above.
    for (const auto& [name, value] : headers)
        soup_message_headers_replace(http_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, http_headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops this function's response reference and the body reference the caller passed in, so
    // callers must not unref body afterwards.
    g_object_unref(response);
    g_object_unref(body);
}

void finish_scheme_request_with_text(WebKitURISchemeRequest* request, unsigned status, std::string_view text,
                                     const HeaderList& headers) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    finish_scheme_request(request, body, static_cast<gint64>(text.size()), status, "text/plain; charset=utf-8",
                          headers);
}

}  // namespace fig

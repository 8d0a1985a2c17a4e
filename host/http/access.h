#pragma once
// Who may talk to the loopback HTTP host. Other programs and web pages on this machine can
// reach 127.0.0.1 too, so every request must carry the token of this run, name this host
// and port (a DNS-rebound name does not), and anything that changes state must come from
// the page's own origin.
#include <string>
#include <string_view>

namespace fig {

// 32 bytes from /dev/urandom as unpadded base64url; empty if the device cannot be read.
std::string make_access_token();

// Compares without stopping at the first difference, so timing tells nothing about the token.
bool tokens_equal(std::string_view presented, std::string_view token);

// "127.0.0.1:PORT" or "localhost:PORT" (the name in any case).
bool is_own_host(std::string_view host_header, int port);

// The value of one cookie in a Cookie header, or empty.
std::string cookie_value(std::string_view cookie_header, std::string_view name);

// The cookie that carries the token after the first request: one per port, because cookies
// do not tell ports apart and two runs must not overwrite each other's.
std::string token_cookie_name(int port);
std::string token_cookie_header(int port, std::string_view token);

// For requests that change state: an Origin naming this very host (scheme, name and port as
// in the Host header), or, when a browser sends no Origin, Sec-Fetch-Site "same-origin".
bool is_same_origin_request(std::string_view origin_header, std::string_view fetch_site_header,
                            std::string_view host_header);

// For reading routes that a foreign page must not open either (the event stream): refused when
// the browser says the request comes from another origin; a client that names none (not a
// browser) still needs the token.
bool is_foreign_origin_request(std::string_view origin_header, std::string_view fetch_site_header,
                               std::string_view host_header);

// What the access rules need of a request, however it was read.
struct AccessRequest {
    bool changes_state = false;        // not GET or HEAD
    bool refuses_foreign_origin = false;
    size_t host_headers = 0;
    std::string_view host;
    bool token_in_address = false;
    std::string_view address_token;
    std::string_view cookie;
    std::string_view origin;
    std::string_view fetch_site;
};

// status 0 when the request may go on; set_cookie when the answer must carry the token's
// cookie (the token came in the address).
struct AccessDecision {
    int status = 0;
    std::string text;
    bool set_cookie = false;
};

AccessDecision decide_access(const AccessRequest& request, int port, std::string_view token);

}  // namespace fig

/*
 * Implements the access rules of the loopback HTTP host: a random token per run, its comparison,
 * and reading the Host, Cookie, Origin and Sec-Fetch-Site values. decide_access runs its checks in
 * a fixed order: a single Host header, then this host and port, then the token from the address or
 * the per-port cookie, then the origin rules for state-changing and stream routes. The first check
 * that fails chooses the status and text. A pass where the token came in the address tells the
 * caller to set the cookie, so later requests can rely on it.
 */
#include "host/http/access.h"

#include <array>
#include <fcntl.h>
#include <unistd.h>

#include "host/http/header_text.h"

namespace fig {
namespace {

// Takes 8 bits in at a time and emits 6 at a time; only the low bits of buffer matter, so its
// overflowing shifts do no harm. 32 bytes are 256 bits: 42 full characters (252 bits), plus one
// more for the last 4 bits, 43 in all.
std::string base64url(const unsigned char* bytes, size_t count) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned int buffer = 0;
    int bits = 0;
    for (size_t index = 0; index < count; ++index) {
        buffer = (buffer << 8) | bytes[index];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    // The leftover bits are shifted up and padded with zero bits into one last character; no '='
    // padding follows.
    if (bits > 0)
        out += alphabet[(buffer << (6 - bits)) & 0x3F];
    return out;
}

}  // namespace

std::string make_access_token() {
    std::array<unsigned char, 32> bytes{};
    const int descriptor = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // An empty token makes tokens_equal refuse every request, so a failed read locks the host
    // rather than opening it.
    if (descriptor < 0)
        return {};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        // Short reads are resumed; end of file or an error gives up with an empty token.
        if (count <= 0) {
            ::close(descriptor);
            return {};
        }
        filled += static_cast<size_t>(count);
    }
    ::close(descriptor);
    return base64url(bytes.data(), bytes.size());
}

bool tokens_equal(std::string_view presented, std::string_view token) {
    // Only a length mismatch returns early, so timing shows no more than the length. An empty
    // token matches nothing, not even an empty presented one.
    if (presented.size() != token.size() || token.empty())
        return false;
    unsigned char difference = 0;
    for (size_t index = 0; index < token.size(); ++index)
        difference |= static_cast<unsigned char>(presented[index] ^ token[index]);
    return difference == 0;
}

bool is_own_host(std::string_view host_header, int port) {
    const std::string suffix = ":" + std::to_string(port);
    if (host_header.size() <= suffix.size() || host_header.substr(host_header.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = host_header.substr(0, host_header.size() - suffix.size());
    // Only "localhost" is compared without case; the address must match exactly.
    return name == "127.0.0.1" || equals_ignoring_ascii_case(name, "localhost");
}

// For "a=1; figurarium_token_8080 = abc" and that name it returns "abc". Spaces around names and
// values are trimmed, pieces without '=' are skipped, and the first match wins.
std::string cookie_value(std::string_view cookie_header, std::string_view name) {
    while (!cookie_header.empty()) {
        const size_t end = cookie_header.find(';');
        const std::string_view pair = trim_header_space(cookie_header.substr(0, end));
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trim_header_space(pair.substr(0, equals)) == name)
            return std::string(trim_header_space(pair.substr(equals + 1)));
        if (end == std::string_view::npos)
            break;
        cookie_header.remove_prefix(end + 1);
    }
    return {};
}

std::string token_cookie_name(int port) { return "figurarium_token_" + std::to_string(port); }

std::string token_cookie_header(int port, std::string_view token) {
    // HttpOnly keeps the page's scripts from reading the token, and SameSite=Strict keeps other
    // sites' requests from carrying it.
    return token_cookie_name(port) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

bool is_same_origin_request(std::string_view origin_header, std::string_view fetch_site_header,
                            std::string_view host_header) {
    if (!fetch_site_header.empty() && fetch_site_header != "same-origin")
        return false;
    if (!origin_header.empty())
        return origin_header == "http://" + std::string(host_header);
    return fetch_site_header == "same-origin";
}

bool is_foreign_origin_request(std::string_view origin_header, std::string_view fetch_site_header,
                               std::string_view host_header) {
    if (!fetch_site_header.empty() && fetch_site_header != "same-origin")
        return true;
    // With neither header the result is false, so a client that is not a browser passes this check
    // and is held by the token alone.
    return !origin_header.empty() && origin_header != "http://" + std::string(host_header);
}

AccessDecision decide_access(const AccessRequest& request, int port, std::string_view token) {
    // With two, a proxy or a check further on may read the other one.
    if (request.host_headers > 1)
        return {400, "Bad request: more than one Host header"};
    // A DNS-rebound name arrives with its own name in Host and gets 421 here, before any token is
    // looked at.
    if (!is_own_host(request.host, port))
        return {421, "This server answers only to 127.0.0.1:" + std::to_string(port)};
    // A token in the address takes precedence; the cookie is not consulted then, even if it holds
    // another value.
    const bool token_ok = request.token_in_address
                              ? tokens_equal(request.address_token, token)
                              : tokens_equal(cookie_value(request.cookie, token_cookie_name(port)), token);
    if (!token_ok)
        return {403, "Forbidden: open the address figurarium serve printed, with its token"};
    if (request.changes_state && !is_same_origin_request(request.origin, request.fetch_site, request.host))
        return {403, "Forbidden: calls must come from the page itself"};
    if (request.refuses_foreign_origin && is_foreign_origin_request(request.origin, request.fetch_site, request.host))
        return {403, "Forbidden: only the page itself may follow the library's changes"};
    // set_cookie follows token_in_address, so the cookie is sent only after a request that proved
    // the token in its address.
    return {0, {}, request.token_in_address};
}

}  // namespace fig

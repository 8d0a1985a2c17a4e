/*
 * Checks an address against four allowed schemes and launches the allowed ones through GIO's
 * default handler for that scheme.
 */
#include "host/desktop/opener.h"

#include <gio/gio.h>

#include <array>

namespace fig {

bool is_openable_address(std::string_view address) {
    static constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "mailto:", "tel:"};
    for (const std::string_view scheme : schemes) {
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) {
            const unsigned char next = static_cast<unsigned char>(address[scheme.size()]);
            return g_ascii_isalnum(next) || next == '_';
        }
    }
    return false;
}

Result<void> open_address(const std::string& address) {
    if (!is_openable_address(address))
        return make_error(address_not_allowed_message);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        // GIO may fail without setting error, in which case a generic message stands in.
        std::string message = error ? error->message : "The address could not be opened";
        g_clear_error(&error);
        return make_error(message);
    }
    return {};
}

}  // namespace fig

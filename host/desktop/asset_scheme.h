#pragma once
// asset://localhost/<percent-encoded absolute path>: library files for <img> and fetch, with
// byte ranges, answered only for files below the library root in force. With "?thumb=N" a
// thumbnail instead (host/thumbnail_route.h), made off the window's thread.
#include <webkit2/webkit2.h>

namespace fig {

inline constexpr const char* asset_scheme = "asset";

void register_asset_scheme(WebKitWebContext* context);

}  // namespace fig

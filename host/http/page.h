#pragma once
// What the HTTP host adds to the page: the bridge global, loaded by a script tag placed
// first in index.html's head so it runs before any of the page's own scripts.
#include <string>
#include <string_view>

#include "host/service_settings.h"

namespace fig {

inline constexpr std::string_view bridge_script_path = "/bridge-global.js";

// window.__FIGURARIUM__ for a page in a browser: invoke and plugin POST {name, args} to
// /invoke and /plugin and settle with the answer's value, or reject with its error string.
std::string http_bridge_script(const ServiceSettings& settings);

// index.html with the bridge's script tag right after the opening <head> tag (or at the
// very start when the document has none).
std::string with_bridge_script_tag(std::string_view html);

}  // namespace fig

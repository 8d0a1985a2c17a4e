#pragma once
// The page's own origin: figurarium://app/ serves the files of the ui/ folder, so relative
// paths and ES module imports resolve as on any web server.
#include <webkit2/webkit2.h>

#include <string>

namespace fig {

inline constexpr const char* page_scheme = "figurarium";
inline constexpr const char* page_origin = "figurarium://app";
inline constexpr const char* page_prefix = "figurarium://app/";
inline constexpr const char* page_start_address = "figurarium://app/index.html";

void register_page_scheme(WebKitWebContext* context, const std::string& ui_folder);

}  // namespace fig

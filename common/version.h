#pragma once
// The product's name and version: what every mode's --version prints and what the page
// reports in its settings dialog and update check.
#include <string>

#ifndef FIGURARIUM_VERSION
#error "FIGURARIUM_VERSION must be defined by the build"
#endif

namespace fig {

inline constexpr const char* product_name = "Morvaleth Figurarium";
inline constexpr const char* product_version = FIGURARIUM_VERSION;

// "Morvaleth Figurarium 0.2.0"
inline std::string version_line() { return std::string(product_name) + " " + product_version; }

}  // namespace fig

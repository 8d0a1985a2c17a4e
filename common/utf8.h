#pragma once
#include <string>
#include <string_view>

namespace fig {

// Valid UTF-8 is returned unchanged; each maximal invalid subsequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace fig

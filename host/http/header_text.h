#pragma once
// Small readings of HTTP header text shared by the request checks.
#include <string_view>

namespace fig {

// Header names (and host names) compare without regard to ASCII case.
bool equals_ignoring_ascii_case(std::string_view left, std::string_view right);

// The text without the spaces and tabs around it (and a line's trailing carriage return).
std::string_view trim_header_space(std::string_view text);

}  // namespace fig

#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fig {

// Standard base64 (A-Z a-z 0-9 + /), "=" padding optional at the end, ASCII white space
// ignored. Nothing for any other character, misplaced padding or a dangling sixth bit group.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace fig

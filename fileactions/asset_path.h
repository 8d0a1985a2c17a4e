#pragma once
// Turning an asset URL back into the absolute path it stands for.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// "%XX" (either case) becomes its byte; any other "%", "+" and every other character pass
// through unchanged, as the page's own URLs never hold them but hand-made ones might.
std::string percent_decode_lenient(std::string_view text);

// The get_file_path command: an asset URL gives its decoded path, which must be UTF-8 text
// naming an absolute path without NUL bytes; anything else comes back unchanged.
Result<std::string> get_file_path(std::string_view asset_url);

}  // namespace fig

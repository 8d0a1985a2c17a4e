#pragma once
// Turning an asset URL back into the absolute path it stands for.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// The get_file_path command: an asset URL gives its decoded path, which must be UTF-8 text
// naming an absolute path without NUL bytes; anything else comes back unchanged.
Result<std::string> get_file_path(std::string_view asset_url);

}  // namespace fig

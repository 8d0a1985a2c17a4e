#pragma once
#include <string_view>

#include "common/result.h"

namespace fig {

// An item name is one folder name: not empty, not "." or "..", no "/" and no NUL byte.
Result<void> check_item_name(std::string_view name);

}  // namespace fig

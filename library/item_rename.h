#pragma once
#include <string>

#include "common/result.h"

namespace fig {

// The rename_item command: renames the item's folder (never over an existing one), its
// record's name and, for a character or location, every project's membership entry. What
// could not be rewritten is named exactly in the error; the renamed folder stays renamed.
Result<void> rename_item(const std::string& item_type, const std::string& name, const std::string& new_name);

}  // namespace fig

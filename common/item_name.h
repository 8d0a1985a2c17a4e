#pragma once
#include <string_view>

#include "common/result.h"

namespace fig {

// An item name is one folder name: not empty, not "." or "..", no "/" and no NUL byte.
Result<void> check_item_name(std::string_view name);

// A name a create or rename may give a folder: an item name the scan lists, so not starting
// with "." or "_". Such folders are hidden, or named like our own temporary folders, which
// the scan takes for a crash's leftovers and removes.
Result<void> check_new_item_name(std::string_view name);

// A file name a copy or upload may store: one plain name, not the name of our own temporary
// files (".figurarium-..."), which would be swept away as a crash's leftover.
Result<void> check_stored_file_name(std::string_view name);

}  // namespace fig

#pragma once
#include <string>

#include "common/result.h"

namespace fig {

// The rename_item command: renames the item's folder (never over an existing one), its
// record's name and, for a character or location, every project's membership entry. A
// journal (library/rename_journal.h) makes the whole survive a crash. What could not be
// rewritten is named exactly in the error; the renamed folder stays renamed.
Result<void> rename_item(const std::string& item_type, const std::string& name, const std::string& new_name);

// The use_folder_name command: an item whose folder was renamed outside the application
// takes its folder's name into its record, and the projects that list it by the record's
// old name list it by the folder's. name is the folder's name.
Result<void> use_folder_name(const std::string& item_type, const std::string& name);

}  // namespace fig

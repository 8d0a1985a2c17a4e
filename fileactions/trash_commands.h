#pragma once
// Moving items and single files of the library to the trash, and back for Undo.
#include <string>

#include "common/result.h"

namespace fig {

// Each answers {"originalPath":..,"trashedName":..}, what restore_from_trash takes back.
Result<std::string> trash_item(const std::string& item_type, const std::string& name);
Result<std::string> trash_file(const std::string& path);

Result<void> restore_from_trash(const std::string& original_path, const std::string& trashed_name);

}  // namespace fig

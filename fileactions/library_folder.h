#pragma once
// The one rule for folders that files are written into on the page's behalf: they lie
// inside the library in force, with every link followed. A page (or anything holding the
// HTTP host's token) names the folder itself, so without this a drop could write anywhere
// the user may write.
#include <string>

#include "common/result.h"

namespace fig {

inline constexpr const char* outside_library_message = "The target folder lies outside the library";

// Creates folder with its missing parents when, with every link resolved, it lies strictly
// below the library root stored in the settings. Refused before anything is created: a
// relative path or one with "." or ".." parts (the "Invalid path" texts), no root ("No root
// folder set"), and a folder whose nearest existing ancestor leads outside the root; checked
// again once the folder exists, so a link put in its way meanwhile is refused too. Otherwise
// the system's text when it cannot be created.
Result<void> prepare_folder_in_library(const std::string& folder);

}  // namespace fig

#pragma once
// The directory listing behind the page's own folder and file pickers (hosts whose page
// cannot show a native dialog).
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace fig {

// {path, parent, entries: [{name, isDirectory}]} for the folder at path, with links
// resolved: folders first, then files, each by name without regard to case; hidden
// entries (leading ".") and names that are not UTF-8 are left out. An empty path lists
// $HOME. parent is null at "/". Failure: "The path must be absolute" or the system's text.
Result<Json> list_folder(const std::string& path);

}  // namespace fig

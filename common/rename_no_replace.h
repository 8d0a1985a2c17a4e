#pragma once
#include <string>

#include "common/result.h"

namespace fig {

// rename(2) that fails with EEXIST's text instead of replacing what is at to (a plain rename
// would silently replace an empty folder or a file of the same name).
Result<void> rename_no_replace(const std::string& from, const std::string& to);

}  // namespace fig

#pragma once
// The truth a library index is held against: a scan through an index of its own, made anew.
#include <string>

#include "common/json.h"

namespace fig::testing {

// Scans root with a fresh cache folder, then points XDG_CACHE_HOME back at cache_home; the
// process's open index is closed before and after.
Json fresh_scan(const std::string& root, const std::string& cache_home);

}  // namespace fig::testing

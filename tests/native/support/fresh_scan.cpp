/*
 * Scans root through a new index in a throwaway cache folder, closing the process's index on both
 * sides so nothing already open is reused and nothing opened is left open.
 */
#include "support/fresh_scan.h"

#include <cstdlib>

#include "index/process_index.h"
#include "library/scanner.h"
#include "support/temp_library.h"

namespace fig::testing {

Json fresh_scan(const std::string& root, const std::string& cache_home) {
    TempFolder other_cache;
    close_library_index();
    ::setenv("XDG_CACHE_HOME", other_cache.path().c_str(), 1);
    Json structure = Json::parse(scan_structure_json(root));
    close_library_index();
    ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
    return structure;
}

}  // namespace fig::testing

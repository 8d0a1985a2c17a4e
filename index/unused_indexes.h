#pragma once
// The index files of library roots no longer opened: a library moved or given up leaves its
// index behind, which nothing would ever read again.
#include <string>

namespace fig {

// Indexes not opened for this long are removed; a library opened again builds its own anew.
inline constexpr long unused_index_days = 90;

// Marks file as used now (its modification time), so that it is not taken for unused.
void mark_index_used(const std::string& file);

// Removes the index files in folder ("library-*.sqlite3" with their log, shared-memory and
// lock files) whose modification time is more than days old, except keep.
void remove_unused_indexes(const std::string& folder, const std::string& keep, long days = unused_index_days);

}  // namespace fig

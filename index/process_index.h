#pragma once
// The index of the library root in force, opened once per process and shared by the worker
// threads (and the watcher's). When it cannot be used (a read-only or full cache folder, a file SQLite cannot
// open) the commands read images as they would without it; the reason goes to stderr once.
#include <memory>
#include <string>

#include "index/image_index.h"

namespace fig {

// The index of root, or nothing when it cannot be used in this process.
std::shared_ptr<ImageIndex> library_index_for_root(const std::string& root);

// The same, but only when root has an index already: a process that merely writes to the
// library (an `invoke` run) keeps an index in step without making one nobody reads yet.
std::shared_ptr<ImageIndex> existing_library_index_for_root(const std::string& root);

// What made the rows: the program's version and the revisions of the readers and the scan.
// Rows made by others are dropped when the index is opened.
const std::string& library_index_contents_version();

// A lookup or store through index failed: logged once per process; a damaged file is
// removed, so that the next command builds it anew.
void library_index_call_failed(const std::shared_ptr<ImageIndex>& index, const std::string& error);

// Closes the process's index as the end of a run would, so that the next command opens it
// afresh (and a file that could not be used is tried again).
void close_library_index();

}  // namespace fig

#pragma once
// Where the library indexes live: one SQLite file per library root in the user's cache
// folder, named by the root's path.
#include <optional>
#include <string>

namespace fig {

// $XDG_CACHE_HOME/morvaleth-figurarium/index, or ~/.cache/morvaleth-figurarium/index when
// XDG_CACHE_HOME is unset or not absolute.
std::string index_folder();

// index_folder()/library-<16 hex digits>.sqlite3, the digits a hash of root as spelt.
std::string index_file_for_root(const std::string& root);

// path's part below root ("Characters/Ann/Shots/one.png") when path is spelt plainly below
// it: no ".", ".." or empty parts, so one image always has one key. Nothing otherwise.
std::optional<std::string> path_below_root(const std::string& path, const std::string& root);

}  // namespace fig

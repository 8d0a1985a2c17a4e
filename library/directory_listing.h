#pragma once
#include <string>
#include <vector>

namespace fig {

struct DirectoryEntry {
    std::string name;     // raw bytes as the file system holds them
    unsigned char type;   // dirent d_type: DT_DIR, DT_LNK, DT_UNKNOWN, ...
};

// The folder's entries in the operating system's order, without "." and "..";
// an unlistable folder gives an empty list.
std::vector<DirectoryEntry> list_directory(const std::string& folder);

// Whether the entry names a folder after following symbolic links.
bool entry_is_directory(const std::string& folder, const DirectoryEntry& entry);

// Whether the entry is (or links to) a named pipe, socket or device: nothing the page can
// show, and opening one could wait for ever.
bool entry_is_special_file(const std::string& folder, const DirectoryEntry& entry);

}  // namespace fig

#pragma once
// The file commands: hand folders and files to the desktop and copy files into the library.
// They take absolute paths that the page builds; only the copy reads the settings, to keep
// its writes inside the library.
#include <string>
#include <vector>

#include "common/result.h"

namespace fig {

// Creates a missing folder (with its parents), then opens the folder or file with its
// default application without waiting for it.
Result<void> open_folder(const std::string& path);
// Shows the file or folder selected in the file manager; "File does not exist" when nothing is there.
Result<void> reveal_in_finder(const std::string& path);
// Writes the profile template when the file does not exist (never over an existing one),
// then opens it in the text editor.
Result<void> open_profile(const std::string& path, const std::string& name);
// Creates target_folder, which must lie inside the library in force (prepare_folder_in_library;
// the files may come from anywhere), copies each existing file into it under its own name,
// replacing same-named files, and answers how many copies succeeded. Missing, relative, unreadable and
// non-file entries are skipped without a message.
Result<size_t> copy_files_to_folder(const std::vector<std::string>& files, const std::string& target_folder);

}  // namespace fig

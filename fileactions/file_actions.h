#pragma once
// The file commands: hand folders and files to the desktop and copy files into the library.
// They take absolute paths that the page builds; only the copy reads the settings, to keep
// its writes inside the library.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace fig {

// Opens the folder or file with its default application without waiting for it. A missing
// folder is first created (with its parents) when it lies inside the library, not inside a
// link out of it, and not inside a missing item's folder (prepare_folder_in_library).
Result<void> open_folder(const std::string& path);
// Shows the file or folder selected in the file manager; "File does not exist" when nothing is there.
Result<void> reveal_in_finder(const std::string& path);
// Writes the profile template when the file does not exist (never over an existing one, and
// only where open_folder would create its folder), then opens it in the text editor.
Result<void> open_profile(const std::string& path, const std::string& name);
struct CopiedFiles {
    size_t copied = 0;
    // Files stored under another name than their own, because that name was taken.
    std::vector<std::pair<std::string, std::string>> renamed;  // (own name, stored name)
    // Files not copied at all, with the reason.
    std::vector<std::pair<std::string, std::string>> skipped;  // (own name, reason)
};

// {"copied": N, "renamed": [{"from", "to"}], "skipped": [{"name", "reason"}]}: the answer of
// copy_files_to_folder, and of an upload.
std::string copied_files_json(const CopiedFiles& result);

// Creates target_folder, which must lie inside the library in force (prepare_folder_in_library;
// the files may come from anywhere), and copies each file into it. Nothing there is ever
// replaced: a same-named file is kept and the copy takes a free name ("a (2).png"). Refused
// names (an item's _meta.json or _voice.json, our temporary names) and missing, relative,
// unreadable and non-file entries are skipped, each with its reason.
Result<CopiedFiles> copy_files_to_folder(const std::vector<std::string>& files, const std::string& target_folder);

// The names a dropped file may not be stored under: not a plain name, our temporary names,
// and an item's own records.
Result<void> check_dropped_file_name(std::string_view name);

}  // namespace fig

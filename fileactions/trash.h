#pragma once
// The freedesktop.org Trash: files move into a trash folder beside a .trashinfo record of
// where they came from, so the file manager's Trash lists them with their original place.
// Nothing here deletes anything.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

struct TrashedFile {
    std::string original_path;  // absolute
    std::string trashed_name;   // the name under the trash folder's files/ and info/
    std::string trash_folder;   // the folder holding files/ and info/
};

// The home trash, $XDG_DATA_HOME/Trash (else ~/.local/share/Trash), created when missing.
Result<std::string> home_trash_folder();

// Moves path (a file or a whole folder, given absolute) into the trash of its file system:
// the home trash when path lies on the home trash's file system, else $topdir/.Trash/$uid or
// $topdir/.Trash-$uid of its mount point. A name already in the trash gets a number.
// The record is written first (it claims the name) and the file moved after, so a kill
// between the two leaves a record without its file; with sweep_below (a folder), such stale
// records of that trash naming places below it are removed first.
Result<TrashedFile> move_to_trash(const std::string& path, const std::string& sweep_below = "");

// Moves the trashed entry back to original_path, which must be free, and drops its record.
// The record must name original_path, so a caller cannot move any trashed file anywhere.
Result<void> restore_trashed(const std::string& original_path, const std::string& trashed_name);

// The Path= value: every byte but unreserved characters and "/" as %XX.
std::string trash_path_escape(std::string_view path);

}  // namespace fig

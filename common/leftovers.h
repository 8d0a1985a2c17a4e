#pragma once
// Temporary files and folders that a killed write, copy or create left behind. They carry
// temporary_name_prefix (common/files.h); once they are older than any write of ours can
// take, they are removed when their folder is next written or scanned.
#include <string>
#include <string_view>

namespace fig {

// A leftover must be at least this old before it is removed: a slow copy in progress keeps
// touching its temporary file, so its age stays small while it runs.
inline constexpr int stale_leftover_minutes = 10;

bool is_leftover_name(std::string_view name);

// Removes folder/name when it is one of our leftovers and stale: a file, or a folder of a
// create staged in it (its empty subfolders and record). Anything else is left alone.
void remove_leftover_if_stale(const std::string& folder, std::string_view name);

// The same for every entry of folder.
void remove_stale_leftovers(const std::string& folder);

}  // namespace fig

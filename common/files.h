#pragma once
// File-system operations the commands share. Every failure carries the operating system's text.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

enum class Overwrite { No, Yes };

// Every temporary file or folder the application makes starts with this, so what a crash
// left behind can be told from the user's files (see common/leftovers.h).
inline constexpr std::string_view temporary_name_prefix = ".figurarium-";

inline constexpr const char* not_regular_file_message = "Not a regular file";

// Writes to a temporary file beside path, flushes it to disk, then renames it into place,
// so a crash or a full disk never leaves a half-written file under the real name. With
// Overwrite::No an existing file is kept and the call fails with EEXIST's text. A replaced
// regular file keeps its permission bits without setuid, setgid and sticky; anything else
// (a new file, a replaced link) gets a new file's mode. Stale leftovers of earlier crashed
// writes in the folder are removed afterwards.
Result<void> write_file_atomically(const std::string& path, std::string_view contents, Overwrite overwrite = Overwrite::Yes);

// The whole file, or the operating system's text. Files larger than maximum_size are refused,
// and so at once is anything but a regular file (a named pipe, socket or device).
Result<std::string> read_file(const std::string& path, size_t maximum_size = 64 * 1024 * 1024);

// mkdir -p: creates path with any missing parents; an existing folder is no failure.
Result<void> create_directories(const std::string& path);

// folder/.figurarium-<kind>-<random>: a name for a temporary file or folder of ours.
std::string temporary_path_in(std::string_view folder, std::string_view kind);

std::string join_path(std::string_view folder, std::string_view name);
std::string parent_path(std::string_view path);
std::string file_name_of(std::string_view path);

bool is_directory(const std::string& path);  // follows symbolic links
bool path_exists(const std::string& path);   // does not follow a final symbolic link

}  // namespace fig

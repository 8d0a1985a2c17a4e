#pragma once
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// Copies the regular file source to destination, replacing a file of that name. The bytes go
// to a temporary file in the destination's folder (with the kernel's copy calls), which is
// flushed and renamed into place only when complete: a failed copy leaves the old file as it
// was and no half file behind. A source that already is the destination is left alone.
// Folders, devices and pipes are refused. Failure: the system's text.
Result<void> copy_file_replacing(const std::string& source, const std::string& destination);

// The same copy, but a file already under the destination's name is kept: the copy takes the
// first free name "stem (2).ext", "stem (3).ext"... Answers the name it was stored under (the
// destination's own, also when the source already is the destination).
Result<std::string> copy_file_keeping_both(const std::string& source, const std::string& destination);

// Moves temporary, a finished file in folder, to folder/name, or when that is taken to the
// first free name after it as above. Each name is claimed by a rename that never replaces
// (or a hard link where the file system has no such rename), so two writers racing for a name
// never overwrite each other. Answers the name given; on failure temporary is removed.
Result<std::string> move_to_free_name(const std::string& temporary, const std::string& folder, std::string_view name);

// "stem (number).ext": the number-th name move_to_free_name tries (1 is name itself).
std::string numbered_name(std::string_view name, int number);

}  // namespace fig

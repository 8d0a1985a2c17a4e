#pragma once
// Paths that the page hands to the file commands: checked before they reach a system call.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// Refuses an empty path, a relative one (it would resolve against wherever the process
// happens to run) and one holding a NUL byte (the system call would see a shorter path).
Result<void> check_absolute_path(std::string_view path);

// The last component of path, ignoring trailing "/" and "/." parts; nothing for "/", for a
// path ending in "..", or for an empty path.
std::optional<std::string> last_path_component(std::string_view path);

}  // namespace fig

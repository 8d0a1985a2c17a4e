#pragma once
// Where a path really leads once every symbolic link is followed, and whether that lies
// inside a folder. Checks made on the spelling of a path alone are fooled by links.
#include <optional>
#include <string>
#include <string_view>

namespace fig {

// realpath(3): the absolute path without links, "." or ".."; nothing when it does not exist
// or cannot be resolved.
std::optional<std::string> resolved_path(const std::string& path);

// Compares resolved paths: true when path is folder/<something>, never for folder itself.
bool is_strictly_below(std::string_view path, std::string_view folder);

// A "." or ".." component anywhere in path.
bool has_dot_component(std::string_view path);

}  // namespace fig

/*
 * Resolves paths with realpath; the comparisons below work on text alone and do not touch the file
 * system.
 */
#include "common/resolved_paths.h"

#include <cstdlib>

namespace fig {

std::optional<std::string> resolved_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    // realpath with a null buffer allocates the result with malloc, so it is copied and then
    // freed.
    std::free(resolved);
    return result;
}

bool is_strictly_below(std::string_view path, std::string_view folder) {
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    // The slash check keeps "/data/items2" from counting as below "/data/items", while
    // "/data/items/a" counts.
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool has_dot_component(std::string_view path) {
    size_t start = 0;
    // The "<=" also visits the empty component after a final slash, so the last component is
    // always checked.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "." || component == "..")
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace fig

/*
 * Checks path arguments before they reach system calls. check_absolute_path refuses bad paths with
 * a message quoting the path as valid UTF-8, and last_path_component takes the final name.
 */
#include "fileactions/path_argument.h"

#include "common/json.h"
#include "common/utf8.h"

namespace fig {

Result<void> check_absolute_path(std::string_view path) {
    const auto refuse = [&](std::string_view reason) {
        return make_error("Invalid path " + quote_json_string(to_valid_utf8(path)) + ": " + std::string(reason));
    };
    // Tested first, since front() below needs a non-empty view.
    if (path.empty())
        return refuse("a path must not be empty");
    if (path.find('\0') != std::string_view::npos)
        return refuse("a path must not contain a NUL character");
    if (path.front() != '/')
        return refuse("a path must be absolute");
    return {};
}

std::optional<std::string> last_path_component(std::string_view path) {
    while (true) {
        // Repeats until neither applies: "/a/b/./" becomes "/a/b/.", then "/a/b", giving "b". The
        // size limits keep "/" and "/." whole, so both give nothing.
        if (path.size() > 1 && path.back() == '/')
            path.remove_suffix(1);
        else if (path.size() > 2 && path.ends_with("/."))
            path.remove_suffix(2);
        else
            break;
    }
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return std::nullopt;
    return std::string(last);
}

}  // namespace fig

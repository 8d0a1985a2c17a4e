#include "common/item_name.h"

#include <string>

#include "common/json.h"
#include "common/utf8.h"

namespace fig {

Result<void> check_item_name(std::string_view name) {
    const auto refuse = [&](std::string_view reason) {
        return make_error("Invalid name " + quote_json_string(to_valid_utf8(name)) + ": " + std::string(reason));
    };
    if (name.empty())
        return refuse("a name must not be empty");
    if (name == "." || name == "..")
        return refuse("a name must not be \".\" or \"..\"");
    if (name.find('/') != std::string_view::npos)
        return refuse("a name must not contain \"/\"");
    if (name.find('\0') != std::string_view::npos)
        return refuse("a name must not contain a NUL character");
    return {};
}

}  // namespace fig

/*
 * Checks names in layers: check_item_name holds the rules every folder name keeps, and the
 * new-item and stored-file checks run it first, then add their own. Each refusal names the
 * offender through refusal.
 */
#include "common/item_name.h"

#include <string>

#include "common/files.h"
#include "common/json.h"
#include "common/utf8.h"

namespace fig {
namespace {

// The name is repaired to valid UTF-8 before quoting, so the error text stays valid UTF-8 even for
// broken names.
Error refusal(std::string_view name, std::string_view reason) {
    return make_error("Invalid name " + quote_json_string(to_valid_utf8(name)) + ": " + std::string(reason));
}

bool starts_with_temporary_prefix(std::string_view name) { return name.starts_with(temporary_name_prefix); }

}  // namespace

Result<void> check_item_name(std::string_view name) {
    if (name.empty())
        return refusal(name, "a name must not be empty");
    if (name == "." || name == "..")
        return refusal(name, "a name must not be \".\" or \"..\"");
    if (name.find('/') != std::string_view::npos)
        return refusal(name, "a name must not contain \"/\"");
    if (name.find('\0') != std::string_view::npos)
        return refusal(name, "a name must not contain a NUL character");
    return {};
}

Result<void> check_new_item_name(std::string_view name) {
    TRY(check_item_name(name));
    // front() is safe here because check_item_name has already refused an empty name.
    if (name.front() == '.' || name.front() == '_')
        return refusal(name, "a name must not start with \".\" or \"_\" (the library does not list such folders)");
    return {};
}

Result<void> check_stored_file_name(std::string_view name) {
    TRY(check_item_name(name));
    if (starts_with_temporary_prefix(name))
        return refusal(name, "names starting with \"" + std::string(temporary_name_prefix) +
                                 "\" are kept for the application's temporary files");
    return {};
}

}  // namespace fig

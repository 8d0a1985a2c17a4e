#include "fileactions/library_folder.h"

#include "common/files.h"
#include "common/json.h"
#include "common/resolved_paths.h"
#include "common/utf8.h"
#include "fileactions/path_argument.h"
#include "library/item_folder.h"
#include "settings/settings.h"

namespace fig {
namespace {

bool is_root_or_below(const std::string& resolved, const std::string& resolved_root) {
    return resolved == resolved_root || is_strictly_below(resolved, resolved_root);
}

}  // namespace

Result<void> prepare_folder_in_library(const std::string& folder) {
    TRY(check_absolute_path(folder));
    if (has_dot_component(folder))
        return make_error("Invalid path " + quote_json_string(to_valid_utf8(folder)) +
                          ": a path must not contain \".\" or \"..\" parts");
    const std::string root = TRY(require_root_folder());
    const auto resolved_root = resolved_path(root);
    if (!resolved_root)
        return make_error(outside_library_message);

    // The folder may not exist yet: whatever is missing is created below its nearest
    // existing ancestor, so that ancestor decides where the new folders land.
    std::string existing = folder;
    std::optional<std::string> resolved_existing = resolved_path(existing);
    while (!resolved_existing && existing != "/") {
        existing = parent_path(existing);
        resolved_existing = resolved_path(existing);
    }
    if (!resolved_existing || !is_root_or_below(*resolved_existing, *resolved_root))
        return make_error(outside_library_message);
    // A media folder missing inside an item is made; a missing item is not brought back.
    TRY(check_item_of_path(root, folder));

    TRY(create_directories(folder));
    const auto resolved_folder = resolved_path(folder);
    if (!resolved_folder || !is_strictly_below(*resolved_folder, *resolved_root))
        return make_error(outside_library_message);
    return {};
}

}  // namespace fig

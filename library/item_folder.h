#pragma once
// The folders commands write into on an item's behalf. Only the create commands make an item
// folder; every other writer needs it to exist already, or a command sent for an item that was
// just renamed or trashed would bring its folder back as a second item without a record. And
// no command writes through a link that leads out of the library, neither an item folder nor
// a category folder made a link: the scan lists them, but they are the user's own places.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

// "character", "location", "project": how messages name an item of a category folder.
std::string_view item_noun(std::string_view category);

// The category folder (root/category), when creates and renames may write in it: missing is
// fine (a create makes it); a link whose target lies outside the library is refused.
Result<std::string> writable_category_folder(const std::string& root, std::string_view category);

// The existing folder of an item, for a command that writes into it. Refused: a missing
// folder ("The character "X" no longer exists"), anything but a folder, and a folder that
// with every link followed lies outside the library.
Result<std::string> writable_item_folder(const std::string& root, std::string_view category, const std::string& name);

// For commands given a path: when path (absolute, existing or not) lies inside an item's
// folder, root/<category>/<item>/..., that item's folder must pass writable_item_folder.
// Paths elsewhere pass.
Result<void> check_item_of_path(const std::string& root, const std::string& path);

}  // namespace fig

#pragma once
// Which items of the library a writing command may have changed, read from its arguments, so
// that one place after the command keeps the library index in step with what it wrote.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/scanner.h"
#include "shell/registry.h"

namespace fig {

struct WrittenItems {
    std::vector<WrittenItem> items;
    bool every_project = false;  // a rename rewrites the projects that list the item
};

using WrittenItemsOf = WrittenItems (*)(const Arguments& args, const std::string& root);

// How to tell what the command named writes below root, or null for a command that only reads
// (or writes nothing the scan shows).
WrittenItemsOf written_items_of(std::string_view command);

// The item a path below root lies in ("<root>/Characters/Ann/Shots/a.png" is personen Ann),
// or nothing for a path outside every item's folder.
std::optional<WrittenItem> item_of_path(const std::string& path, const std::string& root);

}  // namespace fig

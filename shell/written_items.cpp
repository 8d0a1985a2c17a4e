/*
 * Maps a command name to a function that lists the library items the command writes, each as a
 * kind plus a name, and whether every project may be affected as well. The function takes the
 * command's decoded arguments and the library root. Commands missing from the table yield nullptr
 * from written_items_of. Path-based commands find their item through item_of_path, which splits a
 * path below the root into a category folder and an item folder name.
 */
#include "shell/written_items.h"

#include <utility>

#include "index/index_location.h"
#include "library/layout.h"

namespace fig {
namespace {

WrittenItems one(std::string_view kind, const std::string& name) {
    // A single item, with every_project left false.
    return WrittenItems{{WrittenItem{std::string(kind), name}}, false};
}

// The root is not used, and itemType is taken as the kind unchanged.
WrittenItems item_named(const Arguments& args, const std::string&) {
    return one(args.string("itemType"), args.string("name"));
}

// update_prompt's rule: "personen" means a character, anything else a location.
std::string_view prompt_kind(const Arguments& args) {
    // Any itemType other than kind_characters maps to kind_locations, kind_projects included.
    return args.string("itemType") == kind_characters ? kind_characters : kind_locations;
}

// A path outside the root, or outside a category folder, yields an empty list instead of an error.
WrittenItems item_of_path_argument(const Arguments& args, const std::string& root, std::string_view key) {
    WrittenItems written;
    if (auto item = item_of_path(args.string(key), root))
        written.items.push_back(std::move(*item));
    return written;
}

// Searched in order by written_items_of; the first entry with a matching name wins.
const std::pair<std::string_view, WrittenItemsOf> writing_commands[] = {
    {"rename_item",
     [](const Arguments& args, const std::string&) {
         WrittenItems written = one(args.string("itemType"), args.string("name"));
         // Both the old and the new name are listed, so the item is reported under each.
         written.items.push_back({args.string("itemType"), args.string("newName")});
         // Only a project rename leaves every_project false; renaming a character or location
         // flags all projects.
         written.every_project = args.string("itemType") != kind_projects;
         return written;
     }},
    {"use_folder_name",
     [](const Arguments& args, const std::string&) {
         WrittenItems written = one(args.string("itemType"), args.string("name"));
         written.every_project = args.string("itemType") != kind_projects;
         return written;
     }},
    {"trash_item", item_named},
    {"change_item_tags", item_named},
    {"set_item_tags", item_named},
    {"set_item_rating", item_named},
    {"add_foundation_image", item_named},
    {"set_hero_image", item_named},
    {"update_prompt", [](const Arguments& args, const std::string&) { return one(prompt_kind(args), args.string("itemName")); }},
    {"update_meta", [](const Arguments& args, const std::string&) { return one(prompt_kind(args), args.string("name")); }},
    {"create_person", [](const Arguments& args, const std::string&) { return one(kind_characters, args.string("name")); }},
    {"create_location", [](const Arguments& args, const std::string&) { return one(kind_locations, args.string("name")); }},
    {"create_project", [](const Arguments& args, const std::string&) { return one(kind_projects, args.string("name")); }},
    // The project may have been found by the name in its record, under a folder of another name.
    {"update_project",
     [](const Arguments& args, const std::string&) {
         // The old and the new project name are both listed, and every_project is always set.
         WrittenItems written = one(kind_projects, args.string("oldName"));
         written.items.push_back({std::string(kind_projects), args.string("name")});
         written.every_project = true;
         return written;
     }},
    {"change_project_members",
     [](const Arguments& args, const std::string&) { return one(kind_projects, args.string("project")); }},
    {"save_voice_data",
     [](const Arguments& args, const std::string&) { return one(kind_characters, args.string("characterName")); }},
    {"copy_audio_to_voice_folder",
     [](const Arguments& args, const std::string&) { return one(kind_characters, args.string("characterName")); }},
    {"export_voice_sheet",
     [](const Arguments& args, const std::string&) { return one(kind_characters, args.string("characterName")); }},
    {"trash_file", [](const Arguments& args, const std::string& root) { return item_of_path_argument(args, root, "path"); }},
    // Both may create a missing media folder inside an item.
    {"open_folder", [](const Arguments& args, const std::string& root) { return item_of_path_argument(args, root, "path"); }},
    {"open_profile", [](const Arguments& args, const std::string& root) { return item_of_path_argument(args, root, "path"); }},
    {"restore_from_trash",
     [](const Arguments& args, const std::string& root) { return item_of_path_argument(args, root, "originalPath"); }},
    {"copy_files_to_folder",
     [](const Arguments& args, const std::string& root) { return item_of_path_argument(args, root, "targetFolder"); }},
};

}  // namespace

// Linear search; a command not in the table gets nullptr.
WrittenItemsOf written_items_of(std::string_view command) {
    for (const auto& [name, written] : writing_commands)
        if (name == command)
            return written;
    return nullptr;
}

// With a relative path of "<characters_folder>/Ada/voice/a.wav" this gives kind_characters and
// "Ada"; everything after the item folder is ignored.
std::optional<WrittenItem> item_of_path(const std::string& path, const std::string& root) {
    const auto relative = path_below_root(path, root);
    if (!relative)
        return std::nullopt;
    const size_t category_end = relative->find('/');
    // A path that names the category folder itself, or a file directly below the root, has no
    // item.
    if (category_end == std::string::npos)
        return std::nullopt;
    const std::string_view category = std::string_view(*relative).substr(0, category_end);
    const std::string_view kind = category == characters_folder  ? kind_characters
                                  : category == locations_folder ? kind_locations
                                  : category == projects_folder  ? kind_projects
                                                                 : std::string_view();
    // The first component must be one of the three category folders.
    if (kind.empty())
        return std::nullopt;
    const size_t name_start = category_end + 1;
    const size_t name_end = relative->find('/', name_start);
    // The name runs up to the next '/' or to the end, so "<projects_folder>/Heist" gives "Heist"
    // and "<projects_folder>/" gives an empty name.
    return WrittenItem{std::string(kind), relative->substr(name_start, name_end == std::string::npos
                                                                           ? std::string::npos
                                                                           : name_end - name_start)};
}

}  // namespace fig

#pragma once
// The library's folder names: fixed English words, the same on every platform.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

inline constexpr std::string_view characters_folder = "Characters";
inline constexpr std::string_view locations_folder = "Locations";
inline constexpr std::string_view projects_folder = "Projects";

inline constexpr std::string_view foundation_folder = "Foundation";
inline constexpr std::string_view angles_folder = "Angles";
inline constexpr std::string_view shots_folder = "Shots";
inline constexpr std::string_view voice_folder = "Voice";
inline constexpr std::string_view videos_folder = "Videos";

inline constexpr std::string_view meta_file_name = "_meta.json";

// The item kinds as the page names them.
inline constexpr std::string_view kind_characters = "personen";
inline constexpr std::string_view kind_locations = "orte";
inline constexpr std::string_view kind_projects = "projekte";

// update_prompt and get_prompt_history: "personen" means Characters, anything else Locations.
inline std::string_view category_for_prompt_item(std::string_view item_type) {
    return item_type == kind_characters ? characters_folder : locations_folder;
}

// Commands that name any item: "personen", "orte" or "projekte", nothing else.
inline Result<std::string_view> category_for_item_type(std::string_view item_type) {
    if (item_type == kind_characters)
        return characters_folder;
    if (item_type == kind_locations)
        return locations_folder;
    if (item_type == kind_projects)
        return projects_folder;
    return make_error("Unknown item type \"" + std::string(item_type) + "\": expected personen, orte or projekte");
}

}  // namespace fig

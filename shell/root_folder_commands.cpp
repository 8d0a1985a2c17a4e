#include "shell/root_folder_commands.h"

#include "common/files.h"
#include "library/layout.h"
#include "settings/settings.h"

namespace fig {

CommandResult get_root_folder_command() {
    const auto root = get_root_folder();
    return root ? quote_json_string(*root) : std::string("null");
}

CommandResult select_root_folder(const HostServices& services) {
    const auto chosen = services.pick_folder ? services.pick_folder() : std::nullopt;
    if (!chosen)
        return std::string("null");
    for (const std::string_view category : {characters_folder, locations_folder, projects_folder})
        (void)create_directories(join_path(*chosen, category));
    // Every command reads the root from the settings file: a choice not written there would
    // leave the old library in place behind a page that shows the new one.
    if (auto saved = save_config(*chosen); !saved.ok())
        return make_error("The settings file could not be written: " + saved.error());
    return quote_json_string(*chosen);
}

}  // namespace fig

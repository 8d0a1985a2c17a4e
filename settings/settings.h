#pragma once
// The one native setting: the library root, kept in config.json in the user's data folder.
#include <optional>
#include <string>

#include "common/result.h"

namespace fig {

inline constexpr const char* settings_folder_name = "MorvalethFigurarium";
inline constexpr const char* no_root_message = "No root folder set";

// $XDG_DATA_HOME/MorvalethFigurarium/config.json, else ~/.local/share/..., else ./...;
// creates the settings folder on every call and ignores a failure to do so.
std::string get_config_path();
std::optional<std::string> load_config();
// Writes {"rootFolder":"..."} compactly and atomically; fails with the system's reason when
// the file could not be written (the stored root then stays as it was).
Result<void> save_config(const std::string& root_folder);
std::optional<std::string> get_root_folder();
// For the library commands: the root, or "No root folder set".
Result<std::string> require_root_folder();

// The text of config.json for root: exactly one compact key.
std::string config_text(const std::string& root_folder);
// The reading rules: anything but an object with a string rootFolder means no root.
std::optional<std::string> root_from_config_text(const std::string& text);

}  // namespace fig

/*
 * Locates, reads and writes config.json, which holds only the library root. get_config_path builds
 * the path from the data folder, and load_config reads the file there. root_from_config_text pulls
 * out the root, get_root_folder chains the two, and save_config writes a fresh one-key text
 * atomically.
 */
#include "settings/settings.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "common/files.h"
#include "common/json.h"

namespace fig {
namespace {

std::optional<std::string> home_folder() {
    // An empty HOME counts as unset and falls through to the password database.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home);
    // getpwuid_r keeps this safe while commands run on several workers.
    struct passwd entry {};
    struct passwd* found = nullptr;
    // When 4096 bytes are too small for the entry, getpwuid_r fails and the function returns no
    // home.
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

std::string data_folder() {
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require; with no home
    // either, the data folder is the current directory.
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/')
        return data_home;
    if (auto home = home_folder())
        return join_path(*home, ".local/share");
    return ".";
}

}  // namespace

std::string get_config_path() {
    const std::string folder = join_path(data_folder(), settings_folder_name);
    (void)create_directories(folder);
    return join_path(folder, "config.json");
}

std::optional<std::string> load_config() {
    // Any read failure, a missing file included, counts as no config.
    auto text = read_file(get_config_path(), 1024 * 1024);
    if (!text.ok())
        return std::nullopt;
    return std::move(text).value();
}

std::string config_text(const std::string& root_folder) {
    Json object = Json::object();
    object["rootFolder"] = root_folder;
    return to_compact_json(object);
}

std::optional<std::string> root_from_config_text(const std::string& text) {
    // Parsing with exceptions off turns malformed text into a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto found = parsed.find("rootFolder");
    if (found == parsed.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

Result<void> save_config(const std::string& root_folder) {
    return write_file_atomically(get_config_path(), config_text(root_folder));
}

std::optional<std::string> get_root_folder() {
    const auto text = load_config();
    if (!text)
        return std::nullopt;
    return root_from_config_text(*text);
}

Result<std::string> require_root_folder() {
    if (auto root = get_root_folder())
        return *root;
    return make_error(no_root_message);
}

}  // namespace fig

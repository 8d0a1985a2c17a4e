/*
 * Tests the settings store: the compact one-key config text and its reader, where the config
 * folder lives under XDG_DATA_HOME or a fallback, and the select_root_folder and get_root_folder
 * commands. The commands run through a Registry built from command_table with a stubbed folder
 * picker. Several tests point environment variables at temporary folders to steer where the config
 * is read and written.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/command_table.h"
#include "shell/registry.h"
#include "settings/settings.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

// The whole text is compared, so the writer emits no spaces and escapes only the quote and
// backslash; non-ASCII is written as is.
TEST(SettingsText, CompactSingleKey) {
    const std::string text = config_text("/Volumes/Media/AI Library");
    EXPECT_EQ(text, "{\"rootFolder\":\"/Volumes/Media/AI Library\"}");
    EXPECT_EQ(text.size(), 42u);
    EXPECT_EQ(config_text("/a\"b\\c/Zoë"), "{\"rootFolder\":\"/a\\\"b\\\\c/Zoë\"}");
}

TEST(SettingsText, ReadingRules) {
    // Only a JSON object whose rootFolder is a string yields a root. That string is returned
    // unchanged, empty and padded ones included, and other keys are ignored.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"{\"rootFolder\":42}", std::nullopt},
        {"[\"/x\"]", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {"{\"rootFolder\":null}", std::nullopt},
        {"{\"rootFolder\":\"\"}", std::string("")},
        {"{\"other\":1,\"rootFolder\":\" /x \"}", std::string(" /x ")},
        {"{\"rootFolder\":\"/a\\\"b\\\\c\"}", std::string("/a\"b\\c")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(root_from_config_text(text), expected) << text;
}

class SettingsStore : public LibraryTest {};

TEST_F(SettingsStore, FirstStartCreatesTheFolderAndHasNoRoot) {
    forget_root();
    TempFolder fresh;
    ::setenv("XDG_DATA_HOME", fresh.path().c_str(), 1);
    EXPECT_EQ(get_root_folder(), std::nullopt);
    EXPECT_TRUE(exists(fresh / "MorvalethFigurarium"));
    EXPECT_EQ(require_root_folder().error(), "No root folder set");
}

TEST_F(SettingsStore, SelectingCreatesCategoriesKeepsContentAndDropsOtherKeys) {
    // The stored config holds an extra key that the selection must drop.
    write_text(config_path(), "{\"rootFolder\":\"/old\",\"theme\":\"dark\"}");
    EXPECT_EQ(get_root_folder(), "/old");
    TempFolder chosen;
    write_text(chosen / "Characters/Vicki/_meta.json", "{\"name\":\"Vicki\"}");
    HostServices services;
    services.pick_folder = [&] { return std::optional<std::string>(chosen.path()); };
    Registry registry(command_table(), services, 2);
    EXPECT_EQ(registry.call("select_root_folder", Json::object()).value(), quote_json_string(chosen.path()));
    // Selecting adds the three category folders and leaves existing content in place. The config
    // is then rewritten as exactly what config_text gives.
    EXPECT_EQ(folder_names(chosen.path()), (std::vector<std::string>{"Characters", "Locations", "Projects"}));
    EXPECT_EQ(read_text(chosen / "Characters/Vicki/_meta.json"), "{\"name\":\"Vicki\"}");
    EXPECT_EQ(read_text(config_path()), config_text(chosen.path()));
    // get_root_folder ignores its arguments.
    EXPECT_EQ(registry.call("get_root_folder", Json{{"ignored", 1}}).value(), quote_json_string(chosen.path()));
}

TEST_F(SettingsStore, CancellingKeepsThePreviousRoot) {
    HostServices services;
    // A cancelled picker answers null, and the config file is left as it was.
    services.pick_folder = [] { return std::optional<std::string>(); };
    Registry registry(command_table(), services, 2);
    const std::string before = read_text(config_path());
    EXPECT_EQ(registry.call("select_root_folder", Json::object()).value(), "null");
    EXPECT_EQ(read_text(config_path()), before);
}

TEST_F(SettingsStore, WithoutAnyHomeTheWorkingFolderServes) {
    TempFolder working;
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "", 1);
    ASSERT_EQ(::chdir(working.path().c_str()), 0);
    const std::string path = get_config_path();
    ASSERT_EQ(::chdir(previous), 0);
    ::setenv("HOME", saved_home.c_str(), 1);
    // With HOME empty the password database may still name a home; only without both is "." used.
    if (path.rfind("./", 0) == 0)
        EXPECT_TRUE(exists(working / "MorvalethFigurarium"));
    else
        EXPECT_NE(path.find("/.local/share/MorvalethFigurarium/config.json"), std::string::npos);
}

TEST_F(SettingsStore, AChoiceThatCannotBeStoredIsAnErrorNotTheNewRoot) {
    const std::string before = read_text(config_path());
    TempFolder chosen;
    TempFolder blocked;
    const std::string not_a_folder = blocked / "data-home";  // a file: nothing can be written below it
    write_text(not_a_folder, "");
    // The data home now points at a plain file, so no config folder can be made below it. The old
    // value is restored right after the call, so config_path reads the original file.
    const std::string data_home = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", not_a_folder.c_str(), 1);
    HostServices services;
    services.pick_folder = [&] { return std::optional<std::string>(chosen.path()); };
    Registry registry(command_table(), services, 2);
    const auto answer = registry.call("select_root_folder", Json::object());
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().rfind("The settings file could not be written: ", 0), 0u) << answer.error();
    EXPECT_EQ(read_text(config_path()), before);
}

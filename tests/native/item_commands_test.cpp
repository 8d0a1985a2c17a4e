/*
 * Calls the item creation and prompt update functions in-process against a temporary library root.
 * Creating an item writes a folder skeleton and a pretty-printed _meta.json record. Updating a
 * prompt pushes the replaced text into a history that keeps ten entries, newest first. The tests
 * also fix how invalid names, a missing root, existing or unparsable records, concurrent writers
 * and project renames behave, and check after each refusal that nothing changed on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "common/local_time.h"
#include "library/item_commands.h"
#include "shell/command_table.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

// meta() reads a folder's record as raw text, and record() parses and unwraps it, so record()
// assumes the record is readable.
class ItemCommands : public LibraryTest {
protected:
    std::string meta(const std::string& relative) { return read_text(root() + "/" + relative + "/_meta.json"); }
    MetaRecord record(const std::string& relative) { return parse_meta(meta(relative)).value(); }
};

}  // namespace

TEST_F(ItemCommands, CreatesSkeletonsAndRecords) {
    // Quotes and angle brackets stay raw in the folder name but are JSON-escaped in the record, as
    // the two checks below show.
    ASSERT_TRUE(create_person("Zoë \"Z\"", "tall, <b>").ok());
    EXPECT_EQ(folder_names(root() + "/Characters/Zoë \"Z\""),
              (std::vector<std::string>{"Angles", "Foundation", "Shots", "Voice", "_meta.json"}));
    EXPECT_EQ(meta("Characters/Zoë \"Z\""),
              "{\n  \"name\": \"Zoë \\\"Z\\\"\",\n  \"shortPrompt\": \"tall, <b>\",\n  \"personen\": [],\n"
              "  \"orte\": [],\n  \"promptHistory\": []\n}");

    ASSERT_TRUE(create_location("Moon", "").ok());
    EXPECT_EQ(folder_names(root() + "/Locations/Moon"),
              (std::vector<std::string>{"Angles", "Foundation", "Shots", "_meta.json"}));

    // Person names are stored as given, with duplicates and order kept.
    ASSERT_TRUE(create_project("Film", {"B", "A", "B"}, {"Moon"}).ok());
    EXPECT_EQ(folder_names(root() + "/Projects/Film"), (std::vector<std::string>{"Shots", "Videos", "_meta.json"}));
    EXPECT_EQ(record("Projects/Film").personen, (std::vector<std::string>{"B", "A", "B"}));
}

TEST_F(ItemCommands, RefusedNamesTouchNothing) {
    // Each name is refused before anything is created: the empty name, the two dot names, a name
    // with a slash, and a name with an embedded NUL. The NUL case is built with an explicit length
    // so the NUL stays in the string.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../escape", std::string("nul\0x", 5)}) {
        const auto created = create_person(name, "x");
        ASSERT_FALSE(created.ok()) << name;
        EXPECT_EQ(created.error().rfind("Invalid name", 0), 0u) << created.error();
    }
    // The root stays empty, so a refused name does not even create the Characters category folder.
    EXPECT_TRUE(folder_names(root()).empty());
    EXPECT_FALSE(exists(root() + "/../escape"));
    // A project rename target and the folder argument of a prompt update are checked by the same
    // name rules.
    EXPECT_FALSE(update_project("Old", "../x", {}, {}).ok());
    EXPECT_FALSE(update_prompt("personen", "..", "x").ok());
}

TEST_F(ItemCommands, CreatingOverAnExistingRecordKeepsIt) {
    // The record under the Vicki folder holds a different name. Creation must still find the file
    // and refuse, leaving it unchanged byte for byte.
    const std::string original = "{\"name\": \"Other\", \"shortPrompt\": \"kept\"}";
    write_text(root() + "/Characters/Vicki/_meta.json", original);
    const auto created = create_person("Vicki", "new");
    ASSERT_FALSE(created.ok());
    EXPECT_NE(created.error().find("already exists"), std::string::npos);
    EXPECT_EQ(meta("Characters/Vicki"), original);
}

TEST_F(ItemCommands, WithoutRootNothingIsTouched) {
    // With no root set, every call reports the same error and nothing is written below the fixture
    // folder.
    forget_root();
    EXPECT_EQ(create_person("A", "x").error(), "No root folder set");
    EXPECT_EQ(get_prompt_history("personen", "A").error(), "No root folder set");
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(ItemCommands, HistoryKeepsTheTenNewestReplacedPrompts) {
    // Worked trace: p0 followed by ten updates replaces p0 through p9, giving ten entries with p9
    // first and p0 last. The eleventh update pushes p10 and drops p0, leaving p10 through p1. A
    // timestamp of 16 characters fits the "YYYY-MM-DD HH:MM" form checked at the end of this file.
    ASSERT_TRUE(create_person("A", "p0").ok());
    for (int index = 1; index <= 10; ++index)
        ASSERT_TRUE(update_prompt("personen", "A", "p" + std::to_string(index)).ok());
    auto history = get_prompt_history("personen", "A").value();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front().prompt, "p9");
    EXPECT_EQ(history.back().prompt, "p0");
    EXPECT_EQ(history.front().timestamp.size(), 16u);

    ASSERT_TRUE(update_prompt("personen", "A", "p11").ok());
    history = get_prompt_history("personen", "A").value();
    EXPECT_EQ(history.front().prompt, "p10");
    EXPECT_EQ(history.back().prompt, "p1");

    // The same text again adds nothing; an empty text moves the old one into the history.
    ASSERT_TRUE(update_prompt("personen", "A", "p11").ok());
    EXPECT_EQ(get_prompt_history("personen", "A").value().front().prompt, "p10");
    ASSERT_TRUE(update_prompt("personen", "A", "").ok());
    EXPECT_EQ(get_prompt_history("personen", "A").value().front().prompt, "p11");
    EXPECT_EQ(record("Characters/A").short_prompt, "");
}

TEST_F(ItemCommands, PromptOnAHandMadeFolderCreatesTheRecordAndOtherTypesMeanLocations) {
    // A folder without a record is accepted. The update creates the record under the folder's name
    // with an empty history, because there was no earlier prompt to replace.
    make_folders(root() + "/Characters/Hand");
    ASSERT_TRUE(update_prompt("personen", "Hand", "new").ok());
    EXPECT_EQ(record("Characters/Hand").name, "Hand");
    EXPECT_TRUE(get_prompt_history("personen", "Hand").value().empty());

    ASSERT_TRUE(create_project("Film", {}, {}).ok());
    // Any kind other than personen is looked up under Locations. So projekte reports the location
    // as missing and does not create it.
    const auto missing = update_prompt("projekte", "Film", "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "The location \"Film\" no longer exists");
    EXPECT_FALSE(exists(root() + "/Locations/Film"));
}

TEST_F(ItemCommands, AnUnparsableRecordIsKeptBesideTheNewOne) {
    // The JSON is cut off mid-string. Reading the history treats it as empty, and the update moves
    // the broken file aside under a _meta.unreadable- prefix before writing the new record.
    const std::string broken = "{\"name\": \"A\", \"shortPrompt\": \"half";
    write_text(root() + "/Characters/A/_meta.json", broken);
    EXPECT_TRUE(get_prompt_history("personen", "A").value().empty());
    ASSERT_TRUE(update_prompt("personen", "A", "new").ok());
    EXPECT_EQ(record("Characters/A").short_prompt, "new");
    std::string kept;
    for (const std::string& name : folder_names(root() + "/Characters/A"))
        if (name.rfind("_meta.unreadable-", 0) == 0)
            kept = read_text(root() + "/Characters/A/" + name);
    EXPECT_EQ(kept, broken);
}

TEST_F(ItemCommands, ConcurrentPromptChangesAllReachTheHistory) {
    // Eight threads update the prompt at once. "start" and seven of the eight v values become
    // replaced prompts, so all eight must appear, which shows that no read-modify-write was lost.
    ASSERT_TRUE(create_person("A", "start").ok());
    std::vector<std::thread> writers;
    for (int index = 0; index < 8; ++index)
        writers.emplace_back([index] { ASSERT_TRUE(update_prompt("personen", "A", "v" + std::to_string(index)).ok()); });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(get_prompt_history("personen", "A").value().size(), 8u);
}

TEST_F(ItemCommands, UpdateProjectRenamesAndResetsTheRecord) {
    ASSERT_TRUE(create_project("Old", {"A"}, {}).ok());
    write_text(root() + "/Projects/Old/Shots/s.png", "x");
    // A prompt update for a location that does not exist fails.
    ASSERT_TRUE(update_prompt("orte", "Nowhere", "x").ok() == false);
    // A rename moves the whole folder with its files and rewrites the record from the new
    // arguments, which drops the prompt history.
    ASSERT_TRUE(update_project("Old", "New", {"B"}, {"L"}).ok());
    EXPECT_FALSE(exists(root() + "/Projects/Old"));
    EXPECT_TRUE(exists(root() + "/Projects/New/Shots/s.png"));
    const MetaRecord renamed = record("Projects/New");
    EXPECT_EQ(renamed.name, "New");
    EXPECT_EQ(renamed.personen, std::vector<std::string>{"B"});
    EXPECT_TRUE(renamed.prompt_history.empty());

    // Equal names only rewrite the record; a missing folder is refused and not made.
    ASSERT_TRUE(update_project("New", "New", {}, {}).ok());
    EXPECT_TRUE(record("Projects/New").personen.empty());
    EXPECT_EQ(update_project("Ghost", "Ghost", {}, {}).error(), "The project \"Ghost\" no longer exists");
    EXPECT_FALSE(exists(root() + "/Projects/Ghost"));

    // Renaming onto a non-empty folder is refused and writes nothing.
    ASSERT_TRUE(create_project("Other", {"X"}, {}).ok());
    const std::string before = meta("Projects/Other");
    EXPECT_NE(update_project("New", "Other", {}, {}).error().find("not empty"), std::string::npos);
    EXPECT_EQ(meta("Projects/Other"), before);
    EXPECT_TRUE(exists(root() + "/Projects/New"));
}

// Creating a person with an empty prompt is accepted.
TEST_F(ItemCommands, MissingCategoryFolderIsCreated) {
    ASSERT_TRUE(create_person("A", "").ok());
    EXPECT_TRUE(exists(root() + "/Characters/A/_meta.json"));
}

TEST(PromptHistoryTimestamp, MinutesWithLeadingZeros) {
    // std::tm counts years from 1900 and months from zero, so 125, 2 and 7 mean 2025-03-07. The
    // seconds are dropped, and hour and minute are zero-padded.
    std::tm time{};
    time.tm_year = 125;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 59;
    EXPECT_EQ(format_timestamp(time), "2025-03-07 09:05");
}

// An item is its folder. A folder renamed outside the application (in a file manager) keeps
// a record that names it otherwise: the scan tells both names, every command finds the item
// by its folder's name, a create of either name is refused, and "use the folder's name"
// makes the two agree again, projects included.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/json.h"
#include "library/rename_journal.h"
#include "shell/command_table.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class FolderIdentity : public LibraryTest {
protected:
    // Builds four items, three of them with records that name them otherwise than their folders: a
    // character, a location and a project. Bo's folder and record agree. The project lists its
    // members by record names, which the later tests expect to be rewritten or left alone.
    void SetUp() override {
        LibraryTest::SetUp();
        // Vicki's folder was renamed to Vicky by hand; Heist still lists her as Vicki.
        record("Characters/Vicky", "{\"name\": \"Vicki\", \"shortPrompt\": \"tall\", \"mood\": \"calm\"}");
        // Gives the character one Foundation image, so set_hero_image in the command test has an
        // existing a.png to record.
        write_text(path("Characters/Vicky/Foundation/a.png"), "png");
        record("Characters/Bo", "{\"name\": \"Bo\", \"shortPrompt\": \"\"}");
        record("Locations/Mill", "{\"name\": \"Old Mill\", \"shortPrompt\": \"\"}");
        // Members here are record names, not folders: Vicki lives in Vicky and Old Mill in Mill,
        // so a command must map them to folders to find the items.
        record("Projects/Heist 2", "{\"name\": \"Heist\", \"personen\": [\"Vicki\", \"Bo\"], \"orte\": [\"Old Mill\"]}");
    }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    // No folder is made beforehand, so write_text has to create the missing parent folders for
    // these records.
    void record(const std::string& folder, const std::string& text) { write_text(path(folder + "/_meta.json"), text); }
    Json meta(const std::string& folder) { return Json::parse(read_text(path(folder + "/_meta.json"))); }
    CommandResult call(const std::string& name, const Json& args) { return registry_.call(name, args); }
    // scan_structure takes an empty object and answers with JSON text, which is parsed so tests
    // can index it by kind.
    Json scan() { return Json::parse(call("scan_structure", Json::object()).value()); }

private:
    Registry registry_{command_table(), {}, 2};
};

}  // namespace

// Items whose names agree must carry no folder key at all. scan_item, addressed by folder, must
// answer with exactly the object the full scan gave for that item.
TEST_F(FolderIdentity, TheScanTellsTheFolderOnlyWhenTheRecordNamesTheItemOtherwise) {
    const Json structure = scan();
    const struct {
        const char* kind;
        size_t index;
        const char* name;
        const char* folder;  // nullptr: the names agree and no folder key is sent
    } cases[] = {
        {"personen", 0, "Vicki", "Vicky"},
        {"personen", 1, "Bo", nullptr},
        {"orte", 0, "Old Mill", "Mill"},
        {"projekte", 0, "Heist", "Heist 2"},
    };
    for (const auto& row : cases) {
        // Items keep the operating system's listing order: find each by its name.
        Json item;
        // Later matches would overwrite earlier ones, but the fixture's names are distinct, so at
        // most one candidate matches.
        for (const Json& candidate : structure[row.kind])
            if (candidate["name"] == row.name)
                item = candidate;
        ASSERT_TRUE(item.is_object()) << row.name;
        // Absence collapses to the empty string on both sides: Bo has no folder key and a null
        // row.folder, giving "" against "", while Old Mill gives "Mill" against "Mill".
        EXPECT_EQ(item.contains("folder") ? item["folder"].get<std::string>() : "", row.folder ? row.folder : "")
            << row.name;
        const std::string folder = row.folder ? row.folder : row.name;
        EXPECT_EQ(Json::parse(call("scan_item", {{"itemType", row.kind}, {"name", folder}}).value()), item) << row.name;
    }
}

// Rows run in order and later checks depend on earlier ones. Setup holds "tall". update_prompt
// sets "taller" and keeps "tall". update_meta sets "tallest" and keeps "taller", so the history
// has two entries and its first is "taller". get_voice_data likewise reads what save_voice_data
// stored.
TEST_F(FolderIdentity, EveryCommandFindsTheItemByItsFolder) {
    const std::string hero = "aGVybw==";  // "hero"
    const struct {
        const char* command;
        Json args;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"update_prompt", {{"itemType", "personen"}, {"itemName", "Vicky"}, {"shortPrompt", "taller"}},
         [&](const std::string&) { EXPECT_EQ(meta("Characters/Vicky")["shortPrompt"], "taller"); }},
        {"update_meta", {{"itemType", "personen"}, {"name", "Vicky"}, {"shortPrompt", "tallest"}},
         [&](const std::string&) { EXPECT_EQ(meta("Characters/Vicky")["promptHistory"].size(), 2u); }},
        {"get_prompt_history", {{"itemType", "personen"}, {"itemName", "Vicky"}},
         [&](const std::string& answer) { EXPECT_EQ(Json::parse(answer)[0]["prompt"], "taller"); }},
        {"update_prompt", {{"itemType", "orte"}, {"itemName", "Mill"}, {"shortPrompt", "windy"}},
         [&](const std::string&) { EXPECT_EQ(meta("Locations/Mill")["shortPrompt"], "windy"); }},
        {"set_hero_image", {{"itemType", "personen"}, {"name", "Vicky"}, {"filename", "a.png"}},
         [&](const std::string&) { EXPECT_EQ(meta("Characters/Vicky")["heroImage"], "a.png"); }},
        {"add_foundation_image",
         {{"itemType", "personen"}, {"name", "Vicky"}, {"imageData", hero}, {"filename", "b.png"}, {"setAsHero", false}},
         [&](const std::string&) { EXPECT_EQ(read_text(path("Characters/Vicky/Foundation/b.png")), "hero"); }},
        {"save_voice_data", {{"characterName", "Vicky"}, {"data", {{"promptSnippet", "low"}}}},
         [&](const std::string&) { EXPECT_TRUE(exists(path("Characters/Vicky/_voice.json"))); }},
        {"get_voice_data", {{"characterName", "Vicky"}},
         [&](const std::string& answer) { EXPECT_EQ(Json::parse(answer)["promptSnippet"], "low"); }},
        {"get_voice_files", {{"characterName", "Vicky"}},
         [&](const std::string& answer) { EXPECT_EQ(answer, "[]"); }},
        {"export_voice_sheet", {{"characterName", "Vicky"}},
         [&](const std::string& answer) { EXPECT_EQ(Json::parse(answer), path("Characters/Vicky/Voice/_voice_sheet_export.md")); }},
        {"update_project", {{"oldName", "Heist 2"}, {"name", "Heist 2"}, {"personen", {"Vicky"}}, {"orte", {"Mill"}}},
         [&](const std::string&) { EXPECT_EQ(meta("Projects/Heist 2")["personen"], Json({"Vicky"})); }},
    };
    for (const auto& row : cases) {
        const auto answer = call(row.command, row.args);
        // ASSERT stops at the first failing command, since the rows after it build on its effects.
        ASSERT_TRUE(answer.ok()) << row.command << ": " << answer.error();
        row.check(answer.value());
    }
    // Nothing was made under the names the records carry; the records keep their names.
    EXPECT_EQ(folder_names(path("Characters")), (std::vector<std::string>{"Bo", "Vicky"}));
    EXPECT_EQ(folder_names(path("Locations")), std::vector<std::string>{"Mill"});
    // The record keeps its own name and the mood key that no command sets, so rewriting the prompt
    // or hero must carry the other fields through.
    EXPECT_EQ(meta("Characters/Vicky")["name"], "Vicki");
    EXPECT_EQ(meta("Characters/Vicky")["mood"], "calm");
}

// Both the record name and the folder name count as taken, and a refused create leaves the
// existing record as it was.
TEST_F(FolderIdentity, CreatingEitherNameOfAnItemRenamedByHandIsRefused) {
    const struct {
        const char* command;
        Json args;
    } cases[] = {
        {"create_person", {{"name", "Vicki"}, {"shortPrompt", ""}}},
        {"create_person", {{"name", "Vicky"}, {"shortPrompt", ""}}},
        {"create_location", {{"name", "Old Mill"}, {"shortPrompt", ""}}},
        {"create_project", {{"name", "Heist"}, {"personen", Json::array()}, {"orte", Json::array()}}},
    };
    for (const auto& row : cases) {
        const auto answer = call(row.command, row.args);
        ASSERT_FALSE(answer.ok()) << row.args.dump();
        EXPECT_NE(answer.error().find("already exists"), std::string::npos) << answer.error();
    }
    // The full message names the record's name and the folder that holds it, which tells a user
    // where the item went.
    EXPECT_EQ(call("create_person", {{"name", "Vicki"}, {"shortPrompt", ""}}).error(),
              "\"Vicki\" already exists in Characters (in the folder \"Vicky\", renamed outside the application)");
    EXPECT_EQ(folder_names(path("Characters")), (std::vector<std::string>{"Bo", "Vicky"}));
    EXPECT_EQ(folder_names(path("Projects")), std::vector<std::string>{"Heist 2"});
    // "tall" is still the prompt, so the refused create did not overwrite the record in Vicky.
    EXPECT_EQ(meta("Characters/Vicky")["shortPrompt"], "tall");
}

// use_folder_name is addressed by folder and sets the record's name to it. Projects that listed
// the old record name are rewritten in place and keep their order, so Heist's ["Vicki", "Bo"]
// becomes ["Vicky", "Bo"] and ["Old Mill"] becomes ["Mill"].
TEST_F(FolderIdentity, UsingTheFoldersNameRewritesTheRecordAndTheProjectsThatListedTheOldName) {
    ASSERT_TRUE(call("use_folder_name", {{"itemType", "personen"}, {"name", "Vicky"}}).ok());
    ASSERT_TRUE(call("use_folder_name", {{"itemType", "orte"}, {"name", "Mill"}}).ok());
    ASSERT_TRUE(call("use_folder_name", {{"itemType", "projekte"}, {"name", "Heist 2"}}).ok());
    EXPECT_EQ(meta("Characters/Vicky")["name"], "Vicky");
    EXPECT_EQ(meta("Characters/Vicky")["mood"], "calm");
    EXPECT_EQ(meta("Locations/Mill")["name"], "Mill");
    const Json heist = meta("Projects/Heist 2");
    EXPECT_EQ(heist["name"], "Heist 2");
    EXPECT_EQ(heist["personen"], Json({"Vicky", "Bo"}));
    EXPECT_EQ(heist["orte"], Json({"Mill"}));
    const Json scanned = scan();
    // Once the names agree, the scan drops the folder key for every person.
    for (const Json& item : scanned["personen"])
        EXPECT_FALSE(item.contains("folder")) << item.dump();
    // Nothing to do for an item whose names agree; a missing folder is named.
    EXPECT_TRUE(call("use_folder_name", {{"itemType", "personen"}, {"name", "Bo"}}).ok());
    EXPECT_EQ(call("use_folder_name", {{"itemType", "personen"}, {"name", "Nobody"}}).error(),
              "\"Nobody\" is not in Characters");
}

// A folder named Vicki now exists, so Heist's "Vicki" is left as it was, while the record in Vicky
// still takes its folder's name.
TEST_F(FolderIdentity, AMemberNameThatIsAnotherItemsFolderStaysThatItems) {
    // A new Vicki was made after the rename: Heist's "Vicki" is hers now, not Vicky's.
    record("Characters/Vicki", "{\"name\": \"Vicki\", \"shortPrompt\": \"\"}");
    ASSERT_TRUE(call("use_folder_name", {{"itemType", "personen"}, {"name", "Vicky"}}).ok());
    EXPECT_EQ(meta("Characters/Vicky")["name"], "Vicky");
    EXPECT_EQ(meta("Projects/Heist 2")["personen"], Json({"Vicki", "Bo"}));
}

// rename_item moves the folder and rewrites projects that listed either name. Heist listed the
// record name Vicki and Other the folder name Vicky, and both end with Viktoria.
TEST_F(FolderIdentity, RenamingAnItemRenamedByHandCarriesTheProjectsThatListedEitherName) {
    record("Projects/Other", "{\"name\": \"Other\", \"personen\": [\"Vicky\"], \"orte\": []}");
    ASSERT_TRUE(call("rename_item", {{"itemType", "personen"}, {"name", "Vicky"}, {"newName", "Viktoria"}}).ok());
    EXPECT_EQ(meta("Characters/Viktoria")["name"], "Viktoria");
    EXPECT_EQ(meta("Projects/Heist 2")["personen"], Json({"Viktoria", "Bo"}));
    EXPECT_EQ(meta("Projects/Other")["personen"], Json({"Viktoria"}));
}

// A journal written by write_rename_journal stands for a rename cut short, and the next command,
// here get_root_folder, settles it. If the folder moved, the record and Heist follow it; otherwise
// nothing changes. In both rows the journal is removed.
TEST_F(FolderIdentity, TheNextCommandFinishesARenameWhoseFolderMovedAndDropsOneWhoseFolderDidNot) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* record_folder;  // where Bo's record is then
        const char* record_name;
        Json heist;
    } cases[] = {
        // The folder moved to Bob, then the run died: the record and Heist follow.
        {"moved", "Bo", "Bob", "Characters/Bob", "Bob", Json({"Vicki", "Bob"})},
        // The run died before the folder moved: nothing changes, the journal goes.
        {"not moved", "Bo", "Bobby", "Characters/Bo", "Bo", Json({"Vicki", "Bo"})},
    };
    // Each row restores Heist and Bo's record and removes Bob, because the previous row may have
    // moved Bo to Bob and rewritten Heist.
    for (const auto& row : cases) {
        record("Projects/Heist 2", "{\"name\": \"Heist\", \"personen\": [\"Vicki\", \"Bo\"], \"orte\": []}");
        std::filesystem::remove_all(path("Characters/Bob"));
        record("Characters/Bo", "{\"name\": \"Bo\", \"shortPrompt\": \"\"}");
        // The journal is written before the folder moves, so in the moved row the folder step is
        // done while the record and Heist still say Bo.
        ASSERT_TRUE(write_rename_journal(root(), {"personen", row.from, row.to, {row.from}}).ok());
        if (std::string(row.what) == "moved")
            std::filesystem::rename(path("Characters/Bo"), path("Characters/Bob"));

        ASSERT_TRUE(call("get_root_folder", Json::object()).ok());
        EXPECT_EQ(meta(row.record_folder)["name"], row.record_name) << row.what;
        EXPECT_EQ(meta("Projects/Heist 2")["personen"], row.heist) << row.what;
        // No root entry may still start with the journal prefix, whether the rename was finished
        // or dropped.
        for (const std::string& name : folder_names(root()))
            EXPECT_FALSE(name.starts_with(rename_journal_prefix)) << row.what;
    }
}

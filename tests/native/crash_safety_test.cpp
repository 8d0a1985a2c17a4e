// Every writer killed at every moment it changes the disk: the real binary under strace,
// killed on entry to each file-system call of its run. After each kill the library must
// hold the old or the new state, the item must be found and editable, and what the killed
// run left behind must be hidden and gone once it is stale and the folder is next written.
// Each run finds the library's index made and closed, as the command then keeps it in step
// too: a kill inside that must leave an index the next start reconciles to the library.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

#include "common/json.h"
#include "fileactions/trash_commands.h"
#include "index/process_index.h"
#include "library/item_commands.h"
#include "library/meta_record.h"
#include "library/scanner.h"
#include "support/temp_library.h"
#include "voice/voice_store.h"

using namespace fig;
using namespace fig::testing;

namespace {

std::vector<std::string> hidden_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : folder_names(folder))
        if (name.front() == '.')
            names.push_back(name);
    return names;
}

std::vector<std::string> visible_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : folder_names(folder))
        if (name.front() != '.')
            names.push_back(name);
    return names;
}

// Makes every leftover of ours in folder (and one level below) an hour old.
void age_leftovers(const std::string& folder) {
    const timespec hour_ago{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hour_ago, hour_ago};
    for (const std::string& name : folder_names(folder)) {
        const std::string path = folder + "/" + name;
        if (name.rfind(".figurarium-", 0) == 0)
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

void make_old(const std::string& path) {
    const timespec hour_ago{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hour_ago, hour_ago};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void expect_only_our_leftovers(const std::string& folder) {
    for (const std::string& name : hidden_names(folder))
        EXPECT_EQ(name.rfind(".figurarium-", 0), 0u) << folder << "/" << name;
}

Json structure() { return parse_json_strict(scan_structure().value()).value(); }

// kind -> folder -> record.
std::map<std::string, std::map<std::string, Json>> by_folder(const Json& structure) {
    std::map<std::string, std::map<std::string, Json>> items;
    for (const char* kind : {"personen", "orte", "projekte"})
        for (const Json& item : structure.at(kind))
            items[kind][item.value("folder", item.at("name").get<std::string>())] = item;
    return items;
}

class CrashSafety : public LibraryTest {
protected:
    // prepare() sets the library up before the traced run and before every killed run;
    // check() looks at what each killed run left.
    void kill_at_every_change(const std::vector<std::string>& arguments, const std::function<void()>& prepare,
                              const std::function<void()>& check) {
        ASSERT_TRUE(strace_available()) << "the kill tests need strace (./dev installs it)";
        // Every run starts from the same index, made by a whole scan and closed by the
        // process that made it (no log left, no other connection open), so the traced run's
        // calls are the killed runs' calls.
        const auto prepare_with_index = [&] {
            prepare();
            close_library_index();
            const ProcessResult scan = run_figurarium({"invoke", "scan_structure"});
            ASSERT_EQ(scan.exit_code, 0) << scan.err;
        };
        prepare_with_index();
        if (::testing::Test::HasFatalFailure())
            return;
        const std::vector<KillPoint> points = file_system_kill_points(arguments);
        ASSERT_GT(points.size(), 2u) << "the traced run changed almost nothing";
        size_t killed = 0;
        std::string missed;
        for (const KillPoint& point : points) {
            SCOPED_TRACE("killed before " + point.system_call + " #" + std::to_string(point.occurrence));
            prepare_with_index();
            if (::testing::Test::HasFatalFailure())
                return;
            const ProcessResult run = run_figurarium_killed_at(arguments, point);
            ASSERT_FALSE(run.timed_out);
            if (run.signal == SIGKILL || run.exit_code == 128 + SIGKILL)
                ++killed;
            else
                missed += " " + point.system_call + " #" + std::to_string(point.occurrence);
            check();
            if (::testing::Test::HasFatalFailure())
                return;
            expect_index_reconciles_to_the_library();
        }
        EXPECT_EQ(killed, points.size()) << "kill points not reached:" << missed;
    }

    // The next start, in a process of its own: the index opens, the reconciliation brings it
    // in step (not "everything", which would mean it could not be used), and the last known
    // library is then the library on disk.
    void expect_index_reconciles_to_the_library() {
        close_library_index();
        const ProcessResult reconciled = run_figurarium({"invoke", "reconcile_library", R"({"since":0})"});
        ASSERT_EQ(reconciled.exit_code, 0) << reconciled.err;
        EXPECT_EQ(parse_json_strict(reconciled.out).value().at("everything"), false) << reconciled.out;
        const ProcessResult snapshot = run_figurarium({"invoke", "library_snapshot"});
        ASSERT_EQ(snapshot.exit_code, 0) << snapshot.err;
        const Json library = parse_json_strict(snapshot.out).value().at("library");
        ASSERT_TRUE(library.is_object()) << snapshot.out;
        EXPECT_EQ(by_folder(library), by_folder(structure()));
    }

    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    void reset(const std::string& relative) { std::filesystem::remove_all(path(relative)); }
};

}  // namespace

TEST_F(CrashSafety, UpdateProjectLeavesAProjectTheCardFindsAndCanEdit) {
    const std::string record =
        "{\"name\": \"Old\", \"personen\": [\"A\"], \"promptHistory\": [{\"prompt\": \"p\", \"timestamp\": \"t\"}], "
        "\"tags\": [\"kept\"]}";
    const auto prepare = [&] {
        reset("Projects");
        write_text(path("Projects/Old/_meta.json"), record);
        write_text(path("Projects/Old/Shots/s.png"), "png");
    };
    const auto check = [&] {
        const Json projects = structure()["projekte"];
        ASSERT_EQ(projects.size(), 1u) << projects.dump();
        const std::string shown = projects[0]["name"];
        EXPECT_TRUE(shown == "Old" || shown == "New") << shown;
        EXPECT_EQ(projects[0]["shots"].size(), 1u);

        ASSERT_TRUE(update_project(shown, "Again", {"C"}, {}).ok());
        EXPECT_EQ(visible_names(path("Projects")), std::vector<std::string>{"Again"});
        const MetaRecord again = load_meta(path("Projects/Again")).value();
        EXPECT_EQ(again.personen, std::vector<std::string>{"C"});
        EXPECT_EQ(again.prompt_history.size(), 1u);
        EXPECT_EQ(again.unknown_keys.dump(), "{\"tags\":[\"kept\"]}");
        EXPECT_TRUE(exists(path("Projects/Again/Shots/s.png")));

        expect_only_our_leftovers(path("Projects/Again"));
        age_leftovers(path("Projects/Again"));
        ASSERT_TRUE(update_project("Again", "Again", {}, {}).ok());
        EXPECT_TRUE(hidden_names(path("Projects/Again")).empty());
    };
    kill_at_every_change({"invoke", "update_project", R"({"oldName":"Old","name":"New","personen":["B"],"orte":[]})"},
                         prepare, check);
}

// A rename rewrites the folder, its record and every project naming the item: after a kill
// anywhere in it and the next command, all of them name the item by its old name or all by
// its new one.
TEST_F(CrashSafety, ARenameIsWholeOldOrWholeNewAfterTheNextCommand) {
    const auto prepare = [&] {
        reset("Characters");
        reset("Projects");
        for (const auto& entry : std::filesystem::directory_iterator(root()))
            if (entry.path().filename().string().starts_with(".figurarium"))
                std::filesystem::remove_all(entry.path());
        write_text(path("Characters/Ann/_meta.json"), "{\"name\": \"Ann\", \"shortPrompt\": \"p\", \"seed\": 7}");
        write_text(path("Characters/Ann/Shots/s.png"), "png");
        write_text(path("Projects/Heist/_meta.json"), "{\"name\": \"Heist\", \"personen\": [\"Ann\", \"Bo\"]}");
        write_text(path("Projects/Quiet/_meta.json"), "{\"name\": \"Quiet\", \"personen\": [\"Ann\"]}");
    };
    const auto check = [&] {
        const ProcessResult next = run_figurarium({"invoke", "scan_structure"});
        ASSERT_EQ(next.exit_code, 0) << next.err;
        const std::vector<std::string> characters = visible_names(path("Characters"));
        ASSERT_EQ(characters.size(), 1u);
        const std::string name = characters[0];
        ASSERT_TRUE(name == "Ann" || name == "Zed") << name;
        const MetaRecord own = load_meta(path("Characters/" + name)).value();
        EXPECT_EQ(own.name, name);
        EXPECT_EQ(own.unknown_keys.dump(), "{\"seed\":7}");
        EXPECT_EQ(load_meta(path("Projects/Heist")).value().personen, (std::vector<std::string>{name, "Bo"}));
        EXPECT_EQ(load_meta(path("Projects/Quiet")).value().personen, std::vector<std::string>{name});
        EXPECT_TRUE(exists(path("Characters/" + name + "/Shots/s.png")));
        for (const std::string& hidden : hidden_names(root()))
            EXPECT_FALSE(hidden.starts_with(".figurarium.rename-")) << hidden;
    };
    kill_at_every_change({"invoke", "rename_item", R"({"itemType":"personen","name":"Ann","newName":"Zed"})"}, prepare,
                         check);
}

TEST_F(CrashSafety, UpdatePromptLeavesTheOldOrTheNewRecord) {
    const std::string record =
        "{\"name\": \"A\", \"shortPrompt\": \"old\", \"promptHistory\": [{\"prompt\": \"older\", \"timestamp\": \"t\", "
        "\"rating\": 5}], \"seed\": 42}";
    const auto prepare = [&] {
        reset("Characters");
        write_text(path("Characters/A/_meta.json"), record);
    };
    const auto check = [&] {
        const MetaRecord stored = load_meta(path("Characters/A")).value();
        if (stored.short_prompt == "new") {
            ASSERT_EQ(stored.prompt_history.size(), 2u);
            EXPECT_EQ(stored.prompt_history[0].prompt, "old");
        } else {
            EXPECT_EQ(stored.short_prompt, "old");
            EXPECT_EQ(stored.prompt_history.size(), 1u);
        }
        EXPECT_EQ(stored.unknown_keys.dump(), "{\"seed\":42}");
        EXPECT_EQ(stored.prompt_history.back().unknown_keys.dump(), "{\"rating\":5}");

        expect_only_our_leftovers(path("Characters/A"));
        age_leftovers(path("Characters/A"));
        ASSERT_TRUE(update_prompt("personen", "A", "again").ok());
        EXPECT_TRUE(hidden_names(path("Characters/A")).empty());
    };
    kill_at_every_change({"invoke", "update_prompt", R"({"itemType":"personen","itemName":"A","shortPrompt":"new"})"},
                         prepare, check);
}

TEST_F(CrashSafety, SavingAVoiceSheetLeavesTheOldOrTheNewSheet) {
    const auto prepare = [&] {
        reset("Characters");
        write_text(path("Characters/A/_voice.json"), "{\"promptSnippet\": \"old\", \"mine\": true}");
    };
    const auto check = [&] {
        const auto sheet = get_voice_data("A");
        ASSERT_TRUE(sheet.ok()) << sheet.error();
        EXPECT_TRUE(sheet.value().prompt_snippet == "old" || sheet.value().prompt_snippet == "new");
        EXPECT_NE(read_text(path("Characters/A/_voice.json")).find("\"mine\": true"), std::string::npos);
        expect_only_our_leftovers(path("Characters/A"));
        age_leftovers(path("Characters/A"));
        ASSERT_TRUE(save_voice_data("A", VoiceSheet{}).ok());
        EXPECT_TRUE(hidden_names(path("Characters/A")).empty());
    };
    kill_at_every_change({"invoke", "save_voice_data", R"({"characterName":"A","data":{"promptSnippet":"new"}})"},
                         prepare, check);
}

TEST_F(CrashSafety, AnUnreadableVoiceSheetSurvivesEveryKillOfTheSaveReplacingIt) {
    const std::string unreadable = "{\"promptSnippet\": \"caf\xE9\"}";
    const auto prepare = [&] {
        reset("Characters");
        write_text(path("Characters/A/_voice.json"), unreadable);
    };
    const auto check = [&] {
        bool kept = read_text(path("Characters/A/_voice.json")) == unreadable;
        for (const std::string& name : folder_names(path("Characters/A")))
            if (name.rfind("_voice.unreadable-", 0) == 0)
                kept = kept || read_text(path("Characters/A/" + name)) == unreadable;
        EXPECT_TRUE(kept);
    };
    kill_at_every_change({"invoke", "save_voice_data", R"({"characterName":"A","data":{"promptSnippet":"new"}})"},
                         prepare, check);
}

TEST_F(CrashSafety, ACreateIsVisibleOnlyWithItsRecord) {
    const auto prepare = [&] { reset("Characters"); };
    const auto check = [&] {
        const Json characters = structure()["personen"];
        if (!characters.empty()) {
            ASSERT_EQ(characters.size(), 1u);
            EXPECT_EQ(characters[0]["shortPrompt"], "tall");
            EXPECT_EQ(folder_names(path("Characters/N")),
                      (std::vector<std::string>{"Angles", "Foundation", "Shots", "Voice", "_meta.json"}));
        }
        EXPECT_LE(visible_names(path("Characters")).size(), 1u);
        expect_only_our_leftovers(path("Characters"));

        const auto again = create_person("N", "tall");
        EXPECT_TRUE(again.ok() || again.error().find("already exists") != std::string::npos) << again.error();
        EXPECT_EQ(structure()["personen"].size(), 1u);
        age_leftovers(path("Characters"));
        (void)scan_structure();
        EXPECT_TRUE(hidden_names(path("Characters")).empty());
    };
    kill_at_every_change({"invoke", "create_person", R"({"name":"N","shortPrompt":"tall"})"}, prepare, check);
}

TEST_F(CrashSafety, ChoosingAnUploadedHeroLeavesImageAndRecordConsistent) {
    const std::string image = "new hero image bytes";
    const auto prepare = [&] {
        reset("Characters");
        write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\", \"shortPrompt\": \"p\", \"tags\": 1}");
        write_text(path("Characters/A/Foundation/old.png"), "old");
    };
    const auto check = [&] {
        const MetaRecord stored = load_meta(path("Characters/A")).value();
        EXPECT_EQ(stored.unknown_keys.dump(), "{\"tags\":1}");
        if (stored.hero_image) {
            EXPECT_EQ(*stored.hero_image, "hero.png");
            EXPECT_EQ(read_text(path("Characters/A/Foundation/hero.png")), image);
        }
        if (exists(path("Characters/A/Foundation/hero.png"))) {
            EXPECT_EQ(read_text(path("Characters/A/Foundation/hero.png")), image);
        }
        expect_only_our_leftovers(path("Characters/A/Foundation"));
        age_leftovers(path("Characters/A/Foundation"));
        (void)scan_structure();
        EXPECT_TRUE(hidden_names(path("Characters/A/Foundation")).empty());
    };
    const std::string arguments = R"({"itemType":"personen","name":"A","imageData":"bmV3IGhlcm8gaW1hZ2UgYnl0ZXM=",)"
                                  R"("filename":"hero.png","setAsHero":true})";
    kill_at_every_change({"invoke", "add_foundation_image", arguments}, prepare, check);
}

// A kill between claiming a trash name (its record) and moving the item leaves a record
// without its file, which a file manager would list as a trashed item that cannot be
// restored: the item itself is always in place or whole in the trash, and the next trashing
// removes such a record once it is stale.
TEST_F(CrashSafety, ATrashingLeavesTheItemInPlaceOrTrashedAndNoLastingOrphanRecord) {
    const std::string trash = data_home() + "/Trash";
    const auto prepare = [&] {
        reset("Characters");
        std::filesystem::remove_all(trash);
        write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\"}");
        write_text(path("Characters/A/Shots/s.png"), "png");
        write_text(path("Characters/B/_meta.json"), "{\"name\": \"B\"}");
    };
    const auto check = [&] {
        const bool in_place = exists(path("Characters/A/_meta.json"));
        const bool trashed = exists(trash + "/files/A/_meta.json");
        EXPECT_NE(in_place, trashed);
        if (trashed) {
            EXPECT_EQ(read_text(trash + "/files/A/Shots/s.png"), "png");
        }
        if (!exists(trash + "/info"))
            return;
        age_leftovers(trash + "/info");
        for (const std::string& name : folder_names(trash + "/info"))
            make_old(trash + "/info/" + name);
        ASSERT_TRUE(trash_item("personen", "B").ok());
        for (const std::string& name : folder_names(trash + "/info")) {
            const std::string trashed_name = name.substr(0, name.size() - std::string(".trashinfo").size());
            EXPECT_TRUE(exists(trash + "/files/" + trashed_name)) << "orphan record " << name;
        }
    };
    kill_at_every_change({"invoke", "trash_item", R"({"itemType":"personen","name":"A"})"}, prepare, check);
}

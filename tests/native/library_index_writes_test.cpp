// Commands that write keep the library index in step themselves: the last known library shows
// the write at once, from `invoke` (which has no watcher) as from the hosts' registry, and a
// command that fails leaves the index as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "common/json.h"
#include "index/image_index.h"
#include "index/index_location.h"
#include "index/process_index.h"
#include "library/scanner.h"
#include "shell/command_table.h"
#include "shell/registry.h"
#include "shell/written_items.h"
#include "support/image_fixtures.h"
#include "support/fresh_scan.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using namespace fig::testing;
namespace fs = std::filesystem;

std::string meta_json(const Json& record) { return to_compact_json(record); }

// kind -> folder -> record.
std::map<std::string, std::map<std::string, Json>> by_folder(const Json& structure) {
    // Items are keyed by folder, or by name when a record has no "folder" field, so two libraries
    // compare equal whatever order the scan lists them in; a record that repeats a key replaces
    // the earlier one.
    std::map<std::string, std::map<std::string, Json>> items;
    // Only these three kinds are compared; any other keys of the structure are ignored, and at()
    // throws if one of the three is missing.
    for (const char* kind : {"personen", "orte", "projekte"})
        for (const Json& item : structure.at(kind))
            items[kind][item.value("folder", item.at("name").get<std::string>())] = item;
    return items;
}

class LibraryIndexWrites : public LibraryTest {
protected:
    // Joins with a plain "/", so relative must not start with one.
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    // A library scanned into a new index a day after its last change, and the index closed,
    // as a host leaves it when it quits.
    void make_indexed_library() {
        // Empties the root and drops both the open index and its file, so each loop case starts
        // from the same library and nothing from the previous case carries over.
        for (const auto& entry : fs::directory_iterator(root()))
            fs::remove_all(entry.path());
        close_library_index();
        ImageIndex::discard(index_file_for_root(root()));
        // Ann has a Foundation image for trash_file and belongs to both projects, so renaming her
        // rewrites two project records; Film has a Shots folder as the copy target.
        write_text(path("Characters/Ann/_meta.json"), meta_json({{"name", "Ann"}, {"shortPrompt", "red coat"}}));
        write_text(path("Characters/Ann/Foundation/hero.png"), png_file({}));
        write_text(path("Characters/Bob/_meta.json"), meta_json({{"name", "Bob"}, {"shortPrompt", "blue hat"}}));
        write_text(path("Locations/Harbour/_meta.json"), meta_json({{"name", "Harbour"}, {"shortPrompt", "fog"}}));
        write_text(path("Projects/Film/_meta.json"),
                   meta_json({{"name", "Film"}, {"personen", {"Ann"}}, {"orte", Json::array()}}));
        write_text(path("Projects/Quiet/_meta.json"),
                   meta_json({{"name", "Quiet"}, {"personen", {"Ann", "Bob"}}, {"orte", Json::array()}}));
        make_folders(path("Projects/Film/Shots"));
        // Backdates the root and every entry below it by 86400 s. AT_SYMLINK_NOFOLLOW sets a
        // link's own times, not its target's; the root itself is set with flag 0.
        const time_t day_ago = ::time(nullptr) - 86400;
        const timespec times[2] = {{day_ago, 0}, {day_ago, 0}};
        ::utimensat(AT_FDCWD, root().c_str(), times, 0);
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
        // The scan's JSON result is not used; the call is made for the index it leaves behind,
        // which is then closed so only the file on disk remains.
        scan_structure_json(root());
        close_library_index();
    }

    Json snapshot() {
        // Closing first makes the read come from the index file, not from state held in this
        // process.
        close_library_index();  // read as a new process would
        return Json::parse(library_snapshot_json(root()));
    }

    // The reference for what is on disk, taken by a scan of its own rather than from the index.
    Json fresh_scan() { return testing::fresh_scan(root(), cache_home()); }

    // After a write: the last known library is the library on disk, with nothing scanned in
    // between, and it is not what it was before the write.
    void expect_snapshot_holds_the_write(const Json& before) {
        // Three checks: the index equals the disk, the write changed something, and "since" moved
        // strictly forward.
        const Json after = snapshot();
        ASSERT_TRUE(after.at("library").is_object());
        EXPECT_EQ(by_folder(after.at("library")), by_folder(fresh_scan()));
        EXPECT_NE(by_folder(after.at("library")), by_folder(before.at("library"))) << "the case wrote nothing";
        EXPECT_GT(after.at("since").get<int64_t>(), before.at("since").get<int64_t>())
            << "a page holding the older library would not learn of the write";
    }
};

TEST_F(LibraryIndexWrites, AWriteThroughInvokeShowsInTheLastKnownLibraryWithNoScanBetween) {
    // The copy source must lie outside the library, so it comes from a separate temporary folder.
    TempFolder outside;
    write_text(outside / "dropped.png", png_file({}));
    struct Case {
        const char* command;
        std::string arguments;
    };
    // Each case is one command and its JSON arguments, as they are passed on the command line.
    const Case cases[] = {
        {"create_person", R"({"name":"Cleo","shortPrompt":"tall"})"},
        {"update_prompt", R"({"itemType":"orte","itemName":"Harbour","shortPrompt":"storm"})"},
        {"set_item_rating", R"({"itemType":"personen","name":"Bob","rating":4})"},
        {"change_project_members", R"({"project":"Film","itemType":"personen","add":["Bob"],"remove":[]})"},
        // The folder moves and both projects listing the character are rewritten.
        {"rename_item", R"({"itemType":"personen","name":"Ann","newName":"Ada"})"},
        {"update_project", R"({"oldName":"Film","name":"Reel","personen":["Bob"],"orte":[]})"},
        {"trash_item", R"({"itemType":"personen","name":"Bob"})"},
        {"trash_file", to_compact_json(Json{{"path", path("Characters/Ann/Foundation/hero.png")}})},
        {"copy_files_to_folder",
         to_compact_json(Json{{"files", {outside / "dropped.png"}}, {"targetFolder", path("Projects/Film/Shots")}})},
        {"save_voice_data", R"({"characterName":"Bob","data":{"promptSnippet":"low"}})"},
    };
    for (const Case& write : cases) {
        SCOPED_TRACE(write.command);
        // Rebuilt for each case, so later cases such as trash_item for Bob do not see earlier
        // writes like the Ann rename.
        make_indexed_library();
        const Json before = snapshot();
        // Runs the program as a separate process through "invoke"; the index is closed before and
        // read again after.
        const ProcessResult run = run_figurarium({"invoke", write.command, write.arguments});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        expect_snapshot_holds_the_write(before);
    }
}

TEST_F(LibraryIndexWrites, AWriteThroughTheHostsRegistryShowsInTheLastKnownLibrary) {
    make_indexed_library();
    const Json before = snapshot();
    // The same kind of write, made in this process through the registry instead of a child
    // process.
    Registry registry(command_table(), {}, 2);
    const auto tagged = registry.call(
        "change_item_tags", Json::parse(R"({"itemType":"personen","name":"Ann","add":["hero"],"remove":[]})"));
    ASSERT_TRUE(tagged.ok()) << tagged.error();
    expect_snapshot_holds_the_write(before);
}

TEST_F(LibraryIndexWrites, AFailedWriteLeavesTheIndexAsItWas) {
    // Each fails on the shown data: Bob already exists, Ann already exists, and there is no person
    // named Nobody.
    const std::pair<const char*, const char*> failing[] = {
        {"rename_item", R"({"itemType":"personen","name":"Ann","newName":"Bob"})"},
        {"create_person", R"({"name":"Ann","shortPrompt":"again"})"},
        {"update_prompt", R"({"itemType":"personen","itemName":"Nobody","shortPrompt":"x"})"},
    };
    for (const auto& [command, arguments] : failing) {
        SCOPED_TRACE(command);
        make_indexed_library();
        const Json before = snapshot();
        const ProcessResult run = run_figurarium({"invoke", command, arguments});
        ASSERT_NE(run.exit_code, 0) << run.out;
        // The whole snapshot is compared, "since" included, so a failed command must not even move
        // the timestamp.
        EXPECT_EQ(snapshot(), before);
    }
}

// A process that only writes makes no index nobody has asked for; the next scan makes it
// whole, with the write.
TEST_F(LibraryIndexWrites, AWriteWithoutAnIndexMakesNone) {
    // No index is built in this test before the write; the record only gives the scan something to
    // find.
    write_text(path("Characters/Ann/_meta.json"), meta_json({{"name", "Ann"}}));
    const ProcessResult run = run_figurarium({"invoke", "create_person", R"({"name":"Cleo","shortPrompt":"tall"})"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The write must not create an index file by itself.
    EXPECT_FALSE(exists(index_file_for_root(root())));
    // A later scan still shows the item the write created.
    EXPECT_EQ(by_folder(Json::parse(scan_structure_json(root()))).at("personen").count("Cleo"), 1u);
}

TEST(WrittenItems, APathNamesTheItemItLiesIn) {
    // Only the path text is checked here; none of these paths needs to exist.
    const std::string root = "/lib/root";
    // A path maps to the item named by the first folder below a category; a bare category, an
    // unknown category, a root that merely shares a prefix ("/lib/rooted"), a ".." segment or
    // another root all give no item.
    const std::pair<std::string, std::optional<std::pair<std::string, std::string>>> cases[] = {
        {"/lib/root/Characters/Ann/Shots/a.png", {{"personen", "Ann"}}},
        {"/lib/root/Locations/Port", {{"orte", "Port"}}},
        {"/lib/root/Projects/Film/Videos/clip 1.mp4", {{"projekte", "Film"}}},
        {"/lib/root/Characters", std::nullopt},
        {"/lib/root/Other/Ann/a.png", std::nullopt},
        {"/lib/rooted/Characters/Ann", std::nullopt},
        {"/lib/root/Characters/../Projects/Film", std::nullopt},
        {"/elsewhere/Characters/Ann", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        const auto item = item_of_path(path, root);
        ASSERT_EQ(item.has_value(), expected.has_value());
        if (item) {
            EXPECT_EQ(item->kind, expected->first);
            EXPECT_EQ(item->name, expected->second);
        }
    }
}

}  // namespace
}  // namespace fig

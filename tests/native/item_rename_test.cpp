/*
 * Tests renaming characters, locations and projects: the item folder is renamed, its record's name
 * is rewritten, and any project record that lists the old name is rewritten too. The fixture seeds
 * two characters, a location with a non-ASCII name and three projects. Each project record carries
 * another tool's key and mode 0640, so a rewrite can be checked to keep both. A refusal must leave
 * every record unchanged, a rename that partly fails reports each record it could not update, and
 * a lock held by another process makes rename and trash give up with a fixed message.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/json.h"
#include "common/files.h"
#include "library/item_rename.h"
#include "fileactions/trash_commands.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class Rename : public LibraryTest {
protected:
    // Heist lists both characters and the location. Both already lists Zoë, the new name for Ann
    // Lee in the first case, which checks that a project does not end up listing a name twice.
    void SetUp() override {
        LibraryTest::SetUp();
        item("Characters", "Ann Lee");
        item("Characters", "Bo");
        item("Locations", "Caf\xC3\xA9 Noir");
        project("Heist", {"Ann Lee", "Bo"}, {"Caf\xC3\xA9 Noir"});
        project("Quiet", {"Bo"}, {});
        project("Both", {"Ann Lee", "Zo\xC3\xAB"}, {});
    }
    void item(const std::string& category, const std::string& name) {
        // The name goes through quote_json_string so accented bytes and quotes still give valid
        // JSON.
        write_text(root() + "/" + category + "/" + name + "/_meta.json",
                   "{\"name\":" + quote_json_string(name) + ",\"shortPrompt\":\"p\",\"personen\":[],\"orte\":[]}");
    }
    void project(const std::string& name, const std::vector<std::string>& personen,
                 const std::vector<std::string>& orte) {
        // Another tool's key and a narrower mode than ours, both to be kept by a rewrite.
        const std::string path = root() + "/Projects/" + name + "/_meta.json";
        // The project record is written compactly with the foreign storyboardTool object and then
        // narrowed to mode 0640.
        write_text(path, to_compact_json(Json{{"name", name},
                                              {"shortPrompt", ""},
                                              {"personen", personen},
                                              {"orte", orte},
                                              {"storyboardTool", {{"pinned", true}, {"order", {3, 1}}}}}));
        ::chmod(path.c_str(), 0640);
    }
    // Only permission and special bits are returned. The stat result is not checked, so a missing
    // file gives a zero mode.
    mode_t mode(const std::string& relative) {
        struct stat status {};
        ::stat((root() + "/" + relative + "/_meta.json").c_str(), &status);
        return status.st_mode & 07777;
    }
    // Another process (another `invoke`, the other host) holding a folder's record lock.
    pid_t hold_lock_elsewhere(const std::string& folder) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            const bool locked = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
            (void)!::write(ready[1], locked ? "1" : "0", 1);
            ::pause();
            ::_exit(0);
        }
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, '1');
        ::close(ready[0]);
        ::close(ready[1]);
        return child;
    }
    // SIGKILL ends the paused child at once, and waitpid reaps it, so the lock is gone before the
    // next case takes its own.
    static void release(pid_t child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    Json meta(const std::string& relative) { return Json::parse(read_text(root() + "/" + relative + "/_meta.json")); }
};

}  // namespace

TEST_F(Rename, RewritesTheFolderTheRecordAndEveryMembership) {
    // The cases run in order and build on each other. Heist is renamed last, and its record
    // already shows the earlier character and location renames.
    const struct {
        const char* kind;
        const char* category;
        const char* from;
        const char* to;
    } cases[] = {
        {"personen", "Characters", "Ann Lee", "Zo\xC3\xAB"},
        {"orte", "Locations", "Caf\xC3\xA9 Noir", "Old Mill 2"},
        {"projekte", "Projects", "Heist", "Gro\xC3\x9F" "er Coup"},
    };
    for (const auto& row : cases) {
        ASSERT_TRUE(rename_item(row.kind, row.from, row.to).ok()) << row.from;
        EXPECT_FALSE(exists(root() + "/" + row.category + "/" + row.from)) << row.from;
        EXPECT_EQ(meta(std::string(row.category) + "/" + row.to)["name"], row.to);
    }
    const Json heist = meta("Projects/Gro\xC3\x9F" "er Coup");
    // Zoë takes Ann Lee's place ahead of Bo, so the replacement keeps the list's order.
    EXPECT_EQ(heist["personen"], Json({"Zo\xC3\xAB", "Bo"}));
    EXPECT_EQ(heist["orte"], Json({"Old Mill 2"}));
    EXPECT_EQ(meta("Projects/Quiet")["personen"], Json({"Bo"}));
    // A project that already listed the new name keeps it once.
    EXPECT_EQ(meta("Projects/Both")["personen"], Json({"Zo\xC3\xAB"}));
    // Every rewritten project keeps what other tools stored in it, and its mode.
    for (const char* project : {"Projects/Gro\xC3\x9F" "er Coup", "Projects/Both"}) {
        EXPECT_EQ(meta(project)["storyboardTool"], Json({{"pinned", true}, {"order", {3, 1}}})) << project;
        EXPECT_EQ(mode(project), 0640u) << project;
    }
}

TEST_F(Rename, RefusesExistingTargetsBadNamesAndMissingItemsLeavingEverything) {
    // An empty folder that already exists still counts as a taken name.
    make_folders(root() + "/Characters/Empty");
    const struct {
        const char* kind;
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"personen", "Ann Lee", "Bo", "\"Bo\" already exists in Characters"},
        {"personen", "Ann Lee", "Empty", "\"Empty\" already exists in Characters"},
        {"personen", "Ann Lee", "a/b", "Invalid name \"a/b\": a name must not contain \"/\""},
        {"personen", "Ann Lee", "..", "Invalid name \"..\": a name must not be \".\" or \"..\""},
        {"personen", "Ann Lee", "", "Invalid name \"\": a name must not be empty"},
        {"personen", "Nobody", "Somebody", "\"Nobody\" is not in Characters"},
        {"figures", "Ann Lee", "X", "Unknown item type \"figures\": expected personen, orte or projekte"},
    };
    // Each refusal happens before anything changes, as the checks after the loop confirm.
    for (const auto& row : cases)
        EXPECT_EQ(rename_item(row.kind, row.from, row.to).error(), row.error) << row.to;
    EXPECT_EQ(meta("Characters/Ann Lee")["name"], "Ann Lee");
    EXPECT_EQ(meta("Projects/Heist")["personen"], Json({"Ann Lee", "Bo"}));
    EXPECT_EQ(folder_names(root() + "/Characters/Empty"), std::vector<std::string>{});
}

TEST_F(Rename, ReportsEachRecordItCouldNotRewriteAndKeepsTheRename) {
    // The unparsable project record makes the rename report failure. The folder rename and the
    // other projects' rewrites still stand, and the broken file is left as it was.
    write_text(root() + "/Projects/Broken/_meta.json", "{not json");
    const auto renamed = rename_item("personen", "Bo", "Bob");
    ASSERT_FALSE(renamed.ok());
    EXPECT_TRUE(renamed.error().starts_with("The folder \"Bo\" was renamed to \"Bob\", but these records still name "
                                            "\"Bo\": project \"Broken\" ("))
        << renamed.error();
    EXPECT_EQ(read_text(root() + "/Projects/Broken/_meta.json"), "{not json");
    EXPECT_EQ(meta("Characters/Bob")["name"], "Bob");
    EXPECT_EQ(meta("Projects/Quiet")["personen"], Json({"Bob"}));
}

// Returns the error text, or a fixed marker when the call succeeded, so a call that did not wait
// fails the comparison with a readable value.
template <typename T>
std::string error_of(const Result<T>& result) {
    return result.ok() ? std::string("(done without waiting)") : result.error();
}

// While another process holds the lock the record writers take, a rename or a move to the
// trash waits for it, then gives up with the lock's message and leaves everything in place.
TEST_F(Rename, RenameAndTrashWaitForTheRecordLockOfAnotherProcess) {
    const struct {
        const char* what;
        // The locked folder is the character's own folder, or the Projects folder itself for a
        // project rename.
        const char* locked;  // below the root
        const char* kept;    // still there afterwards
        std::function<std::string()> run;
    } cases[] = {
        {"character rename", "Characters/Bo", "Characters/Bo",
         [] { return error_of(rename_item("personen", "Bo", "Bob")); }},
        {"project rename", "Projects", "Projects/Quiet",
         [] { return error_of(rename_item("projekte", "Quiet", "Loud")); }},
        {"character trash", "Characters/Bo", "Characters/Bo",
         [] { return error_of(trash_item("personen", "Bo")); }},
    };
    for (const auto& row : cases) {
        const pid_t holder = hold_lock_elsewhere(root() + "/" + row.locked);
        const std::string error = row.run();
        release(holder);
        EXPECT_EQ(error, "Another change to this item is still running; try again") << row.what;
        // The kept item's record still carries its folder's name, so nothing was renamed or moved.
        EXPECT_EQ(meta(row.kept)["name"], file_name_of(root() + "/" + row.kept)) << row.what;
    }
    // Heist still lists Bo, so no membership rewrite ran in any case.
    EXPECT_EQ(meta("Projects/Heist")["personen"], Json({"Ann Lee", "Bo"}));
}

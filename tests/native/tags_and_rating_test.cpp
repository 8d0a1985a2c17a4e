/*
 * Tests tags, ratings and project membership on a library of _meta.json records kept in real
 * folders. The Labels fixture writes four records, each with mode 0640, some with keys the library
 * does not use. The tests call the library functions directly or through the command registry,
 * then read the files back to check values, key order, file mode and unchanged bytes. One test has
 * a forked child hold a lock on the Projects folder while changes are tried.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "common/json.h"
#include "library/project_members.h"
#include "library/scanner.h"
#include "library/tags_and_rating.h"
#include "shell/command_table.h"
#include "shell/registry.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class Labels : public LibraryTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so root() exists and is saved in the settings before records
        // are written under it.
        LibraryTest::SetUp();
        // Another tool's keys around ours and a narrower mode than ours: a rewrite keeps both.
        record("Characters/Ann", Json{{"name", "Ann"},
                                      {"shortPrompt", "p"},
                                      {"personen", Json::array()},
                                      {"orte", Json::array()},
                                      {"seed", 42},
                                      {"tags", {"Villain", "Caf\xC3\xA9"}},
                                      {"studio", {{"pinned", true}}}});
        record("Characters/Bo", Json{{"name", "Bo"}, {"shortPrompt", ""}, {"personen", Json::array()},
                                     {"orte", Json::array()}});
        record("Locations/Mill", Json{{"name", "Mill"}, {"shortPrompt", ""}});
        record("Projects/Night Run", Json{{"name", "Night Run"},
                                          {"shortPrompt", ""},
                                          {"personen", {"Bo"}},
                                          {"orte", Json::array()},
                                          {"storyboard", 3}});
    }
    // The mode is set after writing, so tests can check that a rewrite keeps 0640.
    void record(const std::string& relative, const Json& value) {
        const std::string path = root() + "/" + relative + "/_meta.json";
        write_text(path, to_compact_json(value));
        ::chmod(path.c_str(), 0640);
    }
    Json meta(const std::string& relative) { return Json::parse(read_text(root() + "/" + relative + "/_meta.json")); }
    std::string text(const std::string& relative) { return read_text(root() + "/" + relative + "/_meta.json"); }
    // The mask drops the file type bits and keeps permissions plus setuid, setgid and sticky bits.
    mode_t mode(const std::string& relative) {
        struct stat status {};
        ::stat((root() + "/" + relative + "/_meta.json").c_str(), &status);
        return status.st_mode & 07777;
    }
    // Keys come in the order items() yields them, and the key-order test compares against that
    // order.
    static std::vector<std::string> keys(const Json& object) {
        std::vector<std::string> names;
        for (const auto& [key, value] : object.items())
            names.push_back(key);
        return names;
    }
};

// On success a placeholder is returned, so a find for an expected error fails instead of matching
// an empty string.
template <typename T>
std::string error_of(const Result<T>& result) {
    return result.ok() ? std::string("(no error)") : result.error();
}

}  // namespace

TEST_F(Labels, TagsAreComparedFoldedButStoredAsTyped) {
    // Of the four tags added, only Hero is new: "  villain " trims and folds to the stored
    // Villain, CAFE matches the stored accented tag, and hero repeats Hero.
    const auto added = change_item_tags("personen", "Ann", {"  villain ", "Hero", "CAFE", "hero"}, {});
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_EQ(added.value().before, (std::vector<std::string>{"Villain", "Caf\xC3\xA9"}));
    EXPECT_EQ(added.value().after, (std::vector<std::string>{"Villain", "Caf\xC3\xA9", "Hero"}));

    // Both removals match despite a different case and a different accent, leaving only Hero.
    const auto removed = change_item_tags("personen", "Ann", {}, {"VILLAIN", "caf\xC3\xA8"});
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(removed.value().after, (std::vector<std::string>{"Hero"}));

    const Json ann = meta("Characters/Ann");
    EXPECT_EQ(ann["tags"], Json({"Hero"}));
    // Other tools' keys keep their values, their order and the file its mode.
    EXPECT_EQ(keys(ann), (std::vector<std::string>{"name", "shortPrompt", "personen", "orte", "promptHistory", "seed",
                                                   "tags", "studio"}));
    EXPECT_EQ(ann["studio"], Json({{"pinned", true}}));
    EXPECT_EQ(mode("Characters/Ann"), 0640u);
}

// Mill starts with neither key, so the test shows both keys appear and then disappear again.
TEST_F(Labels, EmptyTagsAndZeroRatingLeaveNoKeyBehind) {
    ASSERT_TRUE(change_item_tags("orte", "Mill", {"ruin"}, {}).ok());
    ASSERT_TRUE(set_item_rating("orte", "Mill", 4, std::nullopt).ok());
    EXPECT_EQ(meta("Locations/Mill")["tags"], Json({"ruin"}));
    EXPECT_EQ(meta("Locations/Mill")["rating"], 4);
    ASSERT_TRUE(change_item_tags("orte", "Mill", {}, {"Ruin"}).ok());
    ASSERT_TRUE(set_item_rating("orte", "Mill", 0, std::nullopt).ok());
    EXPECT_FALSE(meta("Locations/Mill").contains("tags"));
    EXPECT_FALSE(meta("Locations/Mill").contains("rating"));
}

TEST_F(Labels, RefusedChangesLeaveTheRecordAsItWas) {
    // Odd stores its tags as a comma string and its rating as a fraction, shapes this code refuses
    // to rewrite.
    record("Characters/Odd", Json{{"name", "Odd"}, {"shortPrompt", ""}, {"tags", "a,b"}, {"rating", 0.8}});
    const std::string ann = text("Characters/Ann");
    const std::string odd = text("Characters/Odd");
    const struct {
        const char* what;
        std::string error;
        const char* error_part;
    } cases[] = {
        {"rating above five", error_of(set_item_rating("personen", "Ann", 6, std::nullopt)), "from 0 to 5"},
        {"negative rating", error_of(set_item_rating("personen", "Ann", -1, std::nullopt)), "from 0 to 5"},
        {"empty tag", error_of(change_item_tags("personen", "Ann", {"ok", "  "}, {})), "cannot be empty"},
        {"another tool's tags of another shape", error_of(change_item_tags("personen", "Odd", {"x"}, {})),
         "not a list of texts"},
        {"another tool's rating of another shape", error_of(set_item_rating("personen", "Odd", 3, std::nullopt)),
         "not a whole number"},
        {"tags written back over a change made elsewhere",
         error_of(set_item_tags("personen", "Ann", {}, std::vector<std::string>{"Villain"})), "changed on disk since"},
        {"rating written back over a change made elsewhere", error_of(set_item_rating("personen", "Ann", 0, 3)),
         "changed on disk since"},
        {"missing item", error_of(change_item_tags("personen", "Nobody", {"x"}, {})), "\"Nobody\" is not in Characters"},
        {"name leading outside", error_of(change_item_tags("personen", "../Locations/Mill", {"x"}, {})), "Invalid name"},
        {"unknown kind", error_of(set_item_rating("people", "Ann", 3, std::nullopt)), "Unknown item type"},
    };
    for (const auto& row : cases)
        EXPECT_NE(row.error.find(row.error_part), std::string::npos) << row.what << ": " << row.error;
    // Compared byte for byte, so even a rewrite with equal values would fail this test.
    EXPECT_EQ(text("Characters/Ann"), ann);
    EXPECT_EQ(text("Characters/Odd"), odd);
    EXPECT_FALSE(meta("Locations/Mill").contains("tags"));
}

TEST_F(Labels, WritingBackTheValuesSeenUndoesAChange) {
    // before and after from each change are fed back in swapped roles, with after as the expected
    // value.
    const auto tagged = change_item_tags("personen", "Ann", {"hero"}, {"villain"}).value();
    const auto rated = set_item_rating("personen", "Ann", 5, std::nullopt).value();
    ASSERT_TRUE(set_item_tags("personen", "Ann", tagged.before, tagged.after).ok());
    // Writing back the rating of 0 seen before removes the key again.
    ASSERT_TRUE(set_item_rating("personen", "Ann", rated.before, rated.after).ok());
    EXPECT_EQ(meta("Characters/Ann")["tags"], Json({"Villain", "Caf\xC3\xA9"}));
    EXPECT_FALSE(meta("Characters/Ann").contains("rating"));
}

TEST_F(Labels, ScanReportsTagsAndRatingOnlyWhenStored) {
    ASSERT_TRUE(set_item_rating("projekte", "Night Run", 3, std::nullopt).ok());
    // Odd's rating of 9 is outside 0 to 5 and its tags are a string, so the scan reports neither.
    record("Characters/Odd", Json{{"name", "Odd"}, {"shortPrompt", ""}, {"tags", "a,b"}, {"rating", 9}});
    const Json scan = Json::parse(scan_structure().value());
    std::map<std::string, Json> characters;
    for (const Json& item : scan["personen"])
        characters[item["name"]] = item;
    EXPECT_EQ(characters["Ann"]["tags"], Json({"Villain", "Caf\xC3\xA9"}));
    EXPECT_FALSE(characters["Ann"].contains("rating"));
    EXPECT_FALSE(characters["Bo"].contains("tags"));
    EXPECT_FALSE(characters["Odd"].contains("tags"));
    EXPECT_FALSE(characters["Odd"].contains("rating"));
    EXPECT_EQ(scan["projekte"][0]["rating"], 3);
    EXPECT_FALSE(scan["orte"][0].contains("tags"));
}

TEST_F(Labels, ProjectMembershipChangesInOneRewriteAndReportsEachFailure) {
    record("Characters/Cy", Json{{"name", "Cy"}, {"shortPrompt", ""}});
    // Ann and Cy are added. Bo is already a member and is neither added nor failed. Ghost is
    // missing and ../x is invalid, and their failures keep input order.
    const auto change = change_project_members("Night Run", "personen", {"Ann", "Bo", "Ghost", "../x", "Cy"}, {});
    ASSERT_TRUE(change.ok()) << change.error();
    EXPECT_EQ(change.value().added, (std::vector<std::string>{"Ann", "Cy"}));
    ASSERT_EQ(change.value().failures.size(), 2u);
    EXPECT_EQ(change.value().failures[0].name, "Ghost");
    EXPECT_EQ(change.value().failures[0].error, "\"Ghost\" is not in Characters");
    EXPECT_EQ(change.value().failures[1].name, "../x");
    const Json night = meta("Projects/Night Run");
    // Bo stays first and the new members follow in the order given; storyboard and the file mode
    // survive the rewrite.
    EXPECT_EQ(night["personen"], Json({"Bo", "Ann", "Cy"}));
    EXPECT_EQ(night["storyboard"], 3);
    EXPECT_EQ(mode("Projects/Night Run"), 0640u);

    // Names no longer there can still be taken out: that is how dangling members go.
    const auto removal = change_project_members("Night Run", "personen", {}, {"Bo", "Gone", "Cy"}).value();
    EXPECT_EQ(removal.removed, (std::vector<std::string>{"Bo", "Cy"}));
    EXPECT_EQ(meta("Projects/Night Run")["personen"], Json({"Ann"}));
    EXPECT_EQ(error_of(change_project_members("Nowhere", "personen", {"Ann"}, {})), "\"Nowhere\" is not in Projects");
}

TEST_F(Labels, ProjectHeldByAnotherProcessIsNotChanged) {
    const std::string before = text("Projects/Night Run");
    int ready[2];
    // The pipe makes the test wait until the child really holds the lock before trying any change.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The child locks the Projects folder itself, not the record, and pause keeps the lock
        // until it is killed.
        const int descriptor = ::open((root() + "/Projects").c_str(), O_RDONLY | O_DIRECTORY);
        const bool locked = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
        (void)!::write(ready[1], locked ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');
    const std::string members = error_of(change_project_members("Night Run", "personen", {"Ann"}, {}));
    // Both calls run while the lock is held; the expected busy message shows they return an error
    // rather than waiting.
    const std::string rating = error_of(set_item_rating("projekte", "Night Run", 2, std::nullopt));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(members, "Another change to this item is still running; try again");
    EXPECT_EQ(rating, "Another change to this item is still running; try again");
    EXPECT_EQ(text("Projects/Night Run"), before);
}

TEST_F(Labels, RegistryCommandsDecodeAndAnswer) {
    Registry registry(command_table(), {}, 1);
    const struct {
        const char* name;
        Json arguments;
        std::string expected;  // the answer, or the start of the error
    } cases[] = {
        {"change_item_tags", {{"itemType", "personen"}, {"name", "Bo"}, {"add", {"Hero"}}, {"remove", Json::array()}},
         R"({"before":[],"after":["Hero"]})"},
        {"set_item_tags", {{"itemType", "personen"}, {"name", "Bo"}, {"tags", {"b", "a"}}, {"expected", {"Hero"}}},
         R"({"before":["Hero"],"after":["b","a"]})"},
        {"set_item_tags", {{"itemType", "personen"}, {"name", "Bo"}, {"tags", Json::array()}, {"expected", nullptr}},
         R"({"before":["b","a"],"after":[]})"},
        {"set_item_rating", {{"itemType", "personen"}, {"name", "Bo"}, {"rating", 4}}, R"({"before":0,"after":4})"},
        {"set_item_rating", {{"itemType", "personen"}, {"name", "Bo"}, {"rating", 4000000000LL}},
         "A rating is a whole number from 0 to 5, not 4000000000"},
        {"set_item_rating", {{"itemType", "personen"}, {"name", "Bo"}, {"rating", "4"}},
         "invalid args `rating` for command `set_item_rating`"},
        {"change_project_members",
         {{"project", "Night Run"}, {"itemType", "orte"}, {"add", {"Mill"}}, {"remove", Json::array()}},
         R"({"added":["Mill"],"removed":[],"failures":[]})"},
    };
    for (const auto& row : cases) {
        const auto answer = registry.call(row.name, row.arguments);
        const std::string text = answer.ok() ? answer.value() : answer.error();
        // Only a prefix is compared, so an error may go on with more detail after the expected
        // start.
        EXPECT_EQ(text.substr(0, row.expected.size()), row.expected) << row.name << " " << row.arguments.dump();
    }
}

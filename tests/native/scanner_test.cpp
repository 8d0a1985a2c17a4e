/*
 * Tests that the library scanner turns a root folder's Characters, Locations and Projects folders
 * into JSON lists under personen, orte and projekte. They cover key order, media filtering and
 * sorting, fallbacks for broken records, symlinks and odd bytes, listing order, hero choice,
 * modification times and the one-item scan. Each test builds files under the fixture's root, calls
 * scan_structure or scan_item, and compares parsed JSON or exact text. Expected media entries are
 * built with asset_url_for_path from absolute paths, so they match only while the scanner emits
 * URLs the same way.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/asset_url.h"
#include "common/json.h"
#include "library/scanner.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

// Helpers over LibraryTest: scan records a failed scan as a test failure but still parses
// result.value(); url builds the URL the scanner is expected to emit for a path relative to root;
// touch creates a one-byte file.
class Scanner : public LibraryTest {
protected:
    Json scan() {
        const auto result = scan_structure();
        EXPECT_TRUE(result.ok());
        return Json::parse(result.value());
    }
    std::string url(const std::string& relative) { return asset_url_for_path(root() + "/" + relative); }
    void touch(const std::string& relative) { write_text(root() + "/" + relative, "x"); }
};

}  // namespace

// The exact text is compared, so even the empty result must be compact and keep the order
// personen, orte, projekte.
TEST_F(Scanner, EmptyRootGivesThreeEmptyLists) {
    EXPECT_EQ(scan_structure().value(), "{\"personen\":[],\"orte\":[],\"projekte\":[]}");
}

// After forget_root the scan fails with this message instead of returning empty lists.
TEST_F(Scanner, WithoutRootFails) {
    forget_root();
    EXPECT_EQ(scan_structure().error(), "No root folder set");
}

// Only files with a media extension in the matching subfolder count, and extensions match
// regardless of case (.GIF, .FLAC); the text files, the image in Voice and everything in Other are
// expected to be left out.
TEST_F(Scanner, ReportsACharacterWithSortedMediaAndKeysInOrder) {
    write_text(root() + "/Characters/Vicki/_meta.json", "{\"name\": \"Arko\", \"shortPrompt\": \"tall\"}");
    for (const char* file : {"Foundation/b.png", "Foundation/A.png", "Foundation/_profile.txt", "Angles/a.png",
                             "Angles/\xC3\x89" "clair.png", "Angles/B.png", "Shots/x.GIF", "Voice/take.FLAC",
                             "Voice/notes.txt", "Voice/x.png", "Other/y.png"})
        touch(std::string("Characters/Vicki/") + file);
    // A folder named like an image; the expected shots show it is listed like a file.
    make_folders(root() + "/Characters/Vicki/Shots/old.png");

    const Json structure = scan();
    ASSERT_EQ(structure["personen"].size(), 1u);
    const Json& person = structure["personen"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : person.items())
        keys.push_back(key);
    // items() is walked in order, so the scanner must emit the keys in exactly this sequence, with
    // modified last.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "folder", "shortPrompt", "heroImage", "angles", "shots",
                                              "voiceFiles", "foundation", "modified"}));
    EXPECT_EQ(person["name"], "Arko");
    // name comes from _meta.json, while folder stays the folder's own name.
    EXPECT_EQ(person["folder"], "Vicki");
    EXPECT_EQ(person["shortPrompt"], "tall");
    // With no recorded hero, the first Foundation image in the scanner's order becomes the hero
    // and is left out of the foundation list, which therefore holds only b.png.
    EXPECT_EQ(person["heroImage"], url("Characters/Vicki/Foundation/A.png"));
    // The expected order pins how the scanner sorts names that differ in case and in non-ASCII
    // bytes.
    EXPECT_EQ(person["angles"], Json({url("Characters/Vicki/Angles/\xC3\x89" "clair.png"), url("Characters/Vicki/Angles/B.png"),
                                      url("Characters/Vicki/Angles/a.png")}));
    EXPECT_EQ(person["shots"], Json({url("Characters/Vicki/Shots/old.png"), url("Characters/Vicki/Shots/x.GIF")}));
    EXPECT_EQ(person["voiceFiles"], Json({url("Characters/Vicki/Voice/take.FLAC")}));
    EXPECT_EQ(person["foundation"], Json({url("Characters/Vicki/Foundation/b.png")}));
}

// Folders starting with an underscore or a dot and plain files inside a category are skipped;
// every other folder is reported even when its record is unusable.
TEST_F(Scanner, SkipsHiddenUnderscoreAndPlainFilesAndReportsBrokenItemsByFolderName) {
    make_folders(root() + "/Characters/_drafts");
    make_folders(root() + "/Characters/.git");
    touch("Characters/readme.txt");
    // A duplicated key, a null field, non-JSON bytes and a missing record all make the scanner
    // fall back to the folder name and empty fields, as the loop checks; Nulls is expected under
    // its folder name, not the N its record holds.
    write_text(root() + "/Characters/Broken/_meta.json", "{\"name\": \"X\", \"name\": \"Y\"}");
    write_text(root() + "/Characters/Nulls/_meta.json", "{\"name\": \"N\", \"shortPrompt\": null}");
    write_text(root() + "/Characters/Binary/_meta.json", std::string("\x89PNG\0\0", 6));
    make_folders(root() + "/Characters/NoMeta");

    const Json structure = scan();
    std::vector<std::string> names;
    for (const Json& person : structure["personen"]) {
        names.push_back(person["name"]);
        EXPECT_EQ(person["shortPrompt"], "");
        EXPECT_TRUE(person["heroImage"].is_null());
        EXPECT_EQ(person["angles"], Json::array());
        EXPECT_EQ(person["voiceFiles"], Json::array());
        EXPECT_EQ(person["foundation"], Json::array());
    }
    // Sorted first, because the listing order is the directory's.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Binary", "Broken", "NoMeta", "Nulls"}));
}

// Stored member lists pass through unchanged, duplicates included. Videos are bare file names
// rather than URLs, are filtered by extension regardless of case, and are sorted.
TEST_F(Scanner, ProjectsReportStoredMembersAndBareVideoNames) {
    write_text(root() + "/Projects/Film/_meta.json",
               "{\"name\": \"Film\", \"personen\": [\"Ghost\", \"Ghost\"], \"orte\": [\"Moon\"]}");
    for (const char* file : {"Videos/scene1.mov", "Videos/intro.MP4", "Videos/notes.txt", "Shots/a.png"})
        touch(std::string("Projects/Film/") + file);
    // A project folder without _meta.json still yields the full key set, with empty lists.
    make_folders(root() + "/Projects/Bare");

    const Json structure = scan();
    ASSERT_EQ(structure["projekte"].size(), 2u);
    for (const Json& project : structure["projekte"]) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : project.items())
            keys.push_back(key);
        // Projects carry no shortPrompt, heroImage or foundation keys, unlike characters.
        EXPECT_EQ(keys, (std::vector<std::string>{"name", "personen", "orte", "shots", "videos", "modified"}));
        if (project["name"] == "Film") {
            EXPECT_EQ(project["personen"], Json({"Ghost", "Ghost"}));
            EXPECT_EQ(project["orte"], Json({"Moon"}));
            EXPECT_EQ(project["videos"], Json({"intro.MP4", "scene1.mov"}));
            EXPECT_EQ(project["shots"], Json({url("Projects/Film/Shots/a.png")}));
        } else {
            EXPECT_EQ(project["personen"], Json::array());
            EXPECT_EQ(project["videos"], Json::array());
        }
    }
}

TEST_F(Scanner, LocationsHaveNoVoiceFiles) {
    // This location folder has no record and is still listed; its Voice folder is ignored, and no
    // voiceFiles key is written at all.
    touch("Locations/Moon/Voice/a.mp3");
    touch("Locations/Moon/Foundation/a.png");
    const Json location = scan()["orte"][0];
    EXPECT_FALSE(location.contains("voiceFiles"));
    EXPECT_EQ(location["heroImage"], url("Locations/Moon/Foundation/a.png"));
}

// Item folders may be symlinks. A link into another folder is followed, while a link to itself and
// a dangling link must be skipped without failing the scan.
TEST_F(Scanner, FollowsSymlinkedItemsSurvivesLoopsAndOddBytes) {
    TempFolder elsewhere;
    write_text(elsewhere / "Linked/_meta.json", "{\"name\": \"Linked\"}");
    make_folders(root() + "/Characters");
    ASSERT_EQ(::symlink((elsewhere / "Linked").c_str(), (root() + "/Characters/Linked").c_str()), 0);
    ASSERT_EQ(::symlink((root() + "/Characters/Loop").c_str(), (root() + "/Characters/Loop").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent", (root() + "/Characters/Dangling").c_str()), 0);
    // A folder name holding a byte that is not valid UTF-8 is kept as an item, with that byte
    // replaced as the expected list shows; the odd byte in a file name below it must not break the
    // scan either.
    make_folders(root() + "/Characters/Bad\xFFName");
    touch("Characters/Bad\xFFName/Shots/p\xFE.png");

    const Json structure = scan();
    std::vector<std::string> names;
    for (const Json& person : structure["personen"])
        names.push_back(person["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bad\xEF\xBF\xBDName", "Linked"}));
}

// A category path that exists but is a file gives an empty list, not an error.
TEST_F(Scanner, ACategoryThatIsAFileGivesAnEmptyList) {
    touch("Characters");
    EXPECT_EQ(scan()["personen"], Json::array());
}

// Three hundred items make the order check meaningful. Each path from list_item_folders that ends
// in /c17 maps to n17 through the text after the last "/c".
TEST_F(Scanner, LargeLibraryKeepsListingOrderAcrossThreads) {
    for (int index = 0; index < 300; ++index)
        write_text(root() + "/Characters/c" + std::to_string(index) + "/_meta.json",
                   "{\"name\": \"n" + std::to_string(index) + "\"}");
    std::vector<std::string> listed;
    for (const std::string& folder : list_item_folders(root() + "/Characters"))
        listed.push_back("n" + folder.substr(folder.rfind("/c") + 2));
    const Json structure = scan();
    ASSERT_EQ(structure["personen"].size(), 300u);
    for (size_t index = 0; index < listed.size(); ++index)
        EXPECT_EQ(structure["personen"][index]["name"], listed[index]);
    // Two scans of an unchanged library must give identical text.
    EXPECT_EQ(scan_structure().value(), scan_structure().value());
}

TEST_F(Scanner, FoundationListsEveryImageAfterTheRecordedOrFirstHero) {
    for (const char* file : {"A.png", "b.png", "c.jpg", "notes.txt"})
        touch(std::string("Characters/Vicki/Foundation/") + file);
    touch("Characters/Vicki/Angles/a.png");
    const auto foundation = [&](const char* name) { return url(std::string("Characters/Vicki/Foundation/") + name); };
    // A recorded hero is used only when it names an existing image inside Foundation; a missing
    // file, a non-image and a path leading out of the folder all fall back to the first image,
    // A.png.
    const struct {
        const char* recorded_hero;  // nullptr: _meta.json records none
        std::vector<std::string> hero_then_others;
    } cases[] = {
        {nullptr, {foundation("A.png"), foundation("b.png"), foundation("c.jpg")}},
        {"c.jpg", {foundation("c.jpg"), foundation("A.png"), foundation("b.png")}},
        {"b.png", {foundation("b.png"), foundation("A.png"), foundation("c.jpg")}},
        {"gone.png", {foundation("A.png"), foundation("b.png"), foundation("c.jpg")}},
        {"notes.txt", {foundation("A.png"), foundation("b.png"), foundation("c.jpg")}},
        {"../Angles/a.png", {foundation("A.png"), foundation("b.png"), foundation("c.jpg")}},
    };
    // Each case rewrites _meta.json and rescans. shown is the hero followed by the foundation
    // list, so the hero must appear exactly once, followed by every other Foundation image in
    // sorted order and never notes.txt.
    for (const auto& [recorded_hero, hero_then_others] : cases) {
        Json meta = {{"name", "Vicki"}};
        if (recorded_hero)
            meta["heroImage"] = recorded_hero;
        write_text(root() + "/Characters/Vicki/_meta.json", meta.dump());
        const Json person = scan()["personen"][0];
        std::vector<std::string> shown = {person["heroImage"]};
        for (const Json& other : person["foundation"])
            shown.push_back(other);
        EXPECT_EQ(shown, hero_then_others) << (recorded_hero ? recorded_hero : "no recorded hero");
    }
}

namespace {

// Expected times are offsets in milliseconds from this base, which keeps the case values small.
constexpr int64_t base_seconds = 1'700'000'000;

// Gives the path the modification time base_seconds plus the given milliseconds.
void set_modified(const std::string& path, int64_t milliseconds) {
    // total stays positive for every offset used here, so division and remainder split it into
    // seconds and nanoseconds; 3'007 gives base + 3 s and 7'000'000 ns. Access and modification
    // time are both set, and flag 0 follows symlinks.
    const int64_t total = base_seconds * 1000 + milliseconds;
    const timespec times[2] = {{total / 1000, (total % 1000) * 1'000'000}, {total / 1000, (total % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

TEST_F(Scanner, ModifiedIsTheNewestTimeOfTheItemFolderItsRecordAndItsMediaFolders) {
    write_text(root() + "/Characters/Vicki/_meta.json", "{\"name\": \"Vicki\"}");
    touch("Characters/Vicki/Shots/a.png");
    touch("Characters/Vicki/Other/notes.txt");
    write_text(root() + "/Projects/Film/_meta.json", "{\"name\": \"Film\"}");
    touch("Projects/Film/Videos/a.webm");
    const std::string vicki = root() + "/Characters/Vicki";
    const std::string film = root() + "/Projects/Film";
    // Puts every relevant path back at the base time, so that in each case only one path differs.
    const auto everything_at = [&](int64_t milliseconds) {
        for (const char* path : {"/_meta.json", "/Shots/a.png", "/Shots", "/Other/notes.txt", "/Other", ""})
            set_modified(vicki + path, milliseconds);
        for (const char* path : {"/_meta.json", "/Videos/a.webm", "/Videos", ""})
            set_modified(film + path, milliseconds);
    };
    // Returns the first item's modified value as an offset from the base.
    const auto modified = [&](const char* kind) { return scan()[kind][0]["modified"].get<int64_t>() - base_seconds * 1000; };

    const struct {
        std::string path;
        int64_t milliseconds;
        const char* kind;
        int64_t expected;
        const char* why;
    } cases[] = {
        {vicki, 0, "personen", 0, "all alike"},
        {vicki, 2'500, "personen", 2'500, "the item folder (an entry added, removed or renamed in it)"},
        {vicki + "/_meta.json", 3'007, "personen", 3'007, "the record rewritten in place, to the millisecond"},
        {vicki + "/Shots", 4'000, "personen", 4'000, "a media folder"},
        {vicki + "/Other", 5'000, "personen", 0, "a folder the scan does not list"},
        {vicki + "/Shots/a.png", 6'000, "personen", 0, "a media file's own time: not read, to spare a stat per file"},
        {film + "/Videos", 7'000, "projekte", 7'000, "a project's videos folder"},
    };
    for (const auto& one : cases) {
        everything_at(0);
        set_modified(one.path, one.milliseconds);
        EXPECT_EQ(modified(one.kind), one.expected) << one.why;
    }
    // The item folder stays at the base, so setting the media folder and the record a day earlier
    // leaves the result at 0.
    set_modified(vicki + "/Shots", -86'400'000);
    set_modified(vicki + "/_meta.json", -86'400'000);
    EXPECT_EQ(modified("personen"), 0) << "older times never win";
}

// The one-item scan must give exactly the record the full scan holds for that item, including
// names with spaces and non-ASCII bytes.
TEST_F(Scanner, OneItemScanEqualsThatItemsRecordInTheWholeScan) {
    write_text(root() + "/Characters/Vicki/_meta.json", "{\"name\": \"Vicki\", \"shortPrompt\": \"tall\"}");
    touch("Characters/Vicki/Foundation/a.png");
    touch("Characters/Vicki/Voice/take.mp3");
    touch("Characters/J\xC3\xBCrgen Maier/Shots/s.png");
    touch("Locations/Old Mill/Angles/b.png");
    write_text(root() + "/Projects/Heist/_meta.json",
               "{\"name\":\"Heist\",\"shortPrompt\":\"\",\"personen\":[\"Vicki\"],\"orte\":[]}");
    touch("Projects/Heist/Videos/v.mp4");
    const Json structure = scan();
    const struct {
        const char* kind;
        const char* name;
        Json expected;
    } cases[] = {
        {"personen", "Vicki", structure["personen"][0]},
        {"personen", "J\xC3\xBCrgen Maier", structure["personen"][1]},
        {"orte", "Old Mill", structure["orte"][0]},
        {"projekte", "Heist", structure["projekte"][0]},
    };
    ASSERT_EQ(structure["personen"].size(), 2u);
    for (const auto& item : cases) {
        const auto scanned = scan_item(item.kind, item.name);
        ASSERT_TRUE(scanned.ok()) << scanned.error();
        // Listing order is the directory's, so match by name rather than by position.
        Json expected = item.expected;
        for (const Json& candidate : structure[item.kind])
            if (candidate["name"] == item.name)
                expected = candidate;
        EXPECT_EQ(Json::parse(scanned.value()), expected) << item.kind << "/" << item.name;
    }
}

// scan_item applies the full scan's skipping rules: a missing name, an underscore or dot folder
// and a plain file all give the JSON text null rather than an error.
TEST_F(Scanner, OneItemScanOfAGoneOrHiddenFolderIsNull) {
    touch("Characters/_drafts/x.png");
    touch("Characters/.cache/x.png");
    touch("Characters/file.png");
    for (const char* name : {"Nobody", "_drafts", ".cache", "file.png"})
        EXPECT_EQ(scan_item("personen", name).value(), "null") << name;
}

// The kind must be one of the three JSON keys, not a folder name. A name containing a slash is
// refused, so it cannot point outside its category.
TEST_F(Scanner, OneItemScanRefusesUnknownKindsAndBadNames) {
    EXPECT_EQ(scan_item("characters", "Vicki").error(),
              "Unknown item type \"characters\": expected personen, orte or projekte");
    EXPECT_EQ(scan_item("personen", "../Locations").error(),
              "Invalid name \"../Locations\": a name must not contain \"/\"");
}

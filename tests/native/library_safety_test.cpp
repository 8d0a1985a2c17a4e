// What the commands refuse so that nothing of the user's is hidden, replaced or brought back:
// names the scan would not list, drops over existing files and records, writes for items
// that are gone, writes through links that lead out of the library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "common/files.h"
#include "common/json.h"
#include "common/utf8.h"
#include "fileactions/file_actions.h"
#include "fileactions/file_copy.h"
#include "fileactions/foundation_image.h"
#include "fileactions/trash.h"
#include "fileactions/trash_commands.h"
#include "library/item_commands.h"
#include "library/item_rename.h"
#include "library/meta_record.h"
#include "library/project_members.h"
#include "library/tags_and_rating.h"
#include "library/scanner.h"
#include "support/temp_library.h"
#include "voice/voice_store.h"

using namespace fig;
using namespace fig::testing;

namespace {

class LibrarySafety : public LibraryTest {
protected:
    // Joins with a plain "/", so relative must not start with one.
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    Json structure() { return parse_json_strict(scan_structure().value()).value(); }

    // Keeps the scan's order, so comparisons with a vector depend on the order the scan lists
    // items.
    std::vector<std::string> names_in(const Json& items) {
        std::vector<std::string> names;
        for (const Json& item : items)
            names.push_back(item["name"]);
        return names;
    }

    // Every file below folder with its contents: what must not change.
    std::map<std::string, std::string> snapshot(const std::string& folder) {
        // Maps each path below folder, e.g. "/a/b.png" for folder + "/a/b.png", to its contents;
        // any entry that is not a regular file, folders included, is stored as "<folder>". The
        // iterator does not descend into linked folders.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string relative = entry.path().string().substr(folder.size());
            files[relative] = entry.is_regular_file() ? read_text(entry.path()) : "<folder>";
        }
        return files;
    }
};

void make_old(const std::string& path) {
    // Sets both access and change time one hour (3600 s) back, on a link itself rather than its
    // target.
    const timespec hour_ago{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hour_ago, hour_ago};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

// A hidden or underscore name would vanish from the scan; our temporary prefix would even have
// the item's record swept away as a crash's leftover ten minutes later.
TEST_F(LibrarySafety, NamesTheScanWouldNotListAreRefusedByEveryCreateAndRename) {
    write_text(path("Characters/Vicki/_meta.json"), "{\"name\": \"Vicki\"}");
    write_text(path("Locations/Hafen/_meta.json"), "{\"name\": \"Hafen\"}");
    write_text(path("Projects/Heist/_meta.json"), "{\"name\": \"Heist\"}");
    // The expected tail of every refusal text except the one for ".".
    const std::string why = "a name must not start with \".\" or \"_\" (the library does not list such folders)";
    // Each command takes only the new name; the renames and update_project start from the items
    // written above.
    const std::map<std::string, std::function<Result<void>(const std::string&)>> commands = {
        {"create_person", [](const std::string& name) { return create_person(name, "p"); }},
        {"create_location", [](const std::string& name) { return create_location(name, ""); }},
        {"create_project", [](const std::string& name) { return create_project(name, {}, {}); }},
        {"rename character", [](const std::string& name) { return rename_item("personen", "Vicki", name); }},
        {"rename location", [](const std::string& name) { return rename_item("orte", "Hafen", name); }},
        {"rename project", [](const std::string& name) { return rename_item("projekte", "Heist", name); }},
        {"update_project", [](const std::string& name) { return update_project("Heist", name, {}, {}); }},
    };
    // Taken before any refused call, so the later comparison shows that no refusal wrote anything.
    const auto before = snapshot(root());
    // Every name is tried with every command, 35 calls in all; for "." only the refusal is
    // checked, not its text.
    for (const std::string name : {".hidden", "_notes", ".figurarium-new-abc123", ".figurarium-tmp-x", "."}) {
        for (const auto& [command, run] : commands) {
            SCOPED_TRACE(command + " " + name);
            const auto result = run(name);
            ASSERT_FALSE(result.ok());
            if (name != ".") {
                EXPECT_EQ(result.error(), "Invalid name " + quote_json_string(name) + ": " + why);
            }
        }
    }
    EXPECT_EQ(snapshot(root()), before);
    const Json scanned = structure();
    // The scan still lists just the original items: none of the refused names left a folder it
    // shows or hides.
    EXPECT_EQ(names_in(scanned["personen"]), std::vector<std::string>{"Vicki"});
    EXPECT_EQ(names_in(scanned["projekte"]), std::vector<std::string>{"Heist"});
    // Names that merely hold a dot or underscore stay fine.
    EXPECT_TRUE(create_person("Dr. No_1", "").ok());
    EXPECT_TRUE(rename_item("orte", "Hafen", "Hafen_.alt").ok());
}

TEST_F(LibrarySafety, DroppedFilesNeverReplaceAnythingAndTakeFreeNames) {
    // a.png and "a (2).png" already exist in the target; two dropped files share the name a.png.
    const std::string target = path("Characters/Vicki/Shots");
    write_text(path("Characters/Vicki/_meta.json"), "{\"name\": \"Vicki\"}");
    write_text(path("Characters/Vicki/_voice.json"), "{}");
    write_text(target + "/a.png", "old");
    write_text(target + "/a (2).png", "old two");
    TempFolder drops;
    write_text(drops / "one/a.png", "new");
    write_text(drops / "two/a.png", "newer");
    write_text(drops / "one/b.png", "b");
    write_text(drops / "one/_meta.json", "{\"name\": \"dropped\"}");
    write_text(drops / "one/_voice.json", "{\"dropped\": true}");
    write_text(drops / "one/.figurarium-tmp-x.png", "ours");

    // Traced: the first a.png finds a.png and "a (2).png" taken and lands in "a (3).png"; the
    // second then gets "a (4).png"; b.png keeps its name.
    const auto copied = copy_files_to_folder({drops / "one/a.png", drops / "two/a.png", drops / "one/b.png"}, target);
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(copied_files_json(copied.value()),
              "{\"copied\":3,\"renamed\":[{\"from\":\"a.png\",\"to\":\"a (3).png\"},"
              "{\"from\":\"a.png\",\"to\":\"a (4).png\"}],\"skipped\":[]}");
    // Both files that were there keep their old contents.
    EXPECT_EQ(read_text(target + "/a.png"), "old");
    EXPECT_EQ(read_text(target + "/a (2).png"), "old two");
    EXPECT_EQ(read_text(target + "/a (3).png"), "new");
    EXPECT_EQ(read_text(target + "/a (4).png"), "newer");
    EXPECT_EQ(read_text(target + "/b.png"), "b");

    // A drop into the item's own folder: its records are refused, and so are our temporary names.
    const auto records = copy_files_to_folder(
        {drops / "one/_meta.json", drops / "one/_voice.json", drops / "one/.figurarium-tmp-x.png"}, path("Characters/Vicki"));
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records.value().copied, 0u);
    ASSERT_EQ(records.value().skipped.size(), 3u);
    // Only the texts of the first and third refusal are checked.
    EXPECT_EQ(records.value().skipped[0].second,
              "Refused file name \"_meta.json\": it is an item's own record, which a dropped file never replaces");
    EXPECT_EQ(records.value().skipped[2].second,
              "Invalid name \".figurarium-tmp-x.png\": names starting with \".figurarium-\" are kept for the "
              "application's temporary files");
    // The item's own records are untouched, and the temporary-prefixed file was not created.
    EXPECT_EQ(read_text(path("Characters/Vicki/_meta.json")), "{\"name\": \"Vicki\"}");
    EXPECT_EQ(read_text(path("Characters/Vicki/_voice.json")), "{}");
    EXPECT_FALSE(exists(path("Characters/Vicki/.figurarium-tmp-x.png")));
}

// The number goes before the last dot only; a name whose only dot is its first character counts as
// having no extension.
TEST(FreeNames, NumberGoesBeforeTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "a (2).png"}, {"no extension", "no extension (2)"}, {".hidden", ".hidden (2)"},
        {"a.tar.gz", "a.tar (2).gz"}, {"x.", "x (2)."},
    };
    for (const auto& [name, second] : cases)
        EXPECT_EQ(numbered_name(name, 2), second) << name;
    // Number 1 leaves the name as it is.
    EXPECT_EQ(numbered_name("a.png", 1), "a.png");
}

// Writers racing for one name each get their own: nothing is replaced between the check and
// the claim.
TEST_F(LibrarySafety, ConcurrentCopiesOfOneNameAllSurvive) {
    // The Shots folder does not exist yet; every writer drops a file called same.png whose
    // contents are its own number.
    const std::string target = path("Characters/Vicki/Shots");
    write_text(path("Characters/Vicki/_meta.json"), "{\"name\": \"Vicki\"}");
    TempFolder drops;
    constexpr int writers = 8;
    for (int writer = 0; writer < writers; ++writer)
        write_text(drops / (std::to_string(writer) + "/same.png"), std::to_string(writer));
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back([&, writer] {
            // Each thread must have its single file counted as copied.
            EXPECT_EQ(copy_files_to_folder({drops / (std::to_string(writer) + "/same.png")}, target).value().copied, 1u);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Eight distinct contents show that no copy replaced another; eight names show nothing else
    // was left in the folder.
    std::set<std::string> contents;
    for (const std::string& name : folder_names(target))
        contents.insert(read_text(target + "/" + name));
    EXPECT_EQ(folder_names(target).size(), static_cast<size_t>(writers));
    EXPECT_EQ(contents.size(), static_cast<size_t>(writers));
}

// A command for an item that was just trashed or renamed must not bring its folder back: the
// scan would show it again, without its record, beside the renamed one.
TEST_F(LibrarySafety, CommandsForAGoneItemAreRefusedAndCreateNothing) {
    // Each item is renamed to "<name> 2", and the renamed character is then trashed, so all three
    // original names are gone and the character is gone under both names.
    TempFolder drops;
    write_text(drops / "a.png", "png");
    write_text(drops / "voice.mp3", "mp3");
    struct Gone {
        std::string kind, category, name, noun;
    };
    const Gone gone[] = {
        {"personen", "Characters", "Vicki", "character"},
        {"orte", "Locations", "Hafen", "location"},
        {"projekte", "Projects", "Heist", "project"},
    };
    for (const Gone& item : gone) {
        write_text(path(item.category + "/" + item.name + "/_meta.json"), "{\"name\": \"" + item.name + "\"}");
        ASSERT_TRUE(rename_item(item.kind, item.name, item.name + " 2").ok());
    }
    ASSERT_TRUE(trash_item("personen", "Vicki 2").ok());

    for (const Gone& item : gone) {
        const std::string folder = path(item.category + "/" + item.name);
        // The same refusal is expected from every command for the item.
        const std::string refusal = "The " + item.noun + " \"" + item.name + "\" no longer exists";
        // All results are taken while the vector is built; the immediately called lambdas turn a
        // Result with a value into Result<void>, passing the error through TRY.
        std::vector<std::pair<std::string, Result<void>>> results = {
            {"copy_files_to_folder", [&]() -> Result<void> {
                 TRY(copy_files_to_folder({drops / "a.png"}, folder + "/Shots"));
                 return {};
             }()},
            {"open_folder", open_folder(folder + "/Shots")},
            {"open_profile", open_profile(folder + "/profile.md", item.name)},
        };
        // Projects are checked with update_project instead; voice commands are made only for
        // characters.
        if (item.kind != "projekte") {
            results.emplace_back("update_prompt", update_prompt(item.kind, item.name, "p"));
            results.emplace_back("set_hero_image", set_hero_image(item.kind, item.name, "a.png"));
            results.emplace_back("add_foundation_image", add_foundation_image(item.kind, item.name, "cG5n", "a.png", true));
        } else {
            results.emplace_back("update_project", update_project(item.name, item.name, {}, {}));
        }
        if (item.kind == "personen") {
            results.emplace_back("save_voice_data", save_voice_data(item.name, VoiceSheet{}));
            results.emplace_back("copy_audio_to_voice_folder", [&]() -> Result<void> {
                TRY(copy_audio_to_voice_folder(item.name, drops / "voice.mp3", std::nullopt));
                return {};
            }());
        }
        for (const auto& [command, result] : results) {
            SCOPED_TRACE(command + " for " + item.name);
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), refusal);
        }
        // None of the refused calls recreated the old folder.
        EXPECT_FALSE(exists(folder));
    }
    // The location list still shows only the renamed item, not the old name beside it.
    EXPECT_EQ(names_in(structure()["orte"]), std::vector<std::string>{"Hafen 2"});

    // Inside an item that exists, a missing media folder is still made.
    ASSERT_TRUE(copy_files_to_folder({drops / "a.png"}, path("Locations/Hafen 2/Angles")).ok());
    EXPECT_EQ(read_text(path("Locations/Hafen 2/Angles/a.png")), "png");
}

// Item and category folders that are links out of the library are shown, but nothing is
// written through them: they are the user's own places elsewhere.
TEST_F(LibrarySafety, LinksOutOfTheLibraryAreListedButNeverWrittenThrough) {
    // Outside the library: a character folder, a whole folder of locations and a project, linked
    // in as two item links and one category link.
    TempFolder outside;
    write_text(outside / "Out/_meta.json", "{\"name\": \"Out\", \"shortPrompt\": \"kept\"}");
    write_text(outside / "Out/Foundation/a.png", "png");
    write_text(outside / "Places/Hafen/_meta.json", "{\"name\": \"Hafen\"}");
    write_text(outside / "Places/Hafen/Foundation/a.png", "png");
    write_text(outside / "Heist/_meta.json", "{\"name\": \"Heist\"}");
    make_folders(path("Characters"));
    make_folders(path("Projects"));
    ASSERT_EQ(::symlink((outside / "Out").c_str(), path("Characters/Out").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "Places").c_str(), path("Locations").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "Heist").c_str(), path("Projects/Heist").c_str()), 0);
    TempFolder drops;
    write_text(drops / "b.png", "b");
    write_text(drops / "v.mp3", "v");

    // The scan lists all three linked items.
    const Json scanned = structure();
    EXPECT_EQ(names_in(scanned["personen"]), std::vector<std::string>{"Out"});
    EXPECT_EQ(names_in(scanned["orte"]), std::vector<std::string>{"Hafen"});
    EXPECT_EQ(names_in(scanned["projekte"]), std::vector<std::string>{"Heist"});

    // Everything outside is recorded so that any write through a link would show as a difference.
    const auto before = snapshot(outside.path());
    // An item that is a link, a category folder that is a link, and a path-based target that
    // resolves outside the library each have their own refusal text.
    const std::string item_link = "The character \"Out\" is a link to a folder outside the library; the application "
                                  "does not write through it";
    const std::string category_link =
        "The folder Locations is a link to a folder outside the library; the application does not write through it";
    const std::string outside_library = "The target folder lies outside the library";
    // Turns any Result into Result<void>, keeping the error.
    const auto void_of = [](auto result) -> Result<void> {
        if (!result.ok())
            return std::move(result).take_error();
        return {};
    };
    // Every call runs while the array is built, before any check, so all of them have been tried
    // when the outside snapshot is compared.
    const std::tuple<std::string, Result<void>, std::string> cases[] = {
        {"update_prompt", update_prompt("personen", "Out", "new"), item_link},
        {"save_voice_data", save_voice_data("Out", VoiceSheet{}), item_link},
        {"copy_audio", void_of(copy_audio_to_voice_folder("Out", drops / "v.mp3", std::nullopt)), item_link},
        {"set_hero_image", set_hero_image("personen", "Out", "a.png"), item_link},
        {"add_foundation_image", add_foundation_image("personen", "Out", "cG5n", "b.png", false), item_link},
        {"rename_item", rename_item("personen", "Out", "Other"), item_link},
        {"copy_files_to_folder", void_of(copy_files_to_folder({drops / "b.png"}, path("Characters/Out/Shots"))),
         outside_library},
        {"open_folder", open_folder(path("Characters/Out/Angles")), outside_library},
        {"open_profile", open_profile(path("Characters/Out/profile.md"), "Out"), outside_library},
        {"location update_prompt", update_prompt("orte", "Hafen", "new"), category_link},
        {"location set_hero_image", set_hero_image("orte", "Hafen", "a.png"), category_link},
        {"location rename_item", rename_item("orte", "Hafen", "Neu"), category_link},
        {"create_location", create_location("Neu", ""), category_link},
        {"location copy", void_of(copy_files_to_folder({drops / "b.png"}, path("Locations/Hafen/Shots"))),
         outside_library},
        {"update_project", update_project("Heist", "Heist", {"Out"}, {}),
         "The project \"Heist\" is a link to a folder outside the library; the application does not write through it"},
        {"change_item_tags", void_of(change_item_tags("personen", "Out", {"x"}, {})), item_link},
        {"set_item_tags", void_of(set_item_tags("personen", "Out", {"x"}, std::nullopt)), item_link},
        {"set_item_rating", void_of(set_item_rating("personen", "Out", 3, std::nullopt)), item_link},
        {"location set_item_rating", void_of(set_item_rating("orte", "Hafen", 3, std::nullopt)), category_link},
        {"change_project_members", void_of(change_project_members("Heist", "personen", {"Out"}, {})),
         "The project \"Heist\" is a link to a folder outside the library; the application does not write through it"},
    };
    for (const auto& [command, result, refusal] : cases) {
        SCOPED_TRACE(command);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), refusal);
    }
    // Not one file outside changed after all refused calls.
    EXPECT_EQ(snapshot(outside.path()), before);
    // The link itself is still in place after the refused rename.
    EXPECT_TRUE(exists(path("Characters/Out")));
}

// A link inside the library (another name for an item's folder) is still written through:
// it leads nowhere else.
TEST_F(LibrarySafety, LinksInsideTheLibraryStayWritable) {
    write_text(path("Characters/Vicki/_meta.json"), "{\"name\": \"Vicki\"}");
    // A second name for Vicki's folder, inside the library.
    ASSERT_EQ(::symlink(path("Characters/Vicki").c_str(), path("Characters/Alias").c_str()), 0);
    ASSERT_TRUE(update_prompt("personen", "Alias", "through the alias").ok());
    // The write through the alias lands in Vicki's record.
    EXPECT_EQ(load_meta(path("Characters/Vicki")).value().short_prompt, "through the alias");
}

// Ids and seeds of other tools beyond 64 bits come back digit for digit, at every level,
// while our own keys still refuse a number where text belongs.
TEST_F(LibrarySafety, BigIntegersOfOtherToolsAreKeptDigitForDigit) {
    // The record holds integers beyond 64 bits, a negative one, the largest 64-bit unsigned value,
    // a large float and a string with an escaped NUL character.
    write_text(path("Characters/A/_meta.json"),
               "{\"name\": \"A\", \"seed\": 123456789012345678901234567890, \"ids\": [-98765432109876543210987654321, "
               "18446744073709551615, 1.5e300], \"forged\": \"\\u0000figurarium-number-1:5\"}");
    // Updating the prompt rewrites the whole record.
    ASSERT_TRUE(update_prompt("personen", "A", "p").ok());
    const std::string text = read_text(path("Characters/A/_meta.json"));
    // Each number must be written back with all its digits; the search text also pins the written
    // layout of ": " and ",".
    EXPECT_NE(text.find("\"seed\": 123456789012345678901234567890,"), std::string::npos) << text;
    EXPECT_NE(text.find("-98765432109876543210987654321,"), std::string::npos) << text;
    EXPECT_NE(text.find("18446744073709551615,"), std::string::npos) << text;
    // The string with the escaped NUL is written back as the same string.
    EXPECT_NE(text.find("\"forged\": \"\\u0000figurarium-number-1:5\""), std::string::npos) << text;

    // A big integer where the name's text is expected is refused with a type error.
    EXPECT_EQ(parse_meta("{\"name\": 123456789012345678901234567890}").error(),
              "invalid type: integer `123456789012345678901234567890`, expected a string");
    // The strict parser keeps a big integer in an array through parse and compact output.
    EXPECT_EQ(to_compact_json(parse_json_strict("{\"a\":[1,99999999999999999999999]}").value()),
              "{\"a\":[1,99999999999999999999999]}");
}

// Broken bytes of a record are quoted by the reader; the message carries them replaced.
TEST_F(LibrarySafety, ErrorTextsNeverCarryARecordsInvalidUtf8) {
    // The name holds bytes that are not valid UTF-8.
    write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\xff\xfe\"}");
    write_text(path("Characters/A/Foundation/a.png"), "png");
    // Setting the hero has to read the record, so the read error reaches the message.
    const auto refused = set_hero_image("personen", "A", "a.png");
    ASSERT_FALSE(refused.ok());
    // The message must be valid UTF-8 and still name the record that cannot be read.
    EXPECT_TRUE(is_valid_utf8(refused.error())) << refused.error();
    EXPECT_NE(refused.error().find("_meta.json cannot be read"), std::string::npos) << refused.error();
    // Invalid bytes in the requested name must not reach the message either.
    const auto bad_name = trash_item("personen", "gone\xff");
    ASSERT_FALSE(bad_name.ok());
    EXPECT_TRUE(is_valid_utf8(bad_name.error())) << bad_name.error();
}

TEST_F(LibrarySafety, TheHeroMustBeARegularFile) {
    // Four candidates that are not plain files: a FIFO, a link to a real image, a link to a device
    // and a bound socket.
    write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\"}");
    const std::string foundation = path("Characters/A/Foundation");
    write_text(foundation + "/real.png", "png");
    ASSERT_EQ(::mkfifo((foundation + "/pipe.png").c_str(), 0600), 0);
    // Even a link to a regular file in Foundation is refused.
    ASSERT_EQ(::symlink((foundation + "/real.png").c_str(), (foundation + "/link.png").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (foundation + "/device.png").c_str()), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = foundation + "/socket.png";
    // The address is zero-filled, so with this size check the copied path stays NUL-terminated.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    // Binding creates the socket file at socket_path.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string name : {"pipe.png", "link.png", "device.png", "socket.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(set_hero_image("personen", "A", name).error(),
                  "\"" + name + "\" in Foundation is not a regular file (a link, pipe, socket or device); only "
                  "images can be the hero");
    }
    ::close(listening);
    // No refusal set a hero; a regular file is then accepted.
    EXPECT_FALSE(load_meta(path("Characters/A")).value().hero_image);
    ASSERT_TRUE(set_hero_image("personen", "A", "real.png").ok());
    EXPECT_EQ(load_meta(path("Characters/A")).value().hero_image, "real.png");
}

// Our crash leftovers directly inside an item folder (a killed record write) go with the next
// scan once stale; a write still under way keeps its file.
TEST_F(LibrarySafety, TheScanSweepsStaleLeftoversInsideAnItemFolder) {
    write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\"}");
    // Both leftovers carry the prefix; only the first is aged an hour, the second stays new.
    write_text(path("Characters/A/.figurarium-write-old"), "{");
    write_text(path("Characters/A/.figurarium-write-new"), "{");
    // A dotfile of the user's own, aged too, must survive the sweep.
    write_text(path("Characters/A/.user-notes"), "mine");
    make_old(path("Characters/A/.figurarium-write-old"));
    make_old(path("Characters/A/.user-notes"));
    ASSERT_TRUE(scan_structure().ok());
    // Only the aged leftover is gone.
    EXPECT_EQ(folder_names(path("Characters/A")),
              (std::vector<std::string>{".figurarium-write-new", ".user-notes", "_meta.json"}));
}

// A kill between writing a trash record and moving the item leaves a record without its file;
// the next trashing from this library removes such stale records, and only those.
TEST_F(LibrarySafety, StaleTrashRecordsWithoutTheirFileAreSweptByTheNextTrashing) {
    write_text(path("Characters/A/_meta.json"), "{\"name\": \"A\"}");
    write_text(path("Characters/B/_meta.json"), "{\"name\": \"B\"}");
    // Trash records live in data_home()/Trash/info, in the freedesktop Trash info format.
    const std::string info = data_home() + "/Trash/info/";
    ASSERT_TRUE(trash_item("personen", "A").ok());
    // A record whose Path points into this library but whose trashed file does not exist.
    const std::string ours = "[Trash Info]\nPath=" + trash_path_escape(path("Characters/Gone")) + "\nDeletionDate=x\n";
    write_text(info + "Gone.trashinfo", ours);
    // Same contents as Gone but not aged, so it is not stale.
    write_text(info + "Fresh.trashinfo", ours);
    // Aged, but its Path lies outside this library.
    write_text(info + "Elsewhere.trashinfo", "[Trash Info]\nPath=/somewhere/else\nDeletionDate=x\n");
    make_old(info + "Gone.trashinfo");
    make_old(info + "Elsewhere.trashinfo");
    ASSERT_TRUE(trash_item("personen", "B").ok());
    // Only Gone is removed: A's record still has its file, Fresh is recent and Elsewhere belongs
    // to another place.
    EXPECT_EQ(folder_names(info),
              (std::vector<std::string>{"A.trashinfo", "B.trashinfo", "Elsewhere.trashinfo", "Fresh.trashinfo"}));
}

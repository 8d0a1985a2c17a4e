/*
 * Exercises moving library files and item folders to a trash directory and restoring them. Each
 * trashing answers JSON with trashedName and originalPath, puts the item under files and writes a
 * .trashinfo record under info. restore_from_trash takes those two values back. The tests cover
 * name collisions, refusals of paths outside the library root, restores that would overwrite or
 * that don't match the record, and a library on a second file system whose trash sits at that file
 * system's top.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/json.h"
#include "fileactions/trash.h"
#include "fileactions/trash_commands.h"
#include "settings/settings.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class Trash : public LibraryTest {
protected:
    std::string trash() const { return data_home() + "/Trash"; }
    // Fails the test with the error text when the answer is an error, and then returns an empty
    // Json in place of a parsed answer.
    Json trashed(const Result<std::string>& answer) {
        EXPECT_TRUE(answer.ok()) << answer.error();
        return answer.ok() ? Json::parse(answer.value()) : Json();
    }
};

}  // namespace

TEST_F(Trash, AnItemFolderLandsInTheHomeTrashWithItsRecordAndComesBack) {
    // The name holds non-ASCII bytes, a space and a percent sign so the info record's escaping can
    // be checked.
    write_text(root() + "/Characters/J\xC3\xBCrgen 50%/Shots/a.png", "png");
    const Json answer = trashed(trash_item("personen", "J\xC3\xBCrgen 50%"));
    EXPECT_FALSE(exists(root() + "/Characters/J\xC3\xBCrgen 50%"));
    const std::string name = answer["trashedName"];
    EXPECT_EQ(name, "J\xC3\xBCrgen 50%");
    EXPECT_EQ(read_text(trash() + "/files/" + name + "/Shots/a.png"), "png");
    const std::string info = read_text(trash() + "/info/" + name + ".trashinfo");
    // The Path line carries the full original path, with the space written as %20, the percent
    // sign as %25 and each non-ASCII byte as %XX.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + trash_path_escape(root()) +
                                 "/Characters/J%C3%BCrgen%2050%25\nDeletionDate="))
        << info;
    // The literal is used only for its length. The record must end right after DeletionDate= with
    // one timestamp of that 19-character form and a newline.
    EXPECT_EQ(info.size(), info.find("DeletionDate=") + std::string("DeletionDate=2026-12-15T12:00:00\n").size());

    // Restoring removes both the info record and the files entry.
    ASSERT_TRUE(restore_from_trash(answer["originalPath"], name).ok());
    EXPECT_EQ(read_text(root() + "/Characters/J\xC3\xBCrgen 50%/Shots/a.png"), "png");
    EXPECT_FALSE(exists(trash() + "/info/" + name + ".trashinfo"));
    EXPECT_FALSE(exists(trash() + "/files/" + name));
}

TEST_F(Trash, SameNamesGetNumbersAndEachRestoresToItsOwnPlace) {
    write_text(root() + "/Characters/A/Shots/x.png", "one");
    write_text(root() + "/Locations/B/Shots/x.png", "two");
    const Json first = trashed(trash_file(root() + "/Characters/A/Shots/x.png"));
    const Json second = trashed(trash_file(root() + "/Locations/B/Shots/x.png"));
    EXPECT_EQ(first["trashedName"], "x.png");
    // The second x.png gets .2 appended to its whole name, not inserted before the extension.
    EXPECT_EQ(second["trashedName"], "x.png.2");
    ASSERT_TRUE(restore_from_trash(second["originalPath"], second["trashedName"]).ok());
    ASSERT_TRUE(restore_from_trash(first["originalPath"], first["trashedName"]).ok());
    EXPECT_EQ(read_text(root() + "/Characters/A/Shots/x.png"), "one");
    EXPECT_EQ(read_text(root() + "/Locations/B/Shots/x.png"), "two");
}

TEST_F(Trash, RestoreNeverReplacesAndNeverMovesAnEntryElsewhere) {
    write_text(root() + "/Characters/A/Shots/x.png", "old");
    const Json answer = trashed(trash_file(root() + "/Characters/A/Shots/x.png"));
    write_text(root() + "/Characters/A/Shots/x.png", "new");
    // There are three refusals: the original place is occupied again, the given path is not the
    // one recorded for x.png, and a name with ../ finds nothing. None of them moves either file.
    EXPECT_EQ(restore_from_trash(answer["originalPath"], "x.png").error(),
              answer["originalPath"].get<std::string>() + " exists again; the trashed copy was left in the trash");
    EXPECT_EQ(restore_from_trash(root() + "/Characters/A/Shots/y.png", "x.png").error(),
              "\"x.png\" in the trash did not come from " + root() + "/Characters/A/Shots/y.png");
    EXPECT_EQ(restore_from_trash(root() + "/Characters/A/Shots/x.png", "../info").error(),
              "Nothing named \"../info\" is in the trash");
    EXPECT_EQ(read_text(root() + "/Characters/A/Shots/x.png"), "new");
    EXPECT_EQ(read_text(trash() + "/files/x.png"), "old");
}

TEST_F(Trash, RefusesWhatIsNotBelowTheLibraryRoot) {
    TempFolder outside;
    write_text(outside / "x.png", "keep");
    write_text(root() + "/Characters/A/Shots/a.png", "a");
    const std::string refused = "Only files below the library root can be moved to the trash: ";
    EXPECT_EQ(trash_file(outside / "x.png").error(), refused + (outside / "x.png"));
    // The root itself is refused as not below it, a directory below it fails as not a file, and a
    // relative path is refused.
    EXPECT_EQ(trash_file(root()).error(), refused + root());
    EXPECT_EQ(trash_file(root() + "/Characters/A/Shots").error(), "Not a file: " + root() + "/Characters/A/Shots");
    EXPECT_FALSE(trash_file("Characters/A/Shots/a.png").ok());
    // A refused restore says so in its own words, not the trashing's.
    const std::string not_restored = "Only files that lay below the library root can be restored from the trash: ";
    EXPECT_EQ(restore_from_trash(outside / "x.png", "x.png").error(), not_restored + (outside / "x.png"));
    // The path starts with the root text, but its .. parts climb out of it, so the check must go
    // by the resolved path.
    EXPECT_EQ(restore_from_trash(root() + "/Characters/gone/../../../x.png", "x.png").error(),
              not_restored + root() + "/Characters/gone/../../../x.png");
    EXPECT_EQ(read_text(outside / "x.png"), "keep");
}

// A library on another file system than the home trash (/dev/shm is a tmpfs here) uses the
// trash at that file system's top, recording the path relative to it.
TEST_F(Trash, AFileOnAnotherFileSystemGoesToTheTrashAtItsTop) {
    // Skips unless /dev/shm lies on a different device from the data home.
    struct stat home {}, shared_memory {};
    if (::stat(data_home().c_str(), &home) != 0 || ::stat("/dev/shm", &shared_memory) != 0 ||
        home.st_dev == shared_memory.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char pattern[] = "/dev/shm/figurarium-trash-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string library = pattern;
    ASSERT_TRUE(save_config(library).ok());
    write_text(library + "/Characters/A/Shots/x y.png", "png");

    // The per-user trash at the top of /dev/shm, named .Trash- followed by the numeric user id.
    const std::string own_trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    const bool trash_existed = exists(own_trash);
    const Json answer = trashed(trash_file(library + "/Characters/A/Shots/x y.png"));
    const std::string name = answer["trashedName"];
    EXPECT_EQ(read_text(own_trash + "/files/" + name), "png");
    const std::string info = read_text(own_trash + "/info/" + name + ".trashinfo");
    // substr(9) drops the nine characters of /dev/shm/, so Path is relative to the file system's
    // top rather than absolute.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + trash_path_escape(library.substr(9)) +
                                 "/Characters/A/Shots/x%20y.png\n"))
        << info;
    ASSERT_TRUE(restore_from_trash(answer["originalPath"], name).ok());
    EXPECT_EQ(read_text(library + "/Characters/A/Shots/x y.png"), "png");

    // The temporary library is removed, and so is the top trash unless it was there before the
    // test.
    std::filesystem::remove_all(library);
    if (!trash_existed)
        std::filesystem::remove_all(own_trash);
}

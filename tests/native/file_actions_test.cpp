#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/json.h"
#include "fileactions/asset_path.h"
#include "fileactions/child_process.h"
#include "fileactions/file_actions.h"
#include "fileactions/opener.h"
#include "fileactions/path_argument.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

using Calls = std::vector<std::vector<std::string>>;

// Puts recording stand-ins for the desktop tools first on PATH. Each run of a stand-in leaves
// one file with its arguments, one per line, under the tool's name.
class FileActions : public LibraryTest {
protected:
    // The base fixture runs first because root() and forget_root() come from it; PATH is saved
    // before use_path replaces it so TearDown can put it back.
    void SetUp() override {
        LibraryTest::SetUp();
        // getenv may return null when PATH is unset; the saved value is then the empty string.
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        make_folders(tools_ / "bin");
        make_folders(tools_ / "calls");
        use_path(tools_ / "bin");
    }
    // PATH is restored before the base teardown so later tests find the real tools again.
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        LibraryTest::TearDown();
    }

    // Only the stand-ins are found: a tool without one is missing.
    void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    void install(const std::string& tool, int exit_code = 0, const std::string& prints = "") {
        const std::string record = tools_ / ("calls/" + tool);
        // For example, install("xdg-mime", 0, "org.example.Editor.desktop\n") writes a script that
        // records its arguments, prints that line and exits 0.
        const std::string script = "#!/bin/sh\n"
                                   "out=\"" + record + ".$$\"\n"
                                   "printf '%s\\n' \"$@\" > \"$out.part\"\n"
                                   "/bin/mv \"$out.part\" \"$out\"\n"
                                   "printf '%s' '" + prints + "'\n"
                                   "exit " + std::to_string(exit_code) + "\n";
        // The script is made executable (mode 0755) right after it is written; without that the
        // command under test could not start it.
        const std::string path = tools_ / ("bin/" + tool);
        write_text(path, script);
        ::chmod(path.c_str(), 0755);
    }

    // Reads every finished record for the tool and returns one argument list per run. printf
    // prints one argument per line, so an empty argument comes back as an empty string. The order
    // of runs is whatever order folder_names returns.
    Calls calls_of(const std::string& tool) {
        Calls calls;
        for (const std::string& name : folder_names(tools_ / "calls")) {
            // The trailing dot in the prefix keeps one tool's records apart from another tool
            // whose name starts the same way; .part files are still being written.
            if (name.rfind(tool + ".", 0) != 0 || name.ends_with(".part"))
                continue;
            std::vector<std::string> arguments;
            std::istringstream lines(read_text(tools_ / ("calls/" + name)));
            for (std::string line; std::getline(lines, line);)
                arguments.push_back(line);
            calls.push_back(arguments);
        }
        return calls;
    }

    // The commands do not wait for their tools, so the record appears a little later.
    Calls wait_for_calls(const std::string& tool, size_t count) {
        // Polls every 10 ms for at most 10 s and returns whatever it found. A timeout therefore
        // shows up as a failed comparison rather than a hang, and more than count runs may be
        // returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Calls calls = calls_of(tool);
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            calls = calls_of(tool);
        }
        return calls;
    }

    // Long enough for a stray start to have left its record.
    void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    TempFolder tools_;
    std::string saved_path_;
};

// The last entry is eight characters long with a NUL inside; its length is given explicitly
// because a plain literal would end at the NUL.
const std::vector<std::string> bad_paths = {"", "relative/folder", "./here", std::string("/tmp/a\0b", 8)};

}  // namespace

// The folder's own name is missing, so open_folder must create it. The path, with its quotes and
// non-ASCII letter, reaches xdg-open as one unchanged argument.
TEST_F(FileActions, OpenFolderCreatesAMissingFolderThenOpensIt) {
    install("xdg-open");
    const std::string folder = root() + "/Characters/Zoë \"Z\"/Angles";
    make_folders(parent_path(folder));  // only a create command makes an item's folder
    ASSERT_TRUE(open_folder(folder).ok());
    EXPECT_TRUE(is_directory(folder));
    EXPECT_EQ(wait_for_calls("xdg-open", 1), (Calls{{folder}}));
}

// A path naming a file is handed to xdg-open as it is, and no folder is made for it.
TEST_F(FileActions, OpenFolderOnAFileOpensItWithoutCreatingAnything) {
    install("xdg-open");
    const std::string document = root() + "/Characters/A/Voice/_voice_sheet_export.md";
    write_text(document, "# x\n");
    ASSERT_TRUE(open_folder(document).ok());
    EXPECT_EQ(wait_for_calls("xdg-open", 1), (Calls{{document}}));
    EXPECT_EQ(read_text(document), "# x\n");
    // Only the file is listed, so nothing was created next to it.
    EXPECT_EQ(folder_names(root() + "/Characters/A/Voice"), std::vector<std::string>{"_voice_sheet_export.md"});
}

// The item goes to the file manager's D-Bus ShowItems method as a file URI. Here ' becomes %27,
// space %20, " %22, % %25, [ %5B and ] %5D, while slashes stay. The final empty string is an empty
// last argument, recorded as an empty line.
TEST_F(FileActions, RevealAsksTheFileManagerWithAnEncodedUri) {
    install("gdbus");
    install("xdg-open");
    const std::string image = root() + "/Characters/A/Foundation/it's \"5%\" [x].png";
    write_text(image, "png");
    ASSERT_TRUE(reveal_in_finder(image).ok());
    const Calls calls = wait_for_calls("gdbus", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"call", "--session", "--dest", "org.freedesktop.FileManager1",
                                                  "--object-path", "/org/freedesktop/FileManager1", "--method",
                                                  "org.freedesktop.FileManager1.ShowItems",
                                                  "['file://" + root() +
                                                      "/Characters/A/Foundation/it%27s%20%225%25%22%20%5Bx%5D.png']",
                                                  ""}));
    // gdbus exited 0, so the reveal must not also open the folder; the pause gives a stray
    // xdg-open time to leave its record.
    settle();
    EXPECT_TRUE(calls_of("xdg-open").empty()) << "the file manager answered, so no folder is opened";
}

// When the file manager cannot be reached, the folder that contains the path is opened instead of
// the path itself.
TEST_F(FileActions, RevealFallsBackToTheEnclosingFolder) {
    install("xdg-open");
    const std::string folder = root() + "/Characters/A";
    make_folders(folder + "/Angles");

    // A bus without a file manager: gdbus ends unsuccessfully.
    install("gdbus", 1);
    // gdbus ends with status 1, yet the command still reports success because the fallback
    // started.
    ASSERT_TRUE(reveal_in_finder(folder + "/Angles").ok());
    EXPECT_EQ(wait_for_calls("xdg-open", 1), (Calls{{folder}}));

    // No gdbus at all.
    ::unlink((tools_ / "bin/gdbus").c_str());
    // With gdbus gone, starting it fails and the same fallback runs, which leaves a second record.
    ASSERT_TRUE(reveal_in_finder(folder + "/Angles").ok());
    EXPECT_EQ(wait_for_calls("xdg-open", 2), (Calls{{folder}, {folder}}));
}

// A missing path is refused with this text before any tool starts.
TEST_F(FileActions, RevealRefusesMissingPaths) {
    install("gdbus");
    EXPECT_EQ(reveal_in_finder(root() + "/nothing.png").error(), "File does not exist");
    settle();
    EXPECT_TRUE(calls_of("gdbus").empty());
}

// open_profile creates the Foundation folder, writes the template with the given name, asks
// xdg-mime for the text/plain handler, and launches that entry through gtk-launch with the profile
// path.
TEST_F(FileActions, OpenProfileWritesTheTemplateOnceAndOpensItInTheTextEditor) {
    install("xdg-mime", 0, "org.example.Editor.desktop\n");
    install("gtk-launch");
    install("xdg-open");
    const std::string profile = root() + "/Characters/Zoë/Foundation/_profile.txt";
    make_folders(root() + "/Characters/Zoë");
    ASSERT_TRUE(open_profile(profile, "Zoë").ok());
    EXPECT_EQ(read_text(profile),
              "=== PROFILE: Zoë ===\n"
              "\n"
              "Name: Zoë\n"
              "\n"
              "Description:\n"
              "[Add a detailed description here]\n"
              "\n"
              "Appearance:\n"
              "- Hair: \n"
              "- Eyes: \n"
              "- Height: \n"
              "- Distinctive features: \n"
              "\n"
              "Personality:\n"
              "[Describe character traits]\n"
              "\n"
              "Background:\n"
              "[Backstory and important information]\n"
              "\n"
              "Relationships:\n"
              "[Connections to other characters/locations]\n"
              "\n"
              "Notes:\n"
              "[Additional important details]\n");
    // The query is xdg-mime's default lookup, with its arguments exactly as shown.
    EXPECT_EQ(wait_for_calls("xdg-mime", 1), (Calls{{"query", "default", "text/plain"}}));
    EXPECT_EQ(wait_for_calls("gtk-launch", 1), (Calls{{"org.example.Editor.desktop", profile}}));

    // When the profile already exists it is kept as it is, and the new name "Other" is never
    // written.
    write_text(profile, "edited by hand");
    ASSERT_TRUE(open_profile(profile, "Other").ok());
    EXPECT_EQ(read_text(profile), "edited by hand");
    EXPECT_EQ(wait_for_calls("gtk-launch", 2).size(), 2u);
    // Only the profile is listed, so no temporary file was left behind by the write.
    EXPECT_EQ(folder_names(root() + "/Characters/Zoë/Foundation"), std::vector<std::string>{"_profile.txt"});
    settle();
    EXPECT_TRUE(calls_of("xdg-open").empty());
}

// Each answer that does not yield a usable desktop entry makes the command open the profile with
// xdg-open instead.
TEST_F(FileActions, OpenProfileFallsBackToXdgOpenWithoutAUsableEditorEntry) {
    install("xdg-open");
    const std::string profile = root() + "/Locations/Moon/Foundation/_profile.txt";
    make_folders(root() + "/Locations/Moon");
    // The cases are: empty output, an entry starting with a dash, an entry with a space, and a
    // valid name whose query exited 3.
    const std::pair<int, std::string> answers[] = {
        {0, ""},                         // no handler for text/plain
        {0, "--help.desktop\n"},         // would read as an option
        {0, "ed itor.desktop\n"},        // not an entry id
        {3, "org.example.Editor.desktop"},  // the query failed
    };
    // Counts the xdg-open records expected so far. Every record holds the same path, so checking
    // back() works whatever order the records come in.
    size_t expected = 0;
    for (const auto& [exit_code, answer] : answers) {
        install("xdg-mime", exit_code, answer);
        install("gtk-launch");
        ASSERT_TRUE(open_profile(profile, "Moon").ok()) << answer;
        EXPECT_EQ(wait_for_calls("xdg-open", ++expected).back(), std::vector<std::string>{profile}) << answer;
    }
    // xdg-mime missing, and gtk-launch missing although an entry is named.
    ::unlink((tools_ / "bin/xdg-mime").c_str());
    // xdg-mime is missing, which counts as having no entry and falls back to xdg-open.
    ASSERT_TRUE(open_profile(profile, "Moon").ok());
    install("xdg-mime", 0, "org.example.Editor.desktop");
    ::unlink((tools_ / "bin/gtk-launch").c_str());
    // The entry is usable but gtk-launch cannot start, and the command still falls back to
    // xdg-open.
    ASSERT_TRUE(open_profile(profile, "Moon").ok());
    EXPECT_EQ(wait_for_calls("xdg-open", expected + 2).size(), expected + 2);
    // gtk-launch never ran in this test: rejected answers never reach it, and at the end it was
    // missing.
    EXPECT_TRUE(calls_of("gtk-launch").empty());
}

// Nothing is installed, so every tool start fails with ENOENT. The system text is reported after a
// prefix that is different for each command.
TEST_F(FileActions, AMissingToolIsReportedWithTheCommandsPrefix) {
    const std::string folder = root() + "/Characters/A";
    make_folders(folder);
    const std::string expected_os_text = "No such file or directory (os error 2)";
    EXPECT_EQ(open_folder(folder).error(), "Failed to open folder: " + expected_os_text);
    EXPECT_EQ(reveal_in_finder(folder).error(), "Failed to reveal in Finder: " + expected_os_text);
    EXPECT_EQ(open_profile(folder + "/Foundation/_profile.txt", "A").error(),
              "Failed to open profile: " + expected_os_text);
    // The profile was written before the editor could not be found.
    EXPECT_TRUE(exists(folder + "/Foundation/_profile.txt"));
}

// Each command, including copying an empty list, refuses each bad path with an "Invalid path "
// message. No tool starts, and no folder is made relative to the working directory.
TEST_F(FileActions, BadPathsAreRefusedBeforeAnythingHappens) {
    install("xdg-open");
    install("gdbus");
    for (const std::string& path : bad_paths) {
        for (const auto& result : {open_folder(path), reveal_in_finder(path), open_profile(path, "A")}) {
            ASSERT_FALSE(result.ok()) << path;
            EXPECT_EQ(result.error().rfind("Invalid path ", 0), 0u) << result.error();
        }
        const auto copied = copy_files_to_folder({}, path);
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error().rfind("Invalid path ", 0), 0u) << copied.error();
    }
    EXPECT_EQ(check_absolute_path("rel").error(), "Invalid path \"rel\": a path must be absolute");
    EXPECT_EQ(check_absolute_path(std::string("/a\0b", 4)).error(),
              "Invalid path \"/a\\u0000b\": a path must not contain a NUL character");
    settle();
    EXPECT_TRUE(calls_of("xdg-open").empty());
    EXPECT_TRUE(calls_of("gdbus").empty());
    EXPECT_FALSE(exists("relative"));
}

// The target lies below a regular file, so creating it fails with EEXIST. That system text is
// returned with no command prefix, and xdg-open never runs.
TEST_F(FileActions, AFolderThatCannotBeCreatedGivesTheSystemsText) {
    install("xdg-open");
    write_text(root() + "/plain", "file");
    EXPECT_EQ(open_folder(root() + "/plain/sub").error(), "File exists (os error 17)");
    EXPECT_EQ(open_profile(root() + "/plain/Foundation/_profile.txt", "A").error(), "File exists (os error 17)");
    EXPECT_EQ(copy_files_to_folder({}, root() + "/plain/Angles").error(), "File exists (os error 17)");
    settle();
    EXPECT_TRUE(calls_of("xdg-open").empty());
}

// start_detached returns the child's PID. Its /proc entry disappears only once the child has been
// reaped, so its vanishing shows the command reaped it. This test keeps the normal PATH.
TEST(ChildProcess, StartedToolsAreReapedAndLeaveNoZombie) {
    const auto started = start_detached({"true"});
    ASSERT_TRUE(started.ok());
    const std::string proc_entry = "/proc/" + std::to_string(started.value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (exists(proc_entry) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(exists(proc_entry)) << "a zombie keeps its /proc entry until it is reaped";

    // A tool that cannot be found fails at start, with the system text for ENOENT.
    EXPECT_EQ(start_detached({"figurarium-no-such-tool"}).error(), "No such file or directory (os error 2)");
    // run_for_output returns the child's standard output; a nonzero exit, as from false, is an
    // error.
    EXPECT_EQ(run_for_output({"printf", "%s", "a b"}, std::chrono::seconds(5)).value(), "a b");
    EXPECT_FALSE(run_for_output({"false"}, std::chrono::seconds(5)).ok());
    const auto start = std::chrono::steady_clock::now();
    // On timeout the result is ETIMEDOUT's text, and the call returns well before the 30-second
    // sleep would end.
    EXPECT_EQ(run_for_output({"sleep", "30"}, std::chrono::milliseconds(200)).error(),
              "Connection timed out (os error 110)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Opener, FileUrisAndEditorEntries) {
    // Each byte is percent-encoded unless it is a slash or a plain character: space gives %20, ë
    // gives its UTF-8 bytes %C3%AB, ' gives %27, a backslash %5C and % %25.
    EXPECT_EQ(file_uri_for_path("/a b/ë/'\\%.png"), "file:///a%20b/%C3%AB/%27%5C%25.png");
    EXPECT_EQ(open_path_arguments("/x"), (std::vector<std::string>{"xdg-open", "/x"}));
    // Trailing whitespace, including \r\n, is trimmed from the answer. An empty name, a bare
    // ".desktop", a leading dash, a space, a path separator or a missing .desktop suffix gives no
    // entry.
    const std::pair<std::string, std::optional<std::string>> answers[] = {
        {"org.gnome.TextEditor.desktop\n", "org.gnome.TextEditor.desktop"},
        {"mousepad.desktop \r\n", "mousepad.desktop"},
        {"", std::nullopt},
        {".desktop", std::nullopt},
        {"-x.desktop", std::nullopt},
        {"a b.desktop", std::nullopt},
        {"../evil.desktop", std::nullopt},
        {"vim", std::nullopt},
    };
    for (const auto& [answer, entry] : answers)
        EXPECT_EQ(desktop_entry_from_query(answer), entry) << answer;
}

// Of nine entries, only one.png and ./two.png are copied. two.png already exists in the target, so
// the copy takes the free name "two (2).png" and the old file is kept.
TEST_F(FileActions, CopiesFilesAndSkipsWhatCannotBeCopied) {
    const std::string target = root() + "/Characters/A/Angles";
    const std::string sources = root() + "/incoming";
    write_text(sources + "/one.png", "one");
    write_text(sources + "/two.png", "two");
    make_folders(sources + "/folder.png");
    write_text(target + "/two.png", "old two");  // kept: the copy takes a free name

    const std::vector<std::string> files = {
        sources + "/one.png",
        sources + "/missing.png",
        sources + "/folder.png",   // a folder
        "incoming/one.png",         // relative
        target,                     // the target folder itself
        "/",                        // no last component
        sources + "/./two.png",
        "/proc/self/mem",           // a file that fails while being read
        std::string("/tmp\0/x", 7),
    };
    const auto copied = copy_files_to_folder(files, target);
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(copied.value().copied, 2u);
    // 9 entries minus 2 copied leaves 7 skipped, one skip for each entry that failed.
    EXPECT_EQ(copied.value().skipped.size(), files.size() - 2);
    EXPECT_EQ(read_text(target + "/one.png"), "one");
    EXPECT_EQ(read_text(target + "/two.png"), "old two");
    EXPECT_EQ(read_text(target + "/two (2).png"), "two");
    // Exactly three names remain, so the failed read of /proc/self/mem left nothing behind.
    EXPECT_EQ(folder_names(target), (std::vector<std::string>{"one.png", "two (2).png", "two.png"}))
        << "no half or temporary file";
}

// A file whose read fails mid-copy neither changes the existing "mem" nor leaves a file under
// another name.
TEST_F(FileActions, AFailedCopyKeepsTheFileItWouldHaveReplaced) {
    const std::string target = root() + "/Shots";
    write_text(target + "/mem", "good");
    EXPECT_EQ(copy_files_to_folder({"/proc/self/mem"}, target).value().copied, 0u);
    EXPECT_EQ(read_text(target + "/mem"), "good");
    EXPECT_EQ(folder_names(target), std::vector<std::string>{"mem"});

    // A folder standing where the copy would go is not replaced either.
    write_text(root() + "/in/x.png", "x");
    // A folder already named x.png makes the copy take "x (2).png"; the folder and its contents
    // stay.
    make_folders(target + "/x.png/inner");
    EXPECT_EQ(copy_files_to_folder({root() + "/in/x.png"}, target).value().copied, 1u);
    EXPECT_TRUE(is_directory(target + "/x.png/inner"));
    EXPECT_EQ(folder_names(target), (std::vector<std::string>{"mem", "x (2).png", "x.png"}));
}

// Both entries name the same file already in the target. Each one counts as copied, yet the
// content and the single name stay unchanged.
TEST_F(FileActions, CopyingAFileOntoItselfKeepsIt) {
    const std::string target = root() + "/Shots";
    write_text(target + "/a.png", "same");
    EXPECT_EQ(copy_files_to_folder({target + "/a.png", target + "/./a.png"}, target).value().copied, 2u);
    EXPECT_EQ(read_text(target + "/a.png"), "same");
    EXPECT_EQ(folder_names(target), std::vector<std::string>{"a.png"});
}

TEST_F(FileActions, CopiesLargeFilesWholeWithTheirMode) {
    // 5 MiB plus 123 bytes, each set from its index, so a dropped, repeated or misplaced block
    // would change the content compared below.
    std::string big(5 * 1024 * 1024 + 123, '\0');
    for (size_t index = 0; index < big.size(); ++index)
        big[index] = static_cast<char>((index * 2654435761u) >> 13);
    write_text(root() + "/in/video.mp4", big);
    ::chmod((root() + "/in/video.mp4").c_str(), 0640);
    make_folders(root() + "/Projects/P");
    // The Videos folder does not exist yet; the copy creates it, and it carries over the source's
    // 0640 permission bits.
    EXPECT_EQ(copy_files_to_folder({root() + "/in/video.mp4"}, root() + "/Projects/P/Videos").value().copied, 1u);
    EXPECT_EQ(read_text(root() + "/Projects/P/Videos/video.mp4"), big);
    struct stat status {};
    ASSERT_EQ(::stat((root() + "/Projects/P/Videos/video.mp4").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Targets outside the root are refused with the same text: the root itself, its parent, a symlink
// leading outside, and folders reached or still to be made through that link. Relative paths and
// paths with "." or ".." parts fail the path check with their own messages.
TEST_F(FileActions, CopiesGoOnlyIntoFoldersInsideTheLibrary) {
    const TempFolder outside;
    write_text(outside / "source.png", "picture");
    make_folders(outside / "Angles");
    // The link sits inside the root but points outside, so comparing path text alone would let it
    // through.
    ASSERT_EQ(::symlink(outside.path().c_str(), (root() + "/Linked").c_str()), 0);
    const std::string refused = "The target folder lies outside the library";
    const struct {
        std::string target;
        std::string error;
    } cases[] = {
        {outside.path(), refused},
        {outside / "New", refused},
        {root() + "/Linked", refused},
        {root() + "/Linked/Angles", refused},
        {root() + "/Linked/Made/Here", refused},
        {root(), refused},
        {parent_path(root()), refused},
        {root() + "/../x", "Invalid path \"" + root() + "/../x\": a path must not contain \".\" or \"..\" parts"},
        {root() + "/./Shots", "Invalid path \"" + root() + "/./Shots\": a path must not contain \".\" or \"..\" parts"},
        {"Characters/A/Angles", "Invalid path \"Characters/A/Angles\": a path must be absolute"},
    };
    for (const auto& [target, error] : cases) {
        const auto copied = copy_files_to_folder({outside / "source.png"}, target);
        ASSERT_FALSE(copied.ok()) << target;
        EXPECT_EQ(copied.error(), error) << target;
    }
    // Nothing was copied outside and no "New" or "Made" folder was created there.
    EXPECT_EQ(folder_names(outside.path()), (std::vector<std::string>{"Angles", "source.png"}));
    EXPECT_TRUE(folder_names(outside / "Angles").empty());

    forget_root();
    // Without a root no target can be checked, so the copy fails before making the folder.
    EXPECT_EQ(copy_files_to_folder({outside / "source.png"}, root() + "/Shots").error(), "No root folder set");
    EXPECT_FALSE(exists(root() + "/Shots"));
}

TEST_F(FileActions, AnEmptyListStillCreatesTheTargetFolder) {
    // An empty list still creates every missing folder down to c.
    EXPECT_EQ(copy_files_to_folder({}, root() + "/a/b/c").value().copied, 0u);
    EXPECT_TRUE(is_directory(root() + "/a/b/c"));
}

TEST(PathArgument, LastComponent) {
    // Trailing slashes and a trailing "." are ignored. "/", a path ending in ".." and the empty
    // string have no component, and a bare name is its own component.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/a/take 2.m4a", "take 2.m4a"}, {"/a/b/", "b"},      {"/a/b/.", "b"}, {"/a/b//", "b"},
        {"/", std::nullopt},             {"/a/..", std::nullopt}, {"", std::nullopt}, {"name", "name"},
    };
    for (const auto& [path, component] : cases)
        EXPECT_EQ(last_path_component(path), component) << path;
}

TEST(GetFilePath, DecodesAssetUrlsAndPassesOtherTextThrough) {
    const std::pair<std::string, std::string> cases[] = {
        {"asset://localhost/%2FUsers%2Fa%20b%2Fimg.png", "/Users/a b/img.png"},
        {"asset://localhost/%2fx%2f%c3%ab.png", "/x/ë.png"},
        {"asset://localhost//plain/slashes", "/plain/slashes"},
        {"asset://localhost/%2F100%25%zz%2%+a.png", "/100%%zz%2%+a.png"},
        {"/Users/x.png", "/Users/x.png"},
        {"", ""},
        {"relative/x.png", "relative/x.png"},
        {"ASSET://localhost/%2Fx", "ASSET://localhost/%2Fx"},
        {"asset://localhost", "asset://localhost"},
    };
    for (const auto& [url, path] : cases) {
        const auto decoded = get_file_path(url);
        ASSERT_TRUE(decoded.ok()) << url << ": " << decoded.error();
        EXPECT_EQ(decoded.value(), path) << url;
    }
    const std::string round_trip = "/AI Library/Characters/Zoë \"Z\"/Foundation/01 hero.png";
    // A path made by asset_url_for_path decodes back to the same text.
    EXPECT_EQ(get_file_path(asset_url_for_path(round_trip)).value(), round_trip);
}

TEST(GetFilePath, RefusesUrlsThatDoNotDecodeToAnAbsoluteTextPath) {
    // Refusals cover bytes that are not UTF-8 (a lone FF, or C3 with nothing after it), a NUL, a
    // path that does not start with "/", and an empty path. Each message is followed by ": " and
    // the URL.
    const std::pair<std::string, std::string> cases[] = {
        {"asset://localhost/%2Fx%FF.png", "The asset URL does not decode to UTF-8 text"},
        {"asset://localhost/%2Fx%C3", "The asset URL does not decode to UTF-8 text"},
        {"asset://localhost/%2Fx%00.png", "The asset URL decodes to a path with a NUL character"},
        {"asset://localhost/relative%2Fx.png", "The asset URL does not name an absolute path"},
        {"asset://localhost/", "The asset URL does not name an absolute path"},
    };
    for (const auto& [url, message] : cases) {
        const auto decoded = get_file_path(url);
        ASSERT_FALSE(decoded.ok()) << url;
        EXPECT_EQ(decoded.error(), message + ": " + url);
    }
}

TEST_F(FileActions, CommandsAnswerThroughInvoke) {
    install("xdg-open");
    const std::string folder = root() + "/Projects/Film/Shots";
    make_folders(root() + "/Projects/Film");
    // invoke takes a command name and its arguments as JSON, and writes the JSON result and a
    // newline to standard output; open_folder answers null.
    const auto opened = run_figurarium({"invoke", "open_folder", to_compact_json(Json{{"path", folder}})});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(opened.out, "null\n");
    EXPECT_EQ(wait_for_calls("xdg-open", 1), (Calls{{folder}}));

    write_text(root() + "/in/a.png", "a");
    const auto copied = run_figurarium(
        {"invoke", "copy_files_to_folder", to_compact_json(Json{{"files", {root() + "/in/a.png", root() + "/none"}},
                                                                {"targetFolder", folder}})});
    // A skipped entry is named by its last component and gives a reason; no copy needed a new
    // name, so renamed is empty.
    EXPECT_EQ(copied.out, "{\"copied\":1,\"renamed\":[],\"skipped\":[{\"name\":\"none\",\"reason\":\"File does not "
                          "exist\"}]}\n");

    const auto path = run_figurarium(
        {"invoke", "get_file_path", to_compact_json(Json{{"assetUrl", asset_url_for_path(folder + "/a.png")}})});
    EXPECT_EQ(path.out, quote_json_string(folder + "/a.png") + "\n");

    const auto missing = run_figurarium({"invoke", "reveal_in_finder", "{\"path\":\"/no/such/file\"}"});
    // A failed command exits with 1 and prints only the error text, plus a newline, on standard
    // error.
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "File does not exist\n");
}

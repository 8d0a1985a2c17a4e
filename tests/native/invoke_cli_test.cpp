/*
 * Runs the built program as a separate process through its invoke subcommand and checks the
 * standard output, standard error and exit code of each call. The fixture gives both tests one
 * temporary library root, so the person created first is the one the following scan reports.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/temp_library.h"

using namespace fig::testing;

class Invoke : public LibraryTest {};

TEST_F(Invoke, PrintsResultsErrorsAndExitCodes) {
    // The argument is a single JSON object as one string, and a successful create prints JSON
    // null.
    auto created = run_figurarium({"invoke", "create_person", "{\"name\":\"Vicki\",\"shortPrompt\":\"x\"}"});
    EXPECT_EQ(created.exit_code, 0);
    EXPECT_EQ(created.out, "null\n");
    EXPECT_EQ(created.err, "");

    auto scanned = run_figurarium({"invoke", "scan_structure"});
    EXPECT_EQ(scanned.exit_code, 0);
    // The last change on disk is whatever the clock said when the folder was made.
    EXPECT_TRUE(std::regex_match(scanned.out,
                                 std::regex(R"(\{"personen":\[\{"name":"Vicki","shortPrompt":"x","heroImage":null,)"
                                            R"("angles":\[\],"shots":\[\],"voiceFiles":\[\],"foundation":\[\],)"
                                            R"("modified":[1-9][0-9]*\}\],"orte":\[\],"projekte":\[\]\}\n)")))
        << scanned.out;

    auto unknown = run_figurarium({"invoke", "update_metadata", "{}"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Command update_metadata not found\n");

    // Arrays, bare strings and malformed text are refused with exit code 2, which sets them apart
    // from the exit code 1 of an unknown command.
    for (const char* bad : {"[1]", "\"text\"", "{not json"}) {
        auto refused = run_figurarium({"invoke", "scan_structure", bad});
        EXPECT_EQ(refused.exit_code, 2) << bad;
        EXPECT_FALSE(refused.err.empty());
    }
}

TEST_F(Invoke, FolderPickerReadsOneLine) {
    TempFolder chosen;
    // The chosen path comes in on standard input as one line. Empty input below counts as a
    // cancel: it prints null and leaves the stored root as it was.
    auto selected = run_figurarium({"invoke", "select_root_folder"}, chosen.path() + "\n");
    EXPECT_EQ(selected.exit_code, 0);
    EXPECT_EQ(selected.out, "\"" + chosen.path() + "\"\n");
    EXPECT_TRUE(exists(chosen / "Locations"));
    EXPECT_EQ(run_figurarium({"invoke", "get_root_folder"}).out, "\"" + chosen.path() + "\"\n");

    auto cancelled = run_figurarium({"invoke", "select_root_folder"}, "");
    EXPECT_EQ(cancelled.out, "null\n");
    EXPECT_EQ(run_figurarium({"invoke", "get_root_folder"}).out, "\"" + chosen.path() + "\"\n");
}

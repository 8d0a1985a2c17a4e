/*
 * Checks how Registry looks up, decodes and runs commands. A two-command table stands in for the
 * real one: "probe" counts its runs, notes the thread it ran on and echoes its decoded arguments,
 * while "throws" always throws. The tests pin the exact rejection texts, the table-order decoding
 * of arguments, the handling of extra keys and missing or null optionals, the move of a thrown
 * exception into an error, and the fact that a body never runs for a rejected call. Two tests use
 * the real command_table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/command_table.h"
#include "shell/registry.h"

using namespace fig;

namespace {

// probe takes name (string), list (string array) and an optional targetFilename, marked by the
// trailing true. It returns the JSON string "name:count:target". For example, name a with list {x,
// y} and no target gives "a:2:none".
std::vector<Command> probe_commands(std::atomic<int>* runs, std::thread::id* ran_on) {
    return {
        {"probe", {{"name", ArgumentType::String}, {"list", ArgumentType::StringArray},
                   {"targetFilename", ArgumentType::String, true}},
         [runs, ran_on](const Arguments& args, const HostServices&) -> CommandResult {
             ++*runs;
             *ran_on = std::this_thread::get_id();
             return quote_json_string(args.string("name") + ":" + std::to_string(args.strings("list").size()) + ":" +
                                      args.optional_string("targetFilename").value_or("none"));
         }},
        {"throws", {}, [](const Arguments&, const HostServices&) -> CommandResult { throw std::runtime_error("boom"); }},
    };
}

}  // namespace

TEST(Registry, RejectsWithTheBridgeTexts) {
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    Registry registry(probe_commands(&runs, &ran_on), {}, 2);
    const std::pair<std::string, Json> cases[] = {
        {"Command update_meta not found", Json::object()},
        {"Command Probe not found", Json::object()},
        {"Command probe  not found", Json::object()},
        {"invalid args `name` for command `probe`: command probe missing required key name", Json::object()},
        // Arguments are decoded in table order: with both name and list wrong, name is reported.
        {"invalid args `name` for command `probe`: invalid type: integer `5`, expected a string",
         Json{{"name", 5}, {"list", 3}}},
        {"invalid args `list` for command `probe`: invalid type: integer `3`, expected a sequence",
         Json{{"name", "a"}, {"list", 3}}},
        {"invalid args `targetFilename` for command `probe`: invalid type: integer `5`, expected a string",
         Json{{"name", "a"}, {"list", Json::array()}, {"targetFilename", 5}}},
    };
    // names[index] goes with cases[index]. "Probe" and "probe " are unknown, so lookup is exact in
    // case and spacing.
    const char* names[] = {"update_meta", "Probe", "probe ", "probe", "probe", "probe", "probe"};
    for (size_t index = 0; index < std::size(cases); ++index) {
        const auto result = registry.call(names[index], cases[index].second);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), cases[index].first);
    }
    // Every call was rejected before the body could increment runs.
    EXPECT_EQ(runs, 0) << "no body runs for a rejected call";
}

TEST(Registry, IgnoresExtraKeysAcceptsMissingOrNullOptionalsAndRunsOnAWorker) {
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    Registry registry(probe_commands(&runs, &ran_on), {}, 2);
    // The unknown key "extra" is ignored rather than rejected.
    EXPECT_EQ(registry.call("probe", Json{{"name", "a"}, {"list", {"x", "y"}}, {"extra", nullptr}}).value(),
              "\"a:2:none\"");
    // A null optional counts as missing and falls back to "none".
    EXPECT_EQ(registry.call("probe", Json{{"name", "a"}, {"list", Json::array()}, {"targetFilename", nullptr}}).value(),
              "\"a:0:none\"");
    EXPECT_EQ(registry.call("probe", Json{{"name", "a"}, {"list", Json::array()}, {"targetFilename", "t.mp3"}}).value(),
              "\"a:0:t.mp3\"");
    // ran_on was set by the body, so the command ran on a thread other than the caller's.
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(Registry, AThrowingCommandBecomesAnErrorAndTheNextCallIsServed) {
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    Registry registry(probe_commands(&runs, &ran_on), {}, 1);
    // The thrown runtime_error's text is kept in the returned error.
    const auto thrown = registry.call("throws", Json::object());
    ASSERT_FALSE(thrown.ok());
    EXPECT_NE(thrown.error().find("boom"), std::string::npos);
    // After the throw, the same registry still serves the next call.
    EXPECT_TRUE(registry.call("probe", Json{{"name", "a"}, {"list", Json::array()}}).ok());
}

TEST(Registry, DispatchReportsUnknownNamesWithoutCallingBack) {
    Registry registry(command_table(), {}, 2);
    bool called = false;
    // The trailing space makes the name unknown. dispatch then returns false and never invokes the
    // callback.
    EXPECT_FALSE(registry.dispatch("update_meta ", Json::object(), [&](CommandResult) { called = true; }));
    EXPECT_FALSE(called);
}

TEST(CommandTable, CreatePersonWithoutShortPromptIsRejected) {
    Registry registry(command_table(), {}, 2);
    // Only name is given, so the required shortPrompt is reported with the command's name.
    const auto result = registry.call("create_person", Json{{"name", "Vicki"}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "invalid args `shortPrompt` for command `create_person`: command create_person missing required key "
              "shortPrompt");
}

// What every writer of _meta.json and _voice.json must keep, refuse and survive: keys of
// other tools, records too large to read back, links, pipes and other special files, other
// processes changing the same record, and the permissions of the replaced file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "common/files.h"
#include "common/json.h"
#include "fileactions/file_actions.h"
#include "fileactions/foundation_image.h"
#include "host/asset_files.h"
#include "library/item_commands.h"
#include "library/meta_record.h"
#include "library/scanner.h"
#include "support/temp_library.h"
#include "voice/voice_store.h"

using namespace fig;
using namespace fig::testing;

namespace {

// Fixture on LibraryTest, whose root() is the library folder. Its helpers turn library-relative
// paths into full ones and read back the copy a writer keeps of an unreadable record.
class RecordSafety : public LibraryTest {
protected:
    // relative is joined with one slash and should not start with one. For example, "Characters/A"
    // becomes root() + "/Characters/A".
    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    // Returns the text of the first entry whose name starts with prefix, in the order folder_names
    // lists them. rfind(prefix, 0) only matches at position 0, so it acts as a starts-with test.
    std::string kept_copy(const std::string& folder, const std::string& prefix) const {
        for (const std::string& name : folder_names(path(folder)))
            if (name.rfind(prefix, 0) == 0)
                return read_text(path(folder + "/" + name));
        // A text that no seeded record equals, so a missing copy fails the comparison with a
        // readable value instead of a failed read.
        return "(no kept copy)";
    }
};

// The upload stores the bytes as they are; they need not be a real image.
constexpr const char* image_base64 = "aW1hZ2U=";

void make_fifo(const std::string& path) {
    // mkfifo does not create parent folders. The parent is everything before the last slash, so
    // ".../Characters/A/_voice.json" gives ".../Characters/A".
    make_folders(path.substr(0, path.rfind('/')));
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// A listening Unix socket at path, alive until the returned descriptor is closed.
int make_socket(const std::string& path) {
    make_folders(path.substr(0, path.rfind('/')));
    // Binding is what puts the socket node on disk, which is all the tests need from it.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path to fit sun_path and always ends it with a terminator. If a path were
    // cut, the bind check below shows which one.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return descriptor;
}

}  // namespace

// ---- unknown keys ----

TEST_F(RecordSafety, EveryMetaWriterKeepsUnknownKeysAfterItsOwnInTheirOrder) {
    // Unknown keys (zeta, tags, created) sit before and after known ones, and the history entry
    // carries an unknown "note" holding a nested object with null.
    const std::string stored =
        "{\"zeta\": 1, \"name\": \"X\", \"shortPrompt\": \"old\", \"tags\": [\"a\", \"b\"], "
        "\"promptHistory\": [{\"rating\": 5, \"prompt\": \"older\", \"timestamp\": \"t\", \"note\": {\"k\": null}}], "
        "\"created\": \"2024\"}";
    // The expected end of every rewritten record: the unknown keys follow the writer's own keys,
    // keep their stored order, and are written with two-space indentation.
    const std::string unknown_tail =
        "  \"zeta\": 1,\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n  \"created\": \"2024\"\n}";
    // Inside the kept history entry the writer's own order puts timestamp before rating, although
    // the stored order was rating first. The unknown note follows them, so unknown keys survive
    // one level down too.
    const std::string old_entry_tail = "\"timestamp\": \"t\",\n      \"rating\": 5,\n      \"note\": {\n";
    // Each writer has a label for SCOPED_TRACE, the folder its result lands in, and the call
    // itself.
    struct Writer {
        const char* name;
        std::string folder;
        std::function<Result<void>()> run;
    };
    // The rename case reads Projects/X and writes Projects/Y. The in-place case reads and writes
    // Projects/X. The image case works in Locations, which update_prompt and add_foundation_image
    // name by the categories "personen" and "orte".
    const Writer writers[] = {
        {"update_prompt", "Characters/X", [] { return update_prompt("personen", "X", "new"); }},
        {"update_project rename", "Projects/Y", [] { return update_project("X", "Y", {"A"}, {}); }},
        {"update_project in place", "Projects/X", [] { return update_project("X", "X", {"A"}, {}); }},
        {"add_foundation_image", "Locations/X",
         [] { return add_foundation_image("orte", "X", image_base64, "h.png", true); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        // The category is the first path part: "Projects/Y" gives "Projects". The source record is
        // always seeded at category/X.
        const std::string category = writer.folder.substr(0, writer.folder.find('/'));
        // Every pass seeds X again, so a rename in an earlier pass does not leave the next writer
        // without a source.
        write_text(path(category + "/X/_meta.json"), stored);
        ASSERT_TRUE(writer.run().ok());
        const std::string text = read_text(path(writer.folder + "/_meta.json"));
        // Guards the substr below, which would throw if the text were shorter than the tail.
        ASSERT_GE(text.size(), unknown_tail.size());
        EXPECT_EQ(text.substr(text.size() - unknown_tail.size()), unknown_tail) << text;
        EXPECT_NE(text.find(old_entry_tail), std::string::npos) << text;
        // Keeping unknown keys must not stop the result from parsing as a meta record.
        EXPECT_TRUE(parse_meta(text).ok());
    }
    // update_project keeps the rest of the record too: prompt, history and hero.
    const MetaRecord project = load_meta(path("Projects/Y")).value();
    // update_project is given no prompt, so "old" from the stored record must be carried over.
    EXPECT_EQ(project.short_prompt, "old");
    EXPECT_EQ(project.prompt_history.size(), 1u);
    // The list {"A"} given to update_project replaces the stored personen.
    EXPECT_EQ(project.personen, std::vector<std::string>{"A"});
}

TEST_F(RecordSafety, SavingAVoiceSheetKeepsUnknownKeysAtEveryLevel) {
    // Unknown keys at three levels: "extra" at the top, "model" inside foundationVoice and
    // "accent" inside voiceProperties.
    write_text(path("Characters/A/_voice.json"),
               "{\"extra\": [1], \"foundationVoice\": {\"model\": \"v2\", \"filename\": \"f.mp3\"}, "
               "\"voiceProperties\": {\"accent\": \"north\"}, \"promptSnippet\": \"old\"}");
    // Only promptSnippet is set; every other known field keeps its default.
    VoiceSheet sheet;
    sheet.prompt_snippet = "new";
    ASSERT_TRUE(save_voice_data("A", sheet).ok());
    const Json saved = parse_json_strict(read_text(path("Characters/A/_voice.json"))).value();
    // Comparing the dump of the parsed text ignores whitespace. Known keys appear in the writer's
    // order with defaults (null, "" or []) plus version. Each object's unknown keys follow its
    // known ones: model, accent and extra.
    EXPECT_EQ(saved.dump(),
              "{\"version\":\"1.0\",\"foundationVoice\":{\"filename\":null,\"method\":null,\"elevenLabsVoiceId\":\"\","
              "\"createdAt\":null,\"model\":\"v2\"},\"voiceProperties\":{\"tempo\":\"\",\"pauses\":\"\",\"emphasis\":\"\","
              "\"quirks\":\"\",\"emotionalRange\":\"\",\"defaultState\":\"\",\"accent\":\"north\"},\"promptSnippet\":\"new\","
              "\"backupFiles\":[],\"extra\":[1]}");
    // The page's answer keeps its fixed shape.
    EXPECT_EQ(to_compact_json(voice_sheet_to_json(get_voice_data("A").value())).find("extra"), std::string::npos);
}

// ---- unreadable records are kept before they are replaced ----

TEST_F(RecordSafety, AnUnreadableVoiceSheetIsReportedAndKeptBeforeASaveReplacesIt) {
    // A lone byte 0xE9 cannot stand on its own in UTF-8.
    const std::string latin1 = "{\"promptSnippet\": \"caf\xE9\"}";
    // Just over 9 MiB, above the 8 MiB the writers enforce in the refusal test below.
    const std::string oversize = "{\"promptSnippet\": \"" + std::string(9 * 1024 * 1024, 'x') + "\"}";
    // Each case pairs the stored text with the exact message get_voice_data must return. The third
    // case parses as JSON but holds an integer where a string is needed.
    const std::pair<std::string, std::string> cases[] = {
        {latin1, "The voice sheet could not be read: stream did not contain valid UTF-8"},
        {oversize, "The voice sheet could not be read: File too large (os error 27)"},
        {"{\"promptSnippet\": 1}", "The voice sheet could not be read: invalid type: integer `1`, expected a string"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        // Each case starts from an empty Characters folder, so kept_copy cannot find the copy an
        // earlier case left.
        std::filesystem::remove_all(path("Characters"));
        write_text(path("Characters/A/_voice.json"), text);
        // Calling error() on the read is only valid because each case is expected to fail.
        EXPECT_EQ(get_voice_data("A").error(), message);
        // The save must succeed over the unreadable sheet and first keep it under a name starting
        // "_voice.unreadable-".
        ASSERT_TRUE(save_voice_data("A", VoiceSheet{}).ok());
        EXPECT_TRUE(get_voice_data("A").ok());
        // EXPECT_TRUE on == keeps the 9 MiB text out of any failure message, which EXPECT_EQ would
        // print in full.
        EXPECT_TRUE(kept_copy("Characters/A", "_voice.unreadable-") == text);
    }
    // A missing sheet reads as ok, unlike an unreadable one.
    EXPECT_TRUE(get_voice_data("Nobody").ok()) << "no sheet is no error";
}

TEST_F(RecordSafety, UpdateProjectKeepsAnUnparsableRecordBesideTheNewOne) {
    // Cut off inside the personen array, so the record cannot be parsed.
    const std::string broken = "{\"name\": \"P\", \"personen\": [";
    write_text(path("Projects/P/_meta.json"), broken);
    ASSERT_TRUE(update_project("P", "Q", {"A"}, {}).ok());
    EXPECT_EQ(load_meta(path("Projects/Q")).value().personen, std::vector<std::string>{"A"});
    // The kept copy travels with the rename and is found under Projects/Q next to the new record.
    EXPECT_EQ(kept_copy("Projects/Q", "_meta.unreadable-"), broken);
}

// ---- nothing is written that the reader would refuse ----

TEST_F(RecordSafety, RecordsLargerThanTheReaderAcceptsAreRefusedAndNothingIsWritten) {
    // 9 MiB, enough to push any record or voice sheet past the 8 MiB bound.
    const std::string huge(9 * 1024 * 1024, 'x');
    ASSERT_TRUE(create_person("A", "small").ok());
    ASSERT_TRUE(create_project("P", {}, {}).ok());
    const std::string person_before = read_text(path("Characters/A/_meta.json"));
    const std::string project_before = read_text(path("Projects/P/_meta.json"));
    VoiceSheet sheet;
    sheet.prompt_snippet = huge;
    // All four calls run here, in order, while the array is built. Their results are checked
    // together below.
    const std::pair<const char*, Result<void>> refusals[] = {
        {"update_prompt", update_prompt("personen", "A", huge)},
        {"create_person", create_person("B", huge)},
        {"update_project", update_project("P", "R", {huge}, {})},
        {"save_voice_data", save_voice_data("A", sheet)},
    };
    for (const auto& [writer, result] : refusals) {
        ASSERT_FALSE(result.ok()) << writer;
        EXPECT_NE(result.error().find("would be larger than 8 MiB"), std::string::npos) << result.error();
    }
    // Refused writes leave the existing records byte for byte as they were.
    EXPECT_EQ(read_text(path("Characters/A/_meta.json")), person_before);
    EXPECT_EQ(read_text(path("Projects/P/_meta.json")), project_before);
    // The refused create_person made no folder B, and the refused rename made no folder R.
    EXPECT_EQ(folder_names(path("Characters")), std::vector<std::string>{"A"});
    EXPECT_EQ(folder_names(path("Projects")), std::vector<std::string>{"P"});
    EXPECT_FALSE(exists(path("Characters/A/_voice.json")));
    // The refused update_prompt did not add the old prompt to the history.
    EXPECT_EQ(get_prompt_history("personen", "A").value().size(), 0u);
}

// ---- special files ----

// Runs call on another thread and expects it back within the bound; if it hangs on the pipe,
// a writer is opened so that the thread can end before the test fails.
template <typename Call>
void expect_prompt_return(const std::string& fifo, Call call) {
    // The call runs on its own thread so this thread can give up on it after 20 seconds.
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A non-blocking write-side open of a FIFO succeeds when a reader is waiting, which frees
        // an open blocked on the read side. Without a reader it fails and returns -1.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The wait must come after the open. Otherwise the future from std::async would block in
        // its destructor for as long as the call hangs.
        done.wait();
        ::close(writer);
        ADD_FAILURE() << "waited on the named pipe " << fifo;
    }
}

TEST_F(RecordSafety, NamedPipesAndSocketsAreSkippedOrRefusedAtOnce) {
    ASSERT_TRUE(create_person("A", "p").ok());
    ASSERT_TRUE(create_person("B", "p").ok());
    // A's voice sheet and three of its images become pipes, a fourth image is a socket, and a
    // voice file is a link to /dev/null.
    make_fifo(path("Characters/A/_voice.json"));
    make_fifo(path("Characters/A/Foundation/f.png"));
    make_fifo(path("Characters/A/Shots/s.png"));
    const int socket = make_socket(path("Characters/A/Angles/a.png"));
    ASSERT_EQ(::symlink("/dev/null", path("Characters/A/Voice/v.mp3").c_str()), 0);
    // B's real record is moved aside so a pipe can take its name.
    std::filesystem::rename(path("Characters/B/_meta.json"), path("Characters/B/_meta.json.real"));
    make_fifo(path("Characters/B/_meta.json"));

    expect_prompt_return(path("Characters/B/_meta.json"), [&] {
        // Both characters are still listed. Empty hero, shots, angles and voice files show that no
        // pipe, socket or link was counted as an asset.
        const Json characters = parse_json_strict(scan_structure().value()).value()["personen"];
        ASSERT_EQ(characters.size(), 2u);
        for (const Json& character : characters) {
            EXPECT_TRUE(character["heroImage"].is_null()) << character.dump();
            EXPECT_TRUE(character["shots"].empty());
            EXPECT_TRUE(character["angles"].empty());
            EXPECT_TRUE(character["voiceFiles"].empty());
        }
    });
    expect_prompt_return(path("Characters/B/_meta.json"), [] {
        // B's history reads as empty and a prompt update fails, without blocking on the pipe.
        EXPECT_TRUE(get_prompt_history("personen", "B").value().empty());
        EXPECT_FALSE(update_prompt("personen", "B", "x").ok());
    });
    expect_prompt_return(path("Characters/A/_voice.json"), [] {
        EXPECT_EQ(get_voice_data("A").error(), "The voice sheet could not be read: Not a regular file");
        // The save is refused instead of replacing the pipe, which the check after these calls
        // confirms.
        EXPECT_NE(save_voice_data("A", VoiceSheet{}).error().find("not a regular file"), std::string::npos);
    });
    expect_prompt_return(path("Characters/A/Foundation/f.png"), [&] {
        for (const char* file : {"Foundation/f.png", "Angles/a.png"}) {
            // Both a pipe and a socket are reported as NotFound, the same status as a missing
            // file.
            const auto opening = open_asset_below_root(path(std::string("Characters/A/") + file), root());
            EXPECT_EQ(opening.status, AssetStatus::NotFound) << file;
        }
        // Copying a pipe copies nothing, so copied is 0.
        EXPECT_EQ(copy_files_to_folder({path("Characters/A/Foundation/f.png")}, path("Characters/B/Shots")).value().copied, 0u);
    });
    EXPECT_TRUE(exists(path("Characters/A/_voice.json"))) << "the pipe was not replaced";
    ::close(socket);
}

TEST_F(RecordSafety, InvokeAnswersAtOnceForAPipeNamedLikeARecord) {
    ASSERT_TRUE(create_person("A", "p").ok());
    std::filesystem::remove(path("Characters/A/_meta.json"));
    // The record's own name now names a pipe, with no real record kept anywhere.
    make_fifo(path("Characters/A/_meta.json"));
    // Left unclosed so each call can append its own closing brace or further keys.
    const std::string item = R"({"itemType":"personen","itemName":"A")";
    const std::vector<std::vector<std::string>> calls = {
        {"invoke", "scan_structure"},
        {"invoke", "get_prompt_history", item + "}"},
        {"invoke", "update_prompt", item + R"(,"shortPrompt":"x"})"},
    };
    for (const auto& call : calls) {
        // The same three commands run through the built program. Each must end before the bound
        // given as the third argument.
        const ProcessResult run = run_figurarium(call, "", 20);
        EXPECT_FALSE(run.timed_out) << call[1];
    }
}

// ---- links and permissions ----

TEST_F(RecordSafety, ASymlinkedRecordIsRefusedAndItsTargetLeftAlone) {
    // The target lives outside the library, and both records are links to it.
    TempFolder elsewhere;
    const std::string target = elsewhere / "target.json";
    write_text(target, "{\"name\": \"A\", \"shortPrompt\": \"p\"}");
    make_folders(path("Characters/A"));
    ASSERT_EQ(::symlink(target.c_str(), path("Characters/A/_meta.json").c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), path("Characters/A/_voice.json").c_str()), 0);

    // Reading through a link is allowed; only writing is refused.
    EXPECT_EQ(load_meta(path("Characters/A")).value().short_prompt, "p") << "reading follows the link";
    const auto refused = update_prompt("personen", "A", "new");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("_meta.json is a symbolic link"), std::string::npos) << refused.error();
    EXPECT_NE(add_foundation_image("personen", "A", image_base64, "h.png", true).error().find("symbolic link"),
              std::string::npos);
    // The voice writer is refused too, even though the linked target holds a meta record.
    EXPECT_NE(save_voice_data("A", VoiceSheet{}).error().find("_voice.json is a symbolic link"), std::string::npos);
    // No refused writer changed the target.
    EXPECT_EQ(read_text(target), "{\"name\": \"A\", \"shortPrompt\": \"p\"}");
    struct stat status {};
    // lstat, not stat, so the check is on the link itself, which must still be a link.
    ASSERT_EQ(::lstat(path("Characters/A/_meta.json").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST_F(RecordSafety, ARewrittenRecordKeepsItsPermissionsWithoutSpecialBits) {
    ASSERT_TRUE(create_person("A", "p").ok());
    const std::string meta = path("Characters/A/_meta.json");
    // The setuid, setgid and sticky bits are dropped from 04755, 02640 and 01600. The plain 0644
    // is kept unchanged.
    const std::pair<mode_t, mode_t> cases[] = {{04755, 0755}, {02640, 0640}, {01600, 0600}, {0644, 0644}};
    for (const auto& [before, after] : cases) {
        ASSERT_EQ(::chmod(meta.c_str(), before), 0);
        // The prompt differs per case, for example "p2541" for 04755 (to_string prints decimal),
        // so every call writes a new record.
        ASSERT_TRUE(update_prompt("personen", "A", "p" + std::to_string(before)).ok());
        struct stat status {};
        ASSERT_EQ(::stat(meta.c_str(), &status), 0);
        // The mask keeps permission and special bits but drops the file type. std::oct prints the
        // starting mode in octal.
        EXPECT_EQ(status.st_mode & 07777, after) << std::oct << before;
    }
}

// ---- several processes on one record ----

TEST_F(RecordSafety, ProcessesAndThreadsChangingOnePromptLoseNoEntry) {
    // Ten changes fit the history of ten: the prompt before them and nine of the ten new ones
    // must be in it, the tenth in force. Five come from separate invoke processes, five from
    // threads of this process, as the window or serve would run them.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from a fresh A whose prompt is "start".
        std::filesystem::remove_all(path("Characters"));
        ASSERT_TRUE(create_person("A", "start").ok());
        std::vector<std::string> prompts;
        std::vector<std::future<ProcessResult>> processes;
        std::vector<std::future<Result<void>>> threads;
        // All ten writers are launched before any is awaited, so their writes overlap.
        for (int index = 0; index < 5; ++index) {
            const std::string by_process = "process " + std::to_string(index);
            const std::string by_thread = "thread " + std::to_string(index);
            prompts.push_back(by_process);
            prompts.push_back(by_thread);
            // by_process is captured by value because the loop's string is gone before the task
            // runs.
            processes.push_back(std::async(std::launch::async, [by_process] {
                return run_figurarium({"invoke", "update_prompt",
                                       R"({"itemType":"personen","itemName":"A","shortPrompt":")" + by_process + "\"}"});
            }));
            threads.push_back(std::async(std::launch::async, [by_thread] { return update_prompt("personen", "A", by_thread); }));
        }
        for (auto& process : processes) {
            const ProcessResult run = process.get();
            EXPECT_EQ(run.exit_code, 0) << run.err;
        }
        for (auto& thread : threads)
            EXPECT_TRUE(thread.get().ok());

        const MetaRecord stored = load_meta(path("Characters/A")).value();
        // The current prompt plus every history prompt. Sorted, they must equal the ten new
        // prompts and "start" exactly, with none lost and none doubled.
        std::vector<std::string> seen{stored.short_prompt};
        for (const PromptHistoryEntry& entry : stored.prompt_history)
            seen.push_back(entry.prompt);
        prompts.push_back("start");
        std::sort(seen.begin(), seen.end());
        std::sort(prompts.begin(), prompts.end());
        EXPECT_EQ(seen, prompts);
        // Only the four asset folders and the record remain, with no lock or temporary file.
        EXPECT_EQ(folder_names(path("Characters/A")),
                  (std::vector<std::string>{"Angles", "Foundation", "Shots", "Voice", "_meta.json"}))
            << "the lock leaves no file behind";
    }
}

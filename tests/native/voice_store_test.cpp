/*
 * Drives the per-character voice commands against a temporary library from LibraryTest. They read
 * and save the _voice.json sheet, list and locate recordings in the character's Voice folder, copy
 * audio in, and write the Markdown export beside the recordings. Many tests check failure paths:
 * refused names and paths, no root set, unreadable sheets and writes that run out of room. Each of
 * these must leave the files on disk as they were. The last two tests go through run_figurarium's
 * invoke command, checking the JSON answers and argument errors a command-line caller sees.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/json.h"
#include "voice/voice_export.h"
#include "voice/voice_store.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class VoiceStore : public LibraryTest {
protected:
    // A character's folder is Characters/<name> under the root, and its sheet is _voice.json
    // directly inside it, beside the Voice folder.
    std::string character(const std::string& name) const { return root() + "/Characters/" + name; }
    std::string sheet_path(const std::string& name) const { return character(name) + "/_voice.json"; }
};

// Lowers the largest file this process may write; writes past it fail with EFBIG.
class FileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ, so exceeding the limit makes the write fail
    // with EFBIG instead of ending the process. Then it lowers only the soft limit, to the given
    // bytes.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the saved limit and the previous SIGXFSZ handler. Copying is deleted, so this
    // restore runs exactly once.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_handler_ = nullptr;
};

// These are names every command must refuse: empty, the two dot names, names with a slash, and a
// three-byte name with an embedded NUL, built with an explicit length so the NUL is kept.
const std::vector<std::string> refused_names = {"", ".", "..", "a/b", "../../etc", std::string("a\0b", 3)};

}  // namespace

TEST_F(VoiceStore, WithoutASheetTheDefaultIsAnswered) {
    const auto sheet = get_voice_data("Vicki");
    ASSERT_TRUE(sheet.ok());
    // A missing sheet gives the default sheet rather than an error.
    EXPECT_EQ(write_voice_sheet(sheet.value()), write_voice_sheet(VoiceSheet{}));
    EXPECT_EQ(sheet.value().version, "1.0");
    EXPECT_FALSE(exists(character("Vicki"))) << "reading creates nothing";
}

TEST_F(VoiceStore, SavingCreatesTheFoldersAndWritesTheWholeSheet) {
    VoiceSheet sheet;
    sheet.foundation_voice.filename = "foundation.mp3";
    sheet.prompt_snippet = "Zoë speaks";
    make_folders(character("Zoë"));  // only creating the character makes its folder
    // Saving makes the Voice folder inside the existing character folder and writes the sheet in
    // write_voice_sheet's form.
    ASSERT_TRUE(save_voice_data("Zoë", sheet).ok());
    EXPECT_TRUE(is_directory(character("Zoë") + "/Voice"));
    EXPECT_EQ(read_text(sheet_path("Zoë")), write_voice_sheet(sheet));
    EXPECT_EQ(get_voice_data("Zoë").value().prompt_snippet, "Zoë speaks");
    EXPECT_EQ(folder_names(character("Zoë")), (std::vector<std::string>{"Voice", "_voice.json"}))
        << "no temporary file is left beside the sheet";
}

TEST_F(VoiceStore, UnknownKeysSurviveTheNextSave) {
    // The mine key is no part of VoiceSheet, yet saving after reading keeps it in the file.
    // read_voice_sheet_argument, by contrast, drops unknown keys.
    write_text(sheet_path("A"), "{\"promptSnippet\": \"kept\", \"mine\": {\"x\": 1}}");
    const auto sheet = get_voice_data("A");
    ASSERT_TRUE(sheet.ok());
    ASSERT_TRUE(save_voice_data("A", sheet.value()).ok());
    EXPECT_NE(read_text(sheet_path("A")).find("\"mine\": {"), std::string::npos);
    EXPECT_EQ(get_voice_data("A").value().prompt_snippet, "kept");
}

TEST_F(VoiceStore, AnUnreadableSheetFailsAndIsLeftAlone) {
    // The cases are a type error, truncated JSON whose exact message isn't checked, and bytes that
    // aren't UTF-8. Reading each one adds a prefix to the parser's message.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"foundationVoice\": {\"elevenLabsVoiceId\": null}}",
         "The voice sheet could not be read: invalid type: null, expected a string"},
        {"{\"promptSnippet\": \"trunc", ""},
        {"\xFF\xFE{}", "The voice sheet could not be read: stream did not contain valid UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        write_text(sheet_path("A"), text);
        const auto sheet = get_voice_data("A");
        ASSERT_FALSE(sheet.ok()) << text;
        if (!message.empty()) {
            EXPECT_EQ(sheet.error(), message);
        }
        // Export reads the sheet too, so it fails as well, and the file keeps its bytes.
        EXPECT_FALSE(export_voice_sheet("A").ok());
        EXPECT_EQ(read_text(sheet_path("A")), text);
    }
    // A directory in the sheet's place gives the operating system's error text.
    make_folders(sheet_path("B"));
    EXPECT_EQ(get_voice_data("B").error(), "The voice sheet could not be read: Is a directory (os error 21)");
}

TEST_F(VoiceStore, AFailedWriteKeepsTheStoredSheetAndExport) {
    VoiceSheet stored;
    stored.prompt_snippet = "stored";
    make_folders(character("A"));
    ASSERT_TRUE(save_voice_data("A", stored).ok());
    ASSERT_TRUE(export_voice_sheet("A").ok());
    const std::string sheet_before = read_text(sheet_path("A"));
    const std::string export_path = character("A") + "/Voice/_voice_sheet_export.md";
    const std::string export_before = read_text(export_path);

    VoiceSheet changed;
    // A 4096-character snippet makes the sheet larger than the 1024-byte limit below, so the write
    // fails part-way.
    changed.prompt_snippet = std::string(4096, 'x');
    {
        FileSizeLimit limit(1024);  // the disk fills up part-way through the write
        EXPECT_EQ(save_voice_data("A", changed).error(), "File too large (os error 27)");
    }
    // The old sheet still holds its bytes after the failed save, so the save must not have cut it
    // short in place.
    EXPECT_EQ(read_text(sheet_path("A")), sheet_before);
    EXPECT_EQ(get_voice_data("A").value().prompt_snippet, "stored");

    // This write happens outside the limit, so the changed sheet is stored and only the export is
    // made to fail.
    write_text(sheet_path("A"), write_voice_sheet(changed));
    {
        FileSizeLimit limit(1024);
        EXPECT_EQ(export_voice_sheet("A").error(), "File too large (os error 27)");
    }
    EXPECT_EQ(read_text(export_path), export_before);
    // No partial or temporary file remains in either folder after the two failures.
    EXPECT_EQ(folder_names(character("A")), (std::vector<std::string>{"Voice", "_voice.json"}));
    EXPECT_EQ(folder_names(character("A") + "/Voice"), std::vector<std::string>{"_voice_sheet_export.md"});
}

TEST_F(VoiceStore, RefusedNamesTouchNothing) {
    write_text(root() + "/in/a.wav", "wav");
    for (const std::string& name : refused_names) {
        // Each refused name is tried as the character name and, where a command takes one, as the
        // file name. Every error must start with Invalid name.
        const std::vector<std::string> errors = {
            get_voice_data(name).error(),
            save_voice_data(name, VoiceSheet{}).error(),
            get_voice_files(name).error(),
            get_audio_asset_url(name, "a.wav").error(),
            get_audio_asset_url("A", name).error(),
            copy_audio_to_voice_folder(name, root() + "/in/a.wav", std::nullopt).error(),
            copy_audio_to_voice_folder("A", root() + "/in/a.wav", name).error(),
            export_voice_sheet(name).error(),
        };
        for (const std::string& error : errors)
            EXPECT_EQ(error.rfind("Invalid name ", 0), 0u) << error;
    }
    // Only the in folder made above exists, so no refused name created anything under the root.
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{"in"});
}

TEST_F(VoiceStore, WithoutRootEveryCommandSaysSo) {
    forget_root();
    const std::vector<std::string> errors = {
        get_voice_data("A").error(),
        save_voice_data("A", VoiceSheet{}).error(),
        get_voice_files("A").error(),
        get_audio_asset_url("A", "a.wav").error(),
        copy_audio_to_voice_folder("A", "/x", std::nullopt).error(),
        export_voice_sheet("A").error(),
    };
    // After forget_root, every command answers with the same message.
    for (const std::string& error : errors)
        EXPECT_EQ(error, "No root folder set");
}

TEST_F(VoiceStore, VoiceFilesAreTheSortedAudioEntries) {
    // The MP3 extension is upper case, and the text and Markdown files are not audio.
    for (const char* name : {"b.MP3", "a.wav", "notes.txt", "_voice_sheet_export.md"})
        write_text(character("A") + "/Voice/" + name, "x");
    // A folder with an audio extension counts as well. The list comes back sorted by name, as
    // asset URLs.
    make_folders(character("A") + "/Voice/folder.ogg");
    EXPECT_EQ(get_voice_files("A").value(),
              (std::vector<std::string>{asset_url_for_path(character("A") + "/Voice/a.wav"),
                                        asset_url_for_path(character("A") + "/Voice/b.MP3"),
                                        asset_url_for_path(character("A") + "/Voice/folder.ogg")}));
    // A character with no folder gives an empty list, not an error.
    EXPECT_TRUE(get_voice_files("Nobody").value().empty());
}

TEST_F(VoiceStore, AudioAssetUrlOfAnExistingFile) {
    // The lookup only requires the file to exist in the Voice folder; its extension isn't checked.
    write_text(character("A") + "/Voice/take 1.txt", "x");
    EXPECT_EQ(get_audio_asset_url("A", "take 1.txt").value(), asset_url_for_path(character("A") + "/Voice/take 1.txt"));
    EXPECT_EQ(get_audio_asset_url("A", "missing.mp3").error(), "Audio file not found");
}

TEST_F(VoiceStore, CopyingAudioChoosesTheStoredName) {
    write_text(root() + "/in/take 2.m4a", "first");
    write_text(root() + "/other/take 2.m4a", "second");
    write_text(root() + "/in/source.wav", "wav");
    make_folders(character("A"));

    // With a target name, the copy is stored under that name whatever the source was called.
    EXPECT_EQ(copy_audio_to_voice_folder("A", root() + "/in/source.wav", "foundation.mp3").value(), "foundation.mp3");
    EXPECT_EQ(read_text(character("A") + "/Voice/foundation.mp3"), "wav");

    // Without a target name the source's own name is kept. A second source with the same name
    // replaces the first, leaving the second's content.
    EXPECT_EQ(copy_audio_to_voice_folder("A", root() + "/in/take 2.m4a", std::nullopt).value(), "take 2.m4a");
    EXPECT_EQ(copy_audio_to_voice_folder("A", root() + "/other/take 2.m4a", std::nullopt).value(), "take 2.m4a");
    EXPECT_EQ(read_text(character("A") + "/Voice/take 2.m4a"), "second");
    EXPECT_EQ(folder_names(character("A") + "/Voice"), (std::vector<std::string>{"foundation.mp3", "take 2.m4a"}));
    EXPECT_FALSE(exists(sheet_path("A"))) << "the sheet is the caller's to update";
}

TEST_F(VoiceStore, CopyingAudioFailures) {
    // The Voice folder is made before the source is looked at, inside the character's folder.
    make_folders(character("A"));
    EXPECT_EQ(copy_audio_to_voice_folder("A", root() + "/missing.wav", std::nullopt).error(),
              "Source file does not exist");
    EXPECT_TRUE(is_directory(character("A") + "/Voice"));

    // A directory given as the source reports the operating system's error for a directory.
    make_folders(root() + "/in/folder.wav");
    EXPECT_EQ(copy_audio_to_voice_folder("A", root() + "/in/folder.wav", std::nullopt).error(),
              "Is a directory (os error 21)");

    // A relative path, an empty path and a five-byte path with an embedded NUL are all refused as
    // invalid paths.
    for (const std::string& path : {std::string("in/a.wav"), std::string(), std::string("/in\0x", 5)})
        EXPECT_EQ(copy_audio_to_voice_folder("B", path, std::nullopt).error().rfind("Invalid path ", 0), 0u);
    // The path is checked before B's Voice folder would be made, so B never appears.
    EXPECT_FALSE(exists(character("B")));

    // A failing source leaves the recording it would have replaced.
    write_text(character("A") + "/Voice/keep.mp3", "good");
    // Copying from /proc/self/mem into keep.mp3 must fail, leaving the old recording and no other
    // file in the folder.
    EXPECT_FALSE(copy_audio_to_voice_folder("A", "/proc/self/mem", "keep.mp3").ok());
    EXPECT_EQ(read_text(character("A") + "/Voice/keep.mp3"), "good");
    EXPECT_EQ(folder_names(character("A") + "/Voice"), std::vector<std::string>{"keep.mp3"});
}

TEST_F(VoiceStore, ExportWritesTheDocumentBesideTheRecordings) {
    // Without a sheet, export fails and creates no folder.
    EXPECT_EQ(export_voice_sheet("A").error(), "No voice sheet found");
    EXPECT_FALSE(exists(character("A")));

    make_folders(character("A"));
    VoiceSheet sheet;
    sheet.backup_files = {"b.wav", "a.wav"};
    ASSERT_TRUE(save_voice_data("A", sheet).ok());
    const auto path = export_voice_sheet("A");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), character("A") + "/Voice/_voice_sheet_export.md");
    // The written document equals what compose_voice_sheet_export makes from the saved sheet under
    // the character's name.
    EXPECT_EQ(read_text(path.value()), compose_voice_sheet_export("A", sheet));

    sheet.backup_files.clear();
    ASSERT_TRUE(save_voice_data("A", sheet).ok());
    ASSERT_TRUE(export_voice_sheet("A").ok());
    EXPECT_EQ(read_text(path.value()), compose_voice_sheet_export("A", sheet)) << "a second export replaces the first";
    // Only the export is in Voice, as no recordings were added.
    EXPECT_EQ(folder_names(character("A") + "/Voice"), std::vector<std::string>{"_voice_sheet_export.md"});
}

TEST_F(VoiceStore, ExportDoesNotCreateAMissingVoiceFolder) {
    write_text(sheet_path("A"), "{}");
    // The sheet exists but Voice doesn't. Export fails with ENOENT rather than making the folder,
    // and the character folder keeps only the sheet.
    EXPECT_EQ(export_voice_sheet("A").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(folder_names(character("A")), std::vector<std::string>{"_voice.json"});
}

TEST_F(VoiceStore, ANewUserRecordsAVoiceThroughInvoke) {
    // create_person makes the character's folder. run_figurarium returns the exit code, standard
    // output and standard error.
    ASSERT_EQ(run_figurarium({"invoke", "create_person", "{\"name\":\"Vicki\",\"shortPrompt\":\"red hair\"}"}).exit_code,
              0);
    const auto saved = run_figurarium(
        {"invoke", "save_voice_data",
         "{\"characterName\":\"Vicki\",\"data\":{\"foundationVoice\":{\"filename\":\"foundation.mp3\","
         "\"method\":\"clone\",\"createdAt\":\"2025-03-07\"},\"voiceProperties\":{\"tempo\":\"quick\"},"
         "\"promptSnippet\":\"Bright\\nand quick\"}}"});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    // A save answers JSON null followed by a newline.
    EXPECT_EQ(saved.out, "null\n");

    write_text(root() + "/downloads/take.wav", "RIFF");
    const auto copied = run_figurarium({"invoke", "copy_audio_to_voice_folder",
                                        to_compact_json(Json{{"characterName", "Vicki"},
                                                             {"sourcePath", root() + "/downloads/take.wav"},
                                                             {"targetFilename", "foundation.mp3"}})});
    EXPECT_EQ(copied.out, "\"foundation.mp3\"\n") << copied.err;

    const auto files = run_figurarium({"invoke", "get_voice_files", "{\"characterName\":\"Vicki\"}"});
    EXPECT_EQ(files.out, to_compact_json(Json::array({asset_url_for_path(character("Vicki") + "/Voice/foundation.mp3")})) + "\n");

    const auto data = run_figurarium({"invoke", "get_voice_data", "{\"characterName\":\"Vicki\"}"});
    // Keys missing from the saved data, such as elevenLabsVoiceId and every property but tempo,
    // come back as defaults in compact JSON.
    EXPECT_EQ(data.out,
              "{\"version\":\"1.0\",\"foundationVoice\":{\"filename\":\"foundation.mp3\",\"method\":\"clone\","
              "\"elevenLabsVoiceId\":\"\",\"createdAt\":\"2025-03-07\"},\"voiceProperties\":{\"tempo\":\"quick\","
              "\"pauses\":\"\",\"emphasis\":\"\",\"quirks\":\"\",\"emotionalRange\":\"\",\"defaultState\":\"\"},"
              "\"promptSnippet\":\"Bright\\nand quick\",\"backupFiles\":[]}\n");

    const auto exported = run_figurarium({"invoke", "export_voice_sheet", "{\"characterName\":\"Vicki\"}"});
    const std::string document = character("Vicki") + "/Voice/_voice_sheet_export.md";
    EXPECT_EQ(exported.out, quote_json_string(document) + "\n");
    const std::string markdown = read_text(document);
    // The empty voice id and the empty pauses value show as dashes. The escaped newline in the
    // snippet becomes a real line break inside the code block.
    EXPECT_NE(markdown.find("- **Filename:** foundation.mp3\n- **Method:** clone\n- **ElevenLabs Voice ID:** -\n"),
              std::string::npos);
    EXPECT_NE(markdown.find("| Tempo | quick |\n| Pauses | - |\n"), std::string::npos);
    EXPECT_NE(markdown.find("```\nBright\nand quick\n```\n"), std::string::npos);
}

TEST_F(VoiceStore, BadArgumentsAreRejectedBeforeAnythingIsWritten) {
    struct Case {
        const char* command;
        std::string arguments;
        std::string message;
    };
    // Each case pairs a command's bad arguments with the full stderr line expected. A duplicate
    // key fails while the arguments are parsed as JSON, so its message has a different prefix from
    // the type errors, which name the argument and the command.
    const Case cases[] = {
        {"save_voice_data", "{\"characterName\":\"A\",\"data\":{\"foundationVoice\":{\"elevenLabsVoiceId\":null}}}",
         "invalid args `data` for command `save_voice_data`: invalid type: null, expected a string"},
        {"save_voice_data", "{\"characterName\":\"A\",\"data\":{\"backupFiles\":[1]}}",
         "invalid args `data` for command `save_voice_data`: invalid type: integer `1`, expected a string"},
        {"save_voice_data", "{\"characterName\":\"A\",\"data\":[]}",
         "invalid args `data` for command `save_voice_data`: invalid type: sequence, expected an object"},
        {"save_voice_data", "{\"characterName\":\"A\",\"data\":{\"version\":\"1\",\"version\":\"2\"}}",
         "The arguments are not valid JSON: duplicate field `version`"},
        {"save_voice_data", "{\"characterName\":\"A\"}",
         "invalid args `data` for command `save_voice_data`: command save_voice_data missing required key data"},
        {"copy_audio_to_voice_folder", "{\"characterName\":\"A\",\"sourcePath\":\"/x\",\"targetFilename\":5}",
         "invalid args `targetFilename` for command `copy_audio_to_voice_folder`: invalid type: integer `5`, expected a "
         "string"},
    };
    for (const Case& bad : cases) {
        const auto result = run_figurarium({"invoke", bad.command, bad.arguments});
        EXPECT_NE(result.exit_code, 0) << bad.arguments;
        EXPECT_EQ(result.err, bad.message + "\n");
    }
    // None of the rejected calls created the character's folder.
    EXPECT_FALSE(exists(character("A")));
}

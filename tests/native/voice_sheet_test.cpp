/*
 * Checks the voice sheet's JSON reading and writing and its Markdown export. parse_voice_sheet
 * fills missing keys with defaults, ignores unknown ones, and rejects nulls, wrong types,
 * duplicate keys, bad UTF-8 and malformed text. write_voice_sheet gives one byte-exact pretty form
 * that parses back to the same bytes. read_voice_sheet_argument applies the same rules to an
 * already-parsed Json, and compose_voice_sheet_export renders a sheet as Markdown.
 */
#include <gtest/gtest.h>

#include "voice/voice_export.h"
#include "voice/voice_sheet.h"

using namespace fig;

namespace {

// The written form of a default sheet: version 1.0, null for filename, method and createdAt, empty
// strings for every other text field, and an empty backupFiles list. It uses two-space indentation
// and has no trailing newline.
const char* const default_sheet_text =
    "{\n"
    "  \"version\": \"1.0\",\n"
    "  \"foundationVoice\": {\n"
    "    \"filename\": null,\n"
    "    \"method\": null,\n"
    "    \"elevenLabsVoiceId\": \"\",\n"
    "    \"createdAt\": null\n"
    "  },\n"
    "  \"voiceProperties\": {\n"
    "    \"tempo\": \"\",\n"
    "    \"pauses\": \"\",\n"
    "    \"emphasis\": \"\",\n"
    "    \"quirks\": \"\",\n"
    "    \"emotionalRange\": \"\",\n"
    "    \"defaultState\": \"\"\n"
    "  },\n"
    "  \"promptSnippet\": \"\",\n"
    "  \"backupFiles\": []\n"
    "}";

// Fills every field with a non-default value. The snippet holds a newline and a backtick fence,
// and quirks holds a pipe, so escaping and verbatim insertion can be checked.
VoiceSheet full_sheet() {
    VoiceSheet sheet;
    sheet.version = "2.b";
    sheet.foundation_voice = {"foundation.mp3", "clone", "abc123", "2025-03-07"};
    sheet.voice_properties = {"slow", "long", "on names", "hums | sings", "wide", "calm"};
    sheet.prompt_snippet = "A warm voice.\n```\nSecond line";
    sheet.backup_files = {"take 1.wav", "take 2.wav"};
    return sheet;
}

}  // namespace

TEST(VoiceSheetReader, MissingKeysTakeDefaultsAndUnknownKeysAreIgnored) {
    // An empty object, empty sub-objects amid surrounding whitespace, and unknown keys at the top
    // and inside foundationVoice must all write back as the default sheet.
    for (const char* text : {"{}", " {\"foundationVoice\": {}, \"voiceProperties\": {}}\n",
                             "{\"mood\": null, \"foundationVoice\": {\"filename\": null, \"extra\": [1]}}"}) {
        const auto sheet = parse_voice_sheet(text);
        ASSERT_TRUE(sheet.ok()) << text << ": " << sheet.error();
        EXPECT_EQ(write_voice_sheet(sheet.value()), default_sheet_text) << text;
    }
}

TEST(VoiceSheetReader, RefusesNullsWrongTypesAndDuplicateKeys) {
    // Each text is paired with its exact expected error. A null message marks a syntax error
    // (unclosed object, a second value, empty input) where only a non-empty error is required. The
    // voice id and version refuse null even though filename, method and createdAt accept it.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"foundationVoice\": {\"elevenLabsVoiceId\": null}}", "invalid type: null, expected a string"},
        {"{\"version\": null}", "invalid type: null, expected a string"},
        {"{\"version\": 1}", "invalid type: integer `1`, expected a string"},
        {"{\"promptSnippet\": false}", "invalid type: boolean `false`, expected a string"},
        {"{\"voiceProperties\": {\"tempo\": null}}", "invalid type: null, expected a string"},
        {"{\"voiceProperties\": {\"quirks\": [\"a\"]}}", "invalid type: sequence, expected a string"},
        {"{\"foundationVoice\": null}", "invalid type: null, expected an object"},
        {"{\"voiceProperties\": []}", "invalid type: sequence, expected an object"},
        {"{\"foundationVoice\": {\"method\": 2.5}}", "invalid type: floating point `2.5`, expected a string"},
        {"{\"backupFiles\": null}", "invalid type: null, expected a sequence"},
        {"{\"backupFiles\": [\"a\", null]}", "invalid type: null, expected a string"},
        {"{\"backupFiles\": \"a\"}", "invalid type: string \"a\", expected a sequence"},
        {"{\"version\": \"1.0\", \"version\": \"1.0\"}", "duplicate field `version`"},
        {"{\"foundationVoice\": {\"method\": \"a\", \"method\": null}}", "duplicate field `method`"},
        {"[]", "invalid type: sequence, expected an object"},
        {"null", "invalid type: null, expected an object"},
        {"{\"promptSnippet\": \"\xFF\"}", "stream did not contain valid UTF-8"},
        {"{\"version\": \"1.0\"", nullptr},
        {"{} {}", nullptr},
        {"", nullptr},
    };
    for (const auto& [text, message] : cases) {
        const auto sheet = parse_voice_sheet(text);
        ASSERT_FALSE(sheet.ok()) << text;
        if (message)
            EXPECT_EQ(sheet.error(), message) << text;
        else
            EXPECT_FALSE(sheet.error().empty());
    }
}

// filename and createdAt are null here and become empty optionals, while method and the voice id
// keep the given strings.
TEST(VoiceSheetReader, NullMeansNoneOnlyForTheThreeNullableFields) {
    const auto sheet = parse_voice_sheet(
        "{\"foundationVoice\": {\"filename\": null, \"method\": \"design\", \"createdAt\": null, "
        "\"elevenLabsVoiceId\": \"v\"}}");
    ASSERT_TRUE(sheet.ok());
    EXPECT_FALSE(sheet.value().foundation_voice.filename);
    EXPECT_EQ(sheet.value().foundation_voice.method, "design");
    EXPECT_EQ(sheet.value().foundation_voice.eleven_labs_voice_id, "v");
}

TEST(VoiceSheetWriter, ByteExactPrettyFormRoundTrips) {
    const std::string text = write_voice_sheet(full_sheet());
    // Newlines in strings are written as \n, backticks and pipes stay as they are, and a non-empty
    // list is spread one item per line.
    EXPECT_EQ(text,
              "{\n"
              "  \"version\": \"2.b\",\n"
              "  \"foundationVoice\": {\n"
              "    \"filename\": \"foundation.mp3\",\n"
              "    \"method\": \"clone\",\n"
              "    \"elevenLabsVoiceId\": \"abc123\",\n"
              "    \"createdAt\": \"2025-03-07\"\n"
              "  },\n"
              "  \"voiceProperties\": {\n"
              "    \"tempo\": \"slow\",\n"
              "    \"pauses\": \"long\",\n"
              "    \"emphasis\": \"on names\",\n"
              "    \"quirks\": \"hums | sings\",\n"
              "    \"emotionalRange\": \"wide\",\n"
              "    \"defaultState\": \"calm\"\n"
              "  },\n"
              "  \"promptSnippet\": \"A warm voice.\\n```\\nSecond line\",\n"
              "  \"backupFiles\": [\n"
              "    \"take 1.wav\",\n"
              "    \"take 2.wav\"\n"
              "  ]\n"
              "}");
    // Parsing the written text and writing it again must give the same bytes.
    EXPECT_EQ(write_voice_sheet(parse_voice_sheet(text).value()), text);
}

TEST(VoiceSheetArgument, IsCheckedByTheReadingRulesAndFilledWithDefaults) {
    // The result is Json rather than a VoiceSheet. Missing keys come back with their defaults,
    // null included for filename, and unknown keys are dropped.
    const auto filled = read_voice_sheet_argument(Json{{"promptSnippet", "x"}, {"unknown", 1}});
    ASSERT_TRUE(filled.ok());
    EXPECT_EQ(filled.value()["version"], "1.0");
    EXPECT_TRUE(filled.value()["foundationVoice"]["filename"].is_null());
    EXPECT_FALSE(filled.value().contains("unknown"));
    EXPECT_EQ(read_voice_sheet_argument(Json{{"foundationVoice", {{"elevenLabsVoiceId", nullptr}}}}).error(),
              "invalid type: null, expected a string");
}

TEST(VoiceSheetExport, ADefaultSheetShowsDashesAndPlaceholders) {
    // A default sheet shows a dash for each null or empty value, (no snippet) for an empty snippet
    // and None for an empty backup list. The text ends with a newline.
    EXPECT_EQ(compose_voice_sheet_export("Vicki", VoiceSheet{}),
              "# Voice Sheet: Vicki\n"
              "\n"
              "## Foundation Voice\n"
              "\n"
              "- **Filename:** -\n"
              "- **Method:** -\n"
              "- **ElevenLabs Voice ID:** -\n"
              "- **Created:** -\n"
              "\n"
              "## Voice Properties\n"
              "\n"
              "| Property | Value |\n"
              "|----------|-------|\n"
              "| Tempo | - |\n"
              "| Pauses | - |\n"
              "| Emphasis | - |\n"
              "| Quirks | - |\n"
              "| Emotional Range | - |\n"
              "| Default State | - |\n"
              "\n"
              "## Prompt Snippet\n"
              "\n"
              "```\n"
              "(no snippet)\n"
              "```\n"
              "\n"
              "## Backup Files\n"
              "\n"
              "- None\n");
}

TEST(VoiceSheetExport, ValuesAreInsertedAsStored) {
    VoiceSheet sheet = full_sheet();
    // Method is one of the nullable fields, so an empty method prints as nothing rather than a
    // dash. The empty voice id, by contrast, prints a dash in the default export.
    sheet.foundation_voice.method = "";  // empty, not null: written empty
    // Values go in unescaped: the pipe in quirks lands inside its table row, and the snippet's
    // fence line is copied into the code block as it is.
    EXPECT_EQ(compose_voice_sheet_export("Zoë", sheet),
              "# Voice Sheet: Zoë\n"
              "\n"
              "## Foundation Voice\n"
              "\n"
              "- **Filename:** foundation.mp3\n"
              "- **Method:** \n"
              "- **ElevenLabs Voice ID:** abc123\n"
              "- **Created:** 2025-03-07\n"
              "\n"
              "## Voice Properties\n"
              "\n"
              "| Property | Value |\n"
              "|----------|-------|\n"
              "| Tempo | slow |\n"
              "| Pauses | long |\n"
              "| Emphasis | on names |\n"
              "| Quirks | hums | sings |\n"
              "| Emotional Range | wide |\n"
              "| Default State | calm |\n"
              "\n"
              "## Prompt Snippet\n"
              "\n"
              "```\n"
              "A warm voice.\n"
              "```\n"
              "Second line\n"
              "```\n"
              "\n"
              "## Backup Files\n"
              "\n"
              "- take 1.wav\n"
              "- take 2.wav\n");
}

/*
 * Exercises the foundation images of a library item: uploading base64 data into its Foundation
 * folder, choosing a hero and updating prompts without losing it. Most tests call the library
 * functions directly, then read the record back with parse_meta or rescan with scan_structure to
 * see the hero URL the scan derives. A few go through a Registry built from the command table to
 * check argument parsing and command lookup, and one runs the program's invoke command. The scan
 * falls back to the first image when the recorded hero is missing, not an image or outside
 * Foundation.
 */
#include <gtest/gtest.h>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/json.h"
#include "fileactions/base64.h"
#include "fileactions/foundation_image.h"
#include "library/item_commands.h"
#include "library/meta_record.h"
#include "library/scanner.h"
#include "shell/command_table.h"
#include "shell/registry.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

// "PNG-bytes\0\xFF" in base64, and the bytes themselves.
const std::string image_base64 = "UE5HLWJ5dGVzAP8=";
// The explicit length 11 keeps the NUL and the byte after it. Built from the literal alone, the
// string would stop at the NUL.
const std::string image_bytes("PNG-bytes\0\xFF", 11);

class Foundation : public LibraryTest {
protected:
    std::string item(const std::string& relative) const { return root() + "/" + relative; }
    MetaRecord record(const std::string& relative) { return parse_meta(read_text(item(relative) + "/_meta.json")).value(); }
    // Rescans the whole library on each call, so it sees files changed since the last scan.
    Json scanned_hero(const char* kind, size_t index = 0) {
        return Json::parse(scan_structure().value())[kind][index]["heroImage"];
    }
    CommandResult call(const std::string& name, const Json& arguments) {
        Registry registry(command_table(), {}, 1);
        return registry.call(name, arguments);
    }
};

}  // namespace

// By name, A-first.png sorts before the upload, so the first-image fallback would pick the old
// file. Only the recorded hero can make the upload win.
TEST_F(Foundation, AnUploadedImageBecomesTheHeroEvenWhenItSortsLast) {
    ASSERT_TRUE(create_person("Vicki", "red hair").ok());
    write_text(item("Characters/Vicki/Foundation/A-first.png"), "old");
    ASSERT_TRUE(add_foundation_image("personen", "Vicki", image_base64, "zz upload.png", true).ok());

    // The decoded bytes, NUL and 0xFF included, are written as they are, under the given name with
    // its space.
    EXPECT_EQ(read_text(item("Characters/Vicki/Foundation/zz upload.png")), image_bytes);
    // The scan reports the hero as an asset URL of the full path, while the record stores the bare
    // file name.
    EXPECT_EQ(scanned_hero("personen"), asset_url_for_path(item("Characters/Vicki/Foundation/zz upload.png")));
    const MetaRecord stored = record("Characters/Vicki");
    EXPECT_EQ(stored.hero_image, "zz upload.png");
    EXPECT_EQ(stored.short_prompt, "red hair");
    EXPECT_EQ(read_text(item("Characters/Vicki/Foundation/A-first.png")), "old") << "other images stay";
    EXPECT_EQ(folder_names(item("Characters/Vicki/Foundation")),
              (std::vector<std::string>{"A-first.png", "zz upload.png"}));
}

// While b.png exists, the recorded hero wins over a.png, which sorts first. Once b.png is deleted,
// the scan falls back to a.png.
TEST_F(Foundation, TheScanFallsBackToTheFirstImageWhenTheHeroIsGone) {
    ASSERT_TRUE(create_location("Moon", "").ok());
    ASSERT_TRUE(add_foundation_image("orte", "Moon", image_base64, "b.png", true).ok());
    write_text(item("Locations/Moon/Foundation/a.png"), "a");
    EXPECT_EQ(scanned_hero("orte"), asset_url_for_path(item("Locations/Moon/Foundation/b.png")));
    ::unlink(item("Locations/Moon/Foundation/b.png").c_str());
    EXPECT_EQ(scanned_hero("orte"), asset_url_for_path(item("Locations/Moon/Foundation/a.png")));
}

// Each value leaves Foundation, is empty, names no image or names no file, and each must yield
// first.png. outside.png and notes.txt do exist, so "../../outside.png", which reaches
// Characters/outside.png, is refused for its place and "notes.txt" for its type.
TEST_F(Foundation, HandEditedHeroNamesNeverLeaveTheFoundationFolder) {
    write_text(item("Characters/outside.png"), "x");
    write_text(item("Characters/A/Foundation/notes.txt"), "x");
    write_text(item("Characters/A/Foundation/first.png"), "x");
    for (const char* hero : {"../../outside.png", "..", "", "notes.txt", "missing.png", "/etc/passwd"}) {
        write_text(item("Characters/A/_meta.json"), to_compact_json(Json{{"name", "A"}, {"heroImage", hero}}));
        EXPECT_EQ(scanned_hero("personen"), asset_url_for_path(item("Characters/A/Foundation/first.png"))) << hero;
    }
}

// The second upload of the same name replaces the first content, as "new" shows. One file remains,
// the upper-case extension is accepted, and with setAsHero false the record's bytes stay as
// before.
TEST_F(Foundation, ReplacingAnImageKeepsOneFileAndSettingNoHeroKeepsTheRecord) {
    ASSERT_TRUE(create_person("A", "p").ok());
    const std::string before = read_text(item("Characters/A/_meta.json"));
    ASSERT_TRUE(add_foundation_image("personen", "A", "b2xk", "same.PNG", false).ok());
    ASSERT_TRUE(add_foundation_image("personen", "A", "bmV3", "same.PNG", false).ok());
    EXPECT_EQ(read_text(item("Characters/A/Foundation/same.PNG")), "new");
    EXPECT_EQ(folder_names(item("Characters/A/Foundation")), std::vector<std::string>{"same.PNG"});
    EXPECT_EQ(read_text(item("Characters/A/_meta.json")), before);
}

// A folder without a record gets one on upload, named after the folder, and its Foundation folder
// is made as well.
TEST_F(Foundation, AHandMadeFolderGetsARecordWithTheHero) {
    make_folders(item("Locations/Hand"));
    ASSERT_TRUE(add_foundation_image("orte", "Hand", image_base64, "h.webp", true).ok());
    const MetaRecord stored = record("Locations/Hand");
    EXPECT_EQ(stored.name, "Hand");
    EXPECT_EQ(stored.hero_image, "h.webp");
    EXPECT_TRUE(is_directory(item("Locations/Hand/Foundation")));
}

// Every refusal comes before any write. Afterwards Foundation holds nothing, the record is
// unchanged and the root holds only Characters, so neither "../A" nor the project row made a
// folder.
TEST_F(Foundation, BadUploadsWriteNothing) {
    ASSERT_TRUE(create_person("A", "p").ok());
    const std::string meta_before = read_text(item("Characters/A/_meta.json"));
    struct Case {
        std::string item_type, name, data, filename, message;
    };
    // Name rules come before the extension rule: ".." has no image extension yet is refused as a
    // name. The data-URL prefix, padding mid-text and a five-character text all fail decoding, and
    // an empty text gets its own message.
    const Case cases[] = {
        {"personen", "A", "not base64!", "a.png", "The image data is not valid base64"},
        {"personen", "A", "data:image/png;base64," + image_base64, "a.png", "The image data is not valid base64"},
        {"personen", "A", "UE5H=LWJ5", "a.png", "The image data is not valid base64"},
        {"personen", "A", "UE5HL", "a.png", "The image data is not valid base64"},
        {"personen", "A", "", "a.png", "The image data is empty"},
        {"personen", "A", image_base64, "a.txt", "Invalid file name \"a.txt\": an image must end in .png, .jpg, .jpeg, .gif, .webp or .bmp"},
        {"personen", "A", image_base64, "_meta.json", "Invalid file name \"_meta.json\": an image must end in .png, .jpg, .jpeg, .gif, .webp or .bmp"},
        {"personen", "A", image_base64, ".png", "Invalid file name \".png\": an image must end in .png, .jpg, .jpeg, .gif, .webp or .bmp"},
        {"personen", "A", image_base64, "../a.png", "Invalid name \"../a.png\": a name must not contain \"/\""},
        {"personen", "A", image_base64, "..", "Invalid name \"..\": a name must not be \".\" or \"..\""},
        {"personen", "A", image_base64, std::string("a\0.png", 6), "Invalid name \"a\\u0000.png\": a name must not contain a NUL character"},
        {"personen", "../A", image_base64, "a.png", "Invalid name \"../A\": a name must not contain \"/\""},
        {"personen", "Nobody", image_base64, "a.png", "The character \"Nobody\" no longer exists"},
        {"projekte", "A", image_base64, "a.png", "The location \"A\" no longer exists"},
    };
    for (const Case& bad : cases) {
        const auto added = add_foundation_image(bad.item_type, bad.name, bad.data, bad.filename, true);
        ASSERT_FALSE(added.ok()) << bad.data << " " << bad.filename;
        EXPECT_EQ(added.error(), bad.message);
    }
    EXPECT_TRUE(folder_names(item("Characters/A/Foundation")).empty());
    EXPECT_EQ(read_text(item("Characters/A/_meta.json")), meta_before);
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{"Characters"});
}

// A duplicate key makes the record unreadable, and the upload reports the parser's message after
// the "_meta.json cannot be read" prefix.
TEST_F(Foundation, AnUnreadableRecordStopsTheUploadBeforeAnythingIsWritten) {
    const std::string broken = "{\"name\": \"A\", \"name\": \"B\"}";
    write_text(item("Characters/A/_meta.json"), broken);
    EXPECT_EQ(add_foundation_image("personen", "A", image_base64, "a.png", true).error(),
              "_meta.json cannot be read: duplicate field `name`");
    EXPECT_EQ(read_text(item("Characters/A/_meta.json")), broken);
    // No Foundation folder was made, so the record is read before anything on disk is created.
    EXPECT_FALSE(exists(item("Characters/A/Foundation")));
}

// Create with "first", update to "second", then to "". The prompt ends empty and the history holds
// the replaced prompts newest first, ["second", "first"], so replacing with an empty prompt still
// records the old one.
TEST_F(Foundation, UpdateMetaKeepsHistoryLikeUpdatePrompt) {
    ASSERT_TRUE(create_person("A", "first").ok());
    ASSERT_TRUE(add_foundation_image("personen", "A", image_base64, "hero.png", true).ok());
    ASSERT_EQ(call("update_meta", Json{{"itemType", "personen"}, {"name", "A"}, {"shortPrompt", "second"}}).value(),
              "null");
    ASSERT_TRUE(call("update_meta", Json{{"itemType", "personen"}, {"name", "A"}, {"shortPrompt", ""}}).ok());
    const MetaRecord stored = record("Characters/A");
    EXPECT_EQ(stored.short_prompt, "");
    ASSERT_EQ(stored.prompt_history.size(), 2u);
    EXPECT_EQ(stored.prompt_history[0].prompt, "second");
    EXPECT_EQ(stored.prompt_history[1].prompt, "first");
    EXPECT_EQ(stored.hero_image, "hero.png") << "a prompt change keeps the chosen hero";
    EXPECT_EQ(call("update_meta", Json{{"itemType", "personen"}, {"name", ".."}, {"shortPrompt", "x"}}).error(),
              "Invalid name \"..\": a name must not be \".\" or \"..\"");
}

// Argument errors name the argument, the command and the type or missing-key reason. Command names
// match exactly, so a trailing space or a capital letter means not found.
TEST_F(Foundation, BothCommandsAreRegisteredWithTheirArguments) {
    ASSERT_TRUE(create_location("Moon", "").ok());
    EXPECT_EQ(call("add_foundation_image", Json{{"itemType", "orte"}, {"name", "Moon"}, {"imageData", image_base64},
                                                {"filename", "moon.jpg"}, {"setAsHero", true}})
                  .value(),
              "null");
    EXPECT_EQ(scanned_hero("orte"), asset_url_for_path(item("Locations/Moon/Foundation/moon.jpg")));

    const std::pair<Json, std::string> rejected[] = {
        {Json{{"itemType", "orte"}, {"name", "Moon"}, {"imageData", image_base64}, {"filename", "m.png"},
              {"setAsHero", "yes"}},
         "invalid args `setAsHero` for command `add_foundation_image`: invalid type: string \"yes\", expected a boolean"},
        {Json{{"itemType", "orte"}, {"name", "Moon"}, {"imageData", image_base64}, {"filename", "m.png"}},
         "invalid args `setAsHero` for command `add_foundation_image`: command add_foundation_image missing required "
         "key setAsHero"},
        {Json{{"itemType", "orte"}, {"name", "Moon"}, {"imageData", 5}, {"filename", "m.png"}, {"setAsHero", true}},
         "invalid args `imageData` for command `add_foundation_image`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& [arguments, message] : rejected)
        EXPECT_EQ(call("add_foundation_image", arguments).error(), message);
    EXPECT_EQ(call("update_meta", Json{{"itemType", "orte"}, {"name", "Moon"}}).error(),
              "invalid args `shortPrompt` for command `update_meta`: command update_meta missing required key shortPrompt");
    EXPECT_EQ(call("update_meta ", Json::object()).error(), "Command update_meta  not found");
    EXPECT_EQ(call("Add_foundation_image", Json::object()).error(), "Command Add_foundation_image not found");
}

// Each step runs the program as its own process, so the hero from the upload survives only on
// disk, and the later update_meta must keep it.
TEST_F(Foundation, UploadThroughInvokeAndRescan) {
    ASSERT_EQ(run_figurarium({"invoke", "create_person", "{\"name\":\"Vicki\",\"shortPrompt\":\"\"}"}).exit_code, 0);
    const auto added = run_figurarium(
        {"invoke", "add_foundation_image",
         to_compact_json(Json{{"itemType", "personen"}, {"name", "Vicki"}, {"imageData", image_base64},
                              {"filename", "hero.png"}, {"setAsHero", true}})});
    EXPECT_EQ(added.exit_code, 0) << added.err;
    const auto saved = run_figurarium(
        {"invoke", "update_meta", "{\"itemType\":\"personen\",\"name\":\"Vicki\",\"shortPrompt\":\"freckles\"}"});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    const Json person = Json::parse(run_figurarium({"invoke", "scan_structure"}).out)["personen"][0];
    EXPECT_EQ(person["shortPrompt"], "freckles");
    EXPECT_EQ(person["heroImage"], asset_url_for_path(item("Characters/Vicki/Foundation/hero.png")));
}

// A hero adds heroImage as the last key. five_keys ends in "\n}", so dropping two characters and
// appending the key and the closing brace gives the expected text.
TEST(MetaHero, IsASixthKeyWrittenOnlyWhenSet) {
    MetaRecord record{"A", "p", {}, {}, {}};
    const std::string five_keys = write_meta(record);
    EXPECT_EQ(five_keys.find("heroImage"), std::string::npos);
    record.hero_image = "hero.png";
    EXPECT_EQ(write_meta(record), five_keys.substr(0, five_keys.size() - 2) + ",\n  \"heroImage\": \"hero.png\"\n}");
    EXPECT_EQ(parse_meta(write_meta(record)).value().hero_image, "hero.png");

    // An explicit null reads as no hero, while a number is a type error.
    EXPECT_FALSE(parse_meta("{\"name\": \"A\", \"heroImage\": null}").value().hero_image);
    EXPECT_EQ(parse_meta("{\"name\": \"A\", \"heroImage\": 3}").error(), "invalid type: integer `3`, expected a string");
}

// Padding is optional but must complete the last group when present: "TQ" and "TQ==" decode, while
// "TQ=" and "TQ===" are refused. Line breaks and spaces are skipped, padding may only end the
// text, and URL-safe characters are refused.
TEST(Base64, DecodesStandardTextAndRefusesEverythingElse) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", ""},
        {"TQ==", "M"},
        {"TWE=", "Ma"},
        {"TWFu", "Man"},
        {"TQ", "M"},
        {"TWE", "Ma"},
        {"TW\nFu\r\n", "Man"},
        {"//79", "\xFF\xFE\xFD"},
        {"TQ=", std::nullopt},
        {"TQ===", std::nullopt},
        {"T", std::nullopt},
        {"TQ==TQ==", std::nullopt},
        {"-_-_", std::nullopt},
        {"TW Fu", "Man"},
        {"TWFu!", std::nullopt},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(decode_base64(text), bytes) << text;
}

// set_hero_image only records the name: all three files keep their contents. The scan lists the
// hero apart, so foundation holds a.png and b.png but not c.png.
TEST_F(Foundation, SettingTheHeroRecordsAnImageAlreadyInFoundationAndTouchesNoImage) {
    ASSERT_TRUE(create_person("Vicki", "red hair").ok());
    for (const char* name : {"a.png", "b.png", "c.png"})
        write_text(item("Characters/Vicki/Foundation/") + name, name);
    ASSERT_TRUE(set_hero_image("personen", "Vicki", "c.png").ok());
    EXPECT_EQ(record("Characters/Vicki").hero_image, "c.png");
    EXPECT_EQ(record("Characters/Vicki").short_prompt, "red hair");
    const Json person = Json::parse(scan_structure().value())["personen"][0];
    EXPECT_EQ(person["heroImage"], asset_url_for_path(item("Characters/Vicki/Foundation/c.png")));
    EXPECT_EQ(person["foundation"], Json({asset_url_for_path(item("Characters/Vicki/Foundation/a.png")),
                                          asset_url_for_path(item("Characters/Vicki/Foundation/b.png"))}));
    for (const char* name : {"a.png", "b.png", "c.png"})
        EXPECT_EQ(read_text(item("Characters/Vicki/Foundation/") + name), name);

    EXPECT_TRUE(call("set_hero_image", Json{{"itemType", "personen"}, {"name", "Vicki"}, {"filename", "a.png"}}).ok());
    EXPECT_EQ(record("Characters/Vicki").hero_image, "a.png");
}

// Each refusal has a different reason: a missing file, a path out of Foundation to an existing
// file, a non-image, an unknown item, the wrong kind or an invalid name. None of them changes the
// record.
TEST_F(Foundation, SettingTheHeroRefusesWhatIsNotAnImageOfTheItemAndChangesNothing) {
    ASSERT_TRUE(create_location("Moon", "").ok());
    write_text(item("Locations/Moon/Foundation/a.png"), "a");
    write_text(item("Locations/Moon/Angles/side.png"), "a");
    write_text(item("Locations/Moon/Foundation/notes.txt"), "a");
    const std::string before = read_text(item("Locations/Moon/_meta.json"));
    const struct {
        const char* item_type;
        const char* name;
        const char* filename;
        const char* message;
    } refused[] = {
        {"orte", "Moon", "missing.png", "\"missing.png\" does not exist in Foundation"},
        {"orte", "Moon", "../Angles/side.png", "Invalid name \"../Angles/side.png\""},
        {"orte", "Moon", "notes.txt", "an image must end in"},
        {"orte", "Sun", "a.png", "The location \"Sun\" no longer exists"},
        {"personen", "Moon", "a.png", "The character \"Moon\" no longer exists"},
        {"orte", "..", "a.png", "Invalid"},
    };
    for (const auto& one : refused) {
        const auto result = set_hero_image(one.item_type, one.name, one.filename);
        ASSERT_FALSE(result.ok()) << one.filename;
        EXPECT_NE(result.error().find(one.message), std::string::npos) << result.error();
    }
    EXPECT_EQ(read_text(item("Locations/Moon/_meta.json")), before);

    // An unreadable record makes the command fail and is left as it was rather than replaced.
    write_text(item("Locations/Moon/_meta.json"), "{broken");
    EXPECT_FALSE(set_hero_image("orte", "Moon", "a.png").ok()) << "an unreadable record is not replaced";
    EXPECT_EQ(read_text(item("Locations/Moon/_meta.json")), "{broken");
}

/*
 * Exercises the shared helpers: asset URL encoding with invalid UTF-8 replaced first, UTF-8 repair
 * by maximal subparts, percent decoding, media kinds by extension, strict JSON parsing and
 * ASCII-escaped JSON output, item-name checks, and atomic file writes. The file-writing tests each
 * work in a fresh TempFolder and check both the contents and that no extra file is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/item_name.h"
#include "common/json.h"
#include "common/media_kind.h"
#include "common/utf8.h"
#include "support/temp_library.h"

using namespace fig;
using fig::testing::TempFolder;

TEST(AssetUrl, EncodesEveryByteButUnreservedOnes) {
    EXPECT_EQ(asset_url_for_path("/Users/me/AI Library/Locations/Raumschiff Kapella/Foundation/01 hero.png"),
              "asset://localhost/%2FUsers%2Fme%2FAI%20Library%2FLocations%2FRaumschiff%20Kapella%2FFoundation%2F01%20hero.png");
    EXPECT_EQ(asset_url_for_path("/a/\xC3\xAB-._~!%'\"<>"), "asset://localhost/%2Fa%2F%C3%AB-._~%21%25%27%22%3C%3E");
}

TEST(AssetUrl, InvalidUtf8IsReplacedBeforeEncoding) {
    // A lone 0xFF byte becomes U+FFFD (EF BF BD); a truncated sequence becomes one U+FFFD.
    EXPECT_EQ(asset_url_for_path("/x\xFFy"), "asset://localhost/%2Fx%EF%BF%BDy");
    // The truncated sequence E2 82 is one maximal subpart, so it yields a single replacement, not
    // two.
    EXPECT_EQ(asset_url_for_path("/x\xE2\x82"), "asset://localhost/%2Fx%EF%BF%BD");
}

// A prefix that could still begin a valid character becomes one U+FFFD, as with the cut-off F0 9F
// 98. Bytes that can never be part of a valid character, as in an overlong form or a surrogate,
// are each replaced on their own.
TEST(Utf8, ReplacementFollowsMaximalSubparts) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong: each byte invalid
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98", "a\xEF\xBF\xBD"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(to_valid_utf8(input), expected) << input;
}

// A "%" must be followed by two hex digits wherever it appears, including at the very end
// ("abc%4").
TEST(PercentDecode, RejectsBrokenEscapes) {
    EXPECT_EQ(percent_decode("%2Fa%20b").value(), "/a b");
    for (const char* broken : {"%", "%2", "%zz", "abc%4"})
        EXPECT_FALSE(percent_decode(broken).ok()) << broken;
}

// Only the text after the last dot counts, ignoring case: "a.tar.webp" is Image and "x.png.txt"
// None. A leading dot alone (".png") gives no extension, "..png" does, "trailing." has an empty
// one, and "jpe" is not a known extension.
TEST(MediaKind, ByLastExtensionIgnoringCase) {
    const std::pair<const char*, MediaKind> cases[] = {
        {"cover.JPEG", MediaKind::Image}, {".png", MediaKind::None},     {"notes", MediaKind::None},
        {"intro.MP4", MediaKind::Video},  {"take.FLAC", MediaKind::Audio}, {"a.tar.webp", MediaKind::Image},
        {"x.png.txt", MediaKind::None},   {"trailing.", MediaKind::None},  {"..png", MediaKind::Image},
        {"clip.WebM", MediaKind::Video},  {"voice.m4a", MediaKind::Audio}, {"pic.jpe", MediaKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(media_kind_of(name), kind) << name;
}

// A key repeated within one object is refused at any depth, and the error names the key.
// Non-whitespace after the first value, invalid UTF-8 in a string, and 100000 nested brackets are
// also refused.
TEST(StrictJson, RefusesDuplicateKeysAndTrailingText) {
    EXPECT_TRUE(parse_json_strict("{\"a\": {\"b\": 1}, \"c\": [1, 2]}  \n").ok());
    const auto duplicate = parse_json_strict("{\"a\": 1, \"b\": {\"x\": 1, \"x\": 2}}");
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error(), "duplicate field `x`");
    EXPECT_FALSE(parse_json_strict("{} {}").ok());
    EXPECT_FALSE(parse_json_strict("{\"a\": 1} x").ok());
    EXPECT_FALSE(parse_json_strict("{\"a\": \"\xFF\"}").ok());
    EXPECT_FALSE(parse_json_strict(std::string(100000, '[')).ok());
    // The same key in sibling objects is fine.
    EXPECT_TRUE(parse_json_strict("[{\"x\": 1}, {\"x\": 2}]").ok());
}

TEST(AsciiJson, WritesEveryCharacterPastAsciiAsEscapesAndReadsBackTheSame) {
    struct Case {
        std::string json;
        std::string ascii;
    };
    const std::vector<Case> cases = {
        {R"({"name":"Ann","n":[1,2.5,null]})", R"({"name":"Ann","n":[1,2.5,null]})"},
        {"{\"name\":\"Zo\xC3\xAB\"}", R"({"name":"Zo\u00eb"})"},
        {"[\"\xE2\x80\x94\",\"a\\\"\xC3\x9F\"]", R"(["\u2014","a\"\u00df"])"},
        {"\"\xF0\x9F\x98\x80!\"", R"("\ud83d\ude00!")"},                  // past U+FFFF: a surrogate pair
        {"\"a\xFF" "b\xC3\"", R"("a\ufffdb\ufffd")"},                      // bytes that start no character
        {"\"\xED\xA0\x80\xC0\xAF\"", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},  // a surrogate, an overlong
    };
    for (const Case& test : cases) {
        const std::string ascii = ascii_json(test.json);
        EXPECT_EQ(ascii, test.ascii) << test.json;
        EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        // Only valid UTF-8 can be compared by parsing, since the strict parser refuses the
        // original otherwise. The escaped form must parse to the same value.
        if (is_valid_utf8(test.json)) {
            const auto original = parse_json_strict(test.json);
            const auto escaped = parse_json_strict(ascii);
            ASSERT_TRUE(original.ok() && escaped.ok()) << test.json;
            EXPECT_EQ(original.value(), escaped.value());
        }
    }
}

// The errors name the type and value found. For an array, the error names its first wrong element
// rather than the array.
TEST(StrictJson, DescribesTypeMismatches) {
    EXPECT_EQ(decode_string(Json(5)).error(), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(decode_string(Json(nullptr)).error(), "invalid type: null, expected a string");
    EXPECT_EQ(decode_string_array(Json("x")).error(), "invalid type: string \"x\", expected a sequence");
    EXPECT_EQ(decode_string_array(Json::parse("[\"a\", true]")).error(),
              "invalid type: boolean `true`, expected a string");
}

TEST(ItemName, RefusesAnythingButOneFolderName) {
    // The NUL case is built with an explicit length of 3, so the NUL stays inside the string. Each
    // refusal says "Invalid name" and quotes the name.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../x", "/", std::string("a\0b", 3)}) {
        const auto checked = check_item_name(name);
        ASSERT_FALSE(checked.ok()) << name;
        EXPECT_NE(checked.error().find("Invalid name"), std::string::npos);
    }
    EXPECT_NE(check_item_name("a/b").error().find("\"a/b\""), std::string::npos);
    for (const char* name : {"Vicki", "...", ".hidden", "a\\b", "Zoë \"Z\" <x>"})
        EXPECT_TRUE(check_item_name(name).ok()) << name;
}

// After each successful write only file.json remains, so the temporary file used for the
// replacement is gone.
TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder / "file.json";
    ASSERT_TRUE(write_file_atomically(path, "first").ok());
    ASSERT_TRUE(write_file_atomically(path, "second").ok());
    EXPECT_EQ(fig::testing::read_text(path), "second");
    EXPECT_EQ(fig::testing::folder_names(folder.path()), std::vector<std::string>{"file.json"});
}

TEST(AtomicWrite, NoOverwriteKeepsTheExistingFile) {
    TempFolder folder;
    const std::string path = folder / "file.json";
    fig::testing::write_text(path, "precious");
    const auto written = write_file_atomically(path, "new", Overwrite::No);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("File exists"), std::string::npos);
    EXPECT_EQ(fig::testing::read_text(path), "precious");
    EXPECT_EQ(fig::testing::folder_names(folder.path()).size(), 1u);
}

// Root bypasses folder permissions, so the write would succeed and the test would prove nothing.
TEST(AtomicWrite, FailureLeavesTheOldContents) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    TempFolder folder;
    const std::string path = folder / "file.json";
    fig::testing::write_text(path, "old");
    ::chmod(folder.path().c_str(), 0555);
    // The folder is made read-only so the write fails. Permissions are restored before any ASSERT
    // can end the test early, so the TempFolder can still be removed.
    const auto written = write_file_atomically(path, "new");
    ::chmod(folder.path().c_str(), 0755);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos);
    EXPECT_EQ(fig::testing::read_text(path), "old");
}

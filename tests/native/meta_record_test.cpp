/*
 * Tests parse_meta and write_meta for an item's _meta.json. Missing list and prompt fields default
 * to empty. Unknown keys survive and are written back after the known ones. Wrongly typed,
 * duplicate or malformed input fails with a message. Writing gives a fixed pretty form with
 * two-space indents.
 */
#include <gtest/gtest.h>

#include "library/meta_record.h"

using namespace fig;

TEST(MetaReader, DefaultsAndIgnoredKeys) {
    const auto only_name = parse_meta("{\"name\": \"Vicki\"}");
    ASSERT_TRUE(only_name.ok());
    EXPECT_EQ(only_name.value().name, "Vicki");
    EXPECT_EQ(only_name.value().short_prompt, "");
    EXPECT_TRUE(only_name.value().personen.empty());
    EXPECT_TRUE(only_name.value().prompt_history.empty());

    // Whitespace after the closing brace is accepted. The foreign key "mood" is kept even though
    // its value is null.
    const auto extra = parse_meta("{\"name\": \"A\", \"mood\": null, \"shortPrompt\": \"x\"}\n\t ");
    ASSERT_TRUE(extra.ok());
    // The known keys are written in a fixed order (name, shortPrompt, personen, orte,
    // promptHistory), and the empty lists are written out in full.
    EXPECT_EQ(write_meta(extra.value()),
              "{\n  \"name\": \"A\",\n  \"shortPrompt\": \"x\",\n  \"personen\": [],\n  \"orte\": [],\n"
              "  \"promptHistory\": [],\n  \"mood\": null\n}")
        << "keys of other tools are written back after ours";
}

TEST(MetaReader, UnreadableFiles) {
    // Rows with a message must fail with exactly that text. Rows with nullptr only need some
    // non-empty error: trailing text, an unclosed object, binary data and empty text. Duplicate
    // keys are refused inside promptHistory entries too.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"name\": \"A\", \"shortPrompt\": null}", "invalid type: null, expected a string"},
        {"{\"shortPrompt\": \"x\"}", "missing field `name`"},
        {"{\"name\": \"A\", \"name\": \"B\"}", "duplicate field `name`"},
        {"{\"name\": \"A\", \"personen\": [\"x\", 1]}", "invalid type: integer `1`, expected a string"},
        {"{\"name\": \"A\", \"promptHistory\": [{\"prompt\": \"p\"}]}", "missing field `timestamp`"},
        {"{\"name\": \"A\", \"promptHistory\": [{\"prompt\": \"p\", \"timestamp\": \"t\", \"prompt\": \"q\"}]}",
         "duplicate field `prompt`"},
        {"{\"name\": \"A\", \"orte\": {}}", "invalid type: map, expected a sequence"},
        {"[\"name\"]", "invalid type: sequence, expected an object"},
        {"{\"name\": \"A\"} trailing", nullptr},
        {"{\"name\": \"A\"", nullptr},
        {"\x89PNG\r\n\x1a\n", nullptr},
        {"", nullptr},
    };
    for (const auto& [text, message] : cases) {
        const auto parsed = parse_meta(text);
        ASSERT_FALSE(parsed.ok()) << text;
        if (message)
            EXPECT_EQ(parsed.error(), message) << text;
        else
            EXPECT_FALSE(parsed.error().empty());
    }
}

TEST(MetaWriter, ByteExactPrettyForm) {
    // The fields are given in write order. The repeated "A" in personen is kept as written.
    MetaRecord record{"Zoë \"Z\" / \\", "line\nbreak\ttab\x01", {"A", "A"}, {}, {{"old", "2025-03-07 09:05"}}};
    EXPECT_EQ(write_meta(record),
              "{\n"
              "  \"name\": \"Zoë \\\"Z\\\" / \\\\\",\n"
              "  \"shortPrompt\": \"line\\nbreak\\ttab\\u0001\",\n"
              "  \"personen\": [\n"
              "    \"A\",\n"
              "    \"A\"\n"
              "  ],\n"
              "  \"orte\": [],\n"
              "  \"promptHistory\": [\n"
              "    {\n"
              "      \"prompt\": \"old\",\n"
              "      \"timestamp\": \"2025-03-07 09:05\"\n"
              "    }\n"
              "  ]\n"
              "}");
    const auto round_trip = parse_meta(write_meta(record));
    ASSERT_TRUE(round_trip.ok());
    EXPECT_EQ(round_trip.value().name, record.name);
    EXPECT_EQ(round_trip.value().short_prompt, record.short_prompt);
}

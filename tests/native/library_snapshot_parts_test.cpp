// The last known library in parts: the first cards of a tab at once, then the rest, which
// together hold every item of the whole picture exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "index/process_index.h"
#include "library/name_order.h"
#include "library/scanner.h"
#include "library/snapshot_urls.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using namespace fig::testing;
namespace fs = std::filesystem;

// Each list is reversed and then sorted, so the comparator has to move every name into place. The
// lists cover several rules: numbers are compared by value ("Item 2" before "Item 10"), case does
// not decide ("Item 10", "item 11", "Item 100"), accented letters sort by their base letter, a
// space or hyphen comes before a letter, digits come before letters, and a non-Latin letter comes
// after the Latin ones.
TEST(NameOrder, SortsNamesAsThePageShowsThem) {
    // Each list in the order the page's numeric collator gives it.
    const std::vector<std::vector<std::string>> orders = {
        {"Item 1", "Item 2", "Item 10", "item 11", "Item 100"},
        {"Ann", "bob", "Cleo", "dora"},
        {"Ärger", "Bär", "Élodie", "Emil", "Zoë"},
        {"a b", "a-b", "ab", "abc"},
        {"007 Agent", "8 Ball", "Alpha"},
        {"R2", "R10", "R10a", "Rb"},
        {"Zed", "Ωmega"},
    };
    for (const auto& expected : orders) {
        std::vector<std::string> names = expected;
        // Without this reversal, an input that is already in order could pass even if the
        // comparator never reorders anything.
        std::reverse(names.begin(), names.end());
        std::sort(names.begin(), names.end(), name_order_before);
        EXPECT_EQ(names, expected);
    }
}

// Some names weigh the same under the collator because they differ only in case, a leading zero or
// an accent. std::sort still needs a strict weak order, and this test asks for more: no name comes
// before itself, and for any two different names exactly one comes first. Ties must therefore be
// broken by some further rule, even for the empty name and for bytes that start no character.
TEST(NameOrder, IsAStrictWeakOrderEvenForNamesThatWeighTheSame) {
    const std::vector<std::string> names = {"ann", "Ann", "ANN", "Item 02", "Item 2", "\xff\xfe", "\xc3", "", "É", "e"};
    for (const auto& a : names) {
        EXPECT_FALSE(name_order_before(a, a)) << a;
        for (const auto& b : names) {
            if (a != b) {
                // EXPECT_NE on the two directions needs exactly one of them to be true. If both
                // were true the order would not be asymmetric. If both were false, two different
                // names would count as equal, which this test does not allow.
                EXPECT_NE(name_order_before(a, b), name_order_before(b, a)) << a << " / " << b;
            }
        }
    }
}

// name_order_key must give a byte string whose plain std::string "<" agrees with name_order_before
// for every ordered pair. This includes a name paired with itself, where both sides must be false.
// The two 20-digit names need numbers longer than fit in a 64-bit integer to be compared by value:
// 99999999999999999999 must come before 100000000000000000000.
TEST(NameOrder, KeysCompareAsBytesExactlyAsNamesCompare) {
    // Every name of the tests above and a few that stress the key's own layout: long numbers,
    // a number against a letter at the same place, names where one starts the other, bytes
    // that start no character, and a NUL inside a name.
    const std::vector<std::string> names = {
        "Item 1", "Item 2", "Item 10", "item 11", "Item 100", "Item 02", "Item 2a", "Item 2 ", "Ann", "ann", "ANN",
        "bob", "Ärger", "Bär", "Élodie", "É", "e", "Emil", "Zoë", "a b", "a-b", "ab", "abc", "007 Agent", "8 Ball",
        "R2", "R10", "R10a", "Rb", "Zed", "Ωmega", "\xff\xfe", "\xc3", "", "x", "x1", "x01", "xa",
        "99999999999999999999", "100000000000000000000", std::string("a\0b", 3), "a\x7f", "\xef\xbf\xbf",
        "\xf4\x8f\xbf\xbf"};
    // The 44 names give 1936 ordered pairs. The name with a NUL is built with std::string(ptr, 3),
    // so the NUL and the "b" after it stay in the name; a plain literal would end at the NUL.
    for (const auto& a : names)
        for (const auto& b : names)
            EXPECT_EQ(name_order_key(a) < name_order_key(b), name_order_before(a, b)) << a << " / " << b;
}

// Fixture on LibraryTest's temporary library root. It writes items, asks for first parts, walks
// the further parts of a kind, and reads the folder names out of the answers.
class LibrarySnapshotParts : public LibraryTest {
protected:
    void add(const std::string& category, const std::string& name) {
        // An item is a folder under its category holding a _meta.json whose only field is "name".
        // Here the folder name and the record name are always the same.
        write_text(root() + "/" + category + "/" + name + "/_meta.json", to_compact_json(Json{{"name", name}}));
    }

    Json first(const std::string& kind, size_t count) {
        // Parses the first part of a kind, holding at most count cards. The tests below read its
        // "library", "places", "counts" and "since" fields.
        return Json::parse(library_snapshot_first_json(root(), kind, count));
    }

    // Every further part of kind from its start, in the order they come.
    std::vector<Json> parts(const std::string& kind, size_t limit) {
        std::vector<Json> answers;
        int64_t next = 0;
        // The loop starts at offset 0 and follows each answer's "next" until it is null. The cap
        // of 1000 answers turns a "next" that never becomes null into a failed assertion instead
        // of an endless loop.
        while (answers.size() < 1000) {
            answers.push_back(Json::parse(library_snapshot_part_json(root(), kind, next, limit)));
            if (answers.back().at("next").is_null())
                break;
            next = answers.back().at("next").get<int64_t>();
        }
        return answers;
    }

    static std::vector<std::string> folders(const Json& structure, const std::string& kind) {
        std::vector<std::string> names;
        for (const Json& item : structure.at(kind))
            names.push_back(item.value("folder", item.at("name").get<std::string>()));
        return names;
    }
};

// The characters alternate "Item " for odd numbers and "item " for even ones. The five smallest by
// name therefore mix cases, which checks that case does not decide the choice.
TEST_F(LibrarySnapshotParts, TheFirstPartHoldsATabsFirstCardsByNameAndTheCountsOfEveryKind) {
    for (int number = 1; number <= 25; ++number)
        add("Characters", (number % 2 ? "Item " : "item ") + std::to_string(number));
    add("Locations", "Harbour");
    add("Locations", "Ängsö");
    add("Projects", "Film");
    // Before the first scan_structure_json no snapshot is stored, so "library" is null.
    EXPECT_EQ(first("personen", 5).at("library"), Json(nullptr)) << "no whole scan stored yet";
    scan_structure_json(root());

    // Asked again after the scan, the same request now answers from the stored snapshot.
    const Json answer = first("personen", 5);
    // Chosen by name, answered in the order of the whole snapshot.
    std::vector<std::string> chosen = folders(answer.at("library"), "personen");
    // The whole snapshot's list is filtered down to the chosen folders. Comparing the result with
    // the answer shows the cards come in whole-snapshot order, not sorted by name.
    std::vector<std::string> in_whole_order;
    for (const std::string& folder : folders(Json::parse(library_snapshot_json(root())).at("library"), "personen"))
        if (std::find(chosen.begin(), chosen.end(), folder) != chosen.end())
            in_whole_order.push_back(folder);
    EXPECT_EQ(chosen, in_whole_order);
    std::sort(chosen.begin(), chosen.end(), name_order_before);
    // Numbers compare by value, so "Item 10" through "Item 19" stay out even though they start
    // like "Item 1".
    EXPECT_EQ(chosen, (std::vector<std::string>{"Item 1", "item 2", "Item 3", "item 4", "Item 5"}));
    EXPECT_EQ(answer.at("places").size(), 5u);
    EXPECT_TRUE(answer.at("library").at("orte").empty());
    EXPECT_TRUE(answer.at("library").at("projekte").empty());
    // The counts cover every kind even though only personen cards are sent. The Characters,
    // Locations and Projects folders appear here as personen, orte and projekte.
    EXPECT_EQ(answer.at("counts"), (Json{{"personen", 25}, {"orte", 2}, {"projekte", 1}}));
    // An equal "since" ties the first part to the same stored scan as the whole snapshot.
    EXPECT_EQ(answer.at("since"), Json::parse(library_snapshot_json(root())).at("since"));

    // More than there are, and another kind.
    std::vector<std::string> locations = folders(first("orte", 100).at("library"), "orte");
    // A plain byte sort is enough here, because the check only needs both locations to be present.
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(locations, (std::vector<std::string>{"Harbour", "Ängsö"}));

    // An item gone leaves the first cards and the counts.
    fs::remove_all(root() + "/Characters/item 2");
    // The rescan after the removal is what updates the stored snapshot. The first part reads that
    // stored snapshot, not the folders.
    scan_structure_json(root());
    const Json later = first("personen", 2);
    std::vector<std::string> later_chosen = folders(later.at("library"), "personen");
    std::sort(later_chosen.begin(), later_chosen.end(), name_order_before);
    // With "item 2" gone, the two smallest names are "Item 1" and "Item 3".
    EXPECT_EQ(later_chosen, (std::vector<std::string>{"Item 1", "Item 3"}));
    EXPECT_EQ(later.at("counts").at("personen"), 24);
    // A later scan that changed something answers with a larger "since".
    EXPECT_GT(later.at("since").get<int64_t>(), answer.at("since").get<int64_t>());
}

// Naming an item adds it to the first cards when it is not among them. It comes with its place in
// the whole list, and the name must match a folder of the requested kind exactly.
TEST_F(LibrarySnapshotParts, TheItemAnAddressOpensComesWithTheFirstCardsWhereverItStands) {
    for (int number = 1; number <= 30; ++number)
        add("Characters", "Item " + std::to_string(number));
    add("Locations", "Item 30");
    scan_structure_json(root());
    const auto whole_places = [&] {
        std::map<std::string, int64_t> places;
        // One part of limit 100 from offset 0 covers all 30 characters. This gives every folder's
        // place in the whole list.
        const Json answer = Json::parse(library_snapshot_part_json(root(), "personen", 0, 100));
        const std::vector<std::string> names = folders(answer.at("library"), "personen");
        for (size_t at = 0; at < names.size(); ++at)
            places[names[at]] = answer.at("places").at(at).get<int64_t>();
        return places;
    }();
    const auto first_with = [&](const std::string& item) {
        return Json::parse(library_snapshot_first_json(root(), "personen", 3, ItemOrder::Name, item));
    };
    struct Case {
        std::string item;
        std::vector<std::string> expected;  // sorted by name
    };
    // "Item 30" lies beyond the first three, so a fourth card is added. "Item 2" is already among
    // them and is not sent twice. "Nobody" is no folder, so nothing is added. "item 30" weighs the
    // same as "Item 30" by name, but the folder lookup is exact, so nothing is added.
    const std::vector<Case> cases = {
        {"Item 30", {"Item 1", "Item 2", "Item 3", "Item 30"}},  // far beyond the first cards
        {"Item 2", {"Item 1", "Item 2", "Item 3"}},              // among them: once
        {"Nobody", {"Item 1", "Item 2", "Item 3"}},              // none: nothing more
        {"item 30", {"Item 1", "Item 2", "Item 3"}},             // a folder name is exact
    };
    for (const auto& [item, expected] : cases) {
        const Json answer = first_with(item);
        std::vector<std::string> names = folders(answer.at("library"), "personen");
        ASSERT_EQ(answer.at("places").size(), names.size()) << item;
        for (size_t at = 0; at < names.size(); ++at)
            EXPECT_EQ(answer.at("places").at(at).get<int64_t>(), whole_places.at(names[at])) << item << ": " << names[at];
        EXPECT_TRUE(std::is_sorted(answer.at("places").begin(), answer.at("places").end())) << item;
        // A Locations folder is also named "Item 30". An empty orte list shows the lookup is bound
        // to the requested kind.
        EXPECT_TRUE(answer.at("library").at("orte").empty()) << item << ": another kind's item of that name";
        std::sort(names.begin(), names.end(), name_order_before);
        EXPECT_EQ(names, expected) << item;
    }
    // Gone since: no longer answered.
    fs::remove_all(root() + "/Characters/Item 30");
    scan_structure_json(root());
    // Once a rescan drops the folder, naming it adds no card, and the answer is just the three
    // first cards.
    EXPECT_EQ(folders(first_with("Item 30").at("library"), "personen").size(), 3u);
}

// The sizes come from this setup: nine characters plus the odd folder make 10 personen; nine
// locations minus L4 make 8 orte; and there is 1 project.
TEST_F(LibrarySnapshotParts, TheFurtherPartsAddUpToTheWholeSnapshotWithEveryItemOnce) {
    for (int number = 0; number < 9; ++number) {
        add("Characters", "C" + std::to_string(number));
        add("Locations", "L" + std::to_string(number));
    }
    add("Projects", "P");
    // A folder name that is no text still comes once and ends no part early.
    make_folders(root() + "/Characters/odd \xff name");
    scan_structure_json(root());
    // L4 disappears only in the second scan, so the parts must come from the latest stored scan.
    fs::remove_all(root() + "/Locations/L4");
    scan_structure_json(root());
    const Json whole = Json::parse(library_snapshot_json(root())).at("library");

    // Limits that end a part inside the list, exactly at its end, and beyond it: the parts
    // together are the kind's list of the whole snapshot, in its order.
    const std::map<std::string, size_t> sizes = {{"personen", 10}, {"orte", 8}, {"projekte", 1}};
    for (const auto& [kind, size] : sizes) {
        const std::vector<std::string> expected = folders(whole, kind);
        ASSERT_EQ(expected.size(), size) << kind;
        // The limits end a part inside the list (1 and 3), exactly at its end (size), and past it
        // (size + 1 and 500).
        for (const size_t limit : {size_t{1}, size_t{3}, size, size + 1, size_t{500}}) {
            std::vector<std::string> seen;
            std::vector<int64_t> places;
            const std::vector<Json> answers = parts(kind, limit);
            for (const Json& answer : answers) {
                for (const std::string& folder : folders(answer.at("library"), kind))
                    seen.push_back(folder);
                for (const Json& place : answer.at("places"))
                    places.push_back(place.get<int64_t>());
                for (const char* other : {"personen", "orte", "projekte"}) {
                    if (other != kind) {
                        // Only the asked kind may fill a part; the other kinds' lists stay present
                        // but empty.
                        EXPECT_TRUE(answer.at("library").at(other).empty()) << other << " in a part of " << kind;
                    }
                }
            }
            EXPECT_EQ(seen, expected) << kind << ", parts of " << limit;
            EXPECT_EQ(places.size(), seen.size());
            // Ascending places across all parts show the parts come in whole-snapshot order
            // without overlap.
            EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
            // For personen with limit 3, the parts hold 3, 3, 3 and 1 cards, and 10/3 + 1 = 4.
            // With limit 10, one full part still has a non-null "next", and an empty last part
            // follows: 10/10 + 1 = 2.
            EXPECT_EQ(answers.size(), size / limit + 1) << kind << ", parts of " << limit;
        }
    }
}

// with_media_urls_below strips the base only from string values under media keys at the top level
// of a record. It leaves names, prompts, tags, nested objects and URLs of another root as they
// are.
TEST(SnapshotUrls, MediaUrlsBelowTheBaseLoseItAndNothingElseChanges) {
    const std::string base = "asset://localhost/%2Flib%2FCharacters%2F";
    const std::string url = base + "Ann%2FShots%2Fa.png";
    struct Case {
        std::string record;
        std::string expected;
    };
    // An array element that is not a string, a truncated record, a top-level array and empty text
    // all come back unchanged. Whitespace around the tokens is accepted and kept.
    const std::vector<Case> cases = {
        {R"({"name":"Ann","heroImage":")" + url + R"(","angles":[],"shots":[")" + url + R"(",")" + url + R"("],"foundation":[]})",
         R"({"name":"Ann","heroImage":"Ann%2FShots%2Fa.png","angles":[],"shots":["Ann%2FShots%2Fa.png","Ann%2FShots%2Fa.png"],"foundation":[]})"},
        // A prompt, a tag or a name that begins with the base is no media URL.
        {R"({"name":")" + url + R"(","shortPrompt":")" + url + R"(","tags":[")" + url + R"("],"heroImage":null})",
         R"({"name":")" + url + R"(","shortPrompt":")" + url + R"(","tags":[")" + url + R"("],"heroImage":null})"},
        // Another root's URL stays whole; escapes and nesting elsewhere are copied as they are.
        {R"({"name":"A "q" \ b","x":{"shots":[")" + url + R"("]},"voiceFiles":["asset://localhost/%2Fother%2Fv.mp3"],"modified":17})",
         R"({"name":"A "q" \ b","x":{"shots":[")" + url + R"("]},"voiceFiles":["asset://localhost/%2Fother%2Fv.mp3"],"modified":17})"},
        {R"( { "shots" : [ ")" + url + R"(" ] } )", R"( { "shots" : [ "Ann%2FShots%2Fa.png" ] } )"},
        // Not the form expected: answered as it stands.
        {R"({"shots":[")" + url + R"(",7]})", R"({"shots":[")" + url + R"(",7]})"},
        {R"({"shots":[")" + url, R"({"shots":[")" + url},
        {R"(["shots"])", R"(["shots"])"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_media_urls_below(c.record, base), c.expected) << c.record;
    }
    // An empty base strips nothing.
    EXPECT_EQ(with_media_urls_below(cases[0].record, ""), cases[0].record);
    // The base is the asset URL of the root with each slash percent-encoded, ending in an encoded
    // slash after the category.
    EXPECT_EQ(category_url_base("/lib", "Characters"), base);
}

// Parts send media URLs relative to the base of each answer. Putting that base back must rebuild
// records equal to the whole snapshot's records, field for field and in order.
TEST_F(LibrarySnapshotParts, PartsWithMediaGiveBackTheWholeSnapshotsRecordsOnceTheirUrlsAreWhole) {
    // Names that need encoding, media of every kind, and a record whose prompt begins with
    // the base the parts name.
    const std::string base = category_url_base(root(), "Characters");
    add("Characters", "Zoë 1");
    add("Characters", "B&B %20");
    write_text(root() + "/Characters/Tricky/_meta.json",
               to_compact_json(Json{{"name", "Tricky"}, {"shortPrompt", base + "Tricky%2Fnot-a-url"}}));
    for (const char* item : {"Zoë 1", "B&B %20", "Tricky"}) {
        for (const char* file : {"Foundation/hero.png", "Foundation/more é.png", "Angles/a.png", "Shots/s 1.png",
                                 "Voice/take.mp3"})
            write_text(root() + "/Characters/" + item + "/" + file, "x");
    }
    add("Projects", "Film");
    write_text(root() + "/Projects/Film/Shots/one.png", "x");
    scan_structure_json(root());
    const Json whole = Json::parse(library_snapshot_json(root())).at("library");

    const auto made_whole = [](Json record, const std::string& part_base) {
        for (const std::string_view key : media_url_keys) {
            const std::string name(key);
            if (!record.contains(name))
                continue;
            Json& value = record[name];
            const auto expand = [&](Json& url) {
                if (url.is_string() && url.get<std::string>().rfind("asset://", 0) != 0)
                    url = part_base + url.get<std::string>();
            };
            if (value.is_array())
                for (Json& url : value)
                    expand(url);
            else
                expand(value);
        }
        return record;
    };
    for (const char* kind : {"personen", "projekte"}) {
        std::vector<Json> records;
        size_t sent = 0;
        for (const Json& answer : parts(kind, 2)) {
            sent += answer.at("library").dump().size();
            for (const Json& record : answer.at("library").at(kind))
                records.push_back(made_whole(record, answer.at("base").get<std::string>()));
        }
        EXPECT_EQ(Json(records), whole.at(kind)) << kind;
        EXPECT_LT(sent, whole.at(kind).dump().size()) << kind;
    }
}

}  // namespace
}  // namespace fig

// The items in the library index: the last known library at once, and a reconciliation that
// reads only the items whose folders moved and names every change, whatever happened to the
// folders while no host ran.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "common/asset_url.h"
#include "common/json.h"
#include "imagedata/generation_command.h"
#include "index/image_index.h"
#include "index/index_commands.h"
#include "index/index_location.h"
#include "index/process_index.h"
#include "library/scanner.h"
#include "support/image_fixtures.h"
#include "support/fresh_scan.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using namespace fig::testing;
namespace fs = std::filesystem;

std::string meta_json(const std::string& name, const std::string& short_prompt) {
    return to_compact_json(Json{{"name", name}, {"shortPrompt", short_prompt}});
}

std::string parameters_png(const std::string& prompt) {
    return png_file({png_text_chunk("parameters", prompt + "\nSteps: 20, Sampler: Euler, Seed: 1, Model: m1")});
}

void set_time(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// kind -> folder -> record: the items of a structure, whatever order they came in.
using ItemsByFolder = std::map<std::string, std::map<std::string, Json>>;

ItemsByFolder by_folder(const Json& structure) {
    ItemsByFolder items;
    for (const char* kind : {"personen", "orte", "projekte"})
        for (const Json& item : structure.at(kind))
            items[kind][item.value("folder", item.at("name").get<std::string>())] = item;
    return items;
}

// One change named by a reconciliation: kind/folder, and whether the item is there.
using ChangeList = std::set<std::pair<std::string, bool>>;

class LibraryIndexItems : public LibraryTest {
protected:
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    void make_library() {
        write_text(path("Characters/Ann/_meta.json"), meta_json("Ann", "red coat"));
        write_text(path("Characters/Ann/Foundation/hero.png"), parameters_png("Ann, first"));
        write_text(path("Characters/Bob/_meta.json"), meta_json("Bob", "blue hat"));
        write_text(path("Locations/Harbour/_meta.json"), meta_json("Harbour", "fog"));
        write_text(path("Projects/Film/_meta.json"),
                   to_compact_json(Json{{"name", "Film"}, {"personen", {"Ann"}}, {"orte", Json::array()}}));
        make_folders(path("Projects/Film/Shots"));
    }

    // Every file and folder below the root to one time a day back, so the stamps are trusted.
    void age_everything() {
        base_ = ::time(nullptr) - 86400;
        set_time(root(), base_);
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            set_time(entry.path().string(), base_);
    }

    // What a change just touched to a time of its own, older than the trust window, while all
    // else keeps its time: as if the change had happened long before the start.
    void age_recent_changes() {
        const time_t moment = base_ + 60 * ++round_;
        const time_t recent = ::time(nullptr) - 600;
        const auto age = [&](const std::string& file) {
            struct stat status {};
            if (::lstat(file.c_str(), &status) == 0 && status.st_mtim.tv_sec > recent)
                set_time(file, moment);
        };
        age(root());
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            age(entry.path().string());
    }

    Json snapshot() { return Json::parse(library_snapshot_json(root())); }

    Json fresh_scan() { return testing::fresh_scan(root(), cache_home()); }

    static ChangeList change_list(const Json& event) {
        ChangeList changes;
        for (const Json& change : event.at("items"))
            changes.insert({change.at("kind").get<std::string>() + "/" + change.at("name").get<std::string>(),
                            !change.at("item").is_null()});
        return changes;
    }

    static const Json* changed_item(const Json& event, const std::string& kind, const std::string& name) {
        for (const Json& change : event.at("items"))
            if (change.at("kind") == kind && change.at("name") == name)
                return &change.at("item");
        return nullptr;
    }

    time_t base_ = 0;
    int round_ = 0;
};

// Every start in the table is a new process: nothing in memory, the index on disk.
TEST_F(LibraryIndexItems, AStartShowsTheLastKnownLibraryAndReconcilesWhatChangedWhileNoHostRan) {
    make_library();
    age_everything();
    EXPECT_EQ(snapshot()["library"], Json(nullptr)) << "no whole scan stored yet";
    const Json first = Json::parse(scan_structure().value());
    EXPECT_EQ(by_folder(snapshot()["library"]), by_folder(first));

    struct Case {
        const char* what;
        std::function<void()> change;
        ChangeList expected;
        std::function<void(const Json& event)> check;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, {}, nullptr},
        {"an item added",
         [&] { write_text(path("Characters/Cleo/_meta.json"), meta_json("Cleo", "green scarf")); },
         {{"personen/Cleo", true}},
         [&](const Json& event) { EXPECT_EQ(changed_item(event, "personen", "Cleo")->at("shortPrompt"), "green scarf"); }},
        {"an item removed", [&] { fs::remove_all(path("Characters/Bob")); }, {{"personen/Bob", false}}, nullptr},
        {"a folder renamed by hand",
         [&] { fs::rename(path("Locations/Harbour"), path("Locations/Port")); },
         {{"orte/Harbour", false}, {"orte/Port", true}},
         [&](const Json& event) {
             const Json* port = changed_item(event, "orte", "Port");
             EXPECT_EQ(port->at("folder"), "Port");
             EXPECT_EQ(port->at("name"), "Harbour");
         }},
        {"a record rewritten, same size",
         [&] { write_text(path("Characters/Ann/_meta.json"), meta_json("Ann", "red hat!")); },
         {{"personen/Ann", true}},
         [&](const Json& event) { EXPECT_EQ(changed_item(event, "personen", "Ann")->at("shortPrompt"), "red hat!"); }},
        {"a shot added to a project",
         [&] { write_text(path("Projects/Film/Shots/one.png"), parameters_png("Film, one")); },
         {{"projekte/Film", true}},
         [&](const Json& event) {
             EXPECT_EQ(changed_item(event, "projekte", "Film")->at("shots"),
                       Json::array({asset_url_for_path(path("Projects/Film/Shots/one.png"))}));
         }},
        {"a media folder removed",
         [&] { fs::remove_all(path("Characters/Ann/Foundation")); },
         {{"personen/Ann", true}},
         [&](const Json& event) { EXPECT_EQ(changed_item(event, "personen", "Ann")->at("heroImage"), Json(nullptr)); }},
        {"an item back under a folder name that was gone",
         [&] { write_text(path("Characters/Bob/_meta.json"), meta_json("Bob", "back again")); },
         {{"personen/Bob", true}},
         nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        close_library_index();
        const Json before = snapshot();
        const int64_t since = before.at("since").get<int64_t>();
        test.change();
        age_recent_changes();
        close_library_index();
        const uint64_t scanned_before = item_folders_scanned();
        const Json event = Json::parse(reconcile_library_json(root(), since));
        EXPECT_EQ(event.at("type"), "changed");
        EXPECT_EQ(event.at("everything"), false);
        EXPECT_EQ(change_list(event), test.expected);
        size_t present = 0;
        for (const auto& [key, there] : test.expected)
            present += there ? 1 : 0;
        EXPECT_EQ(item_folders_scanned() - scanned_before, present) << "only the changed items are read";
        if (test.check)
            test.check(event);
        // The next start shows what a scan without any index shows.
        close_library_index();
        const Json truth = fresh_scan();
        EXPECT_EQ(by_folder(snapshot().at("library")), by_folder(truth));
        EXPECT_EQ(by_folder(Json::parse(scan_structure_json(root()))), by_folder(truth));
    }
}

// A change in the same tick of the file system's clock as the scan leaves every stamp as it
// was; a time that recent is not trusted, so the next start reads the item anyway.
TEST_F(LibraryIndexItems, AChangeAsRecentAsTheScanIsNotTakenForUnchanged) {
    make_library();
    scan_structure_json(root());
    const int64_t since = snapshot().at("since").get<int64_t>();
    const std::string record = path("Characters/Ann/_meta.json");
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(record.c_str(), &file), 0);
    ASSERT_EQ(::stat(path("Characters/Ann").c_str(), &folder), 0);
    write_text(record, meta_json("Ann", "red hat!"));  // the same size
    const timespec file_times[2] = {file.st_mtim, file.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), file_times, 0), 0);
    close_library_index();
    const Json event = Json::parse(reconcile_library_json(root(), since));
    const Json* ann = changed_item(event, "personen", "Ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->at("shortPrompt"), "red hat!");
}

// The hosts' watcher and the scan_item command keep the rows: a page whose picture predates
// them learns of the change from the reconciliation even when another process stored it.
TEST_F(LibraryIndexItems, ChangesStoredByAnotherProcessAfterTheSnapshotReachThePage) {
    make_library();
    age_everything();
    scan_structure_json(root());
    const int64_t since = snapshot().at("since").get<int64_t>();
    write_text(path("Characters/Ann/_meta.json"), meta_json("Ann", "seen by a watcher"));
    fs::remove_all(path("Characters/Bob"));
    age_recent_changes();
    // Another host's watcher reports both.
    EXPECT_NE(scan_item_json(root(), "personen", "Ann").value().find("seen by a watcher"), std::string::npos);
    EXPECT_EQ(scan_item_json(root(), "personen", "Bob").value(), "null");
    const uint64_t scanned_before = item_folders_scanned();
    const Json event = Json::parse(reconcile_library_json(root(), since));
    EXPECT_EQ(item_folders_scanned(), scanned_before) << "the rows are up to date already";
    EXPECT_EQ(change_list(event), (ChangeList{{"personen/Ann", true}, {"personen/Bob", false}}));
    // A later picture holds them already.
    const Json later = snapshot();
    EXPECT_EQ(change_list(Json::parse(reconcile_library_json(root(), later.at("since").get<int64_t>()))), ChangeList{});
    EXPECT_EQ(by_folder(later.at("library")), by_folder(fresh_scan()));
}

// An image replaced in place changes no folder's time and nothing on the cards; its prompts
// are read anew all the same, as its own size and time moved.
TEST_F(LibraryIndexItems, AnImageReplacedWhileNoHostRanIsReadAgain) {
    make_library();
    age_everything();
    scan_structure_json(root());
    const std::string hero = path("Characters/Ann/Foundation/hero.png");
    const std::vector<std::string> images = {asset_url_for_path(hero)};
    EXPECT_NE(read_image_prompts_command(images).value().find("Ann, first"), std::string::npos);
    const int64_t since = snapshot().at("since").get<int64_t>();
    write_text(hero, parameters_png("Ann, second take"));
    set_time(hero, base_ + 5);
    close_library_index();
    EXPECT_EQ(change_list(Json::parse(reconcile_library_json(root(), since))), ChangeList{});
    const uint64_t reads_before = images_read_for_generation_data();
    EXPECT_NE(read_image_prompts_command(images).value().find("Ann, second take"), std::string::npos);
    EXPECT_EQ(images_read_for_generation_data() - reads_before, 1u);
}

// Rows of images no item holds any more go with the reconciliation that finds them gone.
TEST_F(LibraryIndexItems, RowsOfImagesGoneAreForgotten) {
    make_library();
    write_text(path("Characters/Bob/Shots/a.png"), parameters_png("Bob, a"));
    write_text(path("Locations/Harbour/Shots/b.png"), parameters_png("Harbour, b"));
    age_everything();
    scan_structure_json(root());
    const std::vector<std::string> images = {asset_url_for_path(path("Characters/Ann/Foundation/hero.png")),
                                             asset_url_for_path(path("Characters/Bob/Shots/a.png")),
                                             asset_url_for_path(path("Locations/Harbour/Shots/b.png"))};
    ASSERT_TRUE(read_image_prompts_command(images).ok());
    const auto rows = [&] { return library_index_for_root(root())->image_count().value(); };
    EXPECT_EQ(rows(), 3u);
    const int64_t since = snapshot().at("since").get<int64_t>();
    fs::remove(path("Characters/Ann/Foundation/hero.png"));
    fs::remove_all(path("Characters/Bob"));
    age_recent_changes();
    close_library_index();
    reconcile_library_json(root(), since);
    EXPECT_EQ(rows(), 1u) << "the harbour's image stays";
    EXPECT_NE(read_image_prompts_command(images).value().find("Harbour, b"), std::string::npos);
}

// An index not opened for 90 days belongs to a library moved or given up; opening any index
// removes such files, and nothing else.
TEST_F(LibraryIndexItems, IndexesOfRootsUnusedForLongAreRemoved) {
    const std::string folder = index_folder();
    make_folders(folder);
    const time_t long_ago = ::time(nullptr) - 91 * 86400;
    const std::string unused = folder + "/library-00000000000000aa.sqlite3";
    const std::string recent = folder + "/library-00000000000000bb.sqlite3";
    const std::string log_recent = folder + "/library-00000000000000cc.sqlite3";
    for (const std::string& file : {unused, recent, log_recent}) {
        write_text(file, "rows");
        write_text(file + "-wal", "log");
        write_text(file + ".lock", "");
        set_time(file, long_ago);
        set_time(file + "-wal", long_ago);
    }
    set_time(recent, ::time(nullptr) - 10 * 86400);
    set_time(log_recent + "-wal", ::time(nullptr) - 86400);
    write_text(folder + "/notes.txt", "not ours to remove");
    set_time(folder + "/notes.txt", long_ago);
    // The library's own index, unopened as long, is kept and marked used.
    const std::string own = index_file_for_root(root());
    ASSERT_TRUE(library_index_for_root(root()));
    close_library_index();
    set_time(own, long_ago);

    ASSERT_TRUE(library_index_for_root(root()));
    EXPECT_FALSE(exists(unused));
    EXPECT_FALSE(exists(unused + "-wal"));
    EXPECT_FALSE(exists(unused + ".lock"));
    EXPECT_TRUE(exists(recent));
    EXPECT_TRUE(exists(log_recent));
    EXPECT_TRUE(exists(folder + "/notes.txt"));
    struct stat status {};
    ASSERT_EQ(::stat(own.c_str(), &status), 0);
    EXPECT_GT(status.st_mtim.tv_sec, long_ago + 86400);
}

std::string generated_png(const std::string& prompt, const std::string& sampler, const std::string& model) {
    return png_file({png_text_chunk("parameters", prompt + "\nNegative prompt: blurry, red\nSteps: 20, Sampler: " + sampler +
                                                      ", Seed: " + std::to_string(prompt.size()) + ", Model: " + model)});
}

// Full-text search over the images' prompts and the generation-data filters and counts,
// each one query over the index, also through `invoke`.
TEST_F(LibraryIndexItems, TheIndexAnswersSearchesFiltersAndCounts) {
    const std::map<std::string, std::string> prompts = {
        {"Characters/Zoe/Shots/1.png", "Zoë in a red coat <lora:film grain:0.8>"},
        {"Characters/Zoe/Shots/2.png", "Zoë at the harbour, rain"},
        {"Locations/Port/Shots/3.png", "a red lighthouse <lora:film grain:1> <lora:fog:0.5>"},
        {"Locations/Port/Shots/4.png", "quoted \"words\" and a * star"},
    };
    std::vector<std::string> images;
    for (const auto& [relative, prompt] : prompts) {
        const bool second = relative.back() == 'g' && relative[relative.size() - 5] >= '3';
        write_text(path(relative), generated_png(prompt, second ? "DPM++ 2M" : "Euler", second ? "m2" : "m1"));
        images.push_back(asset_url_for_path(path(relative)));
    }
    ASSERT_TRUE(read_image_prompts_command(images).ok());
    const auto found = [&](ImageFilter filter) {
        const Json answer = Json::parse(find_images_command(filter).value());
        std::vector<std::string> names;
        for (const Json& url : answer.at("images"))
            names.push_back(url.get<std::string>().substr(url.get<std::string>().rfind("%2F") + 3));
        return names;
    };
    const auto text = [](const std::string& words) { return ImageFilter{.text = words}; };
    using Names = std::vector<std::string>;
    EXPECT_EQ(found(text("red")), (Names{"1.png", "3.png"})) << "negative prompts are not searched";
    EXPECT_EQ(found(text("ZOE harb")), Names{"2.png"}) << "accents and case aside, words from their start";
    EXPECT_EQ(found(text("\"words")), Names{"4.png"}) << "quotes are no query syntax";
    EXPECT_EQ(found(text("* OR NEAR(")), Names{}) << "nor are operators";
    EXPECT_EQ(found(ImageFilter{.model = "m2"}), (Names{"3.png", "4.png"}));
    EXPECT_EQ(found(ImageFilter{.lora = "film grain"}), (Names{"1.png", "3.png"}));
    EXPECT_EQ(found(ImageFilter{.text = "red", .sampler = "Euler", .lora = "film grain"}), Names{"1.png"});
    EXPECT_EQ(found(ImageFilter{}).size(), 4u);

    const auto counts = [&](const std::string& field, ImageFilter filter = {}) {
        return Json::parse(count_generation_data_command(field, filter).value()).at("counts");
    };
    EXPECT_EQ(counts("lora"), Json::parse(R"([{"value":"film grain","count":2},{"value":"fog","count":1}])"));
    EXPECT_EQ(counts("model", text("red")), Json::parse(R"([{"value":"m1","count":1},{"value":"m2","count":1}])"));
    EXPECT_EQ(count_generation_data_command("prompt", {}).error(),
              "Unknown field \"prompt\": expected generator, model, seed, sampler or lora");

    // An image rewritten with other words is found by its new ones only; one gone not at all.
    write_text(path("Characters/Zoe/Shots/1.png"), generated_png("Zoë in a green coat", "Euler", "m1"));
    ASSERT_TRUE(read_image_prompts_command(images).ok());
    EXPECT_EQ(found(text("red")), Names{"3.png"});
    EXPECT_EQ(found(text("green")), Names{"1.png"});
    EXPECT_EQ(counts("lora"), Json::parse(R"([{"value":"film grain","count":1},{"value":"fog","count":1}])"));
    scan_structure_json(root());
    fs::remove(path("Locations/Port/Shots/3.png"));
    scan_item_json(root(), "orte", "Port").value();
    EXPECT_EQ(found(text("red")), Names{});
    EXPECT_EQ(counts("lora"), Json::array());

    // The same questions through invoke, from the index another process made.
    close_library_index();
    const ProcessResult invoked =
        run_figurarium({"invoke", "count_generation_data", R"({"field":"sampler","text":"zoe"})"});
    EXPECT_EQ(invoked.exit_code, 0) << invoked.err;
    EXPECT_EQ(Json::parse(invoked.out), Json::parse(R"({"counts":[{"value":"Euler","count":2}]})"));
}

// Without a usable index the page is told to scan everything, and no snapshot is offered.
TEST_F(LibraryIndexItems, WithoutAUsableIndexThePageScansAsBefore) {
    make_library();
    write_text(cache_home() + "/blocked", "a file where a folder should be");
    ::setenv("XDG_CACHE_HOME", (cache_home() + "/blocked").c_str(), 1);
    close_library_index();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(by_folder(Json::parse(scan_structure_json(root()))).at("personen").size(), 2u);
    EXPECT_EQ(library_snapshot_json(root()), R"({"library":null})");
    EXPECT_EQ(reconcile_library_json(root(), 0), R"({"type":"changed","everything":true,"items":[]})");
    ::testing::internal::GetCapturedStderr();
}

// A kill at any moment of a reconciliation leaves an index the next start can use, and
// what it then shows is the library.
TEST_F(LibraryIndexItems, AKillDuringAReconciliationLeavesAUsableIndex) {
    for (int item = 0; item < 300; ++item)
        write_text(path("Characters/C" + std::to_string(item) + "/_meta.json"),
                   meta_json("C" + std::to_string(item), "prompt " + std::to_string(item)));
    const std::string file = index_file_for_root(root());
    for (const int delay_ms : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(delay_ms);
        close_library_index();
        ImageIndex::discard(file);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            while (true) {
                scan_structure_json(root());
                close_library_index();
                ImageIndex::discard(file);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const Json picture = snapshot();
        if (!picture.at("library").is_null()) {
            EXPECT_EQ(by_folder(picture.at("library")).at("personen").size(), 300u) << "a whole scan or none";
        }
        const Json event = Json::parse(reconcile_library_json(root(), 0));
        EXPECT_EQ(event.at("everything"), false);
        EXPECT_EQ(by_folder(snapshot().at("library")), by_folder(fresh_scan()));
    }
}

}  // namespace
}  // namespace fig

// The library index of image data: a cache in SQLite that is rebuilt whenever it cannot be
// trusted, shared by processes writing at once, usable after a kill, and the reason a start
// with an unchanged library reads no image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "common/asset_url.h"
#include "common/json.h"
#include "imagedata/generation_command.h"
#include "index/process_index.h"
#include "index/image_index.h"
#include "index/index_location.h"
#include "support/image_fixtures.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using namespace fig::testing;

constexpr const char* contents = "test-readers-1";

IndexedImage row(const std::string& path, uint64_t size = 100, uint64_t modified_ns = 1'700'000'000'123'456'789) {
    IndexedImage image;
    image.path = path;
    image.identity = {size, modified_ns};
    image.width = 832;
    image.height = 1216;
    image.generator = "ComfyUI";
    image.model = "model.safetensors";
    image.seed = "18446744073709551615";  // more than a double holds exactly
    image.sampler = "euler";
    image.prompt = "Zoë in a red coat, snow";
    image.negative_prompt = "blurry";
    image.loras = {"film grain", "detail"};
    image.search_prompts = "Zoë in a red coat, snow\nsecond pass";
    image.record_json = R"({"generator":"ComfyUI","prompt":"Zoë in a red coat, snow"})";
    return image;
}

std::unique_ptr<ImageIndex> open_index(const std::string& file, const std::string& root = "/library") {
    auto opened = ImageIndex::open(file, root, contents);
    EXPECT_TRUE(opened.ok()) << opened.error();
    return opened.ok() ? std::move(opened).value() : nullptr;
}

uint64_t count_of(ImageIndex& index) {
    const auto count = index.image_count();
    EXPECT_TRUE(count.ok()) << count.error();
    return count.ok() ? count.value() : 0;
}

// Runs sql on the file through a connection of its own; the first column of the first row.
std::string query(const std::string& file, const std::string& sql) {
    sqlite3* database = nullptr;
    std::string answer;
    if (sqlite3_open(file.c_str(), &database) == SQLITE_OK) {
        sqlite3_busy_timeout(database, 10000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW && sqlite3_column_text(statement, 0))
                answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            else if (step != SQLITE_ROW && step != SQLITE_DONE)
                answer = std::string("error: ") + sqlite3_errmsg(database);
        } else {
            answer = std::string("error: ") + sqlite3_errmsg(database);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return answer;
}

TEST(ImageIndexFile, KeepsRowsOnlyForTheSizeAndTimeTheyWereStoredFor) {
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    auto index = open_index(file);
    ASSERT_TRUE(index);
    IndexedImage bare = row("Characters/Ann/Shots/plain.png", 7, 8);
    bare.width.reset();
    bare.height.reset();
    bare.generator.reset();
    bare.model.reset();
    bare.seed.reset();
    bare.sampler.reset();
    bare.prompt.reset();
    bare.negative_prompt.reset();
    bare.loras.clear();
    bare.search_prompts.clear();
    bare.record_json.reset();
    ASSERT_TRUE(index->store({row("Characters/Zoë/Shots/one.png"), bare}).ok());

    EXPECT_EQ(index->find("Characters/Zoë/Shots/one.png", {100, 1'700'000'000'123'456'789}).value(),
              row("Characters/Zoë/Shots/one.png"));
    EXPECT_EQ(index->find("Characters/Ann/Shots/plain.png", {7, 8}).value(), bare);
    EXPECT_EQ(index->find("Characters/Zoë/Shots/one.png", {101, 1'700'000'000'123'456'789}).value(), std::nullopt);
    EXPECT_EQ(index->find("Characters/Zoë/Shots/one.png", {100, 1'700'000'000'123'456'790}).value(), std::nullopt);
    EXPECT_EQ(index->find("Characters/Zoë/Shots/two.png", {100, 1'700'000'000'123'456'789}).value(), std::nullopt);

    // A new version of the image replaces the row.
    ASSERT_TRUE(index->store({row("Characters/Zoë/Shots/one.png", 200, 9)}).ok());
    EXPECT_EQ(count_of(*index), 2u);
    EXPECT_TRUE(index->find("Characters/Zoë/Shots/one.png", {200, 9}).value());
    EXPECT_FALSE(index->find("Characters/Zoë/Shots/one.png", {100, 1'700'000'000'123'456'789}).value());

    // Private: the prompts of a library are nobody else's business.
    struct stat status {};
    ASSERT_EQ(::stat((cache / "index").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(query(file, "PRAGMA journal_mode"), "wal");
}

// What may be found where an index should be; each is replaced or emptied, never trusted.
TEST(ImageIndexFile, StartsAfreshFromAFileItCannotTrust) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
        std::string root = "/library";
        std::string contents_version = contents;
    };
    const auto run_sql = [](const std::string& sql) {
        return [sql](const std::string& file) {
            ImageIndex::discard(file);
            sqlite3* database = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
            sqlite3_close(database);
        };
    };
    const std::vector<Case> cases = {
        {"deleted", [](const std::string& file) { ImageIndex::discard(file); }},
        {"garbage bytes", [](const std::string& file) {
             ImageIndex::discard(file);
             write_text(file, std::string(8192, '\x5a') + "not a database at all");
         }},
        {"a database cut short", [](const std::string& file) { ASSERT_EQ(::truncate(file.c_str(), 100), 0); }},
        {"another layout version",
         run_sql("CREATE TABLE images(path TEXT, something_else BLOB); PRAGMA user_version = 99;")},
        {"another program's database", run_sql("CREATE TABLE notes(text TEXT);")},
        {"empty", [](const std::string& file) {
             ImageIndex::discard(file);
             write_text(file, "");
         }},
        {"made for another root", [](const std::string&) {}, "/another/library"},
        {"made by other readers", [](const std::string&) {}, "/library", "test-readers-2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder cache;
        const std::string file = cache / "index/library.sqlite3";
        {
            auto index = open_index(file);
            ASSERT_TRUE(index);
            ASSERT_TRUE(index->store({row("a.png"), row("b.png")}).ok());
        }
        test.spoil(file);
        auto opened = ImageIndex::open(file, test.root, test.contents_version);
        ASSERT_TRUE(opened.ok()) << opened.error();
        ImageIndex& index = *opened.value();
        EXPECT_EQ(count_of(index), 0u);
        EXPECT_EQ(query(file, "PRAGMA user_version"), std::to_string(image_index_schema_version));
        ASSERT_TRUE(index.store({row("c.png")}).ok());
        EXPECT_TRUE(index.find("c.png", row("c.png").identity).value());
    }

    // Only what was made by these readers for this root is kept.
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    ASSERT_TRUE(open_index(file)->store({row("a.png")}).ok());
    EXPECT_EQ(count_of(*open_index(file)), 1u);
}

// The first cards of a tab in each order the page sorts by come from the index's stored
// places, and an index of the layout before them gains them in place: its image data is kept,
// not read again.
TEST(ImageIndexFile, AnswersTheFirstItemsInEachOrderAndGainsTheOrdersInPlace) {
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    struct Stored {
        std::string folder;
        std::string record;
    };
    // In the order stored. "zed" shows the name "Aaron" (renamed outside the application); "odd"
    // holds a record that is no JSON.
    const std::vector<Stored> stored = {
        {"Item 10", R"({"name":"Item 10","heroImage":"h","angles":["a","b"],"modified":300})"},
        {"item 2", R"({"name":"item 2","heroImage":null,"foundation":["f",""],"modified":500})"},
        {"Zoë", R"({"name":"Zoë","heroImage":"h","foundation":["f","g"],"shots":["s"],"modified":100})"},
        {"zed", R"({"name":"Aaron","folder":"zed","modified":500})"},
        {"Élodie", R"({"name":"Élodie","angles":["a","b","c"]})"},
        {"odd", "not json"},
        {"Gone", R"({"name":"Gone","modified":900,"angles":["a","b","c","d","e"]})"},
    };
    {
        auto index = open_index(file);
        ASSERT_TRUE(index);
        std::vector<IndexedItem> items;
        for (const Stored& item : stored)
            items.push_back({"personen", item.folder, "1,2", item.record});
        items.push_back({"orte", "Aachen", "1,2", R"({"name":"Aachen","modified":999})"});
        ASSERT_TRUE(index->store_items(items, true).ok());
        ASSERT_TRUE(index->store_items({{"personen", "Gone", "", std::nullopt}}, false).ok());
        ASSERT_TRUE(index->store({row("Characters/Zoë/a.png")}).ok());
    }
    // Which items come first in each order, answered in the index's order (the order stored).
    struct Case {
        ItemOrder order;
        size_t count;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {ItemOrder::Name, 3, {"item 2", "zed", "Élodie"}},  // Aaron, Élodie, item 2
        {ItemOrder::Name, 100, {"Item 10", "item 2", "Zoë", "zed", "Élodie", "odd"}},
        {ItemOrder::Newest, 3, {"Item 10", "item 2", "zed"}},  // 500, 500 (stored first), 300
        {ItemOrder::Images, 2, {"Item 10", "Zoë"}},  // 4 pictures, then 3 (stored before Élodie's 3)
        {ItemOrder::Images, 4, {"Item 10", "item 2", "Zoë", "Élodie"}},
        {ItemOrder::Library, 2, {"Item 10", "item 2"}},
    };
    const auto check = [&](ImageIndex& index) {
        for (const Case& test : cases) {
            auto read = index.first_items("personen", test.count, test.order);
            ASSERT_TRUE(read.ok()) << read.error();
            std::vector<std::string> names;
            for (const IndexedItem& item : read.value().items)
                names.push_back(item.folder);
            EXPECT_EQ(names, test.expected) << static_cast<int>(test.order) << " first " << test.count;
        }
    };
    check(*open_index(file));

    // As the layout before: no places, no indexes of them.
    for (const char* step : {"DROP INDEX items_order", "DROP INDEX items_newest", "DROP INDEX items_images",
                             "ALTER TABLE items DROP COLUMN order_key", "ALTER TABLE items DROP COLUMN modified",
                             "ALTER TABLE items DROP COLUMN image_count", "PRAGMA user_version = 3"})
        ASSERT_EQ(query(file, step), "") << step;
    auto index = open_index(file);
    ASSERT_TRUE(index);
    EXPECT_EQ(query(file, "PRAGMA user_version"), std::to_string(image_index_schema_version));
    // The step rewrote every item; its log is not left for the next start to read back.
    struct stat log {};
    ASSERT_EQ(::stat((file + "-wal").c_str(), &log), 0);
    EXPECT_EQ(log.st_size, 0);
    EXPECT_EQ(count_of(*index), 1u);
    check(*index);
}

TEST(ImageIndexFile, FailsWithAReasonWhereNoFileCanBeMade) {
    TempFolder cache;
    write_text(cache / "not-a-folder", "x");
    const auto opened = ImageIndex::open(cache / "not-a-folder/index/library.sqlite3", "/library", contents);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error(), "");
}

struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
    explicit SavedVariable(const char* given) : name(given) {
        if (const char* current = std::getenv(name))
            value = current;
    }
    ~SavedVariable() {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
};

// A first scan of a big library is one large write. Its log must not stay behind, or every
// later start reads all of it back before answering anything.
TEST(ImageIndexFile, ALargeWriteLeavesNoLogBehind) {
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    auto index = open_index(file);
    ASSERT_TRUE(index);
    std::vector<IndexedItem> items;
    for (int number = 0; number < 2000; ++number)
        items.push_back({"personen", "Figure " + std::to_string(number), "1,2", std::string(1500, 'r')});
    ASSERT_TRUE(index->store_items(items, true).ok());
    struct stat log {};
    ASSERT_EQ(::stat((file + "-wal").c_str(), &log), 0);
    EXPECT_EQ(log.st_size, 0);
    EXPECT_EQ(query(file, "SELECT count(*) FROM items"), "2000");
}

TEST(ImageIndexFile, IsNamedForTheRootInTheCacheFolder) {
    const SavedVariable cache_home("XDG_CACHE_HOME");
    const SavedVariable home("HOME");
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    const std::string file = index_file_for_root("/home/ann/Figures");
    EXPECT_EQ(file.rfind("/somewhere/cache/morvaleth-figurarium/index/library-", 0), 0u) << file;
    EXPECT_EQ(file.size(), std::string("/somewhere/cache/morvaleth-figurarium/index/library-").size() + 16 + 8);
    EXPECT_NE(index_file_for_root("/home/ann/Figures2"), file);
    EXPECT_EQ(index_file_for_root("/home/ann/Figures"), file);
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(index_file_for_root("/r").rfind("/home/ann/.cache/morvaleth-figurarium/index/", 0), 0u);

    struct Case {
        std::string path;
        std::string root;
        std::optional<std::string> below;
    };
    const std::vector<Case> cases = {
        {"/lib/Characters/Ann/a.png", "/lib", "Characters/Ann/a.png"},
        {"/lib/Characters/Ann/a.png", "/lib/", "Characters/Ann/a.png"},
        {"/lib/a.png", "/lib", "a.png"},
        {"/library/a.png", "/lib", std::nullopt},
        {"/lib", "/lib", std::nullopt},
        {"/lib/", "/lib", std::nullopt},
        {"/lib/Characters/../a.png", "/lib", std::nullopt},
        {"/lib/./a.png", "/lib", std::nullopt},
        {"/lib//a.png", "/lib", std::nullopt},
        {"/lib/Characters/Ann/", "/lib", std::nullopt},
        {"/a.png", "/", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(path_below_root(test.path, test.root), test.below) << test.path << " below " << test.root;
}

// Two processes storing at once, many small transactions each, some rows the same: every
// store succeeds (the busy timeout waits for the other writer) and nothing is lost or torn.
TEST(ImageIndexFile, TwoProcessesWritingAtOnceStayConsistent) {
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    open_index(file);  // made before, so both children open an existing file
    constexpr int batches = 150;
    constexpr int rows_per_batch = 4;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto opened = ImageIndex::open(file, "/library", contents);
            if (!opened.ok())
                ::_exit(2);
            for (int batch = 0; batch < batches; ++batch) {
                std::vector<IndexedImage> rows;
                for (int number = 0; number < rows_per_batch; ++number)
                    rows.push_back(row("writer" + std::to_string(writer) + "/" + std::to_string(batch) + "-" +
                                       std::to_string(number) + ".png"));
                rows.push_back(row("shared/" + std::to_string(batch) + ".png", 100 + writer));
                if (!opened.value()->store(rows).ok())
                    ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    auto index = open_index(file);
    EXPECT_EQ(count_of(*index), static_cast<uint64_t>(2 * batches * rows_per_batch + batches));
    EXPECT_EQ(index->find("writer1/149-3.png", row("x").identity).value(), row("writer1/149-3.png"));
    EXPECT_EQ(query(file, "SELECT count(*) FROM images WHERE path LIKE 'shared/%' AND size IN (100, 101)"),
              std::to_string(batches));
}

// A writer killed with SIGKILL at some moment of its stream of transactions: the file opens
// as it is, holds whole transactions only, and takes new rows.
TEST(ImageIndexFile, AKillWhileWritingLeavesItUsable) {
    TempFolder cache;
    const std::string file = cache / "index/library.sqlite3";
    open_index(file);
    constexpr int rows_per_batch = 25;
    for (const int rows_before_kill : {1, 200, 1000}) {
        SCOPED_TRACE(rows_before_kill);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto opened = ImageIndex::open(file, "/library", contents);
            if (!opened.ok())
                ::_exit(2);
            const std::string long_text(1500, 'p');  // transactions over many pages
            // Far more than the parent waits for; a bound in case it never kills.
            for (int batch = 0; batch < 2000; ++batch) {
                std::vector<IndexedImage> rows;
                for (int number = 0; number < rows_per_batch; ++number) {
                    IndexedImage image = row(std::to_string(rows_before_kill) + "/" + std::to_string(batch) + "-" +
                                             std::to_string(number) + ".png");
                    image.search_prompts = long_text;
                    rows.push_back(std::move(image));
                }
                if (!opened.value()->store(rows).ok())
                    ::_exit(3);
            }
            ::_exit(4);
        }
        // Killed once it has written at least this many rows, while it goes on writing.
        const std::string counting =
            "SELECT count(*) FROM images WHERE path LIKE '" + std::to_string(rows_before_kill) + "/%'";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::stoll("0" + query(file, counting)) < rows_before_kill &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
        const long long written = std::stoll("0" + query(file, counting));
        EXPECT_GE(written, rows_before_kill);
        EXPECT_EQ(written % rows_per_batch, 0) << "a transaction was kept in part";
        auto index = open_index(file);
        ASSERT_TRUE(index);
        EXPECT_EQ(count_of(*index), static_cast<uint64_t>(std::stoll(query(file, "SELECT count(*) FROM images"))));
        ASSERT_TRUE(index->store({row("after the kill.png")}).ok());
        EXPECT_TRUE(index->find("after the kill.png", row("x").identity).value());
    }
}

std::string parameters_png(const std::string& prompt) {
    return png_file({png_text_chunk("parameters", prompt + "\nNegative prompt: blurry\nSteps: 20, Sampler: Euler, Seed: " +
                                                      std::to_string(prompt.size()) + ", Model: m1")});
}

void set_modification_time(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class IndexedGenerationData : public LibraryTest {
protected:
    // The images of a small library: most with generation data, one without.
    std::vector<std::string> make_images() {
        std::vector<std::string> images;
        for (int number = 0; number < 6; ++number) {
            const std::string path = root() + "/Characters/Zoë/Shots/" + std::to_string(number) + ".png";
            write_text(path, parameters_png("Zoë, scene " + std::to_string(number)));
            images.push_back(asset_url_for_path(path));
        }
        const std::string plain = root() + "/Locations/Harbour/Foundation/plain.png";
        write_text(plain, png_file({}));
        images.push_back(plain);
        return images;
    }

    std::string prompts(const std::vector<std::string>& images) {
        const auto answer = read_image_prompts_command(images);
        EXPECT_TRUE(answer.ok()) << answer.error();
        return answer.ok() ? answer.value() : "";
    }

    // Images read by the commands while call runs.
    template <typename Call>
    uint64_t reads_during(Call call) {
        const uint64_t before = images_read_for_generation_data();
        call();
        return images_read_for_generation_data() - before;
    }
};

TEST_F(IndexedGenerationData, ASecondStartReadsOnlyNewOrChangedImages) {
    const std::vector<std::string> images = make_images();
    std::string first;
    EXPECT_EQ(reads_during([&] { first = prompts(images); }), images.size());
    ASSERT_NE(first.find("Zoë, scene 3"), std::string::npos);
    EXPECT_TRUE(exists(index_file_for_root(root())));
    EXPECT_EQ(index_file_for_root(root()).rfind(cache_home() + "/morvaleth-figurarium/index/", 0), 0u);

    // A new start: nothing in memory, the index on disk.
    close_library_index();
    std::string again;
    EXPECT_EQ(reads_during([&] { again = prompts(images); }), 0u);
    EXPECT_EQ(again, first);

    // The same bytes counts as changed when the time moves; a new size with the old time too.
    const std::string shots = root() + "/Characters/Zoë/Shots/";
    set_modification_time(shots + "1.png", 1700000000);
    write_text(shots + "2.png", parameters_png("Zoë, scene 2, now longer"));
    struct stat status {};
    ASSERT_EQ(::stat((shots + "3.png").c_str(), &status), 0);
    write_text(shots + "3.png", parameters_png("Zoë, scene 3, now longer"));
    const timespec times[2] = {status.st_mtim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (shots + "3.png").c_str(), times, 0), 0);
    write_text(shots + "new.png", parameters_png("Zoë, a new one"));
    std::vector<std::string> with_new = images;
    with_new.push_back(shots + "new.png");
    close_library_index();
    std::string changed;
    EXPECT_EQ(reads_during([&] { changed = prompts(with_new); }), 4u);
    EXPECT_NE(changed.find("Zoë, scene 2, now longer"), std::string::npos);
    EXPECT_NE(changed.find("Zoë, scene 3, now longer"), std::string::npos);
    EXPECT_NE(changed.find("Zoë, a new one"), std::string::npos);
    close_library_index();
    EXPECT_EQ(reads_during([&] { prompts(with_new); }), 0u);

    // The whole record comes from the same rows, equal to what reading the image gives.
    close_library_index();
    std::string record;
    EXPECT_EQ(reads_during([&] { record = read_generation_data_command(shots + "4.png").value(); }), 0u);
    const Json answer = Json::parse(record);
    EXPECT_EQ(answer["generation"]["prompt"], "Zoë, scene 4");
    EXPECT_EQ(answer["generation"]["negativePrompt"], "blurry");
    close_library_index();
    ImageIndex::discard(index_file_for_root(root()));
    EXPECT_EQ(reads_during([&] { EXPECT_EQ(read_generation_data_command(shots + "4.png").value(), record); }), 1u);
    EXPECT_EQ(reads_during([&] {
                  EXPECT_EQ(read_generation_data_command(root() + "/Locations/Harbour/Foundation/plain.png").value(),
                            R"({"fileSize":)" + std::to_string(png_file({}).size()) + R"(,"generation":null})");
              }),
              1u);
    // ...and the prompts from rows the record command stored.
    EXPECT_EQ(reads_during([&] { prompts({shots + "4.png"}); }), 0u);

    // What filters and searches will use is in its columns, with the pixel size.
    const std::string file = index_file_for_root(root());
    EXPECT_EQ(query(file, "SELECT width || 'x' || height || ' ' || generator || ' ' || model || ' ' || sampler || ' ' || "
                          "prompt || ' / ' || negative_prompt FROM images WHERE path = 'Characters/Zoë/Shots/4.png'"),
              "2x2 Stable Diffusion web UI m1 Euler Zoë, scene 4 / blurry");
}

TEST_F(IndexedGenerationData, ACorruptIndexIsRebuiltByTheNextStart) {
    const std::vector<std::string> images = make_images();
    const std::string first = prompts(images);
    close_library_index();
    const std::string file = index_file_for_root(root());
    ImageIndex::discard(file);
    write_text(file, std::string(4096, '\x01'));
    std::string again;
    EXPECT_EQ(reads_during([&] { again = prompts(images); }), images.size());
    EXPECT_EQ(again, first);
    EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    close_library_index();
    EXPECT_EQ(reads_during([&] { prompts(images); }), 0u);
}

// A cache folder that cannot hold the index: the answers are the same, kept in memory as
// before, and the reason is told once on stderr, never to the user.
TEST_F(IndexedGenerationData, WithoutAUsableIndexTheCommandsAnswerAsBefore) {
    const std::vector<std::string> images = make_images();
    const std::string with_index = prompts(images);
    const std::string record = read_generation_data_command(root() + "/Characters/Zoë/Shots/0.png").value();
    close_library_index();

    write_text(cache_home() + "/blocked", "a file where a folder should be");
    ::setenv("XDG_CACHE_HOME", (cache_home() + "/blocked").c_str(), 1);
    ::testing::internal::CaptureStderr();
    std::string without;
    EXPECT_EQ(reads_during([&] { without = prompts(images); }), images.size());
    EXPECT_EQ(read_generation_data_command(root() + "/Characters/Zoë/Shots/0.png").value(), record);
    EXPECT_EQ(reads_during([&] { EXPECT_EQ(prompts(images), without); }), 0u);  // kept in memory
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(without, with_index);
    EXPECT_NE(logged.find("the library index"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("the library index"), logged.rfind("the library index")) << "logged more than once: " << logged;

    const auto result = run_figurarium({"invoke", "read_image_prompts", to_compact_json(Json{{"images", Json(images)}})});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find_last_not_of('\n') + 1), with_index);
}

}  // namespace
}  // namespace fig

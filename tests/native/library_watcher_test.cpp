#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/json.h"
#include "settings/settings.h"
#include "support/temp_library.h"
#include "watch/change_batcher.h"
#include "watch/change_event.h"
#include "watch/library_watcher.h"

using namespace fig;
using namespace fig::testing;
using namespace std::chrono_literals;

TEST(ChangeBatcher, ABurstCostsAFewReportsAndASingleEventOneAfterTheQuietPeriod) {
    const struct {
        const char* what;
        std::chrono::milliseconds spacing;
        int events;
        size_t most_reports;
    } cases[] = {
        {"one event", 0ms, 1, 1},
        {"500 events in half a second", 1ms, 500, 1},
        {"500 events over two and a half seconds", 5ms, 500, 3},
    };
    for (const auto& row : cases) {
        ChangeBatcher batcher(200ms, 1000ms);
        const ItemKey item{"personen", "Vicki"};
        auto now = ChangeBatcher::Clock::time_point{};
        size_t reports = 0;
        for (int event = 0; event < row.events; ++event) {
            batcher.note(item, now);
            now += row.spacing;
            reports += batcher.take_due(now).size();
        }
        EXPECT_EQ(batcher.wait_before_due(now).value_or(-1ms) <= 200ms, true) << row.what;
        now += 200ms;
        reports += batcher.take_due(now).size();
        EXPECT_TRUE(batcher.empty()) << row.what;
        EXPECT_GE(reports, 1u) << row.what;
        EXPECT_LE(reports, row.most_reports) << row.what;
    }
}

TEST(ChangeBatcher, ItemsAreDueEachOnItsOwnClock) {
    ChangeBatcher batcher(200ms, 1000ms);
    const auto start = ChangeBatcher::Clock::time_point{};
    batcher.note({"personen", "A"}, start);
    batcher.note({"orte", "B"}, start + 150ms);
    EXPECT_EQ(batcher.wait_before_due(start + 150ms), 50ms);
    EXPECT_EQ(batcher.take_due(start + 200ms), (std::vector<ItemKey>{{"personen", "A"}}));
    EXPECT_EQ(batcher.take_due(start + 349ms), std::vector<ItemKey>{});
    EXPECT_EQ(batcher.take_due(start + 350ms), (std::vector<ItemKey>{{"orte", "B"}}));
    EXPECT_EQ(batcher.wait_before_due(start + 350ms), std::nullopt);
}

namespace {

// Collects what a real watcher reports, waiting for a state rather than for a time.
class WatcherTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        make_folders(root() + "/Characters/Vicki/Shots");
        make_folders(root() + "/Locations");
        make_folders(root() + "/Projects");
        watcher_ = std::make_unique<LibraryWatcher>(LibraryWatcherCallbacks{[this](const LibraryChanges& changes) {
            std::lock_guard lock(mutex_);
            for (const ItemKey& item : changes.items)
                seen_.push_back({changes.root, item});
            changed_.notify_all();
        }, {}});
        wait_for_watches(5);  // settings, root, two categories... and Vicki's folders
    }
    void TearDown() override {
        watcher_.reset();
        LibraryTest::TearDown();
    }
    void wait_for_watches(size_t at_least) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (watcher_->watch_count() < at_least && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(watcher_->watch_count(), at_least);
    }
    bool saw(const std::string& in_root, const ItemKey& item, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const auto& [root, key] : seen_)
                if (root == in_root && key == item)
                    return true;
            return false;
        });
    }
    void forget_seen() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

    std::unique_ptr<LibraryWatcher> watcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, ItemKey>> seen_;
};

}  // namespace

TEST_F(WatcherTest, ReportsFilesInMediaFoldersAndItemsThatComeAndGo) {
    write_text(root() + "/Characters/Vicki/Shots/new.png", "png");
    EXPECT_TRUE(saw(root(), {"personen", "Vicki"}));
    make_folders(root() + "/Locations/Hafen/Angles");
    EXPECT_TRUE(saw(root(), {"orte", "Hafen"}));
    // The new item's media folder is watched too.
    wait_for_watches(7);
    write_text(root() + "/Locations/Hafen/Angles/a.png", "png");
    forget_seen();
    EXPECT_TRUE(saw(root(), {"orte", "Hafen"}));
    ASSERT_EQ(::rename((root() + "/Locations/Hafen").c_str(), (root() + "/Locations/Alter Hafen").c_str()), 0);
    EXPECT_TRUE(saw(root(), {"orte", "Alter Hafen"}));
}

TEST_F(WatcherTest, ANewRootMovesTheWatches) {
    TempFolder other;
    make_folders(other / "Projects/Heist/Shots");
    ASSERT_TRUE(save_config(other.path()).ok());
    // The watcher moves once it reads the new settings; until then a write goes unseen, so
    // write again until one is reported under the new root.
    bool reported = false;
    for (int attempt = 0; attempt < 100 && !reported; ++attempt) {
        write_text(other / ("Projects/Heist/Shots/" + std::to_string(attempt) + ".png"), "png");
        reported = saw(other.path(), {"projekte", "Heist"}, 200ms);
    }
    EXPECT_TRUE(reported);
    forget_seen();
    write_text(root() + "/Characters/Vicki/Shots/late.png", "png");
    write_text(other / "Projects/Heist/Shots/last.png", "png");
    EXPECT_TRUE(saw(other.path(), {"projekte", "Heist"}));
    EXPECT_FALSE(saw(root(), {"personen", "Vicki"}, 0ms));
}

// A folder renamed in a file manager: the page hears of the old folder as gone and of the new
// one with the record that still names the item otherwise, keyed by the folder, so it can
// never mistake the record's name for the item.
TEST_F(WatcherTest, AFolderRenamedByHandIsReportedByFolderWithTheRecordsName) {
    write_text(root() + "/Characters/Vicki/_meta.json", "{\"name\": \"Vicki\", \"shortPrompt\": \"\"}");
    ASSERT_EQ(::rename((root() + "/Characters/Vicki").c_str(), (root() + "/Characters/Viktoria").c_str()), 0);
    ASSERT_TRUE(saw(root(), {"personen", "Viktoria"}));
    const Json event = Json::parse(library_changed_event_json({root(), {{"personen", "Vicki"}, {"personen", "Viktoria"}}}));
    ASSERT_EQ(event["items"].size(), 2u);
    EXPECT_EQ(event["items"][0]["name"], "Vicki");
    EXPECT_TRUE(event["items"][0]["item"].is_null());
    EXPECT_EQ(event["items"][1]["name"], "Viktoria");
    EXPECT_EQ(event["items"][1]["item"]["name"], "Vicki");
    EXPECT_EQ(event["items"][1]["item"]["folder"], "Viktoria");
}

// A link from an item's place back into the library (here to its own category) shows
// folders watched under their own names; followed, every change in the category would be
// reported as the link's name and new characters would never reach the page.
TEST_F(WatcherTest, ALinkBackIntoTheLibraryIsNotFollowed) {
    TempFolder other;
    make_folders(other / "Characters/Vicki/Shots");
    ASSERT_EQ(::symlink((other / "Characters").c_str(), (other / "Characters/Loop").c_str()), 0);
    ASSERT_EQ(::symlink((other / "Characters/Vicki").c_str(), (other / "Characters/Twin").c_str()), 0);
    ASSERT_TRUE(save_config(other.path()).ok());
    bool reported = false;
    for (int attempt = 0; attempt < 100 && !reported; ++attempt) {
        write_text(other / ("Characters/Vicki/Shots/" + std::to_string(attempt) + ".png"), "png");
        reported = saw(other.path(), {"personen", "Vicki"}, 200ms);
    }
    ASSERT_TRUE(reported);
    forget_seen();
    make_folders(other / "Characters/Neu");
    EXPECT_TRUE(saw(other.path(), {"personen", "Neu"}));
    write_text(other / "Characters/Vicki/Shots/late.png", "png");
    EXPECT_TRUE(saw(other.path(), {"personen", "Vicki"}));
    std::lock_guard lock(mutex_);
    for (const auto& [in_root, item] : seen_)
        EXPECT_TRUE(item.name != "Loop" && item.name != "Twin") << item.name;
}

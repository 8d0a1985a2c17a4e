// The thumbnail pool: what a page waits for never waits behind prepared work, which runs at a
// lower priority and is counted for the progress display; waited-for work asked first goes
// ahead of the rest.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "thumbs/thumbnail_pool.h"

namespace fig {
namespace {

// Holds a pool's thread until opened, so what is queued meanwhile runs in the pool's order
// afterwards.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class Record {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }
    std::vector<std::string> wait_for(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entries_.size() >= count; });
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// A task's record is written inside it; the pool counts it right after it returns.
void wait_until_through(const ThumbnailPool& pool) {
    for (;;) {
        const PreparedProgress progress = pool.progress();
        if (progress.done + progress.failed == progress.total)
            return;
        std::this_thread::yield();
    }
}

int this_threads_niceness() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(ThumbnailPool, WorkThePageWaitsForNeverWaitsBehindPreparedWork) {
    ThumbnailPool pool(1);
    Gate gate;
    Record record;
    // Every thread for prepared work is busy, and more is queued.
    std::vector<std::function<bool()>> prepared;
    prepared.push_back([&] {
        gate.wait();
        record.add("prepared-1");
        return true;
    });
    prepared.push_back([&] {
        record.add("prepared-2");
        return true;
    });
    pool.submit_prepared(std::move(prepared));
    pool.submit_waiting([&] { record.add("waited-for"); });
    EXPECT_EQ(record.wait_for(1), (std::vector<std::string>{"waited-for"}));
    gate.open();
    EXPECT_EQ(record.wait_for(3), (std::vector<std::string>{"waited-for", "prepared-1", "prepared-2"}));
}

TEST(ThumbnailPool, WorkWaitedForFirstGoesAheadOfWorkWaitingInTurn) {
    ThumbnailPool pool(1);
    Gate gate;
    Record record;
    // The one thread for waited-for work is busy while the rest is queued.
    pool.submit_waiting([&] {
        record.add("busy");
        gate.wait();
    });
    record.wait_for(1);
    pool.submit_waiting([&] { record.add("strip-1"); });
    pool.submit_waiting([&] { record.add("strip-2"); });
    pool.submit_waiting([&] { record.add("hero"); }, WaitingTurn::First);
    pool.submit_waiting([&] { record.add("kept"); }, WaitingTurn::First);
    pool.submit_waiting([&] { record.add("strip-3"); });
    gate.open();
    EXPECT_EQ(record.wait_for(6),
              (std::vector<std::string>{"busy", "hero", "kept", "strip-1", "strip-2", "strip-3"}));
}

TEST(ThumbnailPool, PreparedWorkRunsAtALowerPriorityThanWorkThePageWaitsFor) {
    ThumbnailPool pool(1);
    Record record;
    std::mutex mutex;
    int waited_for = 0;
    int prepared = 0;
    pool.submit_waiting([&] {
        std::lock_guard lock(mutex);
        waited_for = this_threads_niceness();
        record.add("waited-for");
    });
    pool.submit_prepared({[&] {
        std::lock_guard lock(mutex);
        prepared = this_threads_niceness();
        record.add("prepared");
        return true;
    }});
    record.wait_for(2);
    std::lock_guard lock(mutex);
    EXPECT_EQ(waited_for, this_threads_niceness());
    EXPECT_EQ(prepared, std::min(19, waited_for + prepared_work_niceness));
}

TEST(ThumbnailPool, ProgressCountsWhatWasQueuedSinceTheQueueWasLastEmpty) {
    ThumbnailPool pool(1);
    Gate gate;
    Record record;
    auto tasks = [&record](std::vector<bool> outcomes) {
        std::vector<std::function<bool()>> made;
        for (const bool outcome : outcomes)
            made.push_back([&record, outcome] {
                record.add(outcome ? "ok" : "failed");
                return outcome;
            });
        return made;
    };
    // The first task holds the one thread for prepared work until the gate opens.
    std::vector<std::function<bool()>> first = tasks({false, true});
    first.insert(first.begin(), [&] {
        gate.wait();
        record.add("ok");
        return true;
    });
    pool.submit_prepared(std::move(first));
    pool.submit_prepared(tasks({true}));  // joins the running count
    const PreparedProgress queued = pool.progress();
    EXPECT_EQ(queued.total, 4u);
    EXPECT_EQ(queued.done + queued.failed, 0u);

    gate.open();
    record.wait_for(4);
    wait_until_through(pool);
    const PreparedProgress through = pool.progress();
    EXPECT_EQ(through.done, 3u);
    EXPECT_EQ(through.failed, 1u);
    EXPECT_EQ(through.total, 4u);

    pool.submit_prepared(tasks({true, true}));  // the queue was empty: counting starts again
    record.wait_for(6);
    wait_until_through(pool);
    const PreparedProgress again = pool.progress();
    EXPECT_EQ(again.total, 2u);
    EXPECT_EQ(again.done, 2u);
    EXPECT_EQ(again.failed, 0u);
}

TEST(ThumbnailPool, ATaskThatThrowsCountsAsFailedAndThePoolGoesOn) {
    ThumbnailPool pool(2);
    Record record;
    pool.submit_prepared({[]() -> bool { throw std::runtime_error("decoder gave up"); },
                          [&record] {
                              record.add("next");
                              return true;
                          }});
    record.wait_for(1);
    wait_until_through(pool);
    EXPECT_EQ(pool.progress().failed, 1u);
    EXPECT_EQ(pool.progress().done, 1u);
}

}  // namespace
}  // namespace fig

#pragma once
// Threads making thumbnails: what a page is waiting for on threads of its own, so it never
// waits behind prepared (background) work, and the prepared work on threads of lower
// priority, so it takes only the time the window and the web view leave; the prepared work
// is counted for a progress display.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fig {

struct PreparedProgress {
    size_t done = 0;
    size_t total = 0;
    size_t failed = 0;
};

// How much lower than the process the threads doing prepared work run (a nice value).
inline constexpr int prepared_work_niceness = 10;

// Where work a page waits for joins the queue: in turn, or ahead of all that waits in turn
// (work queued first among itself keeps its order).
enum class WaitingTurn { InTurn, First };

class ThumbnailPool {
public:
    // thread_count threads for each kind of work.
    explicit ThumbnailPool(size_t thread_count);
    // Prepared work not yet started is dropped; waited-for work is finished.
    ~ThumbnailPool();
    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    void submit_waiting(std::function<void()> task, WaitingTurn turn = WaitingTurn::InTurn);
    // Each task answers whether it succeeded. The counts start again from zero when work
    // is queued while none is pending, so total is what was queued since the queue was last
    // empty, and done + failed reaches total when all of it is through.
    void submit_prepared(std::vector<std::function<bool()>> tasks);
    PreparedProgress progress() const;

private:
    void work_waited_for();
    void work_prepared();

    mutable std::mutex mutex_;
    std::condition_variable wake_waited_for_;
    std::condition_variable wake_prepared_;
    std::deque<std::function<void()>> waiting_first_;
    std::deque<std::function<void()>> waiting_;
    std::deque<std::function<bool()>> prepared_;
    size_t prepared_running_ = 0;
    PreparedProgress progress_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace fig

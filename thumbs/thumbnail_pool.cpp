/*
 * Runs two kinds of work on two sets of threads that share one mutex. Tasks a page waits for are
 * taken from a front queue before the in-turn queue. Prepared tasks run on threads that lower
 * their own priority, and their results are counted. Submitting pushes under the lock and wakes
 * the matching condition variable; each worker waits, pops one task, releases the lock while
 * running it and retakes it before looping. Destruction sets stopping_, drops prepared tasks not
 * yet begun and joins every thread once the waited-for workers have drained both waiting queues.
 */
#include "thumbs/thumbnail_pool.h"

#include <sys/resource.h>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace fig {
namespace {

// On Linux a thread's nice value is its own (setpriority with the thread's id), and a thread
// started from this one inherits it, as libvips's helpers do. Lowering needs no privilege;
// should it fail, the work runs at the process's priority as before.
void lower_this_threads_priority(int by) {
    const auto thread = static_cast<id_t>(gettid());
    // getpriority can return -1 as a real nice value, so errno is cleared first and checked
    // afterwards to tell an error apart from a priority of -1.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    // The result is capped at 19, the highest nice value: current 15 plus 10 gives 19, not 25.
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(19, current + by));
}

}  // namespace

ThumbnailPool::ThumbnailPool(size_t thread_count) {
    // Each count starts two threads, one of each kind, so reserving 2 * thread_count avoids
    // regrowth while they are added.
    threads_.reserve(2 * thread_count);
    for (size_t index = 0; index < thread_count; ++index) {
        threads_.emplace_back([this] { work_waited_for(); });
        threads_.emplace_back([this] { work_prepared(); });
    }
}

ThumbnailPool::~ThumbnailPool() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        // Clearing under the lock leaves prepared workers nothing to take once woken; the waiting
        // queues are kept, so their workers finish them before they return.
        prepared_.clear();
    }
    wake_waited_for_.notify_all();
    wake_prepared_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void ThumbnailPool::submit_waiting(std::function<void()> task, WaitingTurn turn) {
    {
        std::lock_guard guard(mutex_);
        (turn == WaitingTurn::First ? waiting_first_ : waiting_).push_back(std::move(task));
    }
    wake_waited_for_.notify_one();
}

void ThumbnailPool::submit_prepared(std::vector<std::function<bool()>> tasks) {
    if (tasks.empty())
        return;
    {
        std::lock_guard guard(mutex_);
        // Counts restart only when nothing is queued or running, so a batch added while earlier
        // work is still in flight joins the same total: 3 done of 5, then 4 more queued, gives
        // total 9.
        if (prepared_.empty() && prepared_running_ == 0)
            progress_ = {};
        progress_.total += tasks.size();
        for (auto& task : tasks)
            prepared_.push_back(std::move(task));
    }
    wake_prepared_.notify_all();
}

PreparedProgress ThumbnailPool::progress() const {
    std::lock_guard guard(mutex_);
    return progress_;
}

void ThumbnailPool::work_waited_for() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_waited_for_.wait(lock, [this] { return stopping_ || !waiting_first_.empty() || !waiting_.empty(); });
        // The First queue is always emptied before the in-turn queue is touched.
        auto& queue = waiting_first_.empty() ? waiting_ : waiting_first_;
        if (queue.empty())
            return;  // stopping, nothing waited for
        auto task = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

void ThumbnailPool::work_prepared() {
    lower_this_threads_priority(prepared_work_niceness);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_prepared_.wait(lock, [this] { return stopping_ || !prepared_.empty(); });
        // Stopping is checked before the queue, so prepared work still pending is never started
        // once destruction begins, unlike waited-for work.
        if (stopping_)
            return;  // prepared work not started is dropped
        auto task = std::move(prepared_.front());
        prepared_.pop_front();
        // Counting taken but unfinished tasks keeps submit_prepared from resetting the progress
        // while one is still running.
        ++prepared_running_;
        lock.unlock();
        bool succeeded = false;
        // A task that throws counts as failed; letting the exception leave the thread function
        // would call std::terminate.
        try {
            succeeded = task();
        } catch (...) {
        }
        lock.lock();
        --prepared_running_;
        ++(succeeded ? progress_.done : progress_.failed);
    }
}

}  // namespace fig

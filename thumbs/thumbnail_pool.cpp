#include "thumbs/thumbnail_pool.h"

namespace fig {

ThumbnailPool::ThumbnailPool(size_t thread_count) {
    threads_.reserve(thread_count);
    for (size_t index = 0; index < thread_count; ++index)
        threads_.emplace_back([this] { work(); });
}

ThumbnailPool::~ThumbnailPool() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        prepared_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void ThumbnailPool::submit_waiting(std::function<void()> task) {
    {
        std::lock_guard guard(mutex_);
        waiting_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThumbnailPool::submit_prepared(std::vector<std::function<bool()>> tasks) {
    if (tasks.empty())
        return;
    {
        std::lock_guard guard(mutex_);
        if (prepared_.empty() && prepared_running_ == 0)
            progress_ = {};
        progress_.total += tasks.size();
        for (auto& task : tasks)
            prepared_.push_back(std::move(task));
    }
    wake_.notify_all();
}

PreparedProgress ThumbnailPool::progress() const {
    std::lock_guard guard(mutex_);
    return progress_;
}

void ThumbnailPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty() || !prepared_.empty(); });
        if (!waiting_.empty()) {
            auto task = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        } else if (!prepared_.empty()) {
            auto task = std::move(prepared_.front());
            prepared_.pop_front();
            ++prepared_running_;
            lock.unlock();
            bool succeeded = false;
            try {
                succeeded = task();
            } catch (...) {
            }
            lock.lock();
            --prepared_running_;
            ++(succeeded ? progress_.done : progress_.failed);
        } else {
            return;  // stopping, nothing waited for
        }
    }
}

}  // namespace fig

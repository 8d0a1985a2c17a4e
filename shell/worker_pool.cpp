/*
 * Runs submitted tasks on a fixed set of threads that share one mutex-guarded FIFO queue. submit
 * wakes one worker. The destructor sets stopping_, wakes all workers, and joins them once the
 * queue is drained.
 */
#include "shell/worker_pool.h"

namespace fig {

WorkerPool::WorkerPool(size_t thread_count) {
    threads_.reserve(thread_count);
    for (size_t index = 0; index < thread_count; ++index)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard guard(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Given the wait predicate, an empty queue here means stopping_ is set, so queued
            // tasks still run after shutdown begins.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace fig

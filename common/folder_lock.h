#pragma once
// Serialises read-modify-write cycles of the records in one folder across threads and
// processes: the window, `serve` and any number of `invoke` runs. The lock is an flock on
// the folder itself, which stays in place while records are replaced by rename and leaves
// no file behind; the lock ends with the object (or with the process, however it ends).
#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"

namespace fig {

class FolderLock {
public:
    // Waits while another holder has the folder, at most lock_wait_seconds; then fails with
    // a message saying so. A missing folder fails with the system's text.
    static Result<FolderLock> acquire(const std::string& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    FolderLock(std::shared_ptr<std::timed_mutex> mutex, int descriptor) : mutex_(std::move(mutex)), descriptor_(descriptor) {}
    std::shared_ptr<std::timed_mutex> mutex_;
    int descriptor_ = -1;
};

inline constexpr int lock_wait_seconds = 10;

}  // namespace fig

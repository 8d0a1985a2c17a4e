#include "common/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "common/system_error.h"

namespace fig {
namespace {

std::mutex registry_mutex;
std::unordered_map<std::string, std::weak_ptr<std::timed_mutex>> registry;

// Threads of one process also take a mutex per folder, so they queue without polling, and
// stay serialised on file systems whose flock cannot lock a folder.
std::shared_ptr<std::timed_mutex> mutex_for(const std::string& folder) {
    std::lock_guard guard(registry_mutex);
    auto& slot = registry[folder];
    auto mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::timed_mutex>();
        slot = mutex;
    }
    // Drop entries whose locks are gone so the table does not grow with every item touched.
    if (registry.size() > 256)
        std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    return mutex;
}

// Some network file systems emulate flock with byte-range locks, which a folder opened for
// reading cannot take; there only the threads of one process are kept apart.
bool flock_unsupported(int error_number) {
    return error_number == EBADF || error_number == ENOLCK || error_number == EOPNOTSUPP || error_number == EINVAL;
}

constexpr const char* busy_message = "Another change to this item is still running; try again";

}  // namespace

Result<FolderLock> FolderLock::acquire(const std::string& folder) {
    auto mutex = mutex_for(folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lock_wait_seconds);
    std::unique_lock local(*mutex, std::defer_lock);
    while (!local.try_lock_until(deadline))
        if (std::chrono::steady_clock::now() >= deadline)
            return make_error(busy_message);

    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return make_error(system_message(errno));
    auto pause = std::chrono::milliseconds(1);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error_number = errno;
        if (error_number == EINTR)
            continue;
        if (flock_unsupported(error_number))
            break;
        if (error_number != EWOULDBLOCK) {
            ::close(descriptor);
            return make_error(system_message(error_number));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(descriptor);
            return make_error(busy_message);
        }
        // Another process holds it for one read-modify-write, a few milliseconds.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(25));
    }
    local.release();
    return FolderLock(std::move(mutex), descriptor);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : mutex_(std::move(other.mutex_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

FolderLock::~FolderLock() {
    if (descriptor_ >= 0)
        ::close(descriptor_);  // closing the only descriptor releases the flock
    if (mutex_)
        mutex_->unlock();
}

}  // namespace fig

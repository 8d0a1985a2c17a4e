#include "common/path_lock.h"

#include <unordered_map>

namespace fig {
namespace {

std::mutex registry_mutex;
std::unordered_map<std::string, std::weak_ptr<std::mutex>> registry;

std::shared_ptr<std::mutex> mutex_for(const std::string& path) {
    std::lock_guard guard(registry_mutex);
    auto& slot = registry[path];
    auto mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    // Drop entries whose locks are gone so the table does not grow with every item touched.
    if (registry.size() > 256)
        std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    return mutex;
}

}  // namespace

PathLock::PathLock(const std::string& path) : path_(path), mutex_(mutex_for(path)) { mutex_->lock(); }

PathLock::~PathLock() { mutex_->unlock(); }

}  // namespace fig

#pragma once
#include <memory>
#include <mutex>
#include <string>

namespace fig {

// Serialises read-modify-write cycles of one file within this process, so two concurrent
// prompt changes of one item both land in its history.
class PathLock {
public:
    explicit PathLock(const std::string& path);
    ~PathLock();
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

private:
    std::string path_;
    std::shared_ptr<std::mutex> mutex_;
};

}  // namespace fig

#pragma once
// Watches the library root in force with inotify and reports which items changed, a few
// hundred milliseconds after their files stop changing. Lives in the hosts, on a thread of
// its own; `invoke` never watches.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watch/change_batcher.h"

namespace fig {

struct LibraryChanges {
    std::string root;
    std::vector<ItemKey> items;
    // A category folder itself came or went, or events were lost: only a full scan is sure.
    bool everything = false;
};

struct LibraryWatcherCallbacks {
    // On the watcher's thread.
    std::function<void(const LibraryChanges&)> changed;
    // Once per root: the system's inotify limit is reached, further changes go unseen.
    std::function<void()> limit_reached;
};

class LibraryWatcher {
public:
    explicit LibraryWatcher(LibraryWatcherCallbacks callbacks);
    ~LibraryWatcher();  // stops and joins the thread
    LibraryWatcher(const LibraryWatcher&) = delete;
    LibraryWatcher& operator=(const LibraryWatcher&) = delete;

    // The inotify watches in use (for the benchmark); any thread.
    size_t watch_count() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fig

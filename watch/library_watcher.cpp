/*
 * Runs one thread that owns an inotify descriptor and an eventfd. It watches the settings folder,
 * and under the root in force the root, its category folders, the item folders in them and their
 * media folders. Each event is mapped through the descriptor table to an item and fed to the
 * batcher; due items are reported through the callbacks. A settings change re-reads the root and
 * rebuilds the watches, and the destructor signals the eventfd and joins the thread.
 */
#include "watch/library_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "common/files.h"
#include "common/resolved_paths.h"
#include "library/layout.h"
#include "library/scanner.h"
#include "settings/settings.h"

namespace fig {
namespace {

using namespace std::chrono_literals;

// A generator writing one image gives create, modify and close events within milliseconds;
// 200 ms of quiet covers them, and a long burst still shows progress every second.
constexpr ChangeBatcher::Duration quiet_period = 200ms;
constexpr ChangeBatcher::Duration longest_wait = 1000ms;

// IN_ONLYDIR makes a watch fail on anything but a folder; with IN_CLOSE_WRITE and no IN_MODIFY, a
// written file is reported when closed rather than on each write.
constexpr uint32_t folder_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_ONLYDIR;

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> categories = {{
    {characters_folder, kind_characters},
    {locations_folder, kind_locations},
    {projects_folder, kind_projects},
}};
constexpr std::array<std::string_view, 5> media_folders = {foundation_folder, angles_folder, shots_folder,
                                                           voice_folder, videos_folder};

enum class Level { Settings, Root, Category, Item, Media };

// One entry per watch descriptor: the layer it watches and, for item and media levels, the item
// its events belong to.
struct Watched {
    Level level;
    std::string path;
    ItemKey item;  // kind only for a category
};

// Folders starting with '.' or '_' are not items, so events about them are ignored.
bool is_item_name(std::string_view name) { return !name.empty() && name.front() != '.' && name.front() != '_'; }

bool is_media_folder(std::string_view name) {
    for (const std::string_view folder : media_folders)
        if (name == folder)
            return true;
    return false;
}

}  // namespace

struct LibraryWatcher::State {
    LibraryWatcherCallbacks callbacks;
    int inotify = -1;
    int wake = -1;
    std::thread thread;
    // Mirrors watched.size() after each change on the watcher thread, so watch_count can read it
    // from any thread without touching the map.
    std::atomic<size_t> watches{0};

    std::map<int, Watched> watched;
    std::string root;
    std::string config_name;
    // Set after the first ENOSPC so limit_reached fires once per root; follow_root clears it.
    bool limit_told = false;
    // Set when a category folder came or went or the queue overflowed; report_due passes it on
    // once and clears it, and run polls with zero timeout while it is set.
    bool everything = false;
    ChangeBatcher batcher{quiet_period, longest_wait};

    void add(Level level, const std::string& path, const ItemKey& item) {
        const int descriptor = ::inotify_add_watch(inotify, path.c_str(), folder_events);
        if (descriptor < 0) {
            // A failed watch is skipped; only ENOSPC, the watch limit, is reported.
            if (errno == ENOSPC && !limit_told) {
                limit_told = true;
                if (callbacks.limit_reached)
                    callbacks.limit_reached();
            }
            return;
        }
        // A folder reached twice (through a link) has one watch: the first place keeps it, so
        // its events are not all reported as the second's.
        if (watched.emplace(descriptor, Watched{level, path, item}).second)
            watches = watched.size();
    }

    // A link back into the library (Characters/X -> Characters, or to another item) shows
    // folders that are watched under their own names already: it is not followed.
    bool leads_back_into_library(const std::string& path) const {
        struct stat status {};
        // Only a symbolic link is checked; a real folder is always followed.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return false;
        const auto resolved = resolved_path(path);
        const auto resolved_root = resolved_path(root);
        // Both sides are resolved, so a link to the root itself or to anything below it is caught;
        // if either cannot be resolved the link is followed.
        return resolved && resolved_root && (*resolved == *resolved_root || is_strictly_below(*resolved, *resolved_root));
    }

    // Media folders existing now get watches here; one created later is added by the Item case of
    // on_event.
    void add_item(const std::string& folder, const ItemKey& item) {
        if (leads_back_into_library(folder))
            return;
        add(Level::Item, folder, item);
        for (const std::string_view media : media_folders) {
            const std::string path = join_path(folder, media);
            if (is_directory(path))
                add(Level::Media, path, item);
        }
    }

    void add_category(const std::string& folder, std::string_view kind) {
        if (leads_back_into_library(folder))
            return;
        add(Level::Category, folder, ItemKey{std::string(kind), ""});
        for (const std::string& item : list_item_folders(folder))
            add_item(item, ItemKey{std::string(kind), file_name_of(item)});
    }

    void remove_where(const std::function<bool(const Watched&)>& matches) {
        for (auto entry = watched.begin(); entry != watched.end();) {
            if (matches(entry->second)) {
                ::inotify_rm_watch(inotify, entry->first);
                entry = watched.erase(entry);
            } else {
                ++entry;
            }
        }
        watches = watched.size();
    }

    // The root in force moved: the watches move with it.
    void follow_root() {
        // An unreadable root counts as none: all library watches go and nothing is watched until a
        // root appears.
        const std::string current = get_root_folder().value_or("");
        if (current == root)
            return;
        // The settings watch stays so the next root change is still seen.
        remove_where([](const Watched& entry) { return entry.level != Level::Settings; });
        root = current;
        limit_told = false;
        if (root.empty())
            return;
        add(Level::Root, root, {});
        for (const auto& [folder, kind] : categories) {
            const std::string path = join_path(root, folder);
            if (is_directory(path))
                add_category(path, kind);
        }
    }

    void on_event(const inotify_event& event, ChangeBatcher::Clock::time_point now) {
        // IN_Q_OVERFLOW carries no usable descriptor and means events were lost, so only a full
        // rescan is sure.
        if (event.mask & IN_Q_OVERFLOW) {
            everything = true;
            return;
        }
        const auto found = watched.find(event.wd);
        if (found == watched.end())
            return;
        // After IN_IGNORED the kernel has dropped the watch, so its entry goes too.
        if (event.mask & IN_IGNORED) {
            watched.erase(found);
            watches = watched.size();
            return;
        }
        // Copied so the values stay at hand while the cases below add and remove watches.
        const Watched entry = found->second;
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        const bool folder_came = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO));
        const bool folder_went = (event.mask & IN_ISDIR) && (event.mask & (IN_DELETE | IN_MOVED_FROM));
        switch (entry.level) {
        case Level::Settings:
            if (name == config_name)
                follow_root();
            return;
        case Level::Root:
            // A category folder coming or going changes the whole list, so everything is set
            // instead of noting items.
            for (const auto& [folder, kind] : categories) {
                if (name != folder || !(folder_came || folder_went))
                    continue;
                if (folder_went) {
                    const std::string kind_text(kind);
                    // Every category, item and media watch of that kind goes, since their folders
                    // left with it.
                    remove_where([&](const Watched& watch) {
                        return watch.level != Level::Settings && watch.level != Level::Root &&
                               watch.item.kind == kind_text;
                    });
                } else {
                    add_category(join_path(root, folder), kind);
                }
                everything = true;
            }
            return;
        case Level::Category: {
            if (!is_item_name(name) || !(event.mask & IN_ISDIR))
                return;
            const ItemKey item{entry.item.kind, name};
            // A folder moved away keeps its watches under its new place; they are not ours.
            if (folder_went)
                remove_where([&](const Watched& watch) {
                    return (watch.level == Level::Item || watch.level == Level::Media) && watch.item == item;
                });
            if (folder_came)
                add_item(join_path(entry.path, name), item);
            // New and vanished items alike are noted, so the next report carries them.
            batcher.note(item, now);
            return;
        }
        case Level::Item:
            if (folder_came && is_media_folder(name))
                add(Level::Media, join_path(entry.path, name), entry.item);
            // An item folder's own deletion is not noted here; it also arrives as a Category event
            // on the parent.
            if (!(event.mask & IN_DELETE_SELF))
                batcher.note(entry.item, now);
            return;
        case Level::Media:
            batcher.note(entry.item, now);
            return;
        }
    }

    void read_events() {
        // The descriptor is non-blocking, so the loop reads until read answers nothing; all events
        // of one wake-up share one time.
        alignas(inotify_event) char buffer[64 * 1024];
        const auto now = ChangeBatcher::Clock::now();
        for (;;) {
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                on_event(*event, now);
                // Each record is the fixed header plus len bytes of padded name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Items are taken and everything cleared even without a root, so nothing pending is later
    // reported against a new root.
    void report_due() {
        LibraryChanges changes;
        changes.root = root;
        changes.items = batcher.take_due(ChangeBatcher::Clock::now());
        changes.everything = everything;
        everything = false;
        if ((changes.items.empty() && !changes.everything) || root.empty())
            return;
        if (callbacks.changed)
            callbacks.changed(changes);
    }

    void run() {
        const std::string config = get_config_path();
        config_name = file_name_of(config);
        add(Level::Settings, parent_path(config), {});
        follow_root();
        for (;;) {
            const auto wait = batcher.wait_before_due(ChangeBatcher::Clock::now());
            // Zero returns at once while a full rescan waits, the batcher's delay applies while
            // items wait, and -1 blocks until an event or the wake signal.
            const int timeout = everything ? 0 : wait ? static_cast<int>(wait->count()) : -1;
            pollfd descriptors[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(descriptors, 2, timeout) < 0 && errno != EINTR)
                return;
            // The eventfd is written only by the destructor, so any activity on it ends the
            // thread.
            if (descriptors[1].revents != 0)
                return;
            if (descriptors[0].revents & POLLIN)
                read_events();
            report_due();
        }
    }
};

LibraryWatcher::LibraryWatcher(LibraryWatcherCallbacks callbacks) : state_(std::make_unique<State>()) {
    state_->callbacks = std::move(callbacks);
    // If either descriptor fails no thread starts and no change is ever reported; the destructor
    // closes whichever opened.
    state_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->inotify < 0 || state_->wake < 0)
        return;
    // The lambda holds the raw State pointer; the destructor joins before state_ is freed, so the
    // pointer outlives the thread.
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

LibraryWatcher::~LibraryWatcher() {
    if (state_->thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(state_->wake, &one, sizeof one);
        state_->thread.join();
    }
    if (state_->inotify >= 0)
        ::close(state_->inotify);
    if (state_->wake >= 0)
        ::close(state_->wake);
}

size_t LibraryWatcher::watch_count() const { return state_->watches; }

}  // namespace fig

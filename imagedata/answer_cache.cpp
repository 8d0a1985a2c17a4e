/*
 * Keeps answers per path in a list ordered most recently used first, with a map from each path to
 * its list node for lookup. Every public method holds the mutex for its whole run. The private
 * erase keeps the list, the map and the byte count in step, so callers never touch them
 * separately.
 */
#include "imagedata/answer_cache.h"

namespace fig {

std::optional<std::string> AnswerCache::find(const std::string& path, const FileIdentity& identity) {
    const std::lock_guard lock(mutex_);
    const auto found = by_path_.find(path);
    if (found == by_path_.end())
        return std::nullopt;
    // A stale entry is dropped at once, so the cache never holds an answer for a file version it
    // no longer matches.
    if (!(found->second->identity == identity)) {
        erase(found->second);
        return std::nullopt;
    }
    // splice moves the node to the front without invalidating the iterator held in by_path_.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->answer;
}

void AnswerCache::store(const std::string& path, const FileIdentity& identity, std::string answer) {
    const std::lock_guard lock(mutex_);
    // Any older answer for the path goes first, so the map holds at most one entry per path.
    if (const auto found = by_path_.find(path); found != by_path_.end())
        erase(found->second);
    Entry entry{path, identity, std::move(answer)};
    // An entry's cost is path + answer + 128 bytes. With a capacity of 1000, a 20-byte path and a
    // 900-byte answer cost 1048 and are not stored, and the old entry is already gone.
    if (cost(entry) > capacity_bytes_)
        return;
    used_bytes_ += cost(entry);
    entries_.push_front(std::move(entry));
    by_path_.emplace(path, entries_.begin());
    // Evicts from the back, the least recently used. The new front entry fits on its own, so it
    // never evicts itself.
    while (used_bytes_ > capacity_bytes_)
        erase(std::prev(entries_.end()));
}

size_t AnswerCache::size_in_bytes() const {
    const std::lock_guard lock(mutex_);
    return used_bytes_;
}

size_t AnswerCache::entry_count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

void AnswerCache::erase(std::list<Entry>::iterator entry) {
    // The path is read from the entry before the list erase frees it.
    used_bytes_ -= cost(*entry);
    by_path_.erase(entry->path);
    entries_.erase(entry);
}

}  // namespace fig

/*
 * Keeps each item's first and latest event time until it is taken. The watcher notes every event,
 * sleeps for wait_before_due, then collects take_due. An item still waiting stays for a later
 * round.
 */
#include "watch/change_batcher.h"

#include <algorithm>

namespace fig {

void ChangeBatcher::note(const ItemKey& item, Clock::time_point now) {
    auto [found, added] = pending_.try_emplace(item, Pending{now, now});
    if (!added)
        found->second.last = now;
}

ChangeBatcher::Clock::time_point ChangeBatcher::due_at(const Pending& pending) const {
    // With quiet 200 ms and longest 1000 ms, events every 100 ms from t=0 keep pushing last+quiet
    // ahead, so the item comes due at t=1000 through first+longest.
    return std::min(pending.last + quiet_, pending.first + longest_);
}

std::vector<ItemKey> ChangeBatcher::take_due(Clock::time_point now) {
    std::vector<ItemKey> due;
    for (auto entry = pending_.begin(); entry != pending_.end();) {
        if (due_at(entry->second) <= now) {
            due.push_back(entry->first);
            entry = pending_.erase(entry);
        } else {
            ++entry;
        }
    }
    return due;
}

std::optional<ChangeBatcher::Duration> ChangeBatcher::wait_before_due(Clock::time_point now) const {
    std::optional<Clock::time_point> soonest;
    for (const auto& [item, pending] : pending_)
        soonest = soonest ? std::min(*soonest, due_at(pending)) : due_at(pending);
    if (!soonest)
        return std::nullopt;
    // Round up, so a wake-up never comes a fraction of a millisecond before the item is due.
    const auto wait = std::chrono::ceil<Duration>(*soonest - now);
    return std::max(wait, Duration(0));
}

}  // namespace fig

#pragma once
// Coalesces bursts of file events into few rescans: an item is due once no event touched it
// for the quiet period, or once it has waited the longest delay while events keep coming.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fig {

struct ItemKey {
    std::string kind;  // "personen", "orte" or "projekte"
    std::string name;  // the item's folder name
    auto operator<=>(const ItemKey&) const = default;
};

class ChangeBatcher {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    ChangeBatcher(Duration quiet, Duration longest) : quiet_(quiet), longest_(longest) {}

    void note(const ItemKey& item, Clock::time_point now);
    // Removes and answers the items that are due at now, in key order.
    std::vector<ItemKey> take_due(Clock::time_point now);
    // Until the next item is due; nothing while no item waits.
    std::optional<Duration> wait_before_due(Clock::time_point now) const;
    bool empty() const { return pending_.empty(); }

private:
    struct Pending {
        Clock::time_point first;
        Clock::time_point last;
    };
    Clock::time_point due_at(const Pending& pending) const;

    Duration quiet_;
    Duration longest_;
    std::map<ItemKey, Pending> pending_;
};

}  // namespace fig

/*
 * Builds the watcher's two messages as JSON text by hand, quoting names through quote_json_string
 * and embedding each item's scan record unchanged.
 */
#include "watch/change_event.h"

#include "common/json.h"
#include "library/scanner.h"

namespace fig {

std::string library_changed_event_json(const LibraryChanges& changes) {
    std::string out = "{\"type\":\"changed\",\"everything\":";
    out += changes.everything ? "true" : "false";
    out += ",\"items\":[";
    bool first = true;
    for (const ItemKey& item : changes.items) {
        auto record = scan_item_json(changes.root, item.kind, item.name);
        // An item whose scan fails is left out of the list; first tracks whether an entry was
        // written yet, so skipped items leave no stray comma.
        if (!record.ok())
            continue;
        out += first ? "" : ",";
        first = false;
        out += "{\"kind\":" + quote_json_string(item.kind) + ",\"name\":" + quote_json_string(item.name) +
               ",\"item\":" + record.value() + "}";
    }
    out += "]}";
    return out;
}

std::string watch_limit_event_json() {
    return "{\"type\":\"watchLimit\",\"message\":" + quote_json_string(watch_limit_message) + "}";
}

}  // namespace fig

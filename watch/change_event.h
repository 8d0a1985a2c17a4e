#pragma once
// What the hosts send the page when the library changed on disk, as JSON text.
#include <string>

#include "watch/library_watcher.h"

namespace fig {

inline constexpr const char* watch_limit_message =
    "The library is too large to watch (inotify limit reached); use Refresh";

// {"type":"changed","everything":false,"items":[{"kind":..,"name":..,"item":record or null}]},
// each record exactly as scan_item answers it.
std::string library_changed_event_json(const LibraryChanges& changes);

// {"type":"watchLimit","message":...}
std::string watch_limit_event_json();

}  // namespace fig

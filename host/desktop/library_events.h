#pragma once
// Tells the page in the window when the library changed on disk: a
// "figurarium-library-changed" event on window, its detail the change as the HTTP host's
// event stream sends it.
#include <webkit2/webkit2.h>

#include <memory>

#include "watch/library_watcher.h"

namespace fig {

// Watches while the answer lives; view must outlive it.
std::unique_ptr<LibraryWatcher> deliver_library_changes(WebKitWebView* view);

}  // namespace fig

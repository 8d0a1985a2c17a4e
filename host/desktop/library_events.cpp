#include "host/desktop/library_events.h"

#include <string>

#include "host/desktop/gobject_ptr.h"
#include "host/desktop/main_thread.h"
#include "watch/change_event.h"

namespace fig {
namespace {

// The scan runs on the watcher's thread; only the hand-over to the page waits for the
// window's thread. The reference keeps the view alive for a task queued as the window closes.
void send_to_page(WebKitWebView* view, std::string event_json) {
    run_on_window_thread([view = GObjectPtr<WebKitWebView>::share(view), event_json = std::move(event_json)] {
        const std::string script = "window.dispatchEvent(new CustomEvent(\"figurarium-library-changed\", {detail: " +
                                   event_json + "}));";
        webkit_web_view_evaluate_javascript(view.get(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    });
}

}  // namespace

std::unique_ptr<LibraryWatcher> deliver_library_changes(WebKitWebView* view) {
    return std::make_unique<LibraryWatcher>(LibraryWatcherCallbacks{
        [view](const LibraryChanges& changes) { send_to_page(view, library_changed_event_json(changes)); },
        [view] { send_to_page(view, watch_limit_event_json()); }});
}

}  // namespace fig

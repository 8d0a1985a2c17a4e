#include "host/desktop/drops.h"

#include <string>
#include <vector>

#include "common/json.h"
#include "host/desktop/gobject_ptr.h"

namespace fig {
namespace {

// GTK hands over the dragged file list while the pointer still hovers (WebKit asks for it to
// answer the page's dragover), and the drop itself carries only the position. So the list
// is kept from the hover, tied to its drag, and sent on that drag's drop; should no list
// have arrived yet, the drop waits for it.
struct DropState {
    GObjectPtr<GdkDragContext> drag;
    std::vector<std::string> paths;
    GObjectPtr<GdkDragContext> waiting_drag;
    std::pair<double, double> waiting_point;
};

std::vector<std::string> local_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    char** uris = gtk_selection_data_get_uris(data);
    if (!uris)
        return paths;
    for (char** uri = uris; *uri; ++uri) {
        if (char* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return paths;
}

void send_to_page(WebKitWebView* view, const std::vector<std::string>& paths, double x, double y) {
    Json detail = {{"paths", paths}, {"x", x}, {"y", y}};
    const std::string script = "window.dispatchEvent(new CustomEvent(\"figurarium-files-dropped\", {detail: " +
                               to_compact_json(detail) + "}));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                           guint, gpointer user_data) {
    auto* state = static_cast<DropState*>(user_data);
    std::vector<std::string> paths = local_paths(data);
    if (state->waiting_drag.get() == drag) {
        state->waiting_drag.reset();
        if (!paths.empty())
            send_to_page(WEBKIT_WEB_VIEW(widget), paths, state->waiting_point.first, state->waiting_point.second);
        return;
    }
    state->drag = GObjectPtr<GdkDragContext>::share(drag);
    state->paths = std::move(paths);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint, gpointer user_data) {
    auto* state = static_cast<DropState*>(user_data);
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    const double zoom = webkit_web_view_get_zoom_level(view);
    const std::pair<double, double> point{x / zoom, y / zoom};
    if (state->drag.get() == drag) {
        if (!state->paths.empty())
            send_to_page(view, state->paths, point.first, point.second);
    } else {
        state->waiting_drag = GObjectPtr<GdkDragContext>::share(drag);
        state->waiting_point = point;
    }
    state->drag.reset();
    state->paths.clear();
    return FALSE;  // WebKit still runs the page's own drop handlers
}

void delete_state(gpointer data, GClosure*) { delete static_cast<DropState*>(data); }

}  // namespace

void deliver_file_drops(WebKitWebView* view) {
    auto* state = new DropState();
    g_signal_connect_data(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state, delete_state,
                          GConnectFlags(0));
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
}

}  // namespace fig

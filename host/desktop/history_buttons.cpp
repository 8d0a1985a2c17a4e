/*
 * Binds a handler that turns the mouse's side buttons into history steps on the web view and lets
 * every other press through to WebKit.
 */
#include "host/desktop/history_buttons.h"

namespace fig {
namespace {

// X numbers the mouse's side buttons 8 (back) and 9 (forward).
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
    // Double-click event types and other buttons go on to WebKit.
    if (event->type != GDK_BUTTON_PRESS || (event->button != back_button && event->button != forward_button))
        return FALSE;
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    if (event->button == forward_button && webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
    else if (event->button == back_button && webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
    // Claimed even at the end of history, so WebKit never handles 8 or 9.
    return TRUE;
}

}  // namespace

void bind_history_buttons(WebKitWebView* view) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
}

}  // namespace fig

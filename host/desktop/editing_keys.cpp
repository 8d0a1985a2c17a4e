#include "host/desktop/editing_keys.h"

namespace fig {
namespace {

// Runs after WebKit: a key reaches this handler only when the page neither used it nor
// prevented its default, so a page with its own Ctrl+Z keeps it.
gboolean on_unhandled_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    const GdkModifierType modifiers =
        GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
    const guint key = gdk_keyval_to_lower(event->keyval);
    const char* command = nullptr;
    if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_z)
        command = WEBKIT_EDITING_COMMAND_UNDO;
    else if ((modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) ||
             (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_y))
        command = WEBKIT_EDITING_COMMAND_REDO;
    if (!command)
        return FALSE;
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(widget), command);
    return TRUE;
}

}  // namespace

void bind_undo_keys(WebKitWebView* view) {
    g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key), nullptr);
}

}  // namespace fig

/*
 * Hands a task to GLib's default main context, which runs it on the window's thread and frees it
 * afterwards.
 */
#include "host/desktop/main_thread.h"

#include <glib.h>

namespace fig {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // The task runs once; removing the source lets delete_task free the function.
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_window_thread(std::function<void()> task) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                               delete_task);
}

}  // namespace fig

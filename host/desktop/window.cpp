/*
 * Builds the WebKit context and the one toplevel window that holds the web view.
 * create_web_context gives the context its own website data manager rooted in the given data and
 * cache folders. create_main_window makes the window and view and applies the page settings. It
 * ties the view's close signal to destroying the window, and the window's destroy signal to
 * leaving the GTK main loop. With automation on, the context accepts WebDriver sessions, and each
 * session started is given the application's name and version and handed this same view.
 */
#include "host/desktop/window.h"

#include <cstdio>

#include "host/service_settings.h"

namespace fig {
namespace {

// Every WebDriver request for a new browsing context gets back the main window's view, so
// automation never opens a second window.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer view) {
    return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, window_title);
    unsigned major = 0, minor = 0, micro = 0;
    // Parts missing from the version keep their 0: "2.5" gives 2, 5, 0, and a version that does
    // not start with a number gives 0, 0, 0.
    std::sscanf(current_service_settings().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), view);
}

// window.close() from the page, or WebKitWebDriver ending its session.
void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// Whether the page closed itself or the window manager closed the window, destroying it returns
// from gtk_main and so ends the program's loop.
void on_window_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

void configure_view(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

}  // namespace

WebKitWebContext* create_web_context(const std::string& data_folder, const std::string& cache_folder) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_folder.c_str(), "base-cache-directory", cache_folder.c_str(), nullptr);
    // The context is built from the data manager, so the local reference can be dropped right
    // after.
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    return context;
}

MainWindow create_main_window(WebKitWebContext* context, WebKitUserContentManager* content, bool automation) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, window_label);
    gtk_window_set_role(GTK_WINDOW(window), window_label);
    gtk_window_set_title(GTK_WINDOW(window), window_title);
    gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);

    // is-controlled-by-automation is a construct-only property of the view, so it has to be set
    // here in g_object_new rather than afterwards.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                              nullptr));
    configure_view(WEBKIT_WEB_VIEW(view));
    // The view fills the window, so its minimum is the window's minimum inner size.
    gtk_widget_set_size_request(view, window_minimum_width, window_minimum_height);
    gtk_container_add(GTK_CONTAINER(window), view);

    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
    if (automation) {
        // Automation is allowed on the context only when asked for; otherwise no session can start
        // and the handler is never connected.
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    }
    return {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view)};
}

}  // namespace fig

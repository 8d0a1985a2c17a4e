#pragma once
// The main window and its web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace fig {

inline constexpr const char* window_label = "main";
inline constexpr const char* window_title = "Morvaleth Figurarium";
inline constexpr int window_width = 1200;
inline constexpr int window_height = 800;
inline constexpr int window_minimum_width = 800;
inline constexpr int window_minimum_height = 600;

// A web context whose storage persists across runs in the user's data and cache folders.
WebKitWebContext* create_web_context(const std::string& data_folder, const std::string& cache_folder);

struct MainWindow {
    GtkWindow* window;     // owned by GTK's list of toplevels until destroyed
    WebKitWebView* view;   // owned by window
};

// Closing the window ends the main loop. With automation, WebKitWebDriver may drive the
// view: the context allows it and every session is handed this window's view.
MainWindow create_main_window(WebKitWebContext* context, WebKitUserContentManager* content, bool automation);

}  // namespace fig

#pragma once
// The window's thread owns every GTK and WebKit object; other threads reach it through here.
#include <functional>

namespace fig {

// Runs task on the window's thread: at once when called there, otherwise queued to the
// default main context. Safe to call from any thread.
void run_on_window_thread(std::function<void()> task);

}  // namespace fig

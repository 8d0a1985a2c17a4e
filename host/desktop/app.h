#pragma once
// The desktop host: one window "main" showing the page, with the bridge, the custom schemes
// and the plug-ins.
#include <ostream>

namespace fig {

struct DesktopOptions {
    // Lets WebKitWebDriver drive the window (started with --automation by the tests).
    bool automation = false;
};

// Runs until the window is closed and returns the exit status. Without a display it writes
// a message to errors and returns non-zero at once, having written nothing else.
int run_desktop(const DesktopOptions& options, std::ostream& errors);

}  // namespace fig

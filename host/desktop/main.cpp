// The window's own executable. `figurarium` (with no mode) replaces itself with this program,
// so GTK and WebKitGTK are loaded only when a window is wanted; `invoke` and `serve` never
// map them.
#include <iostream>
#include <string>

#include "host/desktop/app.h"

int main(int argc, char** argv) {
    fig::DesktopOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // --automation lets WebKitWebDriver drive the window (the desktop tests start it so).
        if (argument == "--automation") {
            options.automation = true;
        } else {
            std::cerr << "figurarium: unknown option \"" << argument << "\" for the window\n";
            return 2;
        }
    }
    return fig::run_desktop(options, std::cerr);
}

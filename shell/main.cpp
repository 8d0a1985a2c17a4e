/*
 * Chooses a host from the first command-line word. "invoke" and "serve" hand the remaining words
 * to their runners, and no words (or only --automation) opens the desktop window. Any other input
 * prints usage to standard error and exits with 2. A host left out of the build by the
 * FIGURARIUM_*_HOST macros prints a message and exits with 2.
 */
#include <iostream>
#include <string>
#include <vector>

#include "shell/invoke_cli.h"
#ifdef FIGURARIUM_DESKTOP_HOST
#include "host/desktop_app.h"
#endif
#ifdef FIGURARIUM_HTTP_HOST
#include "host/http_host.h"
#endif

namespace {

void print_usage(std::ostream& out) {
    out << "usage:\n"
           "  figurarium                               open the desktop window\n"
           "  figurarium serve [--port N] [--open]     serve the page on 127.0.0.1\n"
           "  figurarium invoke COMMAND [JSON-ARGS]    run one command and print its result\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so arguments[0] is the subcommand word.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "invoke")
        return fig::run_invoke({arguments.begin() + 1, arguments.end()}, std::cin, std::cout, std::cerr);
    if (!arguments.empty() && arguments[0] == "serve") {
#ifdef FIGURARIUM_HTTP_HOST
        return fig::run_http_host({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
#else
        std::cerr << "This build has no HTTP host.\n";
        return 2;
#endif
    }
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        print_usage(std::cout);
        return 0;
    }
    // --automation lets WebKitWebDriver drive the window (the desktop tests start it so).
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--automation")) {
#ifdef FIGURARIUM_DESKTOP_HOST
        fig::DesktopOptions options;
        // Only the single-word "--automation" case reaches here with a non-empty list, so any word
        // at all enables automation.
        options.automation = !arguments.empty();
        return fig::run_desktop(options, std::cerr);
#else
        std::cerr << "This build has no window host.\n";
        print_usage(std::cerr);
        return 2;
#endif
    }
    // Reached for an unknown first word, or for "--automation" followed by more words.
    print_usage(std::cerr);
    return 2;
}

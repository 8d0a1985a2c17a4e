/*
 * Chooses the mode from the first argument. invoke runs one library command in this process, and
 * serve hands the remaining arguments to the serve host. Anything else opens the window host,
 * after --help and --version are handled and any argument other than --automation is refused.
 */
#include <iostream>
#include <string>
#include <vector>

#include "common/version.h"
#include "program/host_launcher.h"
#include "program/usage.h"
#include "shell/invoke_cli.h"

namespace {

bool is_help(const std::string& argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Only the first argument selects a mode; "invoke" or "serve" in a later position is refused
    // as an unknown mode below.
    if (!arguments.empty() && arguments[0] == "invoke")
        return fig::run_invoke({arguments.begin() + 1, arguments.end()}, std::cin, std::cout, std::cerr);
    // figurarium-serve reads its own options, --help and --version among them.
    if (!arguments.empty() && arguments[0] == "serve")
        return fig::exec_host(fig::serve_executable_name, {arguments.begin() + 1, arguments.end()}, std::cerr);

    // The window: its one option, --automation, lets WebKitWebDriver drive it in the tests.
    for (const auto& argument : arguments) {
        // --help or --version anywhere wins, even next to an unknown argument, because this loop
        // runs before the check that refuses arguments.
        if (is_help(argument)) {
            fig::print_program_help(std::cout);
            return 0;
        }
        if (argument == "--version") {
            std::cout << fig::version_line() << "\n";
            return 0;
        }
    }
    for (const auto& argument : arguments) {
        // An argument without a leading dash is reported as a mode, so "figurarium sevre" gives
        // unknown mode "sevre" and exit status 2.
        if (argument != "--automation") {
            std::cerr << "figurarium: unknown " << (argument.starts_with('-') ? "option" : "mode") << " \""
                      << argument << "\"\n";
            fig::print_program_synopsis(std::cerr);
            std::cerr << "Run \"figurarium --help\" for more.\n";
            return 2;
        }
    }
    return fig::exec_host(fig::window_executable_name, arguments, std::cerr);
}

#include <iostream>
#include <string>
#include <vector>

#include "program/host_launcher.h"
#include "shell/invoke_cli.h"

namespace {

void print_usage(std::ostream& out) {
    out << "usage:\n"
           "  figurarium                               open the desktop window\n"
           "  figurarium serve [--port N] [--open]     serve the page on 127.0.0.1\n"
           "  figurarium invoke COMMAND [JSON-ARGS]    run one command and print its result\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "invoke")
        return fig::run_invoke({arguments.begin() + 1, arguments.end()}, std::cin, std::cout, std::cerr);
    if (!arguments.empty() && arguments[0] == "serve")
        return fig::exec_host(fig::serve_executable_name, {arguments.begin() + 1, arguments.end()}, std::cerr);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        print_usage(std::cout);
        return 0;
    }
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--automation"))
        return fig::exec_host(fig::window_executable_name, arguments, std::cerr);
    print_usage(std::cerr);
    return 2;
}

/*
 * Writes the top-level usage text: the synopsis alone after a refused mode or option, or the
 * synopsis followed by the modes, options and exit statuses for --help.
 */
#include "program/usage.h"

namespace fig {

void print_program_synopsis(std::ostream& out) {
    // print_program_help starts with these same lines, so the synopsis reads alike after an error
    // and under --help.
    out << "Usage: figurarium\n"
           "  or:  figurarium serve [--port N] [--open] [--new-token]\n"
           "  or:  figurarium invoke COMMAND [JSON-ARGS]\n";
}

void print_program_help(std::ostream& out) {
    print_program_synopsis(out);
    // The exit statuses listed here are the ones main returns: 2 for an unknown mode or option, 1
    // when a host cannot be started or a command fails.
    out << "Browse a library of AI-generated characters, locations and projects kept as\n"
           "ordinary folders: every item shows as a card with its images, prompts and voice.\n"
           "\n"
           "Modes:\n"
           "  (no mode)         open the desktop window\n"
           "  serve             serve the same page on 127.0.0.1 for a browser; the first\n"
           "                    line printed is the address to open, with its access token;\n"
           "                    the address stays the same from run to run\n"
           "  invoke COMMAND    run one library command and print its JSON result;\n"
           "                    \"figurarium invoke --help\" lists the commands\n"
           "\n"
           "Options:\n"
           "  -h, --help        show this help and exit; after serve or invoke, that\n"
           "                    mode's help\n"
           "      --version     print the version and exit\n"
           "      --port N      (serve) listen on port N for this run; 0 takes any free\n"
           "                    port; without it the port of the first run is kept\n"
           "      --open        (serve) open the address in the default browser\n"
           "      --new-token   (serve) make a new secret: addresses given out before are\n"
           "                    refused\n"
           "\n"
           "Exit status:\n"
           "  0                 success\n"
           "  1                 the command failed, or the program could not start\n"
           "  2                 an unknown mode, option or argument\n";
}

}  // namespace fig

/*
 * Implements the `invoke` subcommand. It checks the command-line words, parses the optional JSON
 * argument object, runs one command through a Registry built from the command table, and maps the
 * outcome to exit status 0, 1 or 2. The help text is built from the same table, so its argument
 * listings follow each command's declared specs. The folder picker handed to commands reads one
 * line from the given input stream, so select_root_folder can be driven from a script.
 */
#include "shell/invoke_cli.h"

#include <filesystem>
#include <iostream>

#include "common/version.h"
#include "shell/command_table.h"
#include "shell/registry.h"

namespace fig {
namespace {

// Printed by the help text and by both usage errors.
constexpr const char* invoke_synopsis = "Usage: figurarium invoke COMMAND [JSON-ARGS]\n";

// Gives the help listing's label for each argument type; the trailing return covers a value
// outside the three enumerators.
std::string_view type_label(ArgumentType type) {
    switch (type) {
        case ArgumentType::String:
            return "string";
        case ArgumentType::StringArray:
            return "[string]";
        case ArgumentType::Record:
            return "JSON value";
    }
    return "";
}

// Each command with the JSON object it takes, written the way it is passed.
void print_invoke_help(std::ostream& out) {
    out << invoke_synopsis
        << "Run one library command. Its JSON result goes to standard output (exit status 0),\n"
           "its error to standard error (exit status 1); unusable arguments exit with 2.\n"
           "JSON-ARGS is one JSON object holding the command's arguments. select_root_folder\n"
           "reads the folder from standard input (an empty line: cancelled).\n"
           "\n"
           "Commands:\n";
    // Commands with no declared arguments print only their name. The others also print one line
    // shaped like the JSON object they take: a required string key prints as "name": string, and
    // an optional record prints as "key": optional JSON value.
    for (const Command& command : command_table()) {
        out << "  " << command.name << "\n";
        if (command.arguments.empty())
            continue;
        out << "      {";
        const char* separator = "";
        for (const ArgumentSpec& argument : command.arguments) {
            out << separator << "\"" << argument.key << "\": " << (argument.optional ? "optional " : "")
                << type_label(argument.type);
            separator = ", ";
        }
        out << "}\n";
    }
    out << "\n"
           "Example:\n"
           "  figurarium invoke create_person '{\"name\": \"Vicki\", \"shortPrompt\": \"a tall ranger\"}'\n";
}

}  // namespace

int run_invoke(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
               std::ostream& errors) {
    // Options are recognised only in the first word. So `invoke create_person --help` treats
    // "--help" as the JSON text, fails to parse, and exits with 2.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        print_invoke_help(output);
        return 0;
    }
    if (!arguments.empty() && arguments[0] == "--version") {
        output << version_line() << "\n";
        return 0;
    }
    // Any other word starting with a dash is rejected before command lookup, so no command name
    // can begin with '-'.
    if (!arguments.empty() && arguments[0].starts_with('-')) {
        errors << "figurarium invoke: unknown option \"" << arguments[0] << "\"\n"
               << invoke_synopsis << "Run \"figurarium invoke --help\" for the commands.\n";
        return 2;
    }
    // Exactly one command word plus at most one JSON text is accepted; three words give "too many
    // arguments".
    if (arguments.empty() || arguments.size() > 2) {
        errors << "figurarium invoke: " << (arguments.empty() ? "a command is needed" : "too many arguments") << "\n"
               << invoke_synopsis << "Run \"figurarium invoke --help\" for the commands.\n";
        return 2;
    }
    // Without JSON-ARGS the command gets an empty object, so a missing required key is reported by
    // decode_arguments as a command error with exit status 1.
    Json command_arguments = Json::object();
    if (arguments.size() == 2) {
        auto parsed = parse_json_strict(arguments[1]);
        if (!parsed.ok()) {
            errors << "The arguments are not valid JSON: " << parsed.error() << "\n";
            return 2;
        }
        // Arrays and scalars are refused here with status 2, before any command runs.
        if (!parsed.value().is_object()) {
            errors << "The arguments must be a JSON object, like {\"name\": \"Vicki\"}\n";
            return 2;
        }
        command_arguments = std::move(parsed).value();
    }

    // The picker captures input by reference. The registry is local, call waits for the answer,
    // and the pool drains before joining, so the stream outlives every use.
    HostServices services;
    services.pick_folder = [&input]() -> std::optional<std::string> {
        std::string line;
        // End of input and an empty line both mean the picker was cancelled.
        if (!std::getline(input, line) || line.empty())
            return std::nullopt;
        std::error_code error;
        // A relative line is resolved against the current directory, so "lib" run in /work becomes
        // "/work/lib". If resolution fails, the line is returned as typed.
        const auto absolute = std::filesystem::absolute(line, error);
        return error ? line : absolute.string();
    };
    Registry registry(command_table(), services, 2);
    // call blocks until a worker answers; an unknown command name comes back as an error and exits
    // with 1, not 2.
    const CommandResult result = registry.call(arguments[0], std::move(command_arguments));
    if (!result.ok()) {
        errors << result.error() << "\n";
        return 1;
    }
    output << result.value() << "\n";
    return 0;
}

}  // namespace fig

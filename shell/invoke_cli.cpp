#include "shell/invoke_cli.h"

#include <filesystem>
#include <iostream>

#include "shell/command_table.h"
#include "shell/registry.h"

namespace fig {

int run_invoke(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
               std::ostream& errors) {
    if (arguments.empty() || arguments.size() > 2) {
        errors << "usage: figurarium invoke COMMAND [JSON-ARGS]\n";
        return 2;
    }
    Json command_arguments = Json::object();
    if (arguments.size() == 2) {
        auto parsed = parse_json_strict(arguments[1]);
        if (!parsed.ok()) {
            errors << "The arguments are not valid JSON: " << parsed.error() << "\n";
            return 2;
        }
        if (!parsed.value().is_object()) {
            errors << "The arguments must be a JSON object, like {\"name\": \"Vicki\"}\n";
            return 2;
        }
        command_arguments = std::move(parsed).value();
    }

    HostServices services;
    services.pick_folder = [&input]() -> std::optional<std::string> {
        std::string line;
        if (!std::getline(input, line) || line.empty())
            return std::nullopt;
        std::error_code error;
        const auto absolute = std::filesystem::absolute(line, error);
        return error ? line : absolute.string();
    };
    Registry registry(command_table(), services, 2);
    const CommandResult result = registry.call(arguments[0], std::move(command_arguments));
    if (!result.ok()) {
        errors << result.error() << "\n";
        return 1;
    }
    output << result.value() << "\n";
    return 0;
}

}  // namespace fig

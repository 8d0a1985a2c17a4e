#pragma once
// The command registry: one table of names, declared arguments and functions. Arguments are
// decoded from the table before a command's body runs; rejections carry the bridge's texts.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "shell/worker_pool.h"

namespace fig {

enum class ArgumentType { String, StringArray, Record };

// Checks a record argument by its file's reading rules; the error is the reader's text.
using RecordReader = Result<Json> (*)(const Json&);

struct ArgumentSpec {
    std::string_view key;
    ArgumentType type = ArgumentType::String;
    bool optional = false;  // may be missing or null
    RecordReader read_record = nullptr;
};

class Arguments {
public:
    using Value = std::variant<std::monostate, std::string, std::vector<std::string>, Json>;

    void set(std::string_view key, Value value);
    const std::string& string(std::string_view key) const;
    const std::vector<std::string>& strings(std::string_view key) const;
    std::optional<std::string> optional_string(std::string_view key) const;
    std::optional<std::vector<std::string>> optional_strings(std::string_view key) const;
    const Json& record(std::string_view key) const;
    // Null for an optional record argument that was missing or null.
    const Json* optional_record(std::string_view key) const;

private:
    const Value& find(std::string_view key) const;
    std::vector<std::pair<std::string, Value>> values_;
};

// What a host lends to commands: the folder picker (null when cancelled).
struct HostServices {
    std::function<std::optional<std::string>()> pick_folder;
};

// A command's answer is compact JSON text ("null" for commands without a result).
using CommandResult = Result<std::string>;
using CommandFunction = std::function<CommandResult(const Arguments&, const HostServices&)>;

struct Command {
    std::string_view name;
    std::vector<ArgumentSpec> arguments;
    CommandFunction run;
};

std::string command_not_found_message(std::string_view name);
Result<Arguments> decode_arguments(const Command& command, const Json& arguments);

class Registry {
public:
    Registry(std::vector<Command> commands, HostServices services, size_t worker_count);

    // Starts the named command on the worker pool and returns true, or returns false at once
    // for a name that is not registered. reply runs exactly once, on a worker thread.
    bool dispatch(std::string_view name, Json arguments, std::function<void(CommandResult)> reply);
    // dispatch, waiting for the answer; unknown names answer "Command ... not found".
    CommandResult call(std::string_view name, Json arguments);

    const Command* find(std::string_view name) const;

private:
    std::vector<Command> commands_;
    HostServices services_;
    WorkerPool pool_;
};

// Runs a decoded command body, turning anything it throws into an error text.
CommandResult run_command(const Command& command, const Json& arguments, const HostServices& services);

}  // namespace fig

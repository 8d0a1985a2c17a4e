/*
 * Decodes a command's JSON arguments against its declared specs into an Arguments bag, then runs
 * the command body with every exception turned into an error text. dispatch looks up the name and
 * queues run_command on the worker pool. call wraps dispatch in a promise to give a blocking
 * answer. Queued tasks hold a pointer into commands_ and read services_ through the Registry.
 * pool_ is declared last, so it is destroyed first and finishes its queued tasks while both are
 * still alive.
 */
#include "shell/registry.h"

#include <future>

namespace fig {

// Appends without checking for an existing key, so find returns the first entry; decode_arguments
// sets each declared key once.
void Arguments::set(std::string_view key, Value value) { values_.emplace_back(std::string(key), std::move(value)); }

const Arguments::Value& Arguments::find(std::string_view key) const {
    // The shared monostate answers any key that was never set, the same as an optional argument
    // left missing.
    static const Value missing;
    for (const auto& [name, value] : values_)
        if (name == key)
            return value;
    return missing;
}

// std::get throws bad_variant_access when the key is missing or holds another type. Inside
// run_command that becomes "Internal error in <command>".
const std::string& Arguments::string(std::string_view key) const { return std::get<std::string>(find(key)); }

const std::vector<std::string>& Arguments::strings(std::string_view key) const {
    return std::get<std::vector<std::string>>(find(key));
}

// Gives nullopt for any value that is not a string, including a missing key.
std::optional<std::string> Arguments::optional_string(std::string_view key) const {
    const Value& value = find(key);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Arguments::optional_strings(std::string_view key) const {
    const Value& value = find(key);
    if (const auto* strings = std::get_if<std::vector<std::string>>(&value))
        return *strings;
    return std::nullopt;
}

const Json& Arguments::record(std::string_view key) const { return std::get<Json>(find(key)); }

// The pointer points into values_ and is valid only while this Arguments lives.
const Json* Arguments::optional_record(std::string_view key) const { return std::get_if<Json>(&find(key)); }

std::string command_not_found_message(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

// Walks only the declared specs, so extra JSON keys are ignored, and a non-object is treated as
// having no keys. The first bad argument stops decoding.
Result<Arguments> decode_arguments(const Command& command, const Json& arguments) {
    const auto invalid = [&](std::string_view key, std::string_view detail) {
        return make_error("invalid args `" + std::string(key) + "` for command `" + std::string(command.name) +
                          "`: " + std::string(detail));
    };
    Arguments decoded;
    for (const ArgumentSpec& declared : command.arguments) {
        const bool present = arguments.is_object() && arguments.contains(declared.key);
        // A null counts as absent only for optional keys. A required null falls through to its
        // type's decoder, which reports the error.
        if (!present || (declared.optional && arguments.at(declared.key).is_null())) {
            if (declared.optional) {
                decoded.set(declared.key, std::monostate{});
                continue;
            }
            // For a required "name" missing from create_person this reads: invalid args `name` for
            // command `create_person`: command create_person missing required key name.
            return invalid(declared.key, "command " + std::string(command.name) + " missing required key " +
                                         std::string(declared.key));
        }
        const Json& value = arguments.at(declared.key);
        switch (declared.type) {
        case ArgumentType::String: {
            auto text = decode_string(value);
            if (!text.ok())
                return invalid(declared.key, text.error());
            decoded.set(declared.key, std::move(text).value());
            break;
        }
        case ArgumentType::StringArray: {
            auto strings = decode_string_array(value);
            if (!strings.ok())
                return invalid(declared.key, strings.error());
            decoded.set(declared.key, std::move(strings).value());
            break;
        }
        case ArgumentType::Record: {
            // Record arguments are checked by the spec's own reader, and the JSON it returns is
            // what gets stored.
            auto record = declared.read_record(value);
            if (!record.ok())
                return invalid(declared.key, record.error());
            decoded.set(declared.key, std::move(record).value());
            break;
        }
        }
    }
    return decoded;
}

CommandResult run_command(const Command& command, const Json& arguments, const HostServices& services) {
    try {
        // Decoding is inside the try, so exceptions from decoders and record readers also become
        // error texts.
        auto decoded = decode_arguments(command, arguments);
        if (!decoded.ok())
            return std::move(decoded).take_error();
        return command.run(decoded.value(), services);
    } catch (const std::exception& exception) {
        return make_error(std::string("Internal error in ") + std::string(command.name) + ": " + exception.what());
    } catch (...) {
        return make_error(std::string("Internal error in ") + std::string(command.name));
    }
}

Registry::Registry(std::vector<Command> commands, HostServices services, size_t worker_count)
    : commands_(std::move(commands)), services_(std::move(services)), pool_(worker_count) {}

const Command* Registry::find(std::string_view name) const {
    for (const Command& command : commands_)
        if (command.name == name)
            return &command;
    return nullptr;
}

bool Registry::dispatch(std::string_view name, Json arguments, std::function<void(CommandResult)> reply) {
    const Command* command = find(name);
    if (!command)
        return false;
    // The arguments are moved into the task, and command points into commands_, which nothing
    // changes after construction. reply runs on the worker thread once the command finishes.
    pool_.submit([this, command, arguments = std::move(arguments), reply = std::move(reply)] {
        reply(run_command(*command, arguments, services_));
    });
    return true;
}

CommandResult Registry::call(std::string_view name, Json arguments) {
    // The promise is held by shared_ptr because std::function needs a copyable callable, and a
    // promise can only be moved.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    // When dispatch returns false, the reply is never called, so the future is abandoned instead
    // of waited on.
    if (!dispatch(name, std::move(arguments), [answer](CommandResult result) { answer->set_value(std::move(result)); }))
        return make_error(command_not_found_message(name));
    return future.get();
}

}  // namespace fig

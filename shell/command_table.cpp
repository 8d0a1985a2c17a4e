#include "shell/command_table.h"

#include "library/item_commands.h"
#include "library/scanner.h"
#include "shell/root_folder_commands.h"

namespace fig {
namespace {

constexpr auto String = ArgumentType::String;
constexpr auto StringArray = ArgumentType::StringArray;

CommandResult as_null(Result<void> result) {
    if (!result.ok())
        return std::move(result).take_error();
    return std::string("null");
}

CommandResult as_json(const Json& value) { return to_compact_json(value); }

}  // namespace

std::vector<Command> command_table() {
    return {
        {"get_root_folder", {}, [](const Arguments&, const HostServices&) { return get_root_folder_command(); }},
        {"select_root_folder", {},
         [](const Arguments&, const HostServices& services) { return select_root_folder(services); }},
        {"scan_structure", {}, [](const Arguments&, const HostServices&) { return scan_structure(); }},
        {"create_person", {{"name", String}, {"shortPrompt", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(create_person(args.string("name"), args.string("shortPrompt")));
         }},
        {"create_location", {{"name", String}, {"shortPrompt", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(create_location(args.string("name"), args.string("shortPrompt")));
         }},
        {"create_project", {{"name", String}, {"personen", StringArray}, {"orte", StringArray}},
         [](const Arguments& args, const HostServices&) {
             return as_null(create_project(args.string("name"), args.strings("personen"), args.strings("orte")));
         }},
        {"update_project", {{"oldName", String}, {"name", String}, {"personen", StringArray}, {"orte", StringArray}},
         [](const Arguments& args, const HostServices&) {
             return as_null(update_project(args.string("oldName"), args.string("name"), args.strings("personen"),
                                           args.strings("orte")));
         }},
        {"update_prompt", {{"itemType", String}, {"itemName", String}, {"shortPrompt", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(update_prompt(args.string("itemType"), args.string("itemName"), args.string("shortPrompt")));
         }},
        {"get_prompt_history", {{"itemType", String}, {"itemName", String}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             auto history = get_prompt_history(args.string("itemType"), args.string("itemName"));
             if (!history.ok())
                 return std::move(history).take_error();
             return as_json(history_to_json(history.value()));
         }},
    };
}

}  // namespace fig

/*
 * Builds the table of named commands that the hosts and invoke dispatch to. Each entry pairs a
 * name with its argument specs and a lambda that reads the arguments, calls a library function and
 * turns its Result into a CommandResult, as JSON text or null. The list is then wrapped twice.
 * keeping_the_index_in_step adds an index update after each successful command that
 * written_items_of knows writes items. finishing_interrupted_renames, applied last, puts rename
 * recovery in front of every command, so recovery runs before both the command and its index
 * update.
 */
#include "shell/command_table.h"

#include "fileactions/asset_path.h"
#include "fileactions/file_actions.h"
#include "fileactions/foundation_image.h"
#include "fileactions/trash_commands.h"
#include "imagedata/generation_command.h"
#include "index/index_commands.h"
#include "library/item_commands.h"
#include "library/item_rename.h"
#include "library/project_members.h"
#include "library/rename_journal.h"
#include "library/scanner.h"
#include "library/tags_and_rating.h"
#include "settings/settings.h"
#include "shell/root_folder_commands.h"
#include "shell/written_items.h"
#include "voice/voice_export.h"
#include "voice/voice_store.h"

namespace fig {
namespace {

// Short names for the argument kinds used in the specs; each Record entry below also names a
// reader that checks the value's JSON type.
constexpr auto String = ArgumentType::String;
constexpr auto StringArray = ArgumentType::StringArray;
constexpr auto Record = ArgumentType::Record;

// A failed result keeps its error; success becomes the JSON text null, the answer of every command
// that returns nothing.
CommandResult as_null(Result<void> result) {
    if (!result.ok())
        return std::move(result).take_error();
    return std::string("null");
}

CommandResult as_json(const Json& value) { return to_compact_json(value); }

// The value goes through its Json conversion and is written compactly; an error is passed on as it
// is.
template <typename T>
CommandResult as_json(Result<T> result) {
    if (!result.ok())
        return std::move(result).take_error();
    return to_compact_json(Json(std::move(result).value()));
}

// The readers return the value unchanged when its type fits, so the lambdas can call get<bool>,
// get<int64_t> or get<size_t> on it afterwards.
Result<Json> read_boolean(const Json& value) {
    if (!value.is_boolean())
        return make_error(invalid_type_message(value, "a boolean"));
    return value;
}

Result<Json> read_integer(const Json& value) {
    if (!value.is_number_integer())
        return make_error(invalid_type_message(value, "an integer"));
    return value;
}

// is_number_unsigned holds only for integers stored unsigned, which is how the JSON library stores
// a parsed non-negative integer; -1 and 2.5 are refused.
Result<Json> read_count(const Json& value) {
    if (!value.is_number_unsigned())
        return make_error(invalid_type_message(value, "a whole number not below zero"));
    return value;
}

// The filter arguments the index's questions share, each optional.
ImageFilter image_filter(const Arguments& args) {
    ImageFilter filter;
    filter.text = args.optional_string("text");
    filter.generator = args.optional_string("generator");
    filter.model = args.optional_string("model");
    filter.seed = args.optional_string("seed");
    filter.sampler = args.optional_string("sampler");
    filter.lora = args.optional_string("lora");
    return filter;
}

// Appends the six filter keys as optional strings; this list and the keys image_filter reads are
// the same six.
std::vector<ArgumentSpec> with_image_filter(std::vector<ArgumentSpec> specs) {
    for (const char* key : {"text", "generator", "model", "seed", "sampler", "lora"})
        specs.push_back({key, String, true});
    return specs;
}

// The spec's read_integer has already checked the value, so get<int64_t> sees an integer; an
// absent key gives nothing.
std::optional<int64_t> optional_integer(const Arguments& args, std::string_view key) {
    if (const Json* value = args.optional_record(key))
        return value->get<int64_t>();
    return std::nullopt;
}

// Every command first finishes a rename a crash cut short, so none of them reads or writes
// a library caught between an item's old name and its new one.
std::vector<Command> finishing_interrupted_renames(std::vector<Command> commands) {
    // Wraps every command, read-only ones such as get_root_folder included, and the command runs
    // after recovery in each case.
    for (Command& command : commands)
        command.run = [run = std::move(command.run)](const Arguments& args, const HostServices& services) {
            finish_interrupted_renames();
            return run(args, services);
        };
    return commands;
}

// A command that writes to items scans them into the index once it succeeded, as the watcher
// would on seeing the change, so the next library snapshot holds the write in every host and
// in `invoke` (which has no watcher). A failed command leaves the index as it was; whatever it
// did change moves the items' stamps, which the next reconciliation finds.
std::vector<Command> keeping_the_index_in_step(std::vector<Command> commands) {
    for (Command& command : commands) {
        // Commands that write no items get an empty value here and keep their run untouched.
        const WrittenItemsOf written_items = written_items_of(command.name);
        if (!written_items)
            continue;
        command.run = [written_items, run = std::move(command.run)](const Arguments& args,
                                                                     const HostServices& services) {
            // The command's result is returned as it is, whatever the index update does.
            CommandResult result = run(args, services);
            // The root is read again after the command, so the update uses the root now set and is
            // skipped when none is set.
            if (result.ok())
                if (const auto root = get_root_folder()) {
                    // written_items works from the same arguments the command received to name the
                    // items it touched.
                    const WrittenItems written = written_items(args, *root);
                    index_written_items(*root, written.items, written.every_project);
                }
            return result;
        };
    }
    return commands;
}

}  // namespace

std::vector<Command> command_table() {
    return finishing_interrupted_renames(keeping_the_index_in_step({
        {"get_root_folder", {}, [](const Arguments&, const HostServices&) { return get_root_folder_command(); }},
        {"select_root_folder", {},
         [](const Arguments&, const HostServices& services) { return select_root_folder(services); }},
        {"scan_structure", {}, [](const Arguments&, const HostServices&) { return scan_structure(); }},
        // The whole last known library; with kind, that kind's first cards (in order, by name
        // unless given, with the item of that kind named by item wherever it stands), or with
        // next a further part of it.
        {"library_snapshot",
         {{"kind", String, true}, {"first", Record, true, read_count}, {"order", String, true},
          {"item", String, true}, {"next", Record, true, read_count}, {"limit", Record, true, read_count}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // Reads a count that read_count has already checked, or the default: 100 first cards
             // when first is absent, and parts of 2000 when limit is absent.
             const auto count = [&](std::string_view key, size_t otherwise) {
                 const Json* value = args.optional_record(key);
                 return value ? value->get<size_t>() : otherwise;
             };
             const auto kind = args.optional_string("kind");
             // Without kind, every other key is ignored and the whole snapshot is returned.
             if (!kind)
                 return library_snapshot();
             // next takes precedence over first, order and item, and only limit sizes the part it
             // reads.
             if (const Json* next = args.optional_record("next"))
                 return library_snapshot_part(*kind, next->get<int64_t>(), count("limit", 2000));
             // order falls back to "name"; item stays absent when not sent.
             return library_snapshot_first(*kind, count("first", 100), args.optional_string("order").value_or("name"),
                                           args.optional_string("item"));
         }},
        {"reconcile_library", {{"since", Record, false, read_integer}},
         [](const Arguments& args, const HostServices&) {
             return reconcile_library(args.record("since").get<int64_t>());
         }},
        {"scan_item", {{"itemType", String}, {"name", String}},
         [](const Arguments& args, const HostServices&) { return scan_item(args.string("itemType"), args.string("name")); }},
        {"rename_item", {{"itemType", String}, {"name", String}, {"newName", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(rename_item(args.string("itemType"), args.string("name"), args.string("newName")));
         }},
        {"use_folder_name", {{"itemType", String}, {"name", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(use_folder_name(args.string("itemType"), args.string("name")));
         }},
        {"trash_item", {{"itemType", String}, {"name", String}},
         [](const Arguments& args, const HostServices&) { return trash_item(args.string("itemType"), args.string("name")); }},
        {"trash_file", {{"path", String}},
         [](const Arguments& args, const HostServices&) { return trash_file(args.string("path")); }},
        {"restore_from_trash", {{"originalPath", String}, {"trashedName", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(restore_from_trash(args.string("originalPath"), args.string("trashedName")));
         }},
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
        {"change_item_tags", {{"itemType", String}, {"name", String}, {"add", StringArray}, {"remove", StringArray}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // TRY returns the error as the command's result; the declared CommandResult return
             // type lets the error and the JSON text share one lambda.
             const TagsChange change = TRY(change_item_tags(args.string("itemType"), args.string("name"),
                                                            args.strings("add"), args.strings("remove")));
             return as_json(tags_change_to_json(change));
         }},
        {"set_item_tags",
         {{"itemType", String}, {"name", String}, {"tags", StringArray}, {"expected", StringArray, true}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // With expected absent, set_item_tags writes without comparing against the stored
             // tags.
             const TagsChange change = TRY(set_item_tags(args.string("itemType"), args.string("name"),
                                                         args.strings("tags"), args.optional_strings("expected")));
             return as_json(tags_change_to_json(change));
         }},
        {"set_item_rating",
         {{"itemType", String},
          {"name", String},
          {"rating", Record, false, read_integer},
          {"expected", Record, true, read_integer}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // rating stays an int64_t so set_item_rating can refuse a value out of range before
             // narrowing; expected is absent when not sent.
             const RatingChange change =
                 TRY(set_item_rating(args.string("itemType"), args.string("name"),
                                     args.record("rating").get<int64_t>(),
                                     optional_integer(args, "expected")));
             return as_json(rating_change_to_json(change));
         }},
        {"change_project_members",
         {{"project", String}, {"itemType", String}, {"add", StringArray}, {"remove", StringArray}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             const MembersChange change = TRY(change_project_members(
                 args.string("project"), args.string("itemType"), args.strings("add"), args.strings("remove")));
             return as_json(members_change_to_json(change));
         }},
        {"get_prompt_history", {{"itemType", String}, {"itemName", String}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // The history goes through history_to_json rather than through as_json's Json
             // conversion, so only its value is needed on success.
             auto history = get_prompt_history(args.string("itemType"), args.string("itemName"));
             if (!history.ok())
                 return std::move(history).take_error();
             return as_json(history_to_json(history.value()));
         }},
        {"update_meta", {{"itemType", String}, {"name", String}, {"shortPrompt", String}},
         [](const Arguments& args, const HostServices&) {
             // update_meta takes the item under "name" and runs the same update_prompt that the
             // update_prompt command reaches through "itemName".
             return as_null(update_prompt(args.string("itemType"), args.string("name"), args.string("shortPrompt")));
         }},
        {"add_foundation_image",
         {{"itemType", String},
          {"name", String},
          {"imageData", String},
          {"filename", String},
          {"setAsHero", Record, false, read_boolean}},
         [](const Arguments& args, const HostServices&) {
             // setAsHero was checked by read_boolean, so get<bool> only ever meets a boolean.
             return as_null(add_foundation_image(args.string("itemType"), args.string("name"), args.string("imageData"),
                                                 args.string("filename"), args.record("setAsHero").get<bool>()));
         }},
        {"set_hero_image", {{"itemType", String}, {"name", String}, {"filename", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(set_hero_image(args.string("itemType"), args.string("name"), args.string("filename")));
         }},
        {"open_folder", {{"path", String}},
         [](const Arguments& args, const HostServices&) { return as_null(open_folder(args.string("path"))); }},
        {"reveal_in_finder", {{"path", String}},
         [](const Arguments& args, const HostServices&) { return as_null(reveal_in_finder(args.string("path"))); }},
        {"open_profile", {{"path", String}, {"name", String}},
         [](const Arguments& args, const HostServices&) {
             return as_null(open_profile(args.string("path"), args.string("name")));
         }},
        {"copy_files_to_folder", {{"files", StringArray}, {"targetFolder", String}},
         [](const Arguments& args, const HostServices&) {
             auto copied = copy_files_to_folder(args.strings("files"), args.string("targetFolder"));
             // Both branches build a CommandResult explicitly, because a lambda without a declared
             // return type must return the same type on every path.
             if (!copied.ok())
                 return CommandResult(std::move(copied).take_error());
             return CommandResult(copied_files_json(copied.value()));
         }},
        {"get_file_path", {{"assetUrl", String}},
         [](const Arguments& args, const HostServices&) { return as_json(get_file_path(args.string("assetUrl"))); }},
        {"read_generation_data", {{"path", String}},
         [](const Arguments& args, const HostServices&) { return read_generation_data_command(args.string("path")); }},
        {"find_images", with_image_filter({}),
         [](const Arguments& args, const HostServices&) { return find_images_command(image_filter(args)); }},
        {"count_generation_data", with_image_filter({{"field", String}}),
         [](const Arguments& args, const HostServices&) {
             // field is a required string, added in front of the six optional filter keys.
             return count_generation_data_command(args.string("field"), image_filter(args));
         }},
        {"read_image_prompts", {{"images", StringArray}},
         [](const Arguments& args, const HostServices&) { return read_image_prompts_command(args.strings("images")); }},
        {"get_voice_data", {{"characterName", String}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             auto sheet = get_voice_data(args.string("characterName"));
             if (!sheet.ok())
                 return std::move(sheet).take_error();
             return as_json(voice_sheet_to_json(sheet.value()));
         }},
        {"save_voice_data", {{"characterName", String}, {"data", Record, false, read_voice_sheet_argument}},
         [](const Arguments& args, const HostServices&) -> CommandResult {
             // The data argument is checked by read_voice_sheet_argument when the arguments are
             // read and converted here; a failed conversion becomes the command's result.
             const VoiceSheet sheet = TRY(voice_sheet_from_json(args.record("data")));
             return as_null(save_voice_data(args.string("characterName"), sheet));
         }},
        {"get_voice_files", {{"characterName", String}},
         [](const Arguments& args, const HostServices&) {
             return as_json(get_voice_files(args.string("characterName")));
         }},
        {"get_audio_asset_url", {{"characterName", String}, {"filename", String}},
         [](const Arguments& args, const HostServices&) {
             return as_json(get_audio_asset_url(args.string("characterName"), args.string("filename")));
         }},
        {"copy_audio_to_voice_folder",
         {{"characterName", String}, {"sourcePath", String}, {"targetFilename", String, true}},
         [](const Arguments& args, const HostServices&) {
             // targetFilename is passed on as absent when it was not sent.
             return as_json(copy_audio_to_voice_folder(args.string("characterName"), args.string("sourcePath"),
                                                       args.optional_string("targetFilename")));
         }},
        {"export_voice_sheet", {{"characterName", String}},
         [](const Arguments& args, const HostServices&) {
             return as_json(export_voice_sheet(args.string("characterName")));
         }},
    }));
}

}  // namespace fig

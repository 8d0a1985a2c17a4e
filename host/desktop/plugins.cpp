/*
 * Dispatches the page's named plugin calls. Pickers show on the window's thread and answer when
 * their dialog closes, and the opener answers at once. Credential and thumbnail-preparation work
 * runs on the worker pool and answers from there. Every branch hands the BridgeAnswer either a
 * JSON text or an Error, and argument errors name the key and the plugin in one shared message
 * form.
 */
#include "host/desktop/plugins.h"

#include "host/credential_store.h"
#include "host/desktop/dialogs.h"
#include "host/desktop/opener.h"
#include "host/thumbnail_plugins.h"
#include "settings/settings.h"

namespace fig {
namespace {

// Gives, for example, "invalid args `url` for plugin `opener:open_url`: missing required key url".
Error invalid_argument(std::string_view key, std::string_view plugin, std::string_view detail) {
    return make_error("invalid args `" + std::string(key) + "` for plugin `" + std::string(plugin) +
                      "`: " + std::string(detail));
}

// A required string. A non-object, a missing key and any value decode_string rejects are all
// refused.
Result<std::string> string_argument(const Json& arguments, std::string_view key, std::string_view plugin) {
    if (!arguments.is_object() || !arguments.contains(key))
        return invalid_argument(key, plugin, "missing required key " + std::string(key));
    auto value = decode_string(arguments.at(key));
    if (!value.ok())
        return invalid_argument(key, plugin, value.error());
    return value;
}

CommandResult path_or_null(const PickedPath& path) {
    // The picked path as a quoted JSON string, or JSON null when the dialog was cancelled.
    return path ? to_compact_json(Json(*path)) : std::string("null");
}

void pick_file(GtkWindow* parent, const Json& arguments, BridgeAnswer answer) {
    constexpr std::string_view plugin = "dialog:pick_file";
    std::string filter_name = "Files";
    std::vector<std::string> extensions;
    // Both arguments are optional: an absent or null key keeps the default "Files" filter name and
    // an empty extensions list.
    if (arguments.is_object() && arguments.contains("filterName") && !arguments["filterName"].is_null()) {
        auto name = decode_string(arguments["filterName"]);
        if (!name.ok())
            return answer(invalid_argument("filterName", plugin, name.error()));
        filter_name = name.value();
    }
    if (arguments.is_object() && arguments.contains("extensions") && !arguments["extensions"].is_null()) {
        auto list = decode_string_array(arguments["extensions"]);
        if (!list.ok())
            return answer(invalid_argument("extensions", plugin, list.error()));
        extensions = std::move(list).value();
    }
    // Answers later, from the dialog's callback. The lambda holds its own copy of answer, so it
    // outlives this call.
    show_file_picker(parent, filter_name, extensions, [answer](PickedPath path) { answer(path_or_null(path)); });
}

void open_url(const Json& arguments, BridgeAnswer answer) {
    auto address = string_argument(arguments, "url", "opener:open_url");
    if (!address.ok())
        return answer(std::move(address).take_error());
    auto opened = open_address(address.value());
    if (!opened.ok())
        return answer(std::move(opened).take_error());
    // Success carries no value, so the page's promise resolves with null.
    answer(std::string("null"));
}

// The keyring answers over D-Bus and may wait for the user to unlock it: off the window's
// thread. The key itself only travels to the page's promise.
CommandResult get_credential() {
    auto key = load_api_key();
    if (!key.ok())
        return std::move(key).take_error();
    // A stored key goes back as a JSON string; when none is stored the answer is null.
    return key.value() ? quote_json_string(*key.value()) : std::string("null");
}

CommandResult set_credential(const Json& arguments) {
    auto value = string_argument(arguments, "value", "credentials:set");
    if (!value.ok())
        return std::move(value).take_error();
    auto stored = store_api_key(value.value());
    if (!stored.ok())
        return std::move(stored).take_error();
    return std::string("null");
}

CommandResult delete_credential() {
    auto deleted = delete_api_key();
    if (!deleted.ok())
        return std::move(deleted).take_error();
    return std::string("null");
}

}  // namespace

DesktopPlugins::DesktopPlugins(GtkWindow* parent, WorkerPool& workers) : parent_(parent), workers_(workers) {}

// Names compare exactly. Picker and opener calls run here on the window's thread, keyring and
// thumbnail preparation run on a worker, and thumbs:progress answers at once. An unknown name
// answers with an error.
void DesktopPlugins::call(const std::string& name, const Json& arguments, BridgeAnswer answer) {
    if (name == "dialog:pick_folder")
        show_folder_picker(parent_, [answer](PickedPath path) { answer(path_or_null(path)); });
    else if (name == "dialog:pick_file")
        pick_file(parent_, arguments, std::move(answer));
    else if (name == "opener:open_url")
        open_url(arguments, std::move(answer));
    else if (name == "credentials:get")
        workers_.submit([answer] { answer(get_credential()); });
    else if (name == "credentials:set")
        workers_.submit([answer, arguments] { answer(set_credential(arguments)); });
    else if (name == "credentials:delete")
        workers_.submit([answer] { answer(delete_credential()); });
    else if (name == "thumbs:prepare")
        workers_.submit([answer, arguments] { answer(prepare_thumbnails(arguments, get_root_folder())); });
    else if (name == "thumbs:progress")
        answer(thumbnail_progress());
    else
        answer(make_error("Plugin " + name + " not found"));
}

}  // namespace fig

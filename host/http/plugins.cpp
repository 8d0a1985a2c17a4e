/*
 * Answers the page's plug-in calls in the HTTP host. HttpPlugins::call matches the name against a
 * fixed set and hands the JSON arguments to one handler each. Every handler returns compact JSON
 * text for the answer's value, or an error. Argument errors are phrased by invalid_argument with
 * the key and plugin name. ChosenFolderSlot carries a folder from a dialog:folder_chosen call to
 * the select_root_folder command, which takes it out.
 */
#include "host/http/plugins.h"

#include <array>
#include <cctype>

#include "common/files.h"
#include "host/credential_store.h"
#include "host/http/folder_listing.h"
#include "host/thumbnail_plugins.h"
#include "settings/settings.h"

namespace fig {
namespace {

Error invalid_argument(std::string_view key, std::string_view plugin, std::string_view detail) {
    return make_error("invalid args `" + std::string(key) + "` for plugin `" + std::string(plugin) + "`: " +
                      std::string(detail));
}

// A missing key and a non-object args both give nullptr, which string_argument reports as a
// missing key.
const Json* find_argument(const Json& arguments, std::string_view key) {
    if (!arguments.is_object())
        return nullptr;
    const auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

// Example: credentials:set without value fails with "invalid args `value` for plugin
// `credentials:set`: missing required key value".
Result<std::string> string_argument(const Json& arguments, std::string_view key, std::string_view plugin) {
    const Json* value = find_argument(arguments, key);
    if (!value)
        return invalid_argument(key, plugin, "missing required key " + std::string(key));
    auto text = decode_string(*value);
    if (!text.ok())
        return invalid_argument(key, plugin, text.error());
    return text;
}

// The opener's rule: a web, mail or telephone address whose scheme is followed by a word
// character. Here the page opens the address itself with window.open; this answers
// whether it may.
bool is_openable_address(std::string_view address) {
    static constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "mailto:", "tel:"};
    for (const std::string_view scheme : schemes) {
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) {
            const auto next = static_cast<unsigned char>(address[scheme.size()]);
            return std::isalnum(next) || next == '_';
        }
    }
    return false;
}

Result<std::string> list_directory(const Json& arguments) {
    std::string path;
    // An absent or null path is passed on as an empty string rather than refused.
    if (const Json* value = find_argument(arguments, "path"); value && !value->is_null())
        path = TRY(string_argument(arguments, "path", "fs:list_directory"));
    return to_compact_json(TRY(list_folder(path)));
}

Result<std::string> folder_chosen(ChosenFolderSlot& slot, const Json& arguments) {
    const Json* value = find_argument(arguments, "path");
    // A missing or null path empties the slot, so a following select_root_folder sees a cancelled
    // picker.
    if (!value || value->is_null()) {
        slot.put(std::nullopt);
        return std::string("null");
    }
    const std::string path = TRY(string_argument(arguments, "path", "dialog:folder_chosen"));
    // Only an absolute path to an existing directory is kept; a refused path leaves the slot as it
    // was.
    if (path.empty() || path[0] != '/' || !is_directory(path))
        return make_error("The chosen folder does not exist");
    slot.put(path);
    return std::string("null");
}

Result<std::string> open_url(const Json& arguments) {
    const std::string address = TRY(string_argument(arguments, "url", "opener:open_url"));
    // Nothing is opened here: the null answer only tells the page that the address passed.
    if (!is_openable_address(address))
        return make_error("Only http, https, mailto and tel addresses can be opened");
    return std::string("null");
}

Result<std::string> get_credential() {
    const auto key = TRY(load_api_key());
    // A stored key comes back as a JSON string, and no key as null.
    return key ? quote_json_string(*key) : std::string("null");
}

Result<std::string> set_credential(const Json& arguments) {
    const std::string value = TRY(string_argument(arguments, "value", "credentials:set"));
    TRY(store_api_key(value));
    return std::string("null");
}

Result<std::string> delete_credential() {
    TRY(delete_api_key());
    return std::string("null");
}

}  // namespace

void ChosenFolderSlot::put(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::optional<std::string> ChosenFolderSlot::take() {
    std::lock_guard lock(mutex_);
    // Taking empties the slot, so one chosen folder serves one command. The lock guards put and
    // take, which come from separate calls.
    return std::exchange(folder_, std::nullopt);
}

Result<std::string> HttpPlugins::call(const std::string& name, const Json& arguments) {
    if (name == "fs:list_directory")
        return list_directory(arguments);
    if (name == "dialog:folder_chosen")
        return folder_chosen(chosen_folder_, arguments);
    if (name == "opener:open_url")
        return open_url(arguments);
    if (name == "credentials:get")
        return get_credential();
    if (name == "credentials:set")
        return set_credential(arguments);
    if (name == "credentials:delete")
        return delete_credential();
    if (name == "thumbs:prepare")
        return prepare_thumbnails(arguments, get_root_folder());
    if (name == "thumbs:progress")
        return thumbnail_progress();
    return make_error("Plugin " + name + " not found");
}

}  // namespace fig

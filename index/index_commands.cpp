/*
 * Turns the index's two image questions into JSON replies for the page. Each command resolves the
 * library root and the shared index for it through index_in_force, asks one question, and writes
 * the answer. When the question fails, library_index_call_failed is told of it and the caller gets
 * only the general unusable text, never SQLite's own message.
 */
#include "index/index_commands.h"

#include "common/asset_url.h"
#include "common/files.h"
#include "common/json.h"
#include "index/process_index.h"
#include "settings/settings.h"

namespace fig {
namespace {

constexpr const char* unusable_text = "The library index cannot be used (see the program's messages on stderr)";

// Fills root for the caller, which needs it to turn the index's relative paths into asset URLs;
// fails with unusable_text when no index is held for the root.
Result<std::shared_ptr<ImageIndex>> index_in_force(std::string& root) {
    root = TRY(require_root_folder());
    auto index = library_index_for_root(root);
    if (!index)
        return make_error(unusable_text);
    return index;
}

}  // namespace

Result<std::string> find_images_command(const ImageFilter& filter) {
    std::string root;
    const auto index = TRY(index_in_force(root));
    auto paths = index->find_images(filter);
    if (!paths.ok()) {
        library_index_call_failed(index, paths.error());
        return make_error(unusable_text);
    }
    std::string out = "{\"images\":[";
    bool first = true;
    for (const std::string& path : paths.value()) {
        out += first ? "\"" : ",\"";
        first = false;
        // Paths in the index are relative to the root, so each is joined back to it before
        // becoming a URL.
        out += asset_url_for_path(join_path(root, path));  // no character needing a JSON escape
        out += '"';
    }
    out += "]}";
    return out;
}

Result<std::string> count_generation_data_command(const std::string& field, const ImageFilter& filter) {
    // Checked before the root and index are fetched, so an unknown field is reported as such even
    // when no library is chosen or its index cannot be used.
    bool known = false;
    for (const char* name : image_count_fields)
        known = known || field == name;
    if (!known)
        return make_error("Unknown field \"" + field + "\": expected generator, model, seed, sampler or lora");
    std::string root;
    const auto index = TRY(index_in_force(root));
    auto counts = index->count_images(field, filter);
    if (!counts.ok()) {
        library_index_call_failed(index, counts.error());
        return make_error(unusable_text);
    }
    // Values here come from the images' own text, so the reply is built as a Json value and
    // serialised rather than concatenated like the image list.
    Json list = Json::array();
    for (const ValueCount& count : counts.value())
        list.push_back(Json{{"value", count.value}, {"count", count.count}});
    return to_compact_json(Json{{"counts", std::move(list)}});
}

}  // namespace fig

/*
 * Handles the page's thumbnail preparation and progress plug-ins. prepare_thumbnails checks its
 * arguments and narrows the asset URLs to distinct image paths below the root that the cache has
 * not yet settled. It hands one task per remaining image to the process pool's prepared queue.
 * thumbnail_progress reports the pool's counters as JSON.
 */
#include "host/thumbnail_plugins.h"

#include <unordered_set>

#include "common/asset_url.h"
#include "common/media_kind.h"
#include "host/asset_files.h"
#include "thumbs/thumbnailer.h"

namespace fig {
namespace {

constexpr std::string_view prepare_name = "thumbs:prepare";

// Names the key and the plug-in, e.g. "invalid args `size` for plugin `thumbs:prepare`: missing
// required key size".
Error invalid_argument(std::string_view key, std::string_view detail) {
    return make_error("invalid args `" + std::string(key) + "` for plugin `" + std::string(prepare_name) +
                      "`: " + std::string(detail));
}

Result<int> size_argument(const Json& arguments) {
    if (!arguments.is_object() || !arguments.contains("size"))
        return invalid_argument("size", "missing required key size");
    const Json& size = arguments.at("size");
    // The integer-type check runs before get<int>, so 256.0 or "256" is refused. is_thumbnail_size
    // then keeps only the cache's sizes.
    if (!size.is_number_integer() || !is_thumbnail_size(size.get<int>()))
        return invalid_argument("size", "expected 128, 256, 512 or 1024, got " + describe_json_value(size));
    return size.get<int>();
}

Result<std::vector<std::string>> asset_urls_argument(const Json& arguments) {
    if (!arguments.is_object() || !arguments.contains("assetUrls"))
        return invalid_argument("assetUrls", "missing required key assetUrls");
    auto urls = decode_string_array(arguments.at("assetUrls"));
    if (!urls.ok())
        return invalid_argument("assetUrls", urls.error());
    return urls;
}

// The image path an asset URL names, or nothing for any other address.
std::optional<std::string> image_path_of(std::string_view url) {
    // substr clamps to the string's length, so a URL shorter than the prefix simply fails to
    // match.
    if (url.substr(0, asset_url_prefix.size()) != asset_url_prefix)
        return std::nullopt;
    url.remove_prefix(asset_url_prefix.size());
    // The query and fragment are cut off before decoding: prefix + "a/b.png?x=1#y" decodes
    // "a/b.png".
    auto path = decode_asset_path(url.substr(0, url.find_first_of("?#")));
    if (!path.ok() || media_kind_of(path.value()) != MediaKind::Image)
        return std::nullopt;
    return std::move(path).value();
}

OriginalFile original_of(const AssetFile& file) {
    // Nanoseconds are truncated to whole seconds, the unit the cache keys take: 5999999999 ns
    // becomes 5.
    return {file.descriptor(), file.path(), file.size(), static_cast<int64_t>(file.modified_ns() / 1000000000u)};
}

}  // namespace

Result<std::string> prepare_thumbnails(const Json& arguments, const std::optional<std::string>& root) {
    // The URLs are checked before the size, so a call missing both keys reports assetUrls.
    const std::vector<std::string> urls = TRY(asset_urls_argument(arguments));
    const int size = TRY(size_argument(arguments));
    Thumbnails& thumbnails = process_thumbnails();
    // Deduplicates by decoded path, so two URLs differing only in their query make a single task.
    std::unordered_set<std::string> seen;
    std::vector<std::function<bool()>> tasks;
    for (const std::string& url : urls) {
        const auto path = image_path_of(url);
        if (!path || !seen.insert(*path).second)
            continue;
        const AssetOpening opening = open_asset_below_root(*path, root);
        if (opening.status != AssetStatus::Found)
            continue;
        const OriginalFile original = original_of(*opening.file);
        // Skips images the cache has already settled at this size, whether by a thumbnail or by a
        // failure entry, so they are neither queued nor counted.
        if (has_settled_thumbnail(thumbnails.cache, original_keys(original.path, original.modified_seconds, original.size),
                                  size))
            continue;
        // Opened again when its turn comes: thousands of descriptors must not wait open,
        // and the file may have changed by then.
        tasks.push_back([&thumbnails, path = *path, root, size] {
            const AssetOpening reopened = open_asset_below_root(path, root);
            if (reopened.status != AssetStatus::Found)
                return false;
            const ThumbnailKind made = find_or_make_thumbnail(thumbnails.cache, original_of(*reopened.file), size).kind;
            // The task returns false when the file is gone or yields neither a thumbnail nor a
            // usable original.
            return made == ThumbnailKind::Thumbnail || made == ThumbnailKind::Original;
        });
    }
    // Counted before the move, since a moved-from vector's size is unspecified.
    const size_t queued = tasks.size();
    thumbnails.pool.submit_prepared(std::move(tasks));
    return "{\"queued\":" + std::to_string(queued) + "}";
}

std::string thumbnail_progress() {
    const PreparedProgress progress = process_thumbnails().pool.progress();
    // Built by hand; the fields are plain integers and need no escaping.
    return "{\"done\":" + std::to_string(progress.done) + ",\"total\":" + std::to_string(progress.total) +
           ",\"failed\":" + std::to_string(progress.failed) + "}";
}

}  // namespace fig

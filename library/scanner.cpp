#include "library/scanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/item_name.h"
#include "common/leftovers.h"
#include "common/json.h"
#include "common/media_kind.h"
#include "common/utf8.h"
#include "library/directory_listing.h"
#include "library/layout.h"
#include "library/tags_and_rating.h"
#include "library/meta_record.h"
#include "settings/settings.h"

namespace fig {
namespace {

enum class ItemKind { Character, Location, Project };

// Below this many items threads cost more than they save.
constexpr size_t parallel_threshold = 64;

std::vector<std::string> scan_media_urls(const std::string& folder, MediaKind kind) {
    std::vector<std::string> urls;
    std::string prefix;
    for (const DirectoryEntry& entry : list_directory(folder)) {
        if (media_kind_of(entry.name) != kind) {
            remove_leftover_if_stale(folder, entry.name);
            continue;
        }
        if (entry_is_special_file(folder, entry))
            continue;
        if (prefix.empty()) {
            prefix = asset_url_prefix;
            append_path_percent_encoded(prefix, join_path(folder, ""));
        }
        std::string url = prefix;
        append_path_percent_encoded(url, entry.name);
        urls.push_back(std::move(url));
    }
    std::sort(urls.begin(), urls.end());
    return urls;
}

void append_url_string(std::string& out, const std::string& url) {
    out += '"';
    out += url;
    out += '"';
}

// Asset URLs hold only unreserved characters and "%": nothing in them needs a JSON escape.
void append_url_array(std::string& out, const std::vector<std::string>& urls) {
    out += '[';
    for (size_t index = 0; index < urls.size(); ++index) {
        if (index > 0)
            out += ',';
        out += '"';
        out += urls[index];
        out += '"';
    }
    out += ']';
}

void append_string_array(std::string& out, const std::vector<std::string>& strings) {
    out += '[';
    for (size_t index = 0; index < strings.size(); ++index) {
        if (index > 0)
            out += ',';
        append_json_string(out, strings[index]);
    }
    out += ']';
}

void append_key(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

// The item's Foundation images with its hero first: the one _meta.json records while it is
// still listed there, else the first in sorted order. Matching against the listing also keeps
// a hand-edited name from leading outside the folder.
std::vector<std::string> foundation_images_hero_first(const std::string& foundation,
                                                       const std::optional<MetaRecord>& meta) {
    std::vector<std::string> urls = scan_images(foundation);
    if (meta && meta->hero_image && !urls.empty()) {
        const std::string chosen = asset_url_for_path(join_path(foundation, *meta->hero_image));
        const auto found = std::find(urls.begin(), urls.end(), chosen);
        if (found != urls.end())
            std::rotate(urls.begin(), found, found + 1);
    }
    return urls;
}

// The item's last change on disk, in milliseconds since the epoch: the newest modification
// time of the item folder, its _meta.json and the media folders the scan lists. A folder's
// time moves whenever a file in it is added, removed or renamed (the application's own writes
// rename into place), so this costs a few stats per item rather than one per file.
class NewestChange {
public:
    void include(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return;
        const int64_t milliseconds =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        newest_ = std::max(newest_, milliseconds);
    }
    int64_t milliseconds() const { return newest_; }

private:
    int64_t newest_ = 0;
};

// Tags and rating only when the record holds them in their expected shape, so items without
// them scan as they always did.
void append_labels(std::string& out, const std::optional<MetaRecord>& meta) {
    if (!meta)
        return;
    if (const auto tags = stored_tags(meta->unknown_keys)) {
        out += ',';
        append_key(out, label_keys::tags);
        append_string_array(out, *tags);
    }
    if (const auto rating = stored_rating(meta->unknown_keys)) {
        out += ',';
        append_key(out, label_keys::rating);
        out += std::to_string(*rating);
    }
}

void append_modified(std::string& out, const NewestChange& newest) {
    out += ',';
    append_key(out, "modified");
    out += std::to_string(newest.milliseconds());
}

std::string item_json(const std::string& folder, ItemKind kind) {
    // What a killed write of the record left beside it; the media folders are swept as they
    // are listed.
    remove_stale_leftovers(folder);
    const auto meta = load_meta(folder);
    NewestChange newest;
    newest.include(folder);
    newest.include(join_path(folder, meta_file_name));
    const auto media_folder = [&](std::string_view name) {
        std::string path = join_path(folder, name);
        newest.include(path);
        return path;
    };
    std::string out;
    out.reserve(1024);
    out += '{';
    // The folder is the item's identity: every command names the item by it. Its record's
    // name is what the card shows, and the folder's name comes along when the two differ
    // (the folder was renamed outside the application).
    const std::string folder_name = to_valid_utf8(file_name_of(folder));
    append_key(out, "name");
    append_json_string(out, meta ? meta->name : folder_name);
    if (meta && meta->name != folder_name) {
        out += ',';
        append_key(out, "folder");
        append_json_string(out, folder_name);
    }

    if (kind == ItemKind::Project) {
        static const std::vector<std::string> none;
        out += ',';
        append_key(out, "personen");
        append_string_array(out, meta ? meta->personen : none);
        out += ',';
        append_key(out, "orte");
        append_string_array(out, meta ? meta->orte : none);
        out += ',';
        append_key(out, "shots");
        append_url_array(out, scan_images(media_folder(shots_folder)));
        out += ',';
        append_key(out, "videos");
        append_string_array(out, scan_video_names(media_folder(videos_folder)));
        append_labels(out, meta);
        append_modified(out, newest);
        out += '}';
        return out;
    }

    out += ',';
    append_key(out, "shortPrompt");
    append_json_string(out, meta ? meta->short_prompt : std::string());
    out += ',';
    append_key(out, "heroImage");
    std::vector<std::string> foundation = foundation_images_hero_first(media_folder(foundation_folder), meta);
    if (foundation.empty())
        out += "null";
    else
        append_url_string(out, foundation.front());
    out += ',';
    append_key(out, "angles");
    append_url_array(out, scan_images(media_folder(angles_folder)));
    out += ',';
    append_key(out, "shots");
    append_url_array(out, scan_images(media_folder(shots_folder)));
    if (kind == ItemKind::Character) {
        out += ',';
        append_key(out, "voiceFiles");
        append_url_array(out, scan_audio_files(media_folder(voice_folder)));
    }
    // Every Foundation image after the hero, so the page can show them all.
    if (!foundation.empty())
        foundation.erase(foundation.begin());
    out += ',';
    append_key(out, "foundation");
    append_url_array(out, foundation);
    append_labels(out, meta);
    append_modified(out, newest);
    out += '}';
    return out;
}

struct PendingItem {
    std::string folder;
    ItemKind kind;
};

std::vector<std::string> items_json(const std::vector<PendingItem>& items) {
    std::vector<std::string> fragments(items.size());
    const size_t thread_count =
        items.size() < parallel_threshold ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t index = next++; index < items.size(); index = next++)
            fragments[index] = item_json(items[index].folder, items[index].kind);
    };
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < thread_count; ++index)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
    return fragments;
}

}  // namespace

std::vector<std::string> scan_images(const std::string& folder) { return scan_media_urls(folder, MediaKind::Image); }

std::vector<std::string> scan_audio_files(const std::string& folder) {
    return scan_media_urls(folder, MediaKind::Audio);
}

std::vector<std::string> scan_video_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : list_directory(folder)) {
        if (media_kind_of(entry.name) != MediaKind::Video)
            remove_leftover_if_stale(folder, entry.name);
        else if (!entry_is_special_file(folder, entry))
            names.push_back(to_valid_utf8(entry.name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> list_item_folders(const std::string& category_folder) {
    std::vector<std::string> folders;
    for (const DirectoryEntry& entry : list_directory(category_folder)) {
        if (entry.name.front() == '.' || entry.name.front() == '_') {
            remove_leftover_if_stale(category_folder, entry.name);
            continue;
        }
        if (entry_is_directory(category_folder, entry))
            folders.push_back(join_path(category_folder, entry.name));
    }
    return folders;
}

std::string scan_structure_json(const std::string& root) {
    const std::pair<std::string_view, ItemKind> categories[] = {
        {characters_folder, ItemKind::Character},
        {locations_folder, ItemKind::Location},
        {projects_folder, ItemKind::Project},
    };
    std::vector<PendingItem> items;
    size_t counts[3] = {};
    for (size_t category = 0; category < 3; ++category) {
        for (std::string& folder : list_item_folders(join_path(root, categories[category].first)))
            items.push_back({std::move(folder), categories[category].second});
        counts[category] = items.size();
    }
    const std::vector<std::string> fragments = items_json(items);

    static constexpr const char* keys[] = {"personen", "orte", "projekte"};
    size_t total_size = 64;
    for (const std::string& fragment : fragments)
        total_size += fragment.size() + 1;
    std::string out;
    out.reserve(total_size);
    out += '{';
    size_t index = 0;
    for (size_t category = 0; category < 3; ++category) {
        if (category > 0)
            out += ',';
        append_key(out, keys[category]);
        out += '[';
        for (size_t first = index; index < counts[category]; ++index) {
            if (index > first)
                out += ',';
            out += fragments[index];
        }
        out += ']';
    }
    out += '}';
    return out;
}

Result<std::string> scan_structure() {
    const std::string root = TRY(require_root_folder());
    return scan_structure_json(root);
}

Result<std::string> scan_item_json(const std::string& root, const std::string& item_type, const std::string& name) {
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    const ItemKind kind = category == characters_folder  ? ItemKind::Character
                          : category == locations_folder ? ItemKind::Location
                                                         : ItemKind::Project;
    // The same rules as list_item_folders: hidden and underscore folders are no items.
    const std::string folder = join_path(join_path(root, category), name);
    if (name.front() == '.' || name.front() == '_' || !is_directory(folder))
        return std::string("null");
    return item_json(folder, kind);
}

Result<std::string> scan_item(const std::string& item_type, const std::string& name) {
    const std::string root = TRY(require_root_folder());
    return scan_item_json(root, item_type, name);
}

}  // namespace fig

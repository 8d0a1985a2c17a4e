#include "library/scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/item_name.h"
#include "common/leftovers.h"
#include "common/json.h"
#include "common/media_kind.h"
#include "common/utf8.h"
#include "index/process_index.h"
#include "library/directory_listing.h"
#include "library/layout.h"
#include "library/tags_and_rating.h"
#include "library/meta_record.h"
#include "library/name_order.h"
#include "library/snapshot_urls.h"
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

// The item's last change on disk, and what the index compares to know the item unchanged:
// the modification times (with inode, and size for the record) of the item folder, its
// _meta.json and the media folders the scan lists. A folder's time moves whenever a file in
// it is added, removed or renamed (the application's own writes rename into place), so this
// costs a few stats per item rather than one per file; a file rewritten in place changes
// nothing the scan reports, apart from the record, whose own time is among them.
struct ItemStamps {
    std::string text;  // empty when a time is too recent to be trusted
    int64_t newest_ms = 0;  // milliseconds since the epoch
};

// A time this close to now may be shared by a change still to come in the same tick of the
// file system's clock (a second on some), which the stamps could then not tell apart.
constexpr int64_t untrusted_recent_ns = 2'000'000'000;

std::vector<std::string_view> media_folders_of(ItemKind kind) {
    switch (kind) {
        case ItemKind::Character:
            return {foundation_folder, angles_folder, shots_folder, voice_folder};
        case ItemKind::Location:
            return {foundation_folder, angles_folder, shots_folder};
        case ItemKind::Project:
            return {shots_folder, videos_folder};
    }
    return {};
}

ItemStamps item_stamps(const std::string& folder, ItemKind kind) {
    ItemStamps stamps;
    int64_t newest_ns = 0;
    const auto include = [&](const std::string& path, bool with_size) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            stamps.text += "-;";
            return;
        }
        const int64_t modified_ns =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
        newest_ns = std::max(newest_ns, modified_ns);
        stamps.text += std::to_string(modified_ns) + ':' + std::to_string(status.st_ino);
        if (with_size)
            stamps.text += ':' + std::to_string(status.st_size);
        stamps.text += ';';
    };
    include(folder, false);
    include(join_path(folder, meta_file_name), true);
    for (const std::string_view media : media_folders_of(kind))
        include(join_path(folder, media), false);
    stamps.newest_ms = newest_ns / 1'000'000;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - newest_ns < untrusted_recent_ns)
        stamps.text.clear();
    return stamps;
}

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

void append_modified(std::string& out, const ItemStamps& stamps) {
    out += ',';
    append_key(out, "modified");
    out += std::to_string(stamps.newest_ms);
}

std::atomic<uint64_t> items_scanned{0};

// stamps were taken before anything was read, so a change while reading moves them.
std::string item_json(const std::string& folder, ItemKind kind, const ItemStamps& stamps) {
    items_scanned.fetch_add(1, std::memory_order_relaxed);
    // What a killed write of the record left beside it; the media folders are swept as they
    // are listed.
    remove_stale_leftovers(folder);
    const auto meta = load_meta(folder);
    const auto media_folder = [&](std::string_view name) { return join_path(folder, name); };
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
        append_modified(out, stamps);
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
    append_modified(out, stamps);
    out += '}';
    return out;
}

struct PendingItem {
    std::string folder;
    ItemKind kind;
};

std::string_view page_kind_of(ItemKind kind) {
    switch (kind) {
        case ItemKind::Character:
            return kind_characters;
        case ItemKind::Location:
            return kind_locations;
        case ItemKind::Project:
            return kind_projects;
    }
    return kind_characters;
}

std::string item_key(std::string_view kind, std::string_view folder) {
    std::string key(kind);
    key += '/';  // never part of a folder's name
    key += folder;
    return key;
}

// What the index held of the items when the scan began, by item_key.
using KnownItems = std::unordered_map<std::string, IndexedItem>;

struct ScannedItems {
    std::vector<std::string> fragments;  // each item's record; empty where not wanted
    std::vector<IndexedItem> changed;    // to store: items scanned anew, and items gone
};

// Each item's record: the index's while its stamps match, else scanned anew. With
// want_records false, records the index holds are not fetched (only what changed is scanned).
ScannedItems scan_items(const std::vector<PendingItem>& items, const KnownItems& known, bool want_records) {
    ScannedItems scanned;
    scanned.fragments.resize(items.size());
    std::vector<std::optional<IndexedItem>> rows(items.size());
    const size_t thread_count =
        items.size() < parallel_threshold ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t index = next++; index < items.size(); index = next++) {
            const PendingItem& item = items[index];
            const ItemStamps stamps = item_stamps(item.folder, item.kind);
            const std::string folder_name = file_name_of(item.folder);
            const auto found = known.find(item_key(page_kind_of(item.kind), folder_name));
            if (found != known.end() && !stamps.text.empty() && found->second.stamps == stamps.text) {
                if (want_records)
                    scanned.fragments[index] = found->second.record.value_or("null");
                continue;
            }
            std::string fragment = item_json(item.folder, item.kind, stamps);
            rows[index] = IndexedItem{std::string(page_kind_of(item.kind)), folder_name, stamps.text, fragment};
            if (want_records)
                scanned.fragments[index] = std::move(fragment);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < thread_count; ++index)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();

    std::unordered_set<std::string> listed;
    for (size_t index = 0; index < items.size(); ++index) {
        listed.insert(item_key(page_kind_of(items[index].kind), file_name_of(items[index].folder)));
        if (rows[index])
            scanned.changed.push_back(std::move(*rows[index]));
    }
    for (const auto& [key, item] : known)
        if (listed.count(key) == 0)
            scanned.changed.push_back(IndexedItem{item.kind, item.folder, "", std::nullopt});
    return scanned;
}

std::vector<PendingItem> list_items(const std::string& root, size_t (&counts)[3]) {
    const std::pair<std::string_view, ItemKind> categories[] = {
        {characters_folder, ItemKind::Character},
        {locations_folder, ItemKind::Location},
        {projects_folder, ItemKind::Project},
    };
    std::vector<PendingItem> items;
    for (size_t category = 0; category < 3; ++category) {
        for (std::string& folder : list_item_folders(join_path(root, categories[category].first)))
            items.push_back({std::move(folder), categories[category].second});
        counts[category] = items.size();
    }
    return items;
}

KnownItems known_items(const std::shared_ptr<ImageIndex>& index, bool with_records) {
    KnownItems known;
    if (!index)
        return known;
    auto read = index->items(with_records);
    if (!read.ok()) {
        library_index_call_failed(index, read.error());
        return known;
    }
    for (IndexedItem& item : read.value().items) {
        std::string key = item_key(item.kind, item.folder);
        known.emplace(std::move(key), std::move(item));
    }
    return known;
}

void store_items(const std::shared_ptr<ImageIndex>& index, const std::vector<IndexedItem>& items, bool whole_library) {
    if (!index)
        return;
    if (const auto stored = index->store_items(items, whole_library); !stored.ok())
        library_index_call_failed(index, stored.error());
}

// The index's rows of images an item no longer holds: below a folder scanned anew, those whose
// file is gone; below a folder gone, all. Unchanged items' media folders listed the same
// files as before, so their rows need no look.
void forget_missing_images(const std::shared_ptr<ImageIndex>& index, const std::string& root,
                           const std::vector<IndexedItem>& changed) {
    if (!index)
        return;
    for (const IndexedItem& item : changed) {
        const auto category = category_for_item_type(item.kind);
        if (!category.ok())
            continue;
        const std::string prefix = std::string(category.value()) + "/" + item.folder + "/";
        const auto keep = [&](const std::string& path) {
            return item.record && ::access(join_path(root, path).c_str(), F_OK) == 0;
        };
        if (const auto forgotten = index->forget_images_below(prefix, keep); !forgotten.ok()) {
            library_index_call_failed(index, forgotten.error());
            return;
        }
    }
}

// {"personen":[...],"orte":[...],"projekte":[...]} of records already in JSON, counts[k]
// being where kind k's records end.
std::string structure_json(const std::vector<std::string>& fragments, const size_t (&counts)[3]) {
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

// One item or change as the hosts' change events carry it.
void append_change(std::string& out, const IndexedItem& item) {
    out += "{\"kind\":";
    append_json_string(out, item.kind);
    out += ",\"name\":";
    append_json_string(out, to_valid_utf8(item.folder));
    out += ",\"item\":";
    out += item.record.value_or("null");
    out += '}';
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
    size_t counts[3] = {};
    const std::vector<PendingItem> items = list_items(root, counts);
    const auto index = library_index_for_root(root);
    ScannedItems scanned = scan_items(items, known_items(index, true), true);
    store_items(index, scanned.changed, true);
    forget_missing_images(index, root, scanned.changed);
    return structure_json(scanned.fragments, counts);
}

Result<std::string> scan_structure() {
    const std::string root = TRY(require_root_folder());
    return scan_structure_json(root);
}

namespace {

constexpr const char* no_library = "{\"library\":null}";

// The kinds' records of items in the page's structure.
std::string structure_of(const std::vector<IndexedItem>& items) {
    std::vector<std::string> fragments;
    fragments.reserve(items.size());
    size_t counts[3] = {};
    const std::string_view kinds[] = {kind_characters, kind_locations, kind_projects};
    for (size_t category = 0; category < 3; ++category) {
        for (const IndexedItem& item : items)
            if (item.kind == kinds[category] && item.record)
                fragments.push_back(*item.record);
        counts[category] = fragments.size();
    }
    return structure_json(fragments, counts);
}

// Where the items of a part stand in the index's order: "places":[...], beside the items of
// its one kind.
std::string places_json(const IndexedLibrary& library) {
    std::string out = "\"places\":[";
    for (size_t index = 0; index < library.places.size(); ++index) {
        if (index > 0)
            out += ',';
        out += std::to_string(library.places[index]);
    }
    out += ']';
    return out;
}

}  // namespace

std::string library_snapshot_json(const std::string& root) {
    const auto index = library_index_for_root(root);
    if (!index)
        return no_library;
    auto read = index->items(true);
    if (!read.ok()) {
        library_index_call_failed(index, read.error());
        return no_library;
    }
    const IndexedLibrary& library = read.value();
    if (!library.scanned)
        return no_library;
    return "{\"library\":" + structure_of(library.items) + ",\"since\":" + std::to_string(library.seq) + "}";
}

Result<std::string> library_snapshot() {
    const std::string root = TRY(require_root_folder());
    return library_snapshot_json(root);
}

std::string library_snapshot_first_json(const std::string& root, const std::string& item_type, size_t count,
                                        ItemOrder order, const std::optional<std::string>& item) {
    const auto index = library_index_for_root(root);
    if (!index)
        return no_library;
    auto read = index->first_items(item_type, count, order, item);
    if (!read.ok()) {
        library_index_call_failed(index, read.error());
        return no_library;
    }
    auto counts = index->item_counts();
    if (!counts.ok()) {
        library_index_call_failed(index, counts.error());
        return no_library;
    }
    if (!read.value().scanned)
        return no_library;
    std::string out = "{\"library\":" + structure_of(read.value().items) + "," + places_json(read.value()) +
                      ",\"since\":" + std::to_string(read.value().seq) + ",\"counts\":{";
    const std::string_view kinds[] = {kind_characters, kind_locations, kind_projects};
    for (const std::string_view kind : kinds) {
        uint64_t held = 0;
        for (const auto& [counted, number] : counts.value())
            if (counted == kind)
                held = number;
        if (kind != kinds[0])
            out += ',';
        append_json_string(out, kind);
        out += ':' + std::to_string(held);
    }
    out += "}}";
    return out;
}

std::string library_snapshot_part_json(const std::string& root, const std::string& item_type, int64_t next,
                                       size_t limit) {
    const auto index = library_index_for_root(root);
    if (!index)
        return no_library;
    limit = std::max<size_t>(limit, 1);
    auto read = index->items_after(item_type, next, limit);
    if (!read.ok()) {
        library_index_call_failed(index, read.error());
        return no_library;
    }
    // An index begun afresh meanwhile holds no picture the earlier parts belong to.
    if (!read.value().scanned)
        return no_library;
    IndexedLibrary& part = read.value();
    const auto category = category_for_item_type(item_type);
    const std::string base = category.ok() ? category_url_base(root, category.value()) : std::string();
    // Written straight into the answer: a part is megabytes, and each copy of it counts.
    size_t size = 256;
    for (const IndexedItem& item : part.items)
        size += (item.record ? item.record->size() : 0) + 24;
    std::string out;
    out.reserve(size);
    out += "{\"library\":{";
    const std::string_view kinds[] = {kind_characters, kind_locations, kind_projects};
    for (const std::string_view kind : kinds) {
        if (kind != kinds[0])
            out += ',';
        append_json_string(out, kind);
        out += ":[";
        bool first = true;
        for (const IndexedItem& item : part.items) {
            if (item.kind != kind || !item.record)
                continue;
            if (!first)
                out += ',';
            first = false;
            out += with_media_urls_below(*item.record, base);
        }
        out += ']';
    }
    out += "}," + places_json(part) + ",\"base\":";
    append_json_string(out, base);
    out += ",\"next\":";
    out += part.items.size() < limit ? std::string("null") : std::to_string(part.places.back());
    out += '}';
    return out;
}

Result<std::string> library_snapshot_first(const std::string& item_type, size_t count, const std::string& order,
                                           const std::optional<std::string>& item) {
    const std::string root = TRY(require_root_folder());
    TRY(category_for_item_type(item_type));
    const std::optional<ItemOrder> known = item_order_named(order);
    if (!known)
        return make_error("Unknown card order: " + order);
    return library_snapshot_first_json(root, item_type, count, *known, item);
}

Result<std::string> library_snapshot_part(const std::string& item_type, int64_t next, size_t limit) {
    const std::string root = TRY(require_root_folder());
    TRY(category_for_item_type(item_type));
    return library_snapshot_part_json(root, item_type, next, limit);
}

std::string reconcile_library_json(const std::string& root, int64_t since) {
    static const std::string everything = "{\"type\":\"changed\",\"everything\":true,\"items\":[]}";
    const auto index = library_index_for_root(root);
    if (!index)
        return everything;
    size_t counts[3] = {};
    const std::vector<PendingItem> items = list_items(root, counts);
    const ScannedItems scanned = scan_items(items, known_items(index, false), false);
    store_items(index, scanned.changed, true);
    forget_missing_images(index, root, scanned.changed);
    auto changes = index->items_changed_since(since);
    if (!changes.ok()) {
        library_index_call_failed(index, changes.error());
        return everything;
    }
    std::string out = "{\"type\":\"changed\",\"everything\":false,\"items\":[";
    bool first = true;
    for (const IndexedItem& item : changes.value()) {
        if (!first)
            out += ',';
        first = false;
        append_change(out, item);
    }
    out += "]}";
    return out;
}

Result<std::string> reconcile_library(int64_t since) {
    const std::string root = TRY(require_root_folder());
    return reconcile_library_json(root, since);
}

namespace {

// The item's record, scanned anew and stored in index (when there is one), or "null" stored
// as gone when the folder is no item.
Result<std::string> index_one_item(const std::shared_ptr<ImageIndex>& index, const std::string& root,
                                   const std::string& item_type, const std::string& name) {
    const std::string_view category = TRY(category_for_item_type(item_type));
    TRY(check_item_name(name));
    const ItemKind kind = category == characters_folder  ? ItemKind::Character
                          : category == locations_folder ? ItemKind::Location
                                                         : ItemKind::Project;
    // The same rules as list_item_folders: hidden and underscore folders are no items.
    const std::string folder = join_path(join_path(root, category), name);
    if (name.front() == '.' || name.front() == '_' || !is_directory(folder)) {
        const std::vector<IndexedItem> gone = {IndexedItem{item_type, name, "", std::nullopt}};
        store_items(index, gone, false);
        forget_missing_images(index, root, gone);
        return std::string("null");
    }
    const ItemStamps stamps = item_stamps(folder, kind);
    std::string record = item_json(folder, kind, stamps);
    const std::vector<IndexedItem> changed = {IndexedItem{item_type, name, stamps.text, record}};
    store_items(index, changed, false);
    forget_missing_images(index, root, changed);
    return record;
}

// The projects whose stamps differ from the index's rows, scanned and stored; projects gone
// are left to the next reconciliation, which notes every item gone.
void index_moved_projects(const std::shared_ptr<ImageIndex>& index, const std::string& root) {
    std::vector<PendingItem> projects;
    for (std::string& folder : list_item_folders(join_path(root, projects_folder)))
        projects.push_back({std::move(folder), ItemKind::Project});
    KnownItems known = known_items(index, false);
    std::erase_if(known, [](const auto& entry) { return entry.second.kind != page_kind_of(ItemKind::Project); });
    ScannedItems scanned = scan_items(projects, known, false);
    std::erase_if(scanned.changed, [](const IndexedItem& item) { return !item.record; });
    store_items(index, scanned.changed, false);
    forget_missing_images(index, root, scanned.changed);
}

}  // namespace

Result<std::string> scan_item_json(const std::string& root, const std::string& item_type, const std::string& name) {
    return index_one_item(library_index_for_root(root), root, item_type, name);
}

void index_written_items(const std::string& root, const std::vector<WrittenItem>& items, bool every_project) {
    const auto index = existing_library_index_for_root(root);
    if (!index)
        return;
    for (const WrittenItem& item : items)
        (void)index_one_item(index, root, item.kind, item.name);  // a name no item can have changed nothing
    if (every_project)
        index_moved_projects(index, root);
}

uint64_t item_folders_scanned() { return items_scanned.load(std::memory_order_relaxed); }

Result<std::string> scan_item(const std::string& item_type, const std::string& name) {
    const std::string root = TRY(require_root_folder());
    return scan_item_json(root, item_type, name);
}

}  // namespace fig

#pragma once
// Turns a library root into the Structure the page shows, as compact JSON text.
// The scan only reads, apart from removing stale temporary files of ours that a crash left
// in the folders it lists; every problem it meets becomes an empty part of the answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "index/item_orders.h"

namespace fig {

// Sorted asset URLs of the images (or audio files) directly in folder; empty when unlistable.
std::vector<std::string> scan_images(const std::string& folder);
std::vector<std::string> scan_audio_files(const std::string& folder);
// Sorted bare names of the video files in folder.
std::vector<std::string> scan_video_names(const std::string& folder);

// Absolute paths of the item folders of a category folder, in listing order.
std::vector<std::string> list_item_folders(const std::string& category_folder);

// The whole library. Items whose stamps match the index's row are taken from it; the others
// are scanned and stored, and items gone are marked so.
std::string scan_structure_json(const std::string& root);

// The scan_structure command.
Result<std::string> scan_structure();

// The last known library from the index, at once and without looking at the folders:
// {"library": the structure as scan_structure gives it, "since": n}, or {"library": null}
// when the index holds no whole scan of root. reconcile_library(n) then names what differs.
std::string library_snapshot_json(const std::string& root);
Result<std::string> library_snapshot();

// The last known library in parts, so that a page shows its first cards before the rest has
// come. The first part: the first count items of kind (item_type) in about the order the
// page sorts them in (order: "library", "name", "newest" or "images"; see
// index/item_orders.h), with the item of kind whose folder is item, wherever it stands (the
// item an address opens), how many items each kind holds, and since:
// {"library": a structure holding those items only, "places": [...], "since": n,
// "counts": {kind: n, ...}}, or {"library": null} as above. The further parts go through one
// kind each, from the place next names (0 for its start), up to limit items, and name the
// place after them, or null after the last: {"library": ..., "places": [...], "next": n |
// null}. Every part answers its items in the order of the whole snapshot, with their places
// in it beside them. Every present item of the kind comes once among the further parts, so
// the first part's items come again; an item that changed while the parts were read comes
// as it was when its part was read, and reconcile_library(since) names it too.
std::string library_snapshot_first_json(const std::string& root, const std::string& item_type, size_t count,
                                        ItemOrder order = ItemOrder::Name,
                                        const std::optional<std::string>& item = std::nullopt);
std::string library_snapshot_part_json(const std::string& root, const std::string& item_type, int64_t next,
                                       size_t limit);
Result<std::string> library_snapshot_first(const std::string& item_type, size_t count, const std::string& order,
                                           const std::optional<std::string>& item = std::nullopt);
Result<std::string> library_snapshot_part(const std::string& item_type, int64_t next, size_t limit);

// Brings the index in step with the folders, scanning only items whose stamps moved (and
// noting items gone), and answers every item that changed in the index after since, in the
// hosts' change event: {"type":"changed","everything":false,"items":[{kind,name,item}]}
// (item null when gone). Without a usable index: {"type":"changed","everything":true,...}.
std::string reconcile_library_json(const std::string& root, int64_t since);
Result<std::string> reconcile_library(int64_t since);

// The record scan_structure gives for one item folder, or "null" when the folder is gone.
// item_type is the page's kind: "personen", "orte" or "projekte".
Result<std::string> scan_item_json(const std::string& root, const std::string& item_type, const std::string& name);

// An item a command wrote to, as the page names it: kind "personen", "orte" or "projekte",
// name its folder's name.
struct WrittenItem {
    std::string kind;
    std::string name;
};

// After a command wrote to the library under root: each item named is scanned into the index
// as the watcher would (or marked gone), and with every_project, each project whose folder
// moved since the index saw it (a rename rewrites the projects listing the item). Does nothing
// when root has no index yet: the next scan makes it whole.
void index_written_items(const std::string& root, const std::vector<WrittenItem>& items, bool every_project);

// Item folders read (listed and their record loaded) since the process started, for tests and
// benchmarks: an item the index knows unchanged is not.
uint64_t item_folders_scanned();

// The scan_item command.
Result<std::string> scan_item(const std::string& item_type, const std::string& name);

}  // namespace fig

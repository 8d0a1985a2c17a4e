#pragma once
// What is known about one library root, kept between runs in SQLite: its items as the scan
// last saw them, with the modification times they were scanned at, and per image path below
// the root, the size and modification time the image was read at, its pixel size and the
// generation data found in it. Only a cache: deleting the file loses nothing, and a file
// that is not a database, or one of another layout, is replaced by an empty one. Several
// processes share it (WAL, a busy timeout, one writer at a time); a kill at any moment leaves
// it usable. One object is safe to use from many threads at once.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_below_root.h"
#include "common/result.h"
#include "index/item_orders.h"

namespace fig {

// The layout of the file; a file of any other is rebuilt.
inline constexpr int image_index_schema_version = 4;

struct IndexedImage {
    std::string path;  // below the library root, '/'-separated
    FileIdentity identity;
    std::optional<uint64_t> width;  // pixels, when the header could be read
    std::optional<uint64_t> height;
    // Of the run that made the image; all empty and no record when it holds no generation data.
    std::optional<std::string> generator;
    std::optional<std::string> model;
    std::optional<std::string> seed;
    std::optional<std::string> sampler;
    std::optional<std::string> prompt;
    std::optional<std::string> negative_prompt;
    std::vector<std::string> loras;
    std::string search_prompts;  // every sampler's prompt, each once, one per line
    std::optional<std::string> record_json;  // the whole normalised record as compact JSON

    bool operator==(const IndexedImage&) const = default;
};

// One item as the scan last saw it.
struct IndexedItem {
    std::string kind;    // the page's word: "personen", "orte" or "projekte"
    std::string folder;  // the folder's name
    // The modification times the record was made at (item_stamps in library/); empty when
    // they could not be trusted, so that the next look scans the item again.
    std::string stamps;
    std::optional<std::string> record;  // the scan's record as JSON; none once the folder went

    bool operator==(const IndexedItem&) const = default;
};

// The items of a library as one read of the index found them.
struct IndexedLibrary {
    std::vector<IndexedItem> items;  // present ones only
    // The last change among them: items_changed_since(seq) names whatever changes after.
    int64_t seq = 0;
    bool scanned = false;  // whether a whole scan of the library was ever stored
    // Where each item stands in the index's own order (the order items were first stored
    // in), beside items, when the read was asked for them.
    std::vector<int64_t> places;
};

// Which images a question is about: those matching every field given. text finds the
// prompts holding each of its words (from their start, accents and case aside).
struct ImageFilter {
    std::optional<std::string> text;
    std::optional<std::string> generator;
    std::optional<std::string> model;
    std::optional<std::string> seed;
    std::optional<std::string> sampler;
    std::optional<std::string> lora;
};

// The fields images are counted by.
inline constexpr const char* image_count_fields[] = {"generator", "model", "seed", "sampler", "lora"};

struct ValueCount {
    std::string value;
    uint64_t count = 0;
    bool operator==(const ValueCount&) const = default;
};

class ImageIndex {
public:
    // Opens the index file for root, creating it, or replacing it when it is not a database
    // of this layout. contents_version names the readers that made the rows: rows made by
    // others, or for another root, are dropped. Fails (with the reason) when the folder or
    // the file cannot be made or opened.
    static Result<std::unique_ptr<ImageIndex>> open(const std::string& file, const std::string& root,
                                                    const std::string& contents_version);
    ~ImageIndex();
    ImageIndex(const ImageIndex&) = delete;
    ImageIndex& operator=(const ImageIndex&) = delete;

    // The row of path when it was stored for this very size and modification time.
    Result<std::optional<IndexedImage>> find(const std::string& path, const FileIdentity& identity);
    // Adds or replaces the rows, all in one transaction.
    Result<void> store(const std::vector<IndexedImage>& images);
    Result<uint64_t> image_count();
    // The paths of the images matching filter, sorted; one query.
    Result<std::vector<std::string>> find_images(const ImageFilter& filter);
    // How many images matching filter hold each value of field (one of image_count_fields),
    // most first; one query.
    Result<std::vector<ValueCount>> count_images(const std::string& field, const ImageFilter& filter);
    // Drops the rows of images below folder_prefix ("Characters/Ann/") for which keep says no.
    Result<void> forget_images_below(const std::string& folder_prefix,
                                     const std::function<bool(const std::string& path)>& keep);

    // The present items (with their records, or only their stamps), in one read.
    Result<IndexedLibrary> items(bool with_records);
    // The first at most count present items of kind in order (as the page sorts them, close
    // enough: see item_orders.h), answered in the index's order with their places, the
    // library's seq and scanned flag: one walk of the order's index from its start, however
    // many items the kind holds. also: the folder of one more item of kind to answer with its
    // place, wherever it stands in the order (the item an address opens), when present.
    Result<IndexedLibrary> first_items(const std::string& kind, size_t count, ItemOrder order,
                                       const std::optional<std::string>& also = std::nullopt);
    // Up to limit present items of kind placed after place in the index's order (0 starts at
    // the first), in that order with their places, the library's seq and scanned flag.
    Result<IndexedLibrary> items_after(const std::string& kind, int64_t place, size_t limit);
    // How many present items each kind holds; kinds without any are left out.
    Result<std::vector<std::pair<std::string, uint64_t>>> item_counts();
    // Adds or replaces the items, all in one transaction; one without a record is marked gone.
    // An item whose record changed (or came or went) gets a new seq. whole_library marks the
    // library scanned.
    Result<void> store_items(const std::vector<IndexedItem>& items, bool whole_library);
    // The items, present or gone (no record), that changed after seq.
    Result<std::vector<IndexedItem>> items_changed_since(int64_t seq);
    // The row of one item, present or gone.
    Result<std::optional<IndexedItem>> find_item(const std::string& kind, const std::string& folder);

    // Whether SQLite found the file damaged since it was opened: it is then removed and
    // built anew by the next open.
    bool found_damage() const;
    const std::string& file() const { return file_; }

    // Removes the database file with its WAL and shared-memory files, once no other process
    // is opening it; the next open builds it anew.
    static void discard(const std::string& file);

private:
    static void remove_files(const std::string& file);
    ImageIndex(std::string file, sqlite3* database);
    Result<void> prepare_image_statements();  // find_ and store_
    Result<void> failed(const char* doing);  // the error of the last call, noting damage
    Result<void> failed_and_rolled_back(const char* doing);  // the same, ending the transaction

    mutable std::mutex mutex_;
    std::string file_;
    sqlite3* database_;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* store_ = nullptr;
    bool damaged_ = false;
};

}  // namespace fig

// ImageIndex's item rows: the library as the scan last saw it, stored in one transaction,
// and every change after a given seq.
#include "index/image_index.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "index/sqlite_calls.h"
#include "index/item_orders.h"

namespace fig {

using namespace sql;

namespace {

IndexedItem item_of(sqlite3_stmt* statement, bool with_record) {
    IndexedItem item;
    item.kind = optional_text(statement, 0).value_or("");
    item.folder = optional_text(statement, 1).value_or("");
    item.stamps = optional_text(statement, 2).value_or("");
    if (with_record)
        item.record = optional_text(statement, 3);
    return item;
}

int64_t items_seq(sqlite3* database) {
    return std::stoll(meta_value(database, "items_seq").value_or("0"));
}

// Writes of this many items or more empty the log after them (see store_items).
constexpr size_t large_write_items = 1000;

// A library read's heading: the last change and whether a whole scan was ever stored.
IndexedLibrary library_as_stored(sqlite3* database) {
    IndexedLibrary library;
    library.seq = items_seq(database);
    library.scanned = meta_value(database, "items_scanned") == "1";
    return library;
}


}  // namespace

Result<IndexedLibrary> ImageIndex::items(bool with_records) {
    const std::lock_guard lock(mutex_);
    const ReadTransaction transaction(database_);
    if (!transaction.open())
        return failed("reading items").take_error();
    IndexedLibrary library = library_as_stored(database_);
    Statement select(database_, with_records ? "SELECT kind, folder, stamps, record FROM items WHERE record IS NOT NULL"
                                             : "SELECT kind, folder, stamps FROM items WHERE gone_at IS NULL");
    if (!select.ok())
        return failed("reading items").take_error();
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        library.items.push_back(item_of(select.get(), with_records));
        if (!with_records)
            library.items.back().record = std::string();
    }
    if (step != SQLITE_DONE)
        return failed("reading items").take_error();
    return library;
}

Result<IndexedLibrary> ImageIndex::first_items(const std::string& kind, size_t count, ItemOrder order,
                                               const std::optional<std::string>& also) {
    const std::lock_guard lock(mutex_);
    const ReadTransaction transaction(database_);
    if (!transaction.open())
        return failed("reading items").take_error();
    IndexedLibrary library = library_as_stored(database_);
    // A walk of the order's index from its start (the items gone among them are few); the
    // scan's order walks the table itself, as the further parts do.
    const ItemOrderWalk walk = item_order_walk(order);
    const std::string source = walk.index ? std::string("items INDEXED BY ") + walk.index : "items";
    const std::string kind_term = walk.index ? "kind" : "+kind";
    Statement select(database_, ("SELECT kind, folder, stamps, record, rowid FROM " + source + " WHERE " +
                                 kind_term + " = ?1 AND gone_at IS NULL AND record IS NOT NULL ORDER BY " +
                                 walk.terms + " LIMIT ?2")
                                    .c_str());
    if (!select.ok())
        return failed("reading items").take_error();
    select.bind(1, kind);
    select.bind(2, static_cast<int64_t>(std::min<size_t>(count, INT64_MAX)));
    std::vector<std::pair<int64_t, IndexedItem>> found;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        found.emplace_back(sqlite3_column_int64(select.get(), 4), item_of(select.get(), true));
    if (step != SQLITE_DONE)
        return failed("reading items").take_error();
    const bool among_first = std::any_of(found.begin(), found.end(), [&](const auto& place_and_item) {
        return also && place_and_item.second.folder == *also;
    });
    if (also && !among_first) {
        Statement one(database_, "SELECT kind, folder, stamps, record, rowid FROM items WHERE kind = ?1 AND folder = ?2 "
                                 "AND gone_at IS NULL AND record IS NOT NULL");
        if (!one.ok())
            return failed("reading items").take_error();
        one.bind(1, kind);
        one.bind(2, *also);
        if ((step = sqlite3_step(one.get())) == SQLITE_ROW)
            found.emplace_back(sqlite3_column_int64(one.get(), 4), item_of(one.get(), true));
        else if (step != SQLITE_DONE)
            return failed("reading items").take_error();
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [place, item] : found) {
        library.places.push_back(place);
        library.items.push_back(std::move(item));
    }
    return library;
}

Result<IndexedLibrary> ImageIndex::items_after(const std::string& kind, int64_t place, size_t limit) {
    const std::lock_guard lock(mutex_);
    const ReadTransaction transaction(database_);
    if (!transaction.open())
        return failed("reading items").take_error();
    IndexedLibrary library = library_as_stored(database_);
    // Walks the table from the place given, however far in it is, and stops at the limit. The
    // unary plus keeps SQLite from going through the kind's index instead, which would fetch
    // and sort every item of the kind for each part.
    Statement select(database_,
                     "SELECT kind, folder, stamps, record, rowid FROM items WHERE rowid > ?2 AND +kind = ?1 "
                     "AND record IS NOT NULL ORDER BY rowid LIMIT ?3");
    if (!select.ok())
        return failed("reading items").take_error();
    select.bind(1, kind);
    select.bind(2, place);
    select.bind(3, static_cast<int64_t>(std::min<size_t>(limit, INT64_MAX)));
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        library.places.push_back(sqlite3_column_int64(select.get(), 4));
        library.items.push_back(item_of(select.get(), true));
    }
    if (step != SQLITE_DONE)
        return failed("reading items").take_error();
    return library;
}

Result<std::vector<std::pair<std::string, uint64_t>>> ImageIndex::item_counts() {
    const std::lock_guard lock(mutex_);
    Statement select(database_, "SELECT kind, count(*) FROM items WHERE gone_at IS NULL GROUP BY kind");
    if (!select.ok())
        return failed("counting items").take_error();
    std::vector<std::pair<std::string, uint64_t>> counts;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        counts.emplace_back(optional_text(select.get(), 0).value_or(""),
                            static_cast<uint64_t>(sqlite3_column_int64(select.get(), 1)));
    if (step != SQLITE_DONE)
        return failed("counting items").take_error();
    return counts;
}


Result<void> ImageIndex::store_items(const std::vector<IndexedItem>& items, bool whole_library) {
    const std::lock_guard lock(mutex_);
    // An unchanged library writes nothing.
    if (items.empty() && (!whole_library || meta_value(database_, "items_scanned") == "1"))
        return {};
    if (!execute(database_, "BEGIN IMMEDIATE"))
        return failed("storing items");
    const auto fail = [this] {
        return failed_and_rolled_back("storing items");
    };
    const int64_t seq = items_seq(database_) + 1;
    {
        // The seq moves only when what the page shows of the item does.
        static const std::string upsert_sql = [] {
            const ItemOrderValues places = item_order_values("?4", "?2");
            return "INSERT INTO items (kind, folder, stamps, record, seq, order_key, modified, image_count) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, " + places.order_key + ", " + places.modified + ", " +
                   places.image_count +
                   ") ON CONFLICT(kind, folder) DO UPDATE SET stamps = excluded.stamps, record = excluded.record, "
                   "seq = CASE WHEN items.record IS excluded.record THEN items.seq ELSE excluded.seq END, "
                   "gone_at = NULL, order_key = excluded.order_key, modified = excluded.modified, "
                   "image_count = excluded.image_count";
        }();
        Statement upsert(database_, upsert_sql.c_str());
        Statement gone(database_,
                       "UPDATE items SET record = NULL, stamps = '', seq = ?3, gone_at = ?4 "
                       "WHERE kind = ?1 AND folder = ?2 AND record IS NOT NULL");
        if (!upsert.ok() || !gone.ok())
            return fail();
        const int64_t now = static_cast<int64_t>(::time(nullptr));
        for (const IndexedItem& item : items) {
            Statement& statement = item.record ? upsert : gone;
            sqlite3_reset(statement.get());
            statement.bind(1, item.kind);
            statement.bind(2, item.folder);
            if (item.record) {
                statement.bind(3, item.stamps);
                statement.bind(4, *item.record);
                statement.bind(5, seq);
            } else {
                statement.bind(3, seq);
                statement.bind(4, now);
            }
            if (sqlite3_step(statement.get()) != SQLITE_DONE)
                return fail();
        }
    }
    if (!set_meta(database_, "items_seq", std::to_string(seq)) ||
        (whole_library && !set_meta(database_, "items_scanned", "1")) || !execute(database_, "COMMIT"))
        return fail();
    // A large write leaves a log as large behind it, and every process that opens the index
    // after this one is gone reads all of it back to rebuild the log's own index: after a first
    // scan of 100,000 items, 230 MB at each start. Copied into the database now and emptied,
    // the log costs the next start nothing. A reader in another process may keep it from
    // finishing; the next large write tries again.
    if (items.size() >= large_write_items)
        sqlite3_wal_checkpoint_v2(database_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return {};
}

Result<std::vector<IndexedItem>> ImageIndex::items_changed_since(int64_t seq) {
    const std::lock_guard lock(mutex_);
    Statement select(database_, "SELECT kind, folder, stamps, record FROM items WHERE seq > ?1 ORDER BY seq");
    if (!select.ok())
        return failed("reading changed items").take_error();
    select.bind(1, seq);
    std::vector<IndexedItem> items;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        items.push_back(item_of(select.get(), true));
    if (step != SQLITE_DONE)
        return failed("reading changed items").take_error();
    return items;
}

Result<std::optional<IndexedItem>> ImageIndex::find_item(const std::string& kind, const std::string& folder) {
    const std::lock_guard lock(mutex_);
    Statement select(database_, "SELECT kind, folder, stamps, record FROM items WHERE kind = ?1 AND folder = ?2");
    if (!select.ok())
        return failed("finding an item").take_error();
    select.bind(1, kind);
    select.bind(2, folder);
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE)
        return std::optional<IndexedItem>();
    if (step != SQLITE_ROW)
        return failed("finding an item").take_error();
    return std::optional<IndexedItem>(item_of(select.get(), true));
}
}  // namespace fig

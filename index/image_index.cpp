// ImageIndex's file: its layout, and opening it (replacing one that is damaged or of another
// layout), closing and discarding it.
#include "index/image_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"
#include "common/system_error.h"
#include "index/sqlite_calls.h"
#include "index/item_orders.h"

namespace fig {

using namespace sql;

namespace {

// Long enough for another process's largest write (a call's few hundred rows), short enough
// that a stuck one only costs a call its storing.
constexpr int busy_milliseconds = 5000;

// A rowid table: the rows hold prompts and whole records of a few KB, which a table
// clustered on the path would copy through its inner pages. The full-text index of the
// prompts and the LoRA names follow the images table through its triggers, so no writer can
// leave them behind. The indexes of the generation fields hold the others and the path, so
// a filter by any of them never reads the wide rows, and the paths have an index of their
// own, in their order, which a full-text search walks rather than reading a wide row per
// match; the LoRA names are keyed by name and
// path, so a filter by one is a single range of that key, in the order it is answered in.
// Items are keyed by kind (the page's word) and folder name; an item whose
// folder went keeps its row with no record for a while, so that a page holding an older
// picture of the library learns it is gone (`seq` orders every change; `gone_at` is set
// exactly while `record` is null). Their stamps have an index of their own, so a
// reconciliation reads them without the records, and so has each order the page sorts by
// (item_orders.h), so the first cards of a tab in any of them are an index's first rows.
constexpr const char* schema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE images(
  path TEXT NOT NULL,
  size INTEGER NOT NULL,
  modified_ns INTEGER NOT NULL,
  width INTEGER,
  height INTEGER,
  generator TEXT,
  model TEXT,
  seed TEXT,
  sampler TEXT,
  prompt TEXT,
  negative_prompt TEXT,
  loras TEXT NOT NULL DEFAULT '[]',
  search_prompts TEXT NOT NULL DEFAULT '',
  record TEXT
);
CREATE UNIQUE INDEX images_path ON images(path);
CREATE INDEX images_generator ON images(generator, model, sampler, seed, path);
CREATE INDEX images_model ON images(model, generator, sampler, seed, path);
CREATE INDEX images_seed ON images(seed, path);
CREATE INDEX images_sampler ON images(sampler, generator, model, seed, path);
CREATE TABLE image_loras(
  name TEXT NOT NULL,
  path TEXT NOT NULL,
  image INTEGER NOT NULL,
  PRIMARY KEY (name, path)
) WITHOUT ROWID;
CREATE INDEX image_loras_image ON image_loras(image);
CREATE VIRTUAL TABLE image_prompts USING fts5(
  search_prompts, content='images', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER images_added AFTER INSERT ON images BEGIN
  INSERT INTO image_prompts(rowid, search_prompts) VALUES (new.rowid, new.search_prompts);
  INSERT INTO image_loras(name, path, image) SELECT DISTINCT value, new.path, new.rowid FROM json_each(new.loras)
    WHERE json_valid(new.loras) AND type = 'text';
END;
CREATE TRIGGER images_removed AFTER DELETE ON images BEGIN
  INSERT INTO image_prompts(image_prompts, rowid, search_prompts) VALUES ('delete', old.rowid, old.search_prompts);
  DELETE FROM image_loras WHERE image = old.rowid;
END;
CREATE TRIGGER images_changed AFTER UPDATE ON images BEGIN
  INSERT INTO image_prompts(image_prompts, rowid, search_prompts) VALUES ('delete', old.rowid, old.search_prompts);
  INSERT INTO image_prompts(rowid, search_prompts) VALUES (new.rowid, new.search_prompts);
  DELETE FROM image_loras WHERE image = old.rowid;
  INSERT INTO image_loras(name, path, image) SELECT DISTINCT value, new.path, new.rowid FROM json_each(new.loras)
    WHERE json_valid(new.loras) AND type = 'text';
END;
CREATE TABLE items(
  kind TEXT NOT NULL,
  folder TEXT NOT NULL,
  stamps TEXT NOT NULL,
  record TEXT,
  seq INTEGER NOT NULL,
  gone_at INTEGER,
  order_key BLOB NOT NULL DEFAULT x'',
  modified INTEGER,
  image_count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, folder)
);
CREATE INDEX items_seq ON items(seq);
CREATE INDEX items_stamps ON items(kind, folder, stamps, gone_at);
CREATE INDEX items_order ON items(kind, order_key);
CREATE INDEX items_newest ON items(kind, modified DESC);
CREATE INDEX items_images ON items(kind, image_count DESC);
)";

std::string upgraded_places() {
    const ItemOrderValues values = item_order_values("record", "folder");
    return "order_key = " + values.order_key + ", modified = " + values.modified +
           ", image_count = " + values.image_count;
}

// The layout before items kept their orders: the same tables, the orders added in place so
// that a library's image data is not read again for them.
constexpr int layout_before_orders = 3;
const std::string add_orders = std::string(R"(
ALTER TABLE items ADD COLUMN order_key BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN modified INTEGER;
ALTER TABLE items ADD COLUMN image_count INTEGER NOT NULL DEFAULT 0;
UPDATE items SET )") + upgraded_places() + R"(;
CREATE INDEX items_order ON items(kind, order_key);
CREATE INDEX items_newest ON items(kind, modified DESC);
CREATE INDEX items_images ON items(kind, image_count DESC);
)";


bool is_damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Held while a process checks, creates or replaces the file, so that two processes starting
// at once never replace each other's fresh file.
class OpeningLock {
public:
    explicit OpeningLock(const std::string& file)
        : descriptor_(::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (descriptor_ >= 0)
            while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~OpeningLock() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    OpeningLock(const OpeningLock&) = delete;
    OpeningLock& operator=(const OpeningLock&) = delete;
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// The folder and any missing parents; the index folder itself private, as the prompts in it are.
Result<void> create_index_folder(const std::string& folder) {
    if (is_directory(folder))
        return {};
    TRY(create_directories(parent_path(folder)));
    if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && is_directory(folder)))
        return make_error(system_message(errno));
    return {};
}

struct Attempt {
    sqlite3* database = nullptr;
    bool replace = false;  // not a database of this layout: worth replacing
    std::string error;
};

Attempt give_up(sqlite3* database, const std::string& doing, bool replace = false) {
    Attempt attempt;
    const int code = database ? sqlite3_extended_errcode(database) : SQLITE_CANTOPEN;
    attempt.replace = replace || is_damage(code);
    attempt.error = doing + ": " + (database ? sqlite3_errmsg(database) : sqlite3_errstr(code));
    sqlite3_close_v2(database);
    return attempt;
}

Attempt try_open(const std::string& file, const std::string& root, const std::string& contents_version) {
    sqlite3* database = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &database, flags, nullptr) != SQLITE_OK)
        return give_up(database, "opening");
    sqlite3_busy_timeout(database, busy_milliseconds);
    sqlite3_extended_result_codes(database, 1);
    // Every writer of items computes their places in the orders with it.
    if (!add_name_order_function(database))
        return give_up(database, "adding the name order");

    // Reading the header is where a file that is no database shows itself.
    const auto version = integer_of(database, "PRAGMA user_version");
    if (!version)
        return give_up(database, "reading the layout version");
    if (*version == 0) {
        const auto tables = integer_of(database, "SELECT count(*) FROM sqlite_master");
        if (!tables)
            return give_up(database, "reading the tables");
        if (*tables != 0)
            return give_up(database, "a database of another layout", true);
    } else if (*version != image_index_schema_version && *version != layout_before_orders) {
        return give_up(database, "layout version " + std::to_string(*version), true);
    }

    // WAL: readers never wait for the writer, and a kill mid-write leaves the last commit.
    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(database, "PRAGMA journal_mode = WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        journal = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    sqlite3_finalize(mode);
    if (journal != "wal")
        return give_up(database, "turning on write-ahead logging");
    // In WAL mode a crash of the program loses nothing committed; only a power cut may lose
    // the last commits, and this is a cache.
    if (!execute(database, "PRAGMA synchronous = NORMAL"))
        return give_up(database, "setting synchronous");

    if (*version == 0) {
        const std::string create = std::string("BEGIN IMMEDIATE;") + schema + "PRAGMA user_version = " +
                                   std::to_string(image_index_schema_version) + "; COMMIT;";
        if (!execute(database, create.c_str())) {
            Attempt attempt = give_up(database, "creating the tables");
            return attempt;
        }
    }
    if (*version == layout_before_orders) {
        const std::string upgrade = std::string("BEGIN IMMEDIATE;") + add_orders + "PRAGMA user_version = " +
                                    std::to_string(image_index_schema_version) + "; COMMIT;";
        if (!execute(database, upgrade.c_str())) {
            execute(database, "ROLLBACK");
            return give_up(database, "adding the orders", true);
        }
        // It rewrote every item: a log left that large is read back by every later start.
        sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    if (meta_value(database, "root") != root || meta_value(database, "contents") != contents_version) {
        const bool done = execute(database, "BEGIN IMMEDIATE") && execute(database, "DELETE FROM images") &&
                          execute(database, "DELETE FROM items") && execute(database, "DELETE FROM meta") &&
                          set_meta(database, "root", root) && set_meta(database, "contents", contents_version) &&
                          execute(database, "COMMIT");
        if (!done) {
            execute(database, "ROLLBACK");
            return give_up(database, "starting afresh");
        }
    }
    Attempt attempt;
    attempt.database = database;
    return attempt;
}

}  // namespace

Result<std::unique_ptr<ImageIndex>> ImageIndex::open(const std::string& file, const std::string& root,
                                                     const std::string& contents_version) {
    TRY(create_index_folder(parent_path(file)));
    const OpeningLock lock(file);
    if (!lock.held())
        return make_error("locking " + file + ".lock: " + system_message(errno));
    Attempt attempt = try_open(file, root, contents_version);
    if (!attempt.database && attempt.replace) {
        remove_files(file);
        attempt = try_open(file, root, contents_version);
    }
    if (!attempt.database)
        return make_error(attempt.error);
    std::unique_ptr<ImageIndex> index(new ImageIndex(file, attempt.database));
    TRY(index->prepare_image_statements());
    return index;
}

ImageIndex::ImageIndex(std::string file, sqlite3* database) : file_(std::move(file)), database_(database) {}

ImageIndex::~ImageIndex() {
    sqlite3_finalize(find_);
    sqlite3_finalize(store_);
    sqlite3_close_v2(database_);
}

Result<void> ImageIndex::failed(const char* doing) {
    if (is_damage(sqlite3_extended_errcode(database_)))
        damaged_ = true;
    return make_error(std::string(doing) + ": " + sqlite3_errmsg(database_));
}

// The error is read before the rollback, which would replace it.
Result<void> ImageIndex::failed_and_rolled_back(const char* doing) {
    Result<void> error = failed(doing);
    execute(database_, "ROLLBACK");
    return error;
}

bool ImageIndex::found_damage() const {
    const std::lock_guard lock(mutex_);
    return damaged_;
}

void ImageIndex::discard(const std::string& file) {
    const OpeningLock lock(file);
    remove_files(file);
}

void ImageIndex::remove_files(const std::string& file) {
    // The log first: a kill in between leaves the last checkpointed database, never an old
    // log beside a new file.
    for (const char* suffix : {"-wal", "-shm", "-journal", ""})
        ::unlink((file + suffix).c_str());
}

}  // namespace fig

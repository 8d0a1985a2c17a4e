#include "index/image_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "common/files.h"
#include "common/json.h"
#include "common/system_error.h"

namespace fig {
namespace {

// Long enough for another process's largest write (a call's few hundred rows), short enough
// that a stuck one only costs a call its storing.
constexpr int busy_milliseconds = 5000;

// A rowid table: the rows hold prompts and whole records of a few KB, which a table
// clustered on the path would copy through its inner pages. The full-text index of the
// prompts and the LoRA names follow the images table through its triggers, so no writer can
// leave them behind. The indexes of the generation fields hold the others and the path, so
// a filter by any of them never reads the wide rows. Items are keyed by kind (the page's word) and folder name; an item whose
// folder went keeps its row with no record for a while, so that a page holding an older
// picture of the library learns it is gone (`seq` orders every change; `gone_at` is set
// exactly while `record` is null). Their stamps have an index of their own, so a
// reconciliation reads them without the records.
constexpr const char* schema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE images(
  path TEXT NOT NULL UNIQUE,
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
CREATE INDEX images_generator ON images(generator, model, sampler, seed, path);
CREATE INDEX images_model ON images(model, generator, sampler, seed, path);
CREATE INDEX images_seed ON images(seed, path);
CREATE INDEX images_sampler ON images(sampler, generator, model, seed, path);
CREATE TABLE image_loras(image INTEGER NOT NULL, name TEXT NOT NULL);
CREATE INDEX image_loras_name ON image_loras(name, image);
CREATE INDEX image_loras_image ON image_loras(image);
CREATE VIRTUAL TABLE image_prompts USING fts5(
  search_prompts, content='images', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER images_added AFTER INSERT ON images BEGIN
  INSERT INTO image_prompts(rowid, search_prompts) VALUES (new.rowid, new.search_prompts);
  INSERT INTO image_loras(image, name) SELECT DISTINCT new.rowid, value FROM json_each(new.loras)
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
  INSERT INTO image_loras(image, name) SELECT DISTINCT new.rowid, value FROM json_each(new.loras)
    WHERE json_valid(new.loras) AND type = 'text';
END;
CREATE TABLE items(
  kind TEXT NOT NULL,
  folder TEXT NOT NULL,
  stamps TEXT NOT NULL,
  record TEXT,
  seq INTEGER NOT NULL,
  gone_at INTEGER,
  PRIMARY KEY (kind, folder)
);
CREATE INDEX items_seq ON items(seq);
CREATE INDEX items_stamps ON items(kind, folder, stamps, gone_at);
)";

constexpr const char* find_sql =
    "SELECT width, height, generator, model, seed, sampler, prompt, negative_prompt, loras, search_prompts, record "
    "FROM images WHERE path = ?1 AND size = ?2 AND modified_ns = ?3";

// An upsert rather than a replace, so that the triggers see an update and keep the rowid.
constexpr const char* store_sql =
    "INSERT INTO images (path, size, modified_ns, width, height, generator, model, seed, sampler, prompt, "
    "negative_prompt, loras, search_prompts, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
    "ON CONFLICT(path) DO UPDATE SET size = excluded.size, modified_ns = excluded.modified_ns, width = excluded.width, "
    "height = excluded.height, generator = excluded.generator, model = excluded.model, seed = excluded.seed, "
    "sampler = excluded.sampler, prompt = excluded.prompt, negative_prompt = excluded.negative_prompt, "
    "loras = excluded.loras, search_prompts = excluded.search_prompts, record = excluded.record";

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

bool execute(sqlite3* database, const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<int64_t> integer_of(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<int64_t> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::optional<std::string> meta_value(sqlite3* database, const char* key) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT value FROM meta WHERE key = ?1", -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    std::optional<std::string> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

bool set_meta(sqlite3* database, const char* key, const std::string& value) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)", -1, &statement,
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

Attempt try_open(const std::string& file, const std::string& root, const std::string& contents_version) {
    sqlite3* database = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &database, flags, nullptr) != SQLITE_OK)
        return give_up(database, "opening");
    sqlite3_busy_timeout(database, busy_milliseconds);
    sqlite3_extended_result_codes(database, 1);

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
    } else if (*version != image_index_schema_version) {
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

void bind_optional_text(sqlite3_stmt* statement, int column, const std::optional<std::string>& text) {
    if (text)
        sqlite3_bind_text(statement, column, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, column);
}

void bind_optional_integer(sqlite3_stmt* statement, int column, const std::optional<uint64_t>& number) {
    if (number)
        sqlite3_bind_int64(statement, column, static_cast<int64_t>(*number));
    else
        sqlite3_bind_null(statement, column);
}

std::optional<std::string> optional_text(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<uint64_t> optional_integer(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return static_cast<uint64_t>(sqlite3_column_int64(statement, column));
}

std::vector<std::string> names_of(const std::optional<std::string>& text) {
    std::vector<std::string> names;
    const Json parsed = Json::parse(text.value_or("[]"), nullptr, false);
    if (parsed.is_array())
        for (const Json& name : parsed)
            if (name.is_string())
                names.push_back(name.get<std::string>());
    return names;
}

// Resets a statement when the call using it ends, so that no read stays open (an open read
// would hold back the WAL's checkpoints).
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement_;
};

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
    if (sqlite3_prepare_v3(index->database_, find_sql, -1, SQLITE_PREPARE_PERSISTENT, &index->find_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(index->database_, store_sql, -1, SQLITE_PREPARE_PERSISTENT, &index->store_, nullptr) != SQLITE_OK)
        return make_error(std::string("preparing: ") + sqlite3_errmsg(index->database_));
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

Result<std::optional<IndexedImage>> ImageIndex::find(const std::string& path, const FileIdentity& identity) {
    const std::lock_guard lock(mutex_);
    const StatementUse use(find_);
    sqlite3_bind_text(find_, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    sqlite3_bind_int64(find_, 2, static_cast<int64_t>(identity.size));
    sqlite3_bind_int64(find_, 3, static_cast<int64_t>(identity.modified_ns));
    const int step = sqlite3_step(find_);
    if (step == SQLITE_DONE)
        return std::optional<IndexedImage>();
    if (step != SQLITE_ROW)
        return failed("finding an image").take_error();
    IndexedImage image;
    image.path = path;
    image.identity = identity;
    image.width = optional_integer(find_, 0);
    image.height = optional_integer(find_, 1);
    image.generator = optional_text(find_, 2);
    image.model = optional_text(find_, 3);
    image.seed = optional_text(find_, 4);
    image.sampler = optional_text(find_, 5);
    image.prompt = optional_text(find_, 6);
    image.negative_prompt = optional_text(find_, 7);
    image.loras = names_of(optional_text(find_, 8));
    image.search_prompts = optional_text(find_, 9).value_or("");
    image.record_json = optional_text(find_, 10);
    return std::optional<IndexedImage>(std::move(image));
}

Result<void> ImageIndex::store(const std::vector<IndexedImage>& images) {
    if (images.empty())
        return {};
    const std::lock_guard lock(mutex_);
    if (!execute(database_, "BEGIN IMMEDIATE"))
        return failed("storing images");
    for (const IndexedImage& image : images) {
        const StatementUse use(store_);
        const std::string loras = to_compact_json(Json(image.loras));
        sqlite3_bind_text(store_, 1, image.path.data(), static_cast<int>(image.path.size()), SQLITE_STATIC);
        sqlite3_bind_int64(store_, 2, static_cast<int64_t>(image.identity.size));
        sqlite3_bind_int64(store_, 3, static_cast<int64_t>(image.identity.modified_ns));
        bind_optional_integer(store_, 4, image.width);
        bind_optional_integer(store_, 5, image.height);
        bind_optional_text(store_, 6, image.generator);
        bind_optional_text(store_, 7, image.model);
        bind_optional_text(store_, 8, image.seed);
        bind_optional_text(store_, 9, image.sampler);
        bind_optional_text(store_, 10, image.prompt);
        bind_optional_text(store_, 11, image.negative_prompt);
        sqlite3_bind_text(store_, 12, loras.data(), static_cast<int>(loras.size()), SQLITE_STATIC);
        sqlite3_bind_text(store_, 13, image.search_prompts.data(), static_cast<int>(image.search_prompts.size()),
                          SQLITE_STATIC);
        bind_optional_text(store_, 14, image.record_json);
        if (sqlite3_step(store_) != SQLITE_DONE) {
            return failed_and_rolled_back("storing images");
        }
    }
    if (!execute(database_, "COMMIT")) {
        return failed_and_rolled_back("storing images");
    }
    return {};
}

Result<uint64_t> ImageIndex::image_count() {
    const std::lock_guard lock(mutex_);
    const auto count = integer_of(database_, "SELECT count(*) FROM images");
    if (!count)
        return failed("counting images").take_error();
    return static_cast<uint64_t>(*count);
}

namespace {

// A prepared statement finalized when the call ends; a read left open would hold back the
// WAL's checkpoints.
class Statement {
public:
    Statement(sqlite3* database, const char* sql) { ok_ = sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return statement_; }
    void bind(int column, const std::string& text) {
        sqlite3_bind_text(statement_, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int column, int64_t number) { sqlite3_bind_int64(statement_, column, number); }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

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

// Ends a read transaction however the call ends.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* database) : database_(database), open_(execute(database, "BEGIN")) {}
    ~ReadTransaction() {
        if (open_)
            execute(database_, "COMMIT");
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    bool open() const { return open_; }

private:
    sqlite3* database_;
    bool open_;
};

}  // namespace

Result<IndexedLibrary> ImageIndex::items(bool with_records) {
    const std::lock_guard lock(mutex_);
    const ReadTransaction transaction(database_);
    if (!transaction.open())
        return failed("reading items").take_error();
    IndexedLibrary library;
    library.seq = items_seq(database_);
    library.scanned = meta_value(database_, "items_scanned") == "1";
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

Result<IndexedLibrary> ImageIndex::first_items(
    const std::string& kind, size_t count, const std::function<bool(const std::string&, const std::string&)>& before) {
    const std::lock_guard lock(mutex_);
    const ReadTransaction transaction(database_);
    if (!transaction.open())
        return failed("reading items").take_error();
    IndexedLibrary library;
    library.seq = items_seq(database_);
    library.scanned = meta_value(database_, "items_scanned") == "1";
    std::vector<std::string> folders;
    {
        // Answered from the stamps' index alone: the wide records stay unread.
        Statement select(database_, "SELECT folder FROM items WHERE kind = ?1 AND gone_at IS NULL");
        if (!select.ok())
            return failed("reading items").take_error();
        select.bind(1, kind);
        int step;
        while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
            folders.push_back(optional_text(select.get(), 0).value_or(""));
        if (step != SQLITE_DONE)
            return failed("reading items").take_error();
    }
    const size_t taken = std::min(count, folders.size());
    std::partial_sort(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(taken), folders.end(), before);
    folders.resize(taken);
    Statement select(database_, "SELECT kind, folder, stamps, record, rowid FROM items "
                                "WHERE kind = ?1 AND folder = ?2 AND record IS NOT NULL");
    if (!select.ok())
        return failed("reading items").take_error();
    std::vector<std::pair<int64_t, IndexedItem>> found;
    for (const std::string& folder : folders) {
        sqlite3_reset(select.get());
        select.bind(1, kind);
        select.bind(2, folder);
        const int step = sqlite3_step(select.get());
        if (step == SQLITE_ROW)
            found.emplace_back(sqlite3_column_int64(select.get(), 4), item_of(select.get(), true));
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
    IndexedLibrary library;
    library.seq = items_seq(database_);
    library.scanned = meta_value(database_, "items_scanned") == "1";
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
        Statement upsert(database_,
                         "INSERT INTO items (kind, folder, stamps, record, seq) VALUES (?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT(kind, folder) DO UPDATE SET stamps = excluded.stamps, record = excluded.record, "
                         "seq = CASE WHEN items.record IS excluded.record THEN items.seq ELSE excluded.seq END, "
                         "gone_at = NULL");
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

Result<void> ImageIndex::forget_images_below(const std::string& folder_prefix,
                                             const std::function<bool(const std::string& path)>& keep) {
    if (folder_prefix.empty() || folder_prefix.back() != '/')
        return make_error("forgetting images: not a folder: " + folder_prefix);
    // Every path below the folder sorts from "prefix/" up to "prefix0", '0' following '/'.
    std::string end = folder_prefix;
    end.back() = '0';
    const std::lock_guard lock(mutex_);
    std::vector<std::string> gone;
    {
        Statement select(database_, "SELECT path FROM images WHERE path >= ?1 AND path < ?2");
        if (!select.ok())
            return failed("forgetting images");
        select.bind(1, folder_prefix);
        select.bind(2, end);
        int step;
        while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
            std::string path = optional_text(select.get(), 0).value_or("");
            if (!keep(path))
                gone.push_back(std::move(path));
        }
        if (step != SQLITE_DONE)
            return failed("forgetting images");
    }
    if (gone.empty())
        return {};
    if (!execute(database_, "BEGIN IMMEDIATE"))
        return failed("forgetting images");
    {
        Statement remove(database_, "DELETE FROM images WHERE path = ?1");
        if (!remove.ok()) {
            return failed_and_rolled_back("forgetting images");
        }
        for (const std::string& path : gone) {
            sqlite3_reset(remove.get());
            remove.bind(1, path);
            if (sqlite3_step(remove.get()) != SQLITE_DONE) {
                return failed_and_rolled_back("forgetting images");
            }
        }
    }
    if (!execute(database_, "COMMIT")) {
        return failed_and_rolled_back("forgetting images");
    }
    return {};
}

namespace {

// The user's words as an FTS5 query: each a quoted prefix, all required, so that no
// character typed is taken for the query language.
std::string full_text_query(const std::string& text) {
    std::string query;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(" \t\n\r", start);
        const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!word.empty()) {
            query += query.empty() ? "\"" : " \"";
            for (const char character : word)
                query += character == '"' ? std::string("\"\"") : std::string(1, character);
            query += "\"*";
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return query;
}

// The WHERE clause of filter over table images, and the texts its parameters take, in order.
std::string filter_clause(const ImageFilter& filter, std::vector<std::string>& parameters) {
    std::string clause = "1";
    if (filter.text) {
        const std::string query = full_text_query(*filter.text);
        if (!query.empty()) {
            clause += " AND images.rowid IN (SELECT rowid FROM image_prompts WHERE image_prompts MATCH ?)";
            parameters.push_back(query);
        }
    }
    const std::pair<const char*, const std::optional<std::string>*> columns[] = {
        {"generator", &filter.generator}, {"model", &filter.model}, {"seed", &filter.seed}, {"sampler", &filter.sampler}};
    for (const auto& [column, value] : columns)
        if (*value) {
            clause += std::string(" AND images.") + column + " = ?";
            parameters.push_back(**value);
        }
    if (filter.lora) {
        clause += " AND images.rowid IN (SELECT image FROM image_loras WHERE name = ?)";
        parameters.push_back(*filter.lora);
    }
    return clause;
}

}  // namespace

Result<std::vector<std::string>> ImageIndex::find_images(const ImageFilter& filter) {
    std::vector<std::string> parameters;
    const std::string sql = "SELECT path FROM images WHERE " + filter_clause(filter, parameters) + " ORDER BY path";
    const std::lock_guard lock(mutex_);
    Statement select(database_, sql.c_str());
    if (!select.ok())
        return failed("finding images").take_error();
    for (size_t index = 0; index < parameters.size(); ++index)
        select.bind(static_cast<int>(index + 1), parameters[index]);
    std::vector<std::string> paths;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        paths.push_back(optional_text(select.get(), 0).value_or(""));
    if (step != SQLITE_DONE)
        return failed("finding images").take_error();
    return paths;
}

Result<std::vector<ValueCount>> ImageIndex::count_images(const std::string& field, const ImageFilter& filter) {
    std::vector<std::string> parameters;
    const std::string where = filter_clause(filter, parameters);
    std::string sql;
    if (field == "lora")
        // Without a filter the names' own index answers alone, never touching the image rows.
        sql = "SELECT name, count(*) AS number FROM image_loras" +
              (parameters.empty() ? std::string() : " WHERE image IN (SELECT rowid FROM images WHERE " + where + ")") +
              " GROUP BY name";
    else if (field == "generator" || field == "model" || field == "seed" || field == "sampler")
        sql = "SELECT images." + field + ", count(*) AS number FROM images WHERE " + where + " AND images." + field +
              " IS NOT NULL AND images." + field + " != '' GROUP BY images." + field;
    else
        return make_error("Unknown field \"" + field + "\": expected generator, model, seed, sampler or lora");
    sql = "SELECT * FROM (" + sql + ") ORDER BY number DESC, 1";
    const std::lock_guard lock(mutex_);
    Statement select(database_, sql.c_str());
    if (!select.ok())
        return failed("counting images").take_error();
    for (size_t index = 0; index < parameters.size(); ++index)
        select.bind(static_cast<int>(index + 1), parameters[index]);
    std::vector<ValueCount> counts;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        counts.push_back({optional_text(select.get(), 0).value_or(""),
                          static_cast<uint64_t>(sqlite3_column_int64(select.get(), 1))});
    if (step != SQLITE_DONE)
        return failed("counting images").take_error();
    return counts;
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

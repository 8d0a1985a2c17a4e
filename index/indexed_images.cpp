// ImageIndex's image rows: one looked up by path and identity, rows stored in one
// transaction, and the rows below a folder forgotten.
#include "index/image_index.h"

#include <functional>

#include "common/json.h"
#include "index/sqlite_calls.h"

namespace fig {

using namespace sql;

namespace {

// A row answers only when size and modification time equal those stored, so a changed file reads
// as no row and is read again; the columns come in the order find reads them, 0 to 10.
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

// The loras column holds the JSON array that store writes; NULL reads as no names, text that is
// not an array as none, and entries that are not strings are skipped.
std::vector<std::string> names_of(const std::optional<std::string>& text) {
    std::vector<std::string> names;
    const Json parsed = Json::parse(text.value_or("[]"), nullptr, false);
    if (parsed.is_array())
        for (const Json& name : parsed)
            if (name.is_string())
                names.push_back(name.get<std::string>());
    return names;
}


}  // namespace

// Both statements live as long as the object and serve every find and store under mutex_; when
// either fails to prepare, the error carries SQLite's message.
Result<void> ImageIndex::prepare_image_statements() {
    if (sqlite3_prepare_v3(database_, find_sql, -1, SQLITE_PREPARE_PERSISTENT, &find_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(database_, store_sql, -1, SQLITE_PREPARE_PERSISTENT, &store_, nullptr) != SQLITE_OK)
        return make_error(std::string("preparing: ") + sqlite3_errmsg(database_));
    return {};
}

Result<std::optional<IndexedImage>> ImageIndex::find(const std::string& path, const FileIdentity& identity) {
    const std::lock_guard lock(mutex_);
    const StatementUse use(find_);
    // SQLITE_STATIC makes SQLite read path in place rather than copy it, which holds since path
    // outlives the step below.
    sqlite3_bind_text(find_, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    // The same casts in store keep stored and sought values equal, whatever unsigned values they
    // come from.
    sqlite3_bind_int64(find_, 2, static_cast<int64_t>(identity.size));
    sqlite3_bind_int64(find_, 3, static_cast<int64_t>(identity.modified_ns));
    const int step = sqlite3_step(find_);
    // No row means the path was never stored, or was stored for another size or time: an empty
    // answer, not an error.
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
    // The field is not optional, so a NULL column reads as empty text.
    image.search_prompts = optional_text(find_, 9).value_or("");
    image.record_json = optional_text(find_, 10);
    return std::optional<IndexedImage>(std::move(image));
}

Result<void> ImageIndex::store(const std::vector<IndexedImage>& images) {
    // An empty batch returns before taking the lock or any transaction.
    if (images.empty())
        return {};
    const std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so a busy database is met before any row is
    // written; the one transaction makes the whole batch land at once or not at all.
    if (!execute(database_, "BEGIN IMMEDIATE"))
        return failed("storing images");
    for (const IndexedImage& image : images) {
        const StatementUse use(store_);
        // Declared inside the loop so it lives until this row's step, as it is bound without a
        // copy.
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
        // A failing row rolls back the rows already written in this batch too.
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

Result<void> ImageIndex::forget_images_below(const std::string& folder_prefix,
                                             const std::function<bool(const std::string& path)>& keep) {
    // The prefix must end in '/', so "Characters/Ann/" cannot also take "Characters/Anna/"; an
    // empty prefix is refused.
    if (folder_prefix.empty() || folder_prefix.back() != '/')
        return make_error("forgetting images: not a folder: " + folder_prefix);
    // Every path below the folder sorts from "prefix/" up to "prefix0", '0' following '/'.
    std::string end = folder_prefix;
    // For "Characters/Ann/" the range runs up to "Characters/Ann0": "Characters/Anna/x.png" lies
    // above it, as 'a' follows '0', and "Characters/Ann.png" below the start, as '.' precedes '/'.
    end.back() = '0';
    const std::lock_guard lock(mutex_);
    std::vector<std::string> gone;
    {
        // Paths are read and judged first, and deleted only after this statement is finished; keep
        // runs with mutex_ held, so it must not call into this index.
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
    // When nothing is gone, no write transaction is taken.
    if (gone.empty())
        return {};
    if (!execute(database_, "BEGIN IMMEDIATE"))
        return failed("forgetting images");
    {
        // A failure from here on happens inside the transaction, so each goes through the
        // rolling-back helper.
        Statement remove(database_, "DELETE FROM images WHERE path = ?1");
        if (!remove.ok()) {
            return failed_and_rolled_back("forgetting images");
        }
        for (const std::string& path : gone) {
            // The reset lets the one prepared statement run again for the next path.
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

}  // namespace fig

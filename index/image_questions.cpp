// ImageIndex's questions over the image rows: the paths matching a filter (full-text words
// and generation data), and counts per value of one field; each one query.
#include "index/image_index.h"
#include "index/sqlite_calls.h"

namespace fig {

using namespace sql;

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

// The query of find_images. With a LoRA the LoRA table leads: its key is (name, path), so the
// paths of one name come as one range in order, and only the other fields are looked up.
//
// Words often match most images (tens of thousands): reading each match's wide row for its
// path would cost more than walking the paths' own index, which holds every rowid and comes
// in the order answered, so a search walks that index.
std::string find_images_sql(const ImageFilter& filter, std::vector<std::string>& parameters) {
    if (!filter.lora) {
        const std::string where = filter_clause(filter, parameters);
        const bool words = filter.text && !full_text_query(*filter.text).empty();
        return std::string("SELECT path FROM images ") + (words ? "INDEXED BY images_path " : "") + "WHERE " + where +
               " ORDER BY path";
    }
    ImageFilter others = filter;
    others.lora.reset();
    parameters.push_back(*filter.lora);
    const std::string where = filter_clause(others, parameters);
    if (parameters.size() == 1)
        return "SELECT path FROM image_loras WHERE name = ? ORDER BY path";
    return "SELECT image_loras.path FROM image_loras JOIN images ON images.rowid = image_loras.image "
           "WHERE image_loras.name = ? AND " + where + " ORDER BY image_loras.path";
}

}  // namespace

Result<std::vector<std::string>> ImageIndex::find_images(const ImageFilter& filter) {
    std::vector<std::string> parameters;
    const std::string sql = find_images_sql(filter, parameters);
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

}  // namespace fig

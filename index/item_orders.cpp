/*
 * Maps the page's order words to ItemOrder, registers a deterministic SQL function that turns a
 * name into its order key, builds the SQL expressions that derive an item row's order columns from
 * its JSON record, and names the ORDER BY terms and index for each order. Those expressions call
 * name_order_key, so add_name_order_function must have run on a connection before any statement
 * holding them is prepared there.
 */
#include "index/item_orders.h"

#include "library/name_order.h"

namespace fig {
namespace {

// A NULL argument is read as empty text, and the length comes from sqlite3_value_bytes, fetched
// after the text; SQLITE_TRANSIENT makes SQLite copy the key before the local string is freed.
void name_order_key_in_sql(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string key = name_order_key(std::string_view(text ? text : "", sqlite3_value_bytes(arguments[0])));
    sqlite3_result_blob64(context, key.data(), key.size(), SQLITE_TRANSIENT);
}

}  // namespace

std::optional<ItemOrder> item_order_named(std::string_view word) {
    if (word == "library")
        return ItemOrder::Library;
    if (word == "name")
        return ItemOrder::Name;
    if (word == "newest")
        return ItemOrder::Newest;
    if (word == "images")
        return ItemOrder::Images;
    return std::nullopt;
}

bool add_name_order_function(sqlite3* database) {
    // Marked deterministic so SQLite accepts it where only deterministic functions may appear,
    // such as index expressions.
    return sqlite3_create_function(database, "name_order_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   name_order_key_in_sql, nullptr, nullptr) == SQLITE_OK;
}

ItemOrderValues item_order_values(const std::string& record, const std::string& folder) {
    // record and folder are spliced in as SQL text, so they must be expressions such as "?4"; each
    // appears several times in the result.
    const std::string valid = "json_valid(" + record + ")";
    const auto field = [&](const char* path) { return "json_extract(" + record + ", '" + path + "')"; };
    const auto type = [&](const char* path) { return "json_type(" + record + ", '" + path + "')"; };
    const auto length = [&](const char* path) {
        return "coalesce(json_array_length(" + record + ", '" + path + "'), 0)";
    };
    // Example: a nonempty text heroImage, two angles, three shots and two nonempty text foundation
    // entries give 1 + 2 + 3 + 2 = 8; an absent array counts 0 through coalesce.
    return {
        "name_order_key(CASE WHEN " + valid + " THEN coalesce(" + field("$.name") + ", " + folder + ") ELSE " +
            folder + " END)",
        "CASE WHEN " + valid + " AND " + type("$.modified") + " IN ('integer', 'real') THEN " + field("$.modified") +
            " END",
        "CASE WHEN " + valid + " THEN (CASE WHEN " + type("$.heroImage") + " = 'text' AND " +
            field("$.heroImage") + " <> '' THEN 1 ELSE 0 END) + " + length("$.angles") + " + " + length("$.shots") + " + (SELECT count(*) FROM json_each(" +
            record + ", '$.foundation') WHERE type = 'text' AND value <> '') ELSE 0 END",
    };
}

// Newest and Images break ties by rowid, the scan's order.
ItemOrderWalk item_order_walk(ItemOrder order) {
    switch (order) {
    case ItemOrder::Library:
        break;
    case ItemOrder::Name:
        return {"order_key", "items_order"};
    case ItemOrder::Newest:
        return {"modified DESC, rowid", "items_newest"};
    case ItemOrder::Images:
        return {"image_count DESC, rowid", "items_images"};
    }
    // Library leaves the switch and lands here: the table's own rowid order, with no index.
    return {"rowid", nullptr};
}

}  // namespace fig

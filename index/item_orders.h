#pragma once
// The orders the page sorts cards by, as the index keeps them: each item row holds its place
// in every order, so the first cards of a tab in any order are the first rows of an index,
// however many items the kind holds.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace fig {

// The page's words for its orders: "library" (the order the scan found the items in), "name",
// "newest", "images" (most pictures first).
enum class ItemOrder { Library, Name, Newest, Images };
std::optional<ItemOrder> item_order_named(std::string_view word);

// Makes name_order_key(text) callable in SQL on database (the shown name's key, see
// library/name_order.h); false when SQLite refuses.
bool add_name_order_function(sqlite3* database);

// An item row's places (the columns order_key, modified and image_count) as SQL expressions
// over its record and folder, themselves given as SQL expressions: the shown name's key (the
// record's name, which differs from the folder's after a rename outside the application), the
// newest change in milliseconds, and how many pictures the item shows (hero, the other
// foundation images, angles and shots). A record that is no JSON gets the folder's name and
// no other place.
struct ItemOrderValues {
    std::string order_key;
    std::string modified;
    std::string image_count;
};
ItemOrderValues item_order_values(const std::string& record, const std::string& folder);

// How to read a kind's items in order: the ORDER BY terms over the items table (ties keep the
// scan's order, as the page's sorts do) and the index whose walk gives that order within a
// kind, or none for the scan's order (the table's own).
struct ItemOrderWalk {
    const char* terms;
    const char* index;
};
ItemOrderWalk item_order_walk(ItemOrder order);

}  // namespace fig

#pragma once
// The order the page shows names in ("Item 2" before "Item 10", case and the accents of
// Western European letters aside), as near as a byte-level comparison comes: close enough
// for the native side to pick the first cards a page will show, which the page then sorts
// with its own collator. Pure.
#include <string>
#include <string_view>

namespace fig {

// A strict weak order: equal names in every respect but bytes are ordered by their bytes.
bool name_order_before(std::string_view a, std::string_view b);

// The same order as bytes: for any names a and b, name_order_key(a) < name_order_key(b) as
// unsigned bytes (shorter first when one starts the other) exactly when name_order_before(a,
// b). Lets an index keep names in the page's order and read the first few at once.
std::string name_order_key(std::string_view name);

}  // namespace fig

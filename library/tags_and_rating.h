#pragma once
// Tags and rating of characters, locations and projects: the `tags` and `rating` keys of
// _meta.json, kept among the keys other tools may have written (their place in the file and
// the file's mode stay). A key is removed rather than written empty, so records that never
// had tags or a rating keep their usual form. One call changes one record, under the lock its
// other writers take; the page runs a batch as one call per item.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace fig {

namespace label_keys {
inline constexpr const char* tags = "tags";
inline constexpr const char* rating = "rating";
}  // namespace label_keys

inline constexpr int maximum_rating = 5;

struct TagsChange {
    std::vector<std::string> before;
    std::vector<std::string> after;
};

struct RatingChange {
    int before = 0;
    int after = 0;
};

// Adds the tags not yet there (compared folded: case, accents and spacing aside) after the
// record's own, as typed but trimmed, and removes every tag equal to one of remove.
Result<TagsChange> change_item_tags(const std::string& item_type, const std::string& name,
                                    const std::vector<std::string>& add, const std::vector<std::string>& remove);
// Writes tags as given; when expected is set and the record holds other tags, nothing is
// written and the error says the item changed on disk. Undo writes back this way.
Result<TagsChange> set_item_tags(const std::string& item_type, const std::string& name,
                                 const std::vector<std::string>& tags,
                                 const std::optional<std::vector<std::string>>& expected);
// 0 removes the rating; anything outside 0 to 5 is refused. expected as for set_item_tags.
Result<RatingChange> set_item_rating(const std::string& item_type, const std::string& name, int64_t rating,
                                     std::optional<int64_t> expected);

Json tags_change_to_json(const TagsChange& change);
Json rating_change_to_json(const RatingChange& change);

// The tags and rating as the scan reports them: the stored values when they have the
// expected shape, nothing otherwise.
std::optional<std::vector<std::string>> stored_tags(const Json& unknown_keys);
std::optional<int> stored_rating(const Json& unknown_keys);

}  // namespace fig

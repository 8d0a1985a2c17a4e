#pragma once
// Adding items to a project and taking them out, many at once: one rewrite of the project's
// record under the Projects folder's lock (the lock rename and every other project writer
// take), whatever the number of members.
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace fig {

struct MemberFailure {
    std::string name;
    std::string error;
};

struct MembersChange {
    // What this call changed: names appended to the list, names taken out of it. A name
    // already in (or already out of) the list is neither changed nor a failure.
    std::vector<std::string> added;
    std::vector<std::string> removed;
    // Names that could not be added (not an item of that kind, or not a valid name).
    std::vector<MemberFailure> failures;
};

// item_type is "personen" or "orte": which list of the project changes.
Result<MembersChange> change_project_members(const std::string& project, const std::string& item_type,
                                             const std::vector<std::string>& add,
                                             const std::vector<std::string>& remove);

Json members_change_to_json(const MembersChange& change);

}  // namespace fig

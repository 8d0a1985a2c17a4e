#pragma once
#include <string>
#include <string_view>

namespace fig {

inline constexpr std::string_view profile_file_name = "_profile.txt";

// The fill-in text written when an item's profile does not exist yet: English whatever the
// interface language, line feeds, ending with a line feed.
std::string profile_template(std::string_view name);

}  // namespace fig

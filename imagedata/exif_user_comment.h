#pragma once
// The generation text that JPEG and WebP writers leave in the Exif UserComment tag.
#include <optional>
#include <string>
#include <string_view>

namespace fig {

// The text of the UserComment tag (0x9286 in the Exif IFD that IFD0's tag 0x8769 points to),
// decoded by its 8-byte character code: "ASCII", "UNICODE" (UTF-16 of either byte order, as
// writers disagree) or undefined (taken as UTF-8). Nothing when the tag is missing, empty,
// in JIS, or the structure is damaged.
std::optional<std::string> exif_user_comment(std::string_view tiff);

// The 8-byte character code and the text after it, decoded as above; little_endian is the
// byte order of the TIFF structure around it.
std::optional<std::string> decode_user_comment(std::string_view value, bool little_endian);

}  // namespace fig

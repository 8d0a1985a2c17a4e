#pragma once
// The generation text some writers keep in an image's XMP packet.
#include <optional>
#include <string>
#include <string_view>

namespace fig {

// The text of exif:UserComment, else dc:description, else tiff:ImageDescription, as an
// element (with or without an rdf:Alt list) or as an attribute, XML entities resolved.
// Nothing when none is there.
std::optional<std::string> xmp_comment(std::string_view packet);

}  // namespace fig

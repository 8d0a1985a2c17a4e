#pragma once
#include <string_view>

namespace fig {

enum class MediaKind { None, Image, Audio, Video };

// By the text after the last "." (any case); a name whose only dot leads has no extension.
MediaKind media_kind_of(std::string_view file_name);

}  // namespace fig

#pragma once
// ComfyUI's WebP savers keep their texts in the first IFD of the Exif block rather than in a
// UserComment: "prompt:{graph}" in Model (0x0110), "workflow:{layout}" in Make (0x010F), and
// further texts in the tags below (ImageDescription and on), each as "keyword:text".
#include <string_view>
#include <vector>

#include "imagedata/png_text_chunks.h"

namespace fig {

// The "keyword:text" values of IFD0's text tags, as text entries; the keyword is a plain
// word (letters, digits, "_" or "-") and the text a JSON value. Nothing for other values,
// such as a camera's maker and model.
std::vector<TextEntry> exif_ifd0_texts(std::string_view tiff);

}  // namespace fig

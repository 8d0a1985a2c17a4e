#pragma once
// The generation data inside an image: which container it is, where the tool left its text,
// and which tool's form that text has.
#include <optional>
#include <string_view>
#include <vector>

#include "imagedata/generation_record.h"
#include "imagedata/image_bytes.h"
#include "imagedata/png_text_chunks.h"

namespace fig {

// The record of a PNG's text entries; nothing when none holds generation data.
std::optional<GenerationRecord> read_png_generation_texts(const std::vector<TextEntry>& entries);

// The record of one comment text (an Exif UserComment, an XMP description): a web UI
// parameters text with its settings line, or a tool's JSON. Nothing for other text, such as
// a camera's or a person's comment.
std::optional<GenerationRecord> read_comment_generation_text(std::string_view text);

// PNG, JPEG or WebP by their signatures; nothing for other files and for images without
// generation data.
std::optional<GenerationRecord> read_generation_data(const ImageBytes& bytes);

}  // namespace fig

#pragma once
// Questions the library index answers at once, however large the library: the images whose
// prompts hold some words, or whose generation data match, and how many images share each
// model, seed, sampler, generator or LoRA. They cover the images the index has read (the
// page reads every image of the library in the background at start).
#include <string>

#include "common/result.h"
#include "index/image_index.h"

namespace fig {

// {"images": [asset URL, ...]} sorted by path.
Result<std::string> find_images_command(const ImageFilter& filter);

// {"counts": [{"value": text, "count": n}, ...]}, most first.
Result<std::string> count_generation_data_command(const std::string& field, const ImageFilter& filter);

}  // namespace fig

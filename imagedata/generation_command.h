#pragma once
// The commands that read generation data: the whole record of one image for the viewer, and
// the prompts of many images at once for search.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace fig {

// {"fileSize": bytes, "generation": record or null} for a regular file below the library
// root (links resolved); the answer is kept per path, size and modification time in the
// library index (in memory when there is none), so asking again about an unchanged file, in
// this run or a later one, reads nothing but its status.
Result<std::string> read_generation_data_command(const std::string& path);

// {"prompts": {asset URL: text}, "generation": {asset URL: {"generator", "model", "sampler",
// "seed", "loras"}}}: for each image named (asset URL or absolute path) that is
// a regular file below the library root, the prompts its generation data holds (the one that
// made it and those of other samplers in its graph, each once, one per line). Images that
// cannot be read or hold no prompt (no record) are left out rather than failing the others: the page
// reads a whole library this way in the background, a few hundred images per call. Kept per
// path, size and modification time like the records; the images read are stored in one
// transaction per call.
Result<std::string> read_image_prompts_command(const std::vector<std::string>& images);

// How many images the two commands have read in this process (rather than answered from the
// library's index or from memory): what a start with an unchanged library should keep at 0.
uint64_t images_read_for_generation_data();

}  // namespace fig

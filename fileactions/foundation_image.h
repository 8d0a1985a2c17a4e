#pragma once
// Storing an uploaded reference image in an item's Foundation folder and recording it as
// the item's hero image.
#include <string>

#include "common/result.h"

namespace fig {

// item_type "personen" means Characters, anything else Locations, as for prompt changes.
// image_data is the file's bytes in base64 (no data-URL prefix); filename a single file name
// with an image extension. The file replaces a same-named one atomically; with set_as_hero
// the name is recorded as heroImage in the item's _meta.json. Nothing is written when an
// argument is refused, the item folder is missing or its _meta.json cannot be read.
Result<void> add_foundation_image(const std::string& item_type, const std::string& name,
                                  const std::string& image_data, const std::string& filename, bool set_as_hero);

// Records filename, an image already in the item's Foundation folder, as its hero image in
// _meta.json; the image itself is not touched. Refused like add_foundation_image, and when the
// file is not in Foundation.
Result<void> set_hero_image(const std::string& item_type, const std::string& name, const std::string& filename);

// A single file name whose extension is an image's.
Result<void> check_image_file_name(const std::string& filename);

}  // namespace fig

#pragma once
// Turns a library root into the Structure the page shows, as compact JSON text.
// The scan only reads, apart from removing stale temporary files of ours that a crash left
// in the folders it lists; every problem it meets becomes an empty part of the answer.
#include <string>
#include <vector>

#include "common/result.h"

namespace fig {

// Sorted asset URLs of the images (or audio files) directly in folder; empty when unlistable.
std::vector<std::string> scan_images(const std::string& folder);
std::vector<std::string> scan_audio_files(const std::string& folder);
// Sorted bare names of the video files in folder.
std::vector<std::string> scan_video_names(const std::string& folder);

// Absolute paths of the item folders of a category folder, in listing order.
std::vector<std::string> list_item_folders(const std::string& category_folder);

std::string scan_structure_json(const std::string& root);

// The scan_structure command.
Result<std::string> scan_structure();

// The record scan_structure gives for one item folder, or "null" when the folder is gone.
// item_type is the page's kind: "personen", "orte" or "projekte".
Result<std::string> scan_item_json(const std::string& root, const std::string& item_type, const std::string& name);

// The scan_item command.
Result<std::string> scan_item(const std::string& item_type, const std::string& name);

}  // namespace fig

#pragma once
// The parts of the last known library carry every item's media as asset URLs, and nearly all
// of each URL is the same from item to item: the root's and the category folder's path. A
// part names that base once and sends each media URL below it without it, which makes a part
// of a large library a fraction of its size. Pure.
#include <string>
#include <string_view>

namespace fig {

// The record keys whose values are media URLs (a string, null, or a list of strings).
inline constexpr std::string_view media_url_keys[] = {"heroImage", "angles", "shots", "voiceFiles", "foundation"};

// The base a part names: the asset URL of the category folder with its closing "/" encoded,
// which every URL of an item scanned below it begins with.
std::string category_url_base(const std::string& root, std::string_view category_folder);

// record (an item's record as the scan writes it) with every media URL that begins with base
// written without it. Only the media keys' values change: a prompt or a tag that happens to
// begin with the base stays as it is. A record that is not an object of the expected form is
// answered unchanged, which the page reads as well (its URLs are whole).
std::string with_media_urls_below(std::string_view record, std::string_view base);

}  // namespace fig

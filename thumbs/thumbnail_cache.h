#pragma once
// The thumbnail cache every desktop program shares: $XDG_CACHE_HOME/thumbnails, one folder per
// size, each thumbnail a PNG named by the MD5 of the original's file URI and carrying the
// URI, modification time and size of the original it was made from. A thumbnail whose keys
// do not match the original as it is now is stale and ignored. Failures are remembered per
// program under fail/, so an unreadable file is not tried again until it changes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "thumbs/png_text.h"

namespace fig {

// Longest side in pixels of the four sizes: normal, large, x-large, xx-large.
inline constexpr std::array<int, 4> thumbnail_sizes = {128, 256, 512, 1024};
bool is_thumbnail_size(int pixels);

// What a cache entry must match to stand for the original.
struct OriginalKeys {
    std::string uri;             // Thumb::URI
    int64_t modified_seconds;    // Thumb::MTime
    uint64_t size;               // Thumb::Size
};

// file:// followed by the absolute path, escaped as RFC 3986 asks (the same spelling GLib and
// so the desktop's file managers use, or the names would not meet).
std::string file_uri_for_path(const std::string& path);
OriginalKeys original_keys(const std::string& path, int64_t modified_seconds, uint64_t size);
PngText thumbnail_text(const OriginalKeys& keys);

// MD5 of the URI in lower-case hexadecimal, and ".png".
std::string thumbnail_file_name(std::string_view uri);

// $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when that is unset or not absolute.
std::string default_thumbnail_folder();

class ThumbnailCache {
public:
    explicit ThumbnailCache(std::string folder);

    const std::string& folder() const { return folder_; }
    // size: one of thumbnail_sizes.
    std::string thumbnail_path(const OriginalKeys& keys, int size) const;
    std::string failure_path(const OriginalKeys& keys) const;

    // The bytes of the thumbnail at size when one matching keys is there, from whichever
    // program made it.
    std::optional<std::string> read_valid_thumbnail(const OriginalKeys& keys, int size) const;
    bool has_valid_thumbnail(const OriginalKeys& keys, int size) const;
    bool has_valid_failure(const OriginalKeys& keys) const;

    // Writes a temporary file beside the entry, then renames it over the entry: another
    // program never sees half a thumbnail. Folders are made 0700, files 0600.
    Result<void> store_thumbnail(const OriginalKeys& keys, int size, std::string_view png) const;
    Result<void> store_failure(const OriginalKeys& keys, std::string_view png) const;

private:
    std::string folder_;
};

// Whether the PNG at path carries keys matching these: URI and modification time always,
// the size when the entry records one.
bool entry_matches(const std::string& path, const OriginalKeys& keys);

}  // namespace fig

/*
 * Classifies a file name as image, audio or video by its extension, lowering ASCII letters and
 * looking the result up in a fixed table of 18 entries; anything unmatched is None.
 */
#include "common/media_kind.h"

#include <array>
#include <utility>

namespace fig {

MediaKind media_kind_of(std::string_view file_name) {
    const size_t dot = file_name.rfind('.');
    // No dot, or only a leading dot as in ".png", means there is no extension.
    if (dot == std::string_view::npos || dot == 0)
        return MediaKind::None;
    const std::string_view extension = file_name.substr(dot + 1);
    // No table entry is longer than four characters, and this limit also keeps the lowered copy
    // inside its five-byte buffer; "photo.JPEG" becomes "jpeg", which is Image.
    if (extension.empty() || extension.size() > 4)
        return MediaKind::None;
    char lowered[5] = {};
    for (size_t index = 0; index < extension.size(); ++index) {
        const char character = extension[index];
        // Only A to Z are lowered; every other byte is compared as it is.
        lowered[index] = (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
    }
    const std::string_view key(lowered, extension.size());
    static constexpr std::array<std::pair<std::string_view, MediaKind>, 18> table{{
        {"png", MediaKind::Image}, {"jpg", MediaKind::Image}, {"jpeg", MediaKind::Image},
        {"gif", MediaKind::Image}, {"webp", MediaKind::Image}, {"bmp", MediaKind::Image},
        {"mp3", MediaKind::Audio}, {"wav", MediaKind::Audio}, {"m4a", MediaKind::Audio},
        {"ogg", MediaKind::Audio}, {"aac", MediaKind::Audio}, {"flac", MediaKind::Audio},
        {"mp4", MediaKind::Video}, {"mov", MediaKind::Video}, {"avi", MediaKind::Video},
        {"mkv", MediaKind::Video}, {"m4v", MediaKind::Video}, {"webm", MediaKind::Video},
    }};
    for (const auto& [name, kind] : table)
        if (name == key)
            return kind;
    return MediaKind::None;
}

}  // namespace fig

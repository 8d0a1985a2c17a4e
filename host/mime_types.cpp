/*
 * Maps a file name to a Content-Type by its last extension, lowercased and looked up in a fixed
 * table that is searched from the top, so the first matching row wins. A name with no extension
 * after its last slash, a leading-dot name, or an extension the table lacks all get
 * application/octet-stream.
 */
#include "host/mime_types.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace fig {
namespace {

// The array length must equal the number of rows (37 now), so adding or removing a type means
// changing the count too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 37> mime_table{{
    // page files
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    // images
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
    {"avif", "image/avif"},
    // audio
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"m4a", "audio/mp4"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"aac", "audio/aac"},
    {"flac", "audio/flac"},
    {"opus", "audio/ogg"},
    // video
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mov", "video/quicktime"},
    {"avi", "video/x-msvideo"},
    {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},
    {"pdf", "application/pdf"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view file_name) {
    // Dropping the directory part first keeps a dot in a folder name from being read as the
    // extension: "a.b/readme" becomes "readme", which has no dot.
    const size_t slash = file_name.rfind('/');
    if (slash != std::string_view::npos)
        file_name.remove_prefix(slash + 1);
    const size_t dot = file_name.rfind('.');
    // A dot at index 0 marks a hidden file such as ".htaccess", which is treated as having no
    // extension.
    if (dot == std::string_view::npos || dot == 0)
        return "application/octet-stream";
    std::string extension;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. For example,
    // "app.min.JS" yields "js".
    for (const char character : file_name.substr(dot + 1))
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    for (const auto& [known, type] : mime_table)
        if (known == extension)
            return type;
    return "application/octet-stream";
}

}  // namespace fig

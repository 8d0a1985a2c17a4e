/*
 * Maps an asset URL to a file path. Text without the prefix comes back unchanged. A prefixed URL
 * is percent-decoded, then checked in turn for UTF-8, a NUL byte and a leading slash.
 */
#include "fileactions/asset_path.h"

#include "common/asset_url.h"
#include "common/utf8.h"

namespace fig {

Result<std::string> get_file_path(std::string_view asset_url) {
    if (!asset_url.starts_with(asset_url_prefix))
        return std::string(asset_url);
    std::string path = percent_decode_lenient(asset_url.substr(asset_url_prefix.size()));
    if (!is_valid_utf8(path))
        return make_error("The asset URL does not decode to UTF-8 text: " + std::string(asset_url));
    if (path.find('\0') != std::string::npos)
        return make_error("The asset URL decodes to a path with a NUL character: " + std::string(asset_url));
    if (path.empty() || path.front() != '/')
        return make_error("The asset URL does not name an absolute path: " + std::string(asset_url));
    return path;
}

}  // namespace fig

#include "fileactions/asset_path.h"

#include "common/asset_url.h"
#include "common/utf8.h"

namespace fig {
namespace {

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode_lenient(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        const int high = text[index] == '%' && index + 2 < text.size() ? hex_value(text[index + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[index + 2]) : -1;
        if (low < 0) {
            decoded += text[index];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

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

#include "imagedata/png_text_chunks.h"

#include <optional>
#include <string_view>

#include "imagedata/bounded_inflate.h"
#include "imagedata/text_encodings.h"

namespace fig {
namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
// The format's own bound on a chunk length; anything larger is a lie.
constexpr uint32_t largest_chunk_length = 0x7FFFFFFF;

uint32_t big_endian_32(std::string_view bytes) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[3]));
}

// keyword NUL rest; nothing when the keyword is missing or not within the format's 1-79 bytes.
std::optional<std::pair<std::string, std::string_view>> split_keyword(std::string_view data) {
    const size_t end = data.find('\0');
    if (end == std::string_view::npos || end == 0 || end > 79)
        return std::nullopt;
    return std::pair{png_latin1_text_to_utf8(data.substr(0, end)), data.substr(end + 1)};
}

std::optional<TextEntry> decode_text_chunk(std::string_view type, std::string_view data, size_t inflate_limit) {
    const auto split = split_keyword(data);
    if (!split)
        return std::nullopt;
    const auto& [keyword, rest] = *split;
    if (type == "tEXt")
        return TextEntry{keyword, png_latin1_text_to_utf8(rest)};
    if (type == "zTXt") {
        if (rest.empty() || rest[0] != 0)
            return std::nullopt;
        const auto inflated = inflate_bounded(rest.substr(1), inflate_limit, DeflateWrapper::Zlib);
        if (!inflated)
            return std::nullopt;
        return TextEntry{keyword, png_latin1_text_to_utf8(*inflated)};
    }
    // iTXt: compression flag, method, language tag NUL, translated keyword NUL, UTF-8 text.
    if (rest.size() < 2)
        return std::nullopt;
    const bool compressed = rest[0] == 1;
    if (compressed && rest[1] != 0)
        return std::nullopt;
    std::string_view tail = rest.substr(2);
    for (int field = 0; field < 2; ++field) {
        const size_t end = tail.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        tail.remove_prefix(end + 1);
    }
    if (!compressed)
        return TextEntry{keyword, trimmed_utf8(tail)};
    const auto inflated = inflate_bounded(tail, inflate_limit, DeflateWrapper::Zlib);
    if (!inflated)
        return std::nullopt;
    return TextEntry{keyword, trimmed_utf8(*inflated)};
}

}  // namespace

bool is_png(const ImageBytes& bytes) { return bytes.read(0, png_signature.size()) == png_signature; }

std::vector<TextEntry> read_png_text(const ImageBytes& bytes, const PngTextLimits& limits) {
    std::vector<TextEntry> entries;
    if (!is_png(bytes))
        return entries;
    uint64_t offset = png_signature.size();
    size_t total = 0;
    for (size_t chunk = 0; chunk < limits.most_chunks; ++chunk) {
        const std::string header = bytes.read(offset, 8);
        if (header.size() < 8)
            break;
        const uint32_t length = big_endian_32(header);
        const std::string_view type = std::string_view(header).substr(4, 4);
        const uint64_t data_offset = offset + 8;
        if (length > largest_chunk_length || data_offset + length + 4 > bytes.size() || type == "IEND")
            break;
        // Writers put their text before the image data; only a file without any there is
        // walked to its end, which costs a read of each image data chunk's header.
        if (type == "IDAT" && !entries.empty())
            break;
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= limits.largest_chunk) {
            const std::string data = bytes.read(data_offset, length);
            if (data.size() < length)
                break;
            auto entry = decode_text_chunk(type, data, limits.largest_inflated);
            if (entry) {
                total += entry->keyword.size() + entry->text.size();
                if (total > limits.total_text)
                    break;
                entries.push_back(std::move(*entry));
            }
        }
        offset = data_offset + length + 4;  // the CRC follows the data
    }
    return entries;
}

}  // namespace fig

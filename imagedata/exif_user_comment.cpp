#include "imagedata/exif_user_comment.h"

#include <cstdint>

#include "imagedata/text_encodings.h"

namespace fig {
namespace {

constexpr uint16_t exif_ifd_pointer_tag = 0x8769;
constexpr uint16_t user_comment_tag = 0x9286;
constexpr size_t most_ifd_entries = 1000;

// Reads numbers of a TIFF structure in its byte order, answering nothing past its end.
class TiffReader {
public:
    explicit TiffReader(std::string_view tiff) : tiff_(tiff) {
        little_endian_ = tiff.starts_with("II");
    }

    bool has_valid_header() const {
        return (tiff_.starts_with(std::string_view("II*\0", 4)) || tiff_.starts_with(std::string_view("MM\0*", 4)));
    }
    bool little_endian() const { return little_endian_; }

    std::optional<uint32_t> number(uint64_t offset, size_t width) const {
        if (offset + width > tiff_.size())
            return std::nullopt;
        uint32_t value = 0;
        for (size_t index = 0; index < width; ++index) {
            const size_t position = little_endian_ ? offset + width - 1 - index : offset + index;
            value = value << 8 | static_cast<unsigned char>(tiff_[position]);
        }
        return value;
    }

    std::optional<std::string_view> bytes(uint64_t offset, uint64_t count) const {
        if (offset > tiff_.size() || count > tiff_.size() - offset)
            return std::nullopt;
        return tiff_.substr(offset, count);
    }

    struct Entry {
        uint16_t type;
        uint32_t count;
        uint64_t entry_offset;  // where the entry starts; its value or value offset sits at +8
    };

    std::optional<Entry> find_entry(uint64_t ifd_offset, uint16_t tag) const {
        const auto count = number(ifd_offset, 2);
        if (!count || *count > most_ifd_entries)
            return std::nullopt;
        for (uint32_t index = 0; index < *count; ++index) {
            const uint64_t entry = ifd_offset + 2 + 12 * static_cast<uint64_t>(index);
            const auto entry_tag = number(entry, 2);
            const auto type = number(entry + 2, 2);
            const auto value_count = number(entry + 4, 4);
            if (!entry_tag || !type || !value_count)
                return std::nullopt;
            if (*entry_tag == tag)
                return Entry{static_cast<uint16_t>(*type), *value_count, entry};
        }
        return std::nullopt;
    }

private:
    std::string_view tiff_;
    bool little_endian_ = false;
};

bool starts_with_code(std::string_view value, std::string_view code) {
    return value.substr(0, 8) == code;
}

}  // namespace

std::optional<std::string> decode_user_comment(std::string_view value, bool little_endian) {
    if (value.size() < 8)
        return std::nullopt;
    const std::string_view text = value.substr(8);
    std::string decoded;
    if (starts_with_code(value, std::string_view("UNICODE\0", 8)))
        decoded = utf16_to_utf8(text, little_endian ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
    else if (starts_with_code(value, std::string_view("ASCII\0\0\0", 8)) ||
             starts_with_code(value, std::string_view("\0\0\0\0\0\0\0\0", 8)))
        decoded = trimmed_utf8(text);
    else
        return std::nullopt;  // JIS, or no character code at all
    if (decoded.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return decoded;
}

std::optional<std::string> exif_user_comment(std::string_view tiff) {
    const TiffReader reader(tiff);
    if (!reader.has_valid_header())
        return std::nullopt;
    const auto first_ifd = reader.number(4, 4);
    if (!first_ifd)
        return std::nullopt;
    const auto pointer = reader.find_entry(*first_ifd, exif_ifd_pointer_tag);
    if (!pointer)
        return std::nullopt;
    const auto exif_ifd = reader.number(pointer->entry_offset + 8, 4);
    if (!exif_ifd)
        return std::nullopt;
    const auto comment = reader.find_entry(*exif_ifd, user_comment_tag);
    // UNDEFINED bytes, as the standard says; a few writers label them BYTE.
    if (!comment || (comment->type != 7 && comment->type != 1))
        return std::nullopt;
    uint64_t value_offset = comment->entry_offset + 8;
    if (comment->count > 4) {
        const auto offset = reader.number(comment->entry_offset + 8, 4);
        if (!offset)
            return std::nullopt;
        value_offset = *offset;
    }
    const auto value = reader.bytes(value_offset, comment->count);
    if (!value)
        return std::nullopt;
    return decode_user_comment(*value, reader.little_endian());
}

}  // namespace fig

/*
 * Finds the Exif UserComment in a TIFF structure and decodes it to text. It reads IFD0's offset,
 * looks up the 0x8769 entry there and reads the Exif IFD's offset from that entry's value field.
 * It then finds 0x9286 in the Exif IFD, fetches its bytes and decodes them by their 8-byte
 * character code. Any step that fails to read gives nothing.
 */
#include "imagedata/exif_user_comment.h"

#include <cstdint>

#include "imagedata/text_encodings.h"
#include "imagedata/tiff_reader.h"

namespace fig {
namespace {

constexpr uint16_t exif_ifd_pointer_tag = 0x8769;
constexpr uint16_t user_comment_tag = 0x9286;

bool starts_with_code(std::string_view value, std::string_view code) {
    // Callers check that value holds at least 8 bytes, so this compares the whole code field.
    return value.substr(0, 8) == code;
}

}  // namespace

std::optional<std::string> decode_user_comment(std::string_view value, bool little_endian) {
    if (value.size() < 8)
        return std::nullopt;
    // The first 8 bytes are the character code. Only the bytes after them are text.
    const std::string_view text = value.substr(8);
    std::string decoded;
    if (starts_with_code(value, std::string_view("UNICODE\0", 8)))
        decoded = utf16_to_utf8(text, little_endian ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
    else if (starts_with_code(value, std::string_view("ASCII\0\0\0", 8)) ||
             starts_with_code(value, std::string_view("\0\0\0\0\0\0\0\0", 8)))
        decoded = trimmed_utf8(text);
    else
        return std::nullopt;  // JIS, or no character code at all
    // A comment of only blanks, or one whose code field has no text after it, counts as no
    // comment.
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
    // A TIFF IFD entry is 12 bytes: a 2-byte tag, a 2-byte type, a 4-byte count, then the 4-byte
    // value or offset field. So +8 reaches the value field.
    const auto exif_ifd = reader.number(pointer->entry_offset + 8, 4);
    if (!exif_ifd)
        return std::nullopt;
    const auto comment = reader.find_entry(*exif_ifd, user_comment_tag);
    // UNDEFINED bytes, as the standard says; a few writers label them BYTE.
    if (!comment || (comment->type != 7 && comment->type != 1))
        return std::nullopt;
    uint64_t value_offset = comment->entry_offset + 8;
    // Types 1 and 7 are one byte per item, so count is the length in bytes. Up to 4 bytes sit
    // inside the entry itself. Longer values sit at the offset stored there.
    if (comment->count > 4) {
        const auto offset = reader.number(comment->entry_offset + 8, 4);
        if (!offset)
            return std::nullopt;
        value_offset = *offset;
    }
    const auto value = reader.bytes(value_offset, comment->count);
    if (!value)
        return std::nullopt;
    // The structure's byte order is what the UNICODE case decodes the UTF-16 text with.
    return decode_user_comment(*value, reader.little_endian());
}

}  // namespace fig

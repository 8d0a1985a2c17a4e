#include "imagedata/embedded_metadata.h"

#include <algorithm>
#include <optional>

namespace fig {
namespace {

constexpr std::string_view exif_header = std::string_view("Exif\0\0", 6);
constexpr std::string_view xmp_header = std::string_view("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr size_t most_segments = 10000;
// An animated WebP holds a chunk per frame, and its EXIF chunk after them all: an hour of
// video at 24 frames a second stays below this.
constexpr size_t most_webp_chunks = 100000;
constexpr uint64_t largest_block = 16 * 1024 * 1024;

unsigned byte_at(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

// Some writers put the JPEG-style "Exif\0\0" before the TIFF header in WebP too.
std::string without_exif_header(std::string block) {
    if (std::string_view(block).starts_with(exif_header))
        block.erase(0, exif_header.size());
    return block;
}

}  // namespace

bool is_jpeg(const ImageBytes& bytes) { return bytes.read(0, 3) == "\xFF\xD8\xFF"; }

bool is_webp(const ImageBytes& bytes) {
    const std::string header = bytes.read(0, 12);
    return header.size() == 12 && header.starts_with("RIFF") && header.substr(8) == "WEBP";
}

EmbeddedMetadata read_jpeg_metadata(const ImageBytes& bytes) {
    EmbeddedMetadata found;
    if (!is_jpeg(bytes))
        return found;
    uint64_t offset = 2;
    for (size_t segment = 0; segment < most_segments; ++segment) {
        const std::string marker = bytes.read(offset, 4);
        if (marker.size() < 2 || byte_at(marker, 0) != 0xFF)
            break;
        const unsigned code = byte_at(marker, 1);
        if (code == 0xFF) {  // fill byte before a marker
            offset += 1;
            continue;
        }
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no length follows
            offset += 2;
            continue;
        }
        // Start of scan or end of image: the metadata segments all come before.
        if (code == 0xDA || code == 0xD9 || marker.size() < 4)
            break;
        const unsigned length = byte_at(marker, 2) << 8 | byte_at(marker, 3);
        if (length < 2 || offset + 2 + length > bytes.size())
            break;
        if (code == 0xE1) {
            const std::string data = bytes.read(offset + 4, length - 2);
            const std::string_view view(data);
            if (found.exif.empty() && view.starts_with(exif_header))
                found.exif = data.substr(exif_header.size());
            else if (found.xmp.empty() && view.starts_with(xmp_header))
                found.xmp = data.substr(xmp_header.size());
        }
        offset += 2 + length;
    }
    return found;
}

namespace {

uint64_t riff_length(std::string_view header) {
    return static_cast<uint64_t>(byte_at(header, 4)) | byte_at(header, 5) << 8 | byte_at(header, 6) << 16 |
           static_cast<uint64_t>(byte_at(header, 7)) << 24;
}

// Writers put the EXIF and XMP chunks last, after the image data, which in an animated WebP
// is a chunk per frame: walking to them costs a read per frame. One read of the file's tail
// finds them instead when a chain of EXIF and XMP chunks there ends exactly at the file's end.
std::optional<EmbeddedMetadata> read_webp_tail(const ImageBytes& bytes) {
    constexpr uint64_t tail_size = 64 * 1024;
    const uint64_t size = bytes.size();
    if (size <= 12 + 8)
        return std::nullopt;
    const uint64_t tail_start = size - std::min(tail_size, size - 12);
    const std::string tail = bytes.read(tail_start, static_cast<size_t>(size - tail_start));
    if (tail.size() != size - tail_start)
        return std::nullopt;
    const std::string_view view(tail);
    for (size_t start = 0; start + 8 <= view.size(); ++start) {
        if ((tail_start + start) % 2 != 0)
            continue;
        const std::string_view type = view.substr(start, 4);
        if (type != "EXIF" && type != "XMP ")
            continue;
        EmbeddedMetadata found;
        size_t at = start;
        for (int chunk = 0; chunk < 2 && at + 8 <= view.size(); ++chunk) {
            const std::string_view chunk_type = view.substr(at, 4);
            const uint64_t length = riff_length(view.substr(at, 8));
            if ((chunk_type != "EXIF" && chunk_type != "XMP ") || length > view.size() - at - 8)
                break;
            const std::string data(view.substr(at + 8, static_cast<size_t>(length)));
            if (chunk_type == "EXIF" && found.exif.empty())
                found.exif = without_exif_header(data);
            else if (chunk_type == "XMP " && found.xmp.empty())
                found.xmp = data;
            at += 8 + static_cast<size_t>(length) + (length & 1);
        }
        // A lone XMP chunk there may follow an EXIF chunk too large for the tail: walked then.
        const bool ends_file = at == view.size() || (at == view.size() + 1 && view.size() % 2 == 1);
        if (ends_file && !found.exif.empty())
            return found;
    }
    return std::nullopt;
}

}  // namespace

EmbeddedMetadata read_webp_metadata(const ImageBytes& bytes) {
    EmbeddedMetadata found;
    if (!is_webp(bytes))
        return found;
    uint64_t offset = 12;
    // A still image's EXIF chunk is a read or two past the head; an animation's lies past
    // every frame, where the tail is read at once instead.
    size_t headers_past_head = 0;
    for (size_t chunk = 0; chunk < most_webp_chunks; ++chunk) {
        if (offset + 8 > DescriptorBytes::head_size && ++headers_past_head == 4) {
            if (auto tail = read_webp_tail(bytes))
                return std::move(*tail);
        }
        const std::string header = bytes.read(offset, 8);
        if (header.size() < 8)
            break;
        const uint64_t length = static_cast<uint64_t>(byte_at(header, 4)) | byte_at(header, 5) << 8 |
                                byte_at(header, 6) << 16 | static_cast<uint64_t>(byte_at(header, 7)) << 24;
        if (offset + 8 + length > bytes.size())
            break;
        const std::string_view type = std::string_view(header).substr(0, 4);
        if (length > largest_block) {
            // too large to be a block of text: passed over
        } else if (type == "EXIF" && found.exif.empty())
            found.exif = without_exif_header(bytes.read(offset + 8, static_cast<size_t>(length)));
        else if (type == "XMP " && found.xmp.empty())
            found.xmp = bytes.read(offset + 8, static_cast<size_t>(length));
        offset += 8 + length + (length & 1);  // chunks are padded to an even length
    }
    return found;
}

}  // namespace fig

/*
 * Writes tEXt chunks into a PNG held in memory and reads tEXt and zTXt entries from a PNG file by
 * descriptor without loading its image data. with_png_text copies the signature and IHDR chunk,
 * inserts one tEXt chunk per entry, then appends the rest unchanged. read_png_text walks the
 * chunks by offset with pread, collecting text entries and stopping at the first IDAT once both
 * thumbnail keys are present, or at IEND.
 */
#include "thumbs/png_text.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace fig {
namespace {

constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);
constexpr size_t chunk_header_size = 8;  // length, type
constexpr size_t chunk_crc_size = 4;
// Text entries are short; a larger one is not a thumbnail key and is skipped unread.
constexpr uint32_t largest_text_chunk = 64 * 1024;
// zTXt values that inflate beyond this size fail to decode and are dropped.
constexpr uLong largest_inflated_text = 64 * 1024;

uint32_t read_big_endian(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

void append_big_endian(std::string& out, uint32_t value) {
    out += static_cast<char>((value >> 24) & 0xff);
    out += static_cast<char>((value >> 16) & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

void append_chunk(std::string& out, std::string_view type, std::string_view data) {
    append_big_endian(out, static_cast<uint32_t>(data.size()));
    const size_t type_start = out.size();
    out.append(type);
    out.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(out.data() + type_start);
    // The CRC covers the type and data but not the length, hence the checksum starts at
    // type_start.
    append_big_endian(out, static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - type_start))));
}

bool read_exactly(int descriptor, uint64_t offset, void* buffer, size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    size_t got = 0;
    // Repeats short reads until count bytes arrive; end of file or any error other than an
    // interrupt returns false.
    while (got < count) {
        const ssize_t result = ::pread(descriptor, bytes + got, count - got, static_cast<off_t>(offset + got));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        got += static_cast<size_t>(result);
    }
    return true;
}

std::optional<std::string> inflate_text(std::string_view compressed) {
    std::string text(largest_inflated_text, '\0');
    uLongf length = largest_inflated_text;
    // uncompress fails when the output does not fit the 64 KiB buffer, so oversized values give
    // nullopt; on success the string is cut to the inflated length.
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK)
        return std::nullopt;
    text.resize(length);
    return text;
}

// tEXt: key NUL value. zTXt: key NUL method compressed-value.
std::optional<std::pair<std::string, std::string>> parse_text_chunk(std::string_view type, std::string_view data) {
    const size_t separator = data.find('\0');
    if (separator == std::string_view::npos || separator == 0)
        return std::nullopt;
    std::string key(data.substr(0, separator));
    if (type == "tEXt")
        return std::make_pair(std::move(key), std::string(data.substr(separator + 1)));
    // A zTXt value needs at least the method byte after the NUL, and only method 0 is accepted.
    if (data.size() < separator + 2 || data[separator + 1] != 0)
        return std::nullopt;
    auto value = inflate_text(data.substr(separator + 2));
    if (!value)
        return std::nullopt;
    return std::make_pair(std::move(key), std::move(*value));
}

bool has_keys_to_match(const PngText& text) {
    return png_text_value(text, "Thumb::URI") && png_text_value(text, "Thumb::MTime");
}

}  // namespace

Result<std::string> with_png_text(std::string_view png, const PngText& entries) {
    // 8 signature bytes, 8 of chunk length and type, 13 of IHDR data and 4 of CRC: the new chunks
    // go at offset 33.
    constexpr size_t header_chunk_end = png_signature.size() + chunk_header_size + 13 + chunk_crc_size;
    if (png.size() < header_chunk_end || png.substr(0, png_signature.size()) != png_signature ||
        png.substr(png_signature.size() + 4, 4) != "IHDR")
        return make_error("Not a PNG image");
    std::string out(png.substr(0, header_chunk_end));
    for (const auto& [key, value] : entries) {
        // Keys must be 1 to 79 bytes without NUL, and values without NUL; the first entry that
        // breaks this fails the whole call.
        if (key.empty() || key.size() > 79 || key.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos)
            return make_error("PNG text key or value not allowed: " + key);
        append_chunk(out, "tEXt", key + '\0' + value);
    }
    out.append(png.substr(header_chunk_end));
    return out;
}

std::optional<PngText> read_png_text(int descriptor) {
    std::array<char, 8> signature{};
    if (!read_exactly(descriptor, 0, signature.data(), signature.size()) ||
        std::string_view(signature.data(), signature.size()) != png_signature)
        return std::nullopt;
    PngText text;
    bool seen_image_data = false;
    uint64_t offset = png_signature.size();
    for (;;) {
        unsigned char header[chunk_header_size];
        if (!read_exactly(descriptor, offset, header, sizeof header))
            break;
        const uint32_t length = read_big_endian(header);
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IEND")
            break;
        if (type == "IDAT") {
            seen_image_data = true;
            // Text may follow the image data, so the scan continues past IDAT unless both keys are
            // already known.
            if (has_keys_to_match(text))
                break;
        } else if ((type == "tEXt" || type == "zTXt") && length <= largest_text_chunk) {
            std::string data(length, '\0');
            if (!read_exactly(descriptor, offset + chunk_header_size, data.data(), length))
                break;
            if (auto entry = parse_text_chunk(type, data))
                text.push_back(std::move(*entry));
        }
        // Every chunk, whatever its type, advances by header, data and CRC; CRCs are not checked.
        offset += chunk_header_size + uint64_t{length} + chunk_crc_size;
    }
    // A file whose chunks end before any IDAT gives nullopt rather than a partial list.
    if (!seen_image_data)
        return std::nullopt;
    return text;
}

std::optional<std::string> png_text_value(const PngText& text, std::string_view key) {
    // With duplicate keys, the first entry in file order wins.
    for (const auto& [entry_key, value] : text)
        if (entry_key == key)
            return value;
    return std::nullopt;
}

}  // namespace fig

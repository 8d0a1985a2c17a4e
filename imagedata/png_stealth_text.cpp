/*
 * Finds text hidden in the lowest bit of a PNG's alpha or colour samples. read_png_stealth_text
 * checks the PNG signature and IHDR. read_plane first decodes only enough bits for a 15-byte
 * signature and a 32-bit length, then decodes again from the start as far as that length needs.
 * hidden_bits drives a RowReader, which inflates the IDAT chunks piece by piece and undoes each
 * row's filter. The caller's limits bound the image dimensions, the pixel bytes decoded, the
 * hidden length and any inflated text.
 */
#include "imagedata/png_stealth_text.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "imagedata/bounded_inflate.h"
#include "imagedata/text_encodings.h"

namespace fig {
namespace {

constexpr uint64_t png_signature_size = 8;
// The signature is 15 bytes (120 bits), and the header adds a 32-bit length, 152 bits in all.
constexpr size_t signature_bits = 15 * 8;
constexpr size_t header_bits = signature_bits + 32;
constexpr size_t idat_piece = 256 * 1024;
// Bounds how many chunks refill walks past, so a file with endless chunks cannot keep the loop
// going.
constexpr size_t most_chunks = 1000000;

uint32_t big_endian_32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned channels = 0;  // bytes per pixel at 8 bits: 2 grey and alpha, 3 RGB, 4 RGBA
    bool has_alpha = false;
};

std::optional<Header> read_header(const ImageBytes& bytes, const StealthLimits& limits) {
    // IHDR must be the first chunk, at offset 8 after the signature: a 4-byte length of 13, a
    // 4-byte type and 13 bytes of data. Width sits at 8, height at 12, bit depth at 16, colour
    // type at 17 and interlace method at 20.
    const std::string ihdr = bytes.read(png_signature_size, 8 + 13);
    if (ihdr.size() < 21 || std::string_view(ihdr).substr(4, 4) != "IHDR" || big_endian_32(ihdr, 0) != 13)
        return std::nullopt;
    Header header;
    header.width = big_endian_32(ihdr, 8);
    header.height = big_endian_32(ihdr, 12);
    const unsigned depth = static_cast<unsigned char>(ihdr[16]);
    const unsigned colour = static_cast<unsigned char>(ihdr[17]);
    const unsigned interlace = static_cast<unsigned char>(ihdr[20]);
    // Only 8-bit, non-interlaced images within the limits are read, so each sample is one byte and
    // the rows come in plain order.
    if (depth != 8 || interlace != 0 || header.width == 0 || header.height == 0 || header.width > limits.widest ||
        header.height > limits.tallest)
        return std::nullopt;
    // PNG colour types 6 (RGBA), 4 (grey and alpha) and 2 (RGB) are accepted; plain grey and
    // palette images are refused.
    if (colour == 6)
        header.channels = 4;
    else if (colour == 4)
        header.channels = 2;
    else if (colour == 2)
        header.channels = 3;
    else
        return std::nullopt;
    header.has_alpha = colour != 2;
    return header;
}

// Hands out the image's rows, inflated and unfiltered, one after the other, reading the
// IDAT chunks only as far as the rows asked for need.
class RowReader {
public:
    RowReader(const ImageBytes& bytes, const Header& header)
        : bytes_(bytes), channels_(header.channels), row_(header.width * static_cast<size_t>(header.channels) + 1, 0),
          previous_(row_.size(), 0) {
        stream_ = {};
        ready_ = inflateInit(&stream_) == Z_OK;
        // offset_ starts right after the signature, so refill walks IHDR and any other chunks that
        // come before the first IDAT.
        offset_ = png_signature_size;
    }
    ~RowReader() {
        if (ready_)
            inflateEnd(&stream_);
    }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next row's pixels (filter byte removed); nothing at the end of the data or a fault.
    const unsigned char* next() {
        if (!ready_)
            return nullptr;
        // After the swap, previous_ holds the last unfiltered row, which the Up, Average and Paeth
        // filters read.
        std::swap(row_, previous_);
        size_t filled = 0;
        while (filled < row_.size()) {
            if (stream_.avail_in == 0 && !refill())
                return nullptr;
            stream_.next_out = row_.data() + filled;
            stream_.avail_out = static_cast<uInt>(row_.size() - filled);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // One row may take several inflate calls across IDAT pieces; filled counts the bytes
            // this row has so far.
            filled = row_.size() - stream_.avail_out;
            // A stream that ends partway through a row is shorter than the declared size, so no
            // row is returned.
            if (status == Z_STREAM_END && filled < row_.size())
                return nullptr;
            // Z_BUF_ERROR only means no progress was possible; the loop then refills the input or
            // stops.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return nullptr;
        }
        return unfilter() ? row_.data() + 1 : nullptr;
    }

private:
    // The next piece of the image data, walking on to the next IDAT chunk when one ends.
    bool refill() {
        // Chunks before the first IDAT are skipped. After it, any other chunk type ends the data,
        // as do IEND and a short chunk header.
        while (chunk_left_ == 0) {
            if (++chunks_ > most_chunks)
                return false;
            const std::string header = bytes_.read(offset_, 8);
            if (header.size() < 8)
                return false;
            const uint32_t length = big_endian_32(header, 0);
            const std::string_view type = std::string_view(header).substr(4, 4);
            if (type == "IEND" || (in_data_ && type != "IDAT"))
                return false;
            if (type == "IDAT") {
                in_data_ = true;
                chunk_left_ = length;
                data_offset_ = offset_ + 8;
            }
            // Each chunk takes 8 header bytes, its data and a 4-byte CRC, and the CRC is stepped
            // over without being read.
            offset_ += 8 + static_cast<uint64_t>(length) + 4;
        }
        // At most idat_piece bytes are read at a time. piece_ keeps them alive, because zlib holds
        // a pointer into them until avail_in reaches zero, and refill is only called at that
        // point.
        piece_ = bytes_.read(data_offset_, static_cast<size_t>(std::min<uint64_t>(chunk_left_, idat_piece)));
        if (piece_.empty())
            return false;
        data_offset_ += piece_.size();
        chunk_left_ -= piece_.size();
        stream_.next_in = reinterpret_cast<Bytef*>(piece_.data());
        stream_.avail_in = static_cast<uInt>(piece_.size());
        return true;
    }

    bool unfilter() {
        unsigned char* row = row_.data() + 1;
        const unsigned char* above = previous_.data() + 1;
        const size_t length = row_.size() - 1;
        // With 8-bit samples, the left neighbour is one pixel back, which is channels bytes.
        const size_t left = channels_;
        switch (row_[0]) {
        case 0:
            break;
        case 1:
            for (size_t at = left; at < length; ++at)
                row[at] = static_cast<unsigned char>(row[at] + row[at - left]);
            break;
        case 2:
            for (size_t at = 0; at < length; ++at)
                row[at] = static_cast<unsigned char>(row[at] + above[at]);
            break;
        // The sum is promoted to int, so left plus above cannot wrap before the halving: 200 and
        // 100 give 150.
        case 3:
            for (size_t at = 0; at < length; ++at)
                row[at] = static_cast<unsigned char>(row[at] + ((at >= left ? row[at - left] : 0) + above[at]) / 2);
            break;
        case 4:
            // Paeth picks whichever of left (a), above (b) and upper-left (c) is closest to a + b
            // - c, with ties going to a and then b. For a=10, b=20, c=15: p=15, and pc=0 chooses
            // c.
            for (size_t at = 0; at < length; ++at) {
                const int a = at >= left ? row[at - left] : 0;
                const int b = above[at];
                const int c = at >= left ? above[at - left] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a);
                const int pb = std::abs(p - b);
                const int pc = std::abs(p - c);
                row[at] = static_cast<unsigned char>(row[at] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        // A filter type above 4 makes the row unreadable.
        default:
            return false;
        }
        return true;
    }

    const ImageBytes& bytes_;
    size_t channels_;
    std::vector<unsigned char> row_;  // filter byte, then the pixels
    std::vector<unsigned char> previous_;
    z_stream stream_;
    bool ready_ = false;
    uint64_t offset_ = 0;
    uint64_t data_offset_ = 0;
    uint64_t chunk_left_ = 0;
    bool in_data_ = false;
    size_t chunks_ = 0;
    std::string piece_;
};

enum class Plane { Alpha, Colour };

// The hidden bits in their order (down each column, then the next column) as far as count,
// one byte each; nothing when the image holds fewer or reading them would cost too much.
std::optional<std::vector<unsigned char>> hidden_bits(const ImageBytes& bytes, const Header& header, Plane plane,
                                                      uint64_t count, const StealthLimits& limits) {
    // Bits run down each column, one per pixel from alpha or three per pixel from R, G and B, and
    // then on to the next column.
    const unsigned per_pixel = plane == Plane::Alpha ? 1 : 3;
    const uint64_t per_column = static_cast<uint64_t>(header.height) * per_pixel;
    // For example, the 152 header bits in a 512-row image with alpha fit in one column, while 2000
    // bits need four.
    const uint64_t columns = (count + per_column - 1) / per_column;
    if (columns > header.width)
        return std::nullopt;
    // Within the first column only the rows down to the last bit are needed.
    const uint64_t rows = columns == 1 ? (count + per_pixel - 1) / per_pixel : header.height;
    // Every row read is inflated in full, so the cost is rows * width * channels bytes even when
    // only a few columns hold bits.
    if (rows * header.width * header.channels > limits.most_pixel_bytes)
        return std::nullopt;
    std::vector<unsigned char> bits(static_cast<size_t>(columns * rows * per_pixel));
    RowReader reader(bytes, header);
    for (uint64_t y = 0; y < rows; ++y) {
        const unsigned char* row = reader.next();
        if (!row)
            return std::nullopt;
        for (uint64_t x = 0; x < columns; ++x) {
            const unsigned char* pixel = row + x * header.channels;
            // Column-major index: the bit at (x, y) lands at (x * rows + y) * per_pixel, with its
            // colour channels next to each other.
            const size_t at = static_cast<size_t>((x * rows + y) * per_pixel);
            if (plane == Plane::Alpha) {
                // Alpha is the last byte of each pixel in both the 2-channel and the 4-channel
                // layout.
                bits[at] = pixel[header.channels - 1] & 1;
            } else {
                for (unsigned channel = 0; channel < 3; ++channel)
                    bits[at + channel] = pixel[channel] & 1;
            }
        }
    }
    // The last column may be only partly used, so the bits past count are dropped.
    bits.resize(static_cast<size_t>(count));
    return bits;
}

std::string bytes_of(const std::vector<unsigned char>& bits, size_t first_bit, size_t count) {
    std::string out(count, '\0');
    for (size_t index = 0; index < count; ++index) {
        unsigned value = 0;
        // Bits are read most significant first: 0,1,0,0,0,0,0,1 makes 0x41.
        for (size_t bit = 0; bit < 8; ++bit)
            value = value << 1 | bits[first_bit + index * 8 + bit];
        out[index] = static_cast<char>(value);
    }
    return out;
}

std::optional<std::string> read_plane(const ImageBytes& bytes, const Header& header, Plane plane,
                                      const StealthLimits& limits) {
    const auto head = hidden_bits(bytes, header, plane, header_bits, limits);
    if (!head)
        return std::nullopt;
    const std::string signature = bytes_of(*head, 0, 15);
    const std::string_view expected_plain = plane == Plane::Alpha ? "stealth_pnginfo" : "stealth_rgbinfo";
    const std::string_view expected_gzip = plane == Plane::Alpha ? "stealth_pngcomp" : "stealth_rgbcomp";
    // The "comp" signature marks gzip-compressed text and the "info" one plain text; any other
    // signature means this plane holds nothing.
    const bool compressed = signature == expected_gzip;
    if (!compressed && signature != expected_plain)
        return std::nullopt;
    const std::string length_bytes = bytes_of(*head, signature_bits, 4);
    const uint64_t length = big_endian_32(length_bytes, 0);
    // The length counts bits. It must be nonzero, a whole number of bytes and within the limit.
    if (length == 0 || length % 8 != 0 || length > limits.most_text_bits)
        return std::nullopt;
    // The second pass decodes from the first row again, this time as far as the header plus the
    // text bits.
    const auto all = hidden_bits(bytes, header, plane, header_bits + length, limits);
    if (!all)
        return std::nullopt;
    const std::string stored = bytes_of(*all, header_bits, static_cast<size_t>(length / 8));
    if (!compressed)
        return trimmed_utf8(stored);
    // Compressed text is inflated as gzip, with the output bounded by largest_inflated.
    const auto text = inflate_bounded(stored, limits.largest_inflated, DeflateWrapper::Gzip);
    return text ? std::optional<std::string>(trimmed_utf8(*text)) : std::nullopt;
}

}  // namespace

std::optional<std::string> read_png_stealth_text(const ImageBytes& bytes, const StealthLimits& limits) {
    if (bytes.read(0, png_signature_size) != std::string_view("\x89PNG\r\n\x1a\n", 8))
        return std::nullopt;
    const auto header = read_header(bytes, limits);
    if (!header)
        return std::nullopt;
    // The alpha plane is tried first. When it has no text, RGB and RGBA images fall back to the
    // colour bits, while grey-and-alpha images have no colour plane to try.
    if (header->has_alpha) {
        if (auto text = read_plane(bytes, *header, Plane::Alpha, limits))
            return text;
    }
    if (header->channels >= 3)
        return read_plane(bytes, *header, Plane::Colour, limits);
    return std::nullopt;
}

}  // namespace fig

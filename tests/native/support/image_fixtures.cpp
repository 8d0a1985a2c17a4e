/*
 * Builds small image and container files byte by byte for metadata tests: PNG chunks with correct
 * CRCs and text chunks, TIFF blocks carrying Exif texts, JPEG and WebP wrappers around them, zlib
 * and gzip streams, and a PNG with bits hidden in its pixels. Numbers are written through
 * append_number in the requested byte order, and each builder returns the finished bytes as a
 * std::string for the caller to embed or write out.
 */
#include "support/image_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace fig::testing {
namespace {

// width is in bytes and the most significant byte comes first; value 0x0102 with width 4 appends
// 00 00 01 02.
void append_big_endian(std::string& out, uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void append_number(std::string& out, uint32_t value, int width, bool little_endian) {
    if (!little_endian) {
        append_big_endian(out, value, width);
        return;
    }
    for (int index = 0; index < width; ++index)
        out += static_cast<char>((value >> (8 * index)) & 0xFF);
}

// The size field counts the data only; an odd-sized chunk gets one uncounted zero byte of padding.
std::string riff_chunk(std::string_view type, std::string_view data) {
    std::string chunk(type);
    append_number(chunk, static_cast<uint32_t>(data.size()), 4, true);
    chunk += data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

}  // namespace

// Sizes the output by compressBound, then trims it to what compress2 reports having written.
std::string compress_zlib(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

std::string zlib_of_zeros(size_t count) {
    z_stream stream{};
    deflateInit(&stream, 9);
    const std::string zeros(1024 * 1024, '\0');
    std::string out;
    char buffer[64 * 1024];
    // The loop test is <=, so a count of 0 still runs once with an empty piece and finishes the
    // stream.
    for (size_t done = 0; done <= count;) {
        const size_t piece = std::min(zeros.size(), count - done);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        done += piece;
        const int flush = done >= count ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // Drains output in 64 KiB pieces for as long as deflate fills the buffer completely.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && status == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// A non-negative length_override writes that length instead of the true one while keeping the true
// data. The CRC covers the type and data, not the length field.
std::string png_chunk(std::string_view type, std::string_view data, int64_t length_override) {
    std::string chunk;
    append_big_endian(chunk, static_cast<uint32_t>(length_override >= 0 ? length_override : data.size()), 4);
    const std::string body = std::string(type) + std::string(data);
    chunk += body;
    append_big_endian(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                         static_cast<uInt>(body.size()))),
                      4);
    return chunk;
}

std::string png_text_chunk(std::string_view keyword, std::string_view latin1_text) {
    return png_chunk("tEXt", std::string(keyword) + '\0' + std::string(latin1_text));
}

std::string png_ztxt_chunk(std::string_view keyword, std::string_view text) {
    // The zero byte after the keyword's terminator selects deflate compression.
    return png_chunk("zTXt", std::string(keyword) + '\0' + '\0' + compress_zlib(text));
}

std::string png_itxt_chunk(std::string_view keyword, std::string_view utf8_text, bool compressed) {
    // Keyword, compression flag, compression method, then an empty language tag and an empty
    // translated keyword, each terminated by a zero byte, before the text.
    std::string data = std::string(keyword) + '\0' + static_cast<char>(compressed ? 1 : 0) + '\0' + "" + '\0' + "" + '\0';
    data += compressed ? compress_zlib(utf8_text) : std::string(utf8_text);
    return png_chunk("iTXt", data);
}

// chunks go between IHDR and IDAT and after_image_data between IDAT and IEND, so tests can put
// metadata on either side of the image data.
std::string png_file(const std::vector<std::string>& chunks, const std::vector<std::string>& after_image_data) {
    std::string file = "\x89PNG\r\n\x1a\n";
    std::string header;
    append_big_endian(header, 2, 4);
    append_big_endian(header, 2, 4);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    file += png_chunk("IHDR", header);
    for (const std::string& chunk : chunks)
        file += chunk;
    file += png_chunk("IDAT", compress_zlib(std::string(14, '\0')));
    for (const std::string& chunk : after_image_data)
        file += chunk;
    file += png_chunk("IEND", "");
    return file;
}

std::string tiff_with_user_comment(std::string_view comment, bool little_endian) {
    // Header (8), IFD0 with one entry pointing at the Exif IFD (2 + 12 + 4), then the Exif
    // IFD with the UserComment entry (2 + 12 + 4), then the comment's bytes.
    std::string tiff = little_endian ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    append_number(tiff, 8, 4, little_endian);
    // The Exif IFD begins at 26, after the 8-byte header and the 18-byte IFD0; the comment's bytes
    // then begin at 26 + 18 = 44.
    const uint32_t exif_ifd = 8 + 18;
    append_number(tiff, 1, 2, little_endian);
    append_number(tiff, 0x8769, 2, little_endian);
    append_number(tiff, 4, 2, little_endian);  // LONG
    append_number(tiff, 1, 4, little_endian);
    append_number(tiff, exif_ifd, 4, little_endian);
    append_number(tiff, 0, 4, little_endian);
    const uint32_t comment_offset = exif_ifd + 18;
    append_number(tiff, 1, 2, little_endian);
    append_number(tiff, 0x9286, 2, little_endian);
    append_number(tiff, 7, 2, little_endian);  // UNDEFINED
    // The count is the comment's length in bytes, since each UNDEFINED item is one byte.
    append_number(tiff, static_cast<uint32_t>(comment.size()), 4, little_endian);
    append_number(tiff, comment_offset, 4, little_endian);
    append_number(tiff, 0, 4, little_endian);
    tiff += comment;
    return tiff;
}

// The eight-byte prefix is followed by UTF-16 code units; big_endian is inverted because
// append_number takes a little-endian flag.
std::string user_comment_unicode(std::u16string_view text, bool big_endian) {
    std::string comment("UNICODE\0", 8);
    for (const char16_t unit : text)
        append_number(comment, unit, 2, !big_endian);
    return comment;
}

std::string jpeg_file(std::string_view exif_tiff, std::string_view xmp) {
    std::string file = "\xFF\xD8";
    // Each segment's length counts its own two length bytes, hence data.size() + 2.
    const auto segment = [&](unsigned char marker, std::string_view data) {
        file += '\xFF';
        file += static_cast<char>(marker);
        append_big_endian(file, static_cast<uint32_t>(data.size() + 2), 2);
        file += data;
    };
    segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    // The Exif and XMP segments are written only when their content is non-empty; each carries its
    // identifying header before the data.
    if (!exif_tiff.empty())
        segment(0xE1, std::string("Exif\0\0", 6) + std::string(exif_tiff));
    if (!xmp.empty())
        segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(xmp));
    // A short scan segment, two bytes of data and the end marker complete the file.
    segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    file += std::string("\x12\x34\xFF\xD9", 4);
    return file;
}

std::string webp_file(std::string_view exif_tiff, std::string_view xmp, bool exif_with_header) {
    std::string body = "WEBP";
    body += riff_chunk("VP8X", std::string("\x0C\0\0\0\x01\0\0\x01\0\0", 10));
    body += riff_chunk("VP8L", std::string("\x2F\x00\x00\x00\x00", 5));
    if (!exif_tiff.empty())
        body += riff_chunk("EXIF", (exif_with_header ? std::string("Exif\0\0", 6) : "") + std::string(exif_tiff));
    if (!xmp.empty())
        body += riff_chunk("XMP ", xmp);
    std::string file = "RIFF";
    // body already begins with "WEBP", so the RIFF size counts it.
    append_number(file, static_cast<uint32_t>(body.size()), 4, true);
    return file + body;
}

std::string tiff_with_ifd0_texts(const std::vector<std::pair<uint16_t, std::string>>& texts, bool little_endian) {
    std::string tiff = little_endian ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    append_number(tiff, 8, 4, little_endian);
    append_number(tiff, static_cast<uint32_t>(texts.size()), 2, little_endian);
    // Values too long to sit in an entry are placed after the IFD. With two texts they start at 8
    // + 2 + 24 + 4 = 38, and a 9-byte first value puts the next one at 47.
    uint32_t value_offset = 8 + 2 + 12 * static_cast<uint32_t>(texts.size()) + 4;
    std::string values;
    for (const auto& [tag, text] : texts) {
        // Each text is stored with its terminating zero byte, which the count includes.
        const std::string value = text + '\0';
        append_number(tiff, tag, 2, little_endian);
        append_number(tiff, 2, 2, little_endian);  // ASCII
        append_number(tiff, static_cast<uint32_t>(value.size()), 4, little_endian);
        // Values of up to four bytes sit inside the entry, padded with zeros; longer ones are
        // replaced by their offset.
        if (value.size() <= 4) {
            tiff += value + std::string(4 - value.size(), '\0');
        } else {
            append_number(tiff, value_offset + static_cast<uint32_t>(values.size()), 4, little_endian);
            values += value;
        }
    }
    append_number(tiff, 0, 4, little_endian);
    return tiff + values;
}

std::string animated_webp_file(std::string_view exif_tiff, size_t frames, size_t frame_size) {
    std::string body = "WEBP";
    body += riff_chunk("VP8X", std::string("\x0A\0\0\0\x01\0\0\x01\0\0", 10));  // animation and EXIF flags
    body += riff_chunk("ANIM", std::string(6, '\0'));
    for (size_t frame = 0; frame < frames; ++frame)
        body += riff_chunk("ANMF", std::string(frame_size, static_cast<char>(frame)));
    body += riff_chunk("EXIF", std::string("Exif\0\0", 6) + std::string(exif_tiff));
    std::string file = "RIFF";
    append_number(file, static_cast<uint32_t>(body.size()), 4, true);
    return file + body;
}

std::string compress_gzip(std::string_view data) {
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for a gzip wrapper instead of a zlib one.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack leaves room for the whole stream, so one Z_FINISH call
    // completes it and total_out gives the final length.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string stealth_png(uint32_t width, uint32_t height, std::string_view signature, std::string_view payload,
                        bool in_colour, bool alpha, int64_t bit_count) {
    const unsigned channels = alpha ? 4 : 3;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels);
    // A fixed-seed linear congruential generator fills the pixels, so every call gives the same
    // noise; each byte takes bits 16 to 23 of the state.
    uint32_t noise = 12345;
    for (unsigned char& value : pixels) {
        noise = noise * 1103515245 + 12345;
        value = static_cast<unsigned char>(noise >> 16);
    }
    std::vector<unsigned char> bits;
    // The hidden stream is the signature, a 32-bit big-endian bit count (payload bytes times 8
    // unless bit_count is non-negative), then the payload, split into bits most significant first.
    // An empty signature hides nothing.
    if (!signature.empty()) {
        std::string hidden(signature);
        append_big_endian(hidden, static_cast<uint32_t>(bit_count >= 0 ? bit_count : payload.size() * 8), 4);
        hidden += payload;
        for (const char character : hidden) {
            for (int bit = 7; bit >= 0; --bit)
                bits.push_back((static_cast<unsigned char>(character) >> bit) & 1);
        }
    }
    const unsigned per_pixel = in_colour ? 3 : 1;
    // Bits fill each column top to bottom before moving right. In colour, three bits go into the
    // first three channels of each pixel; otherwise one bit goes into the last channel, the alpha
    // one when present. With in_colour and height 4, bit 7 lands in pixel 2, at x 0, y 2, channel
    // 1.
    for (size_t index = 0; index < bits.size(); ++index) {
        const size_t pixel_index = index / per_pixel;
        const size_t x = pixel_index / height;
        const size_t y = pixel_index % height;
        const size_t channel = in_colour ? index % per_pixel : channels - 1;
        unsigned char& value = pixels[(y * width + x) * channels + channel];
        // Only the lowest bit of each chosen byte is replaced.
        value = static_cast<unsigned char>((value & 0xFE) | bits[index]);
    }
    // Each row filtered with the next of the five filters, so reading it takes every one.
    std::string raw;
    const size_t stride = static_cast<size_t>(width) * channels;
    for (size_t y = 0; y < height; ++y) {
        const unsigned filter = y % 5;
        raw += static_cast<char>(filter);
        for (size_t at = 0; at < stride; ++at) {
            const int current = pixels[y * stride + at];
            // a, b and c are the same channel in the pixel to the left, above and above-left,
            // taken as 0 outside the image.
            const int a = at >= channels ? pixels[y * stride + at - channels] : 0;
            const int b = y > 0 ? pixels[(y - 1) * stride + at] : 0;
            const int c = y > 0 && at >= channels ? pixels[(y - 1) * stride + at - channels] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The residual is stored modulo 256 through the unsigned char cast.
            raw += static_cast<char>(static_cast<unsigned char>(current - predicted));
        }
    }
    std::string file = "\x89PNG\r\n\x1a\n";
    std::string header;
    append_big_endian(header, width, 4);
    append_big_endian(header, height, 4);
    header += static_cast<char>(8);
    header += static_cast<char>(alpha ? 6 : 2);
    header += std::string(3, '\0');
    file += png_chunk("IHDR", header);
    // Split over several IDAT chunks, as encoders do.
    const std::string compressed = compress_zlib(raw);
    // 8192-byte pieces, so a reader must join several IDAT chunks before inflating.
    for (size_t at = 0; at < compressed.size(); at += 8192)
        file += png_chunk("IDAT", compressed.substr(at, 8192));
    file += png_chunk("IEND", "");
    return file;
}

}  // namespace fig::testing

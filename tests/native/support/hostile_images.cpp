/*
 * Builds tiny image files in memory whose headers claim large dimensions or many frames, writing
 * multi-byte fields through small little- and big-endian helpers. png_declaring reuses png_chunk
 * and compress_zlib from the image fixtures, so its chunks carry valid lengths and checksums.
 */
#include "support/hostile_images.h"

#include "support/image_fixtures.h"

namespace fig::testing {
namespace {

// Appends only the low 16 bits, low byte first: 0x1234 appends 0x34 then 0x12. little24 and
// little32 build on it.
void little16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void little24(std::string& out, uint32_t value) {
    little16(out, value);
    out += static_cast<char>((value >> 16) & 0xff);
}

void little32(std::string& out, uint32_t value) {
    little16(out, value);
    little16(out, value >> 16);
}

// High byte first: 0x1234 appends 0x12 then 0x34.
void big16(std::string& out, uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

void big32(std::string& out, uint32_t value) {
    big16(out, value >> 16);
    big16(out, value);
}

// The frame's position and size are written little-endian as GIF requires, followed by a few fixed
// bytes of image data, whatever size is declared.
void gif_frame(std::string& out, uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    out += '\x2c';
    little16(out, left);
    little16(out, top);
    little16(out, width);
    little16(out, height);
    out += '\0';
    out += std::string("\x02\x02\x4c\x01\x00", 5);  // LZW code size and one short sub-block
}

}  // namespace

std::string gif_declaring(uint16_t width, uint16_t height) {
    std::string out = "GIF89a";
    little16(out, width);
    little16(out, height);
    out += std::string("\0\0\0", 3);
    // The frame covers the whole declared screen.
    gif_frame(out, 0, 0, width, height);
    out += "\x3b";
    return out;
}

std::string gif_animation(uint16_t screen, uint16_t frame_width, uint16_t frame_height, int frames, uint16_t left,
                          uint16_t top) {
    std::string out = "GIF89a";
    // The screen is square: the same value serves as width and height.
    little16(out, screen);
    little16(out, screen);
    out += std::string("\0\0\0", 3);
    for (int index = 0; index < frames; ++index) {
        out += std::string("\x21\xf9\x04\x0c\x01\x00\x00\x00", 8);  // disposal: restore the previous frame
        gif_frame(out, left, top, frame_width, frame_height);
    }
    out += '\x3b';
    return out;
}

std::string png_declaring(uint32_t width, uint32_t height, bool interlaced) {
    std::string header;
    big32(header, width);
    big32(header, height);
    header += std::string("\x08\x06\x00\x00", 4);
    header += static_cast<char>(interlaced ? 1 : 0);
    // The image data is always 64 compressed zero bytes, however large the IHDR says the image is.
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", header) + png_chunk("IDAT", compress_zlib(std::string(64, '\0'))) +
           png_chunk("IEND", "");
}

std::string jpeg_declaring(uint16_t width, uint16_t height, bool progressive) {
    std::string out("\xff\xd8", 2);
    out += progressive ? std::string("\xff\xc2", 2) : std::string("\xff\xc0", 2);
    // 17 is the segment length: 2 length bytes, 1 precision byte, 2 each for height and width, 1
    // component count, and 3 bytes for each of the 3 components.
    big16(out, 17);
    out += '\x08';
    // Height comes before width in this header.
    big16(out, height);
    big16(out, width);
    out += std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10);
    out += std::string("\xff\xd9", 2);
    return out;
}

std::string webp_animation(uint32_t width, uint32_t height, int frames) {
    std::string chunks = "VP8X";
    little32(chunks, 10);
    chunks += std::string("\x02\0\0\0", 4);
    // Canvas and frame sizes are stored minus one in 24 bits.
    little24(chunks, width - 1);
    little24(chunks, height - 1);
    chunks += "ANIM";
    little32(chunks, 6);
    chunks += std::string(6, '\0');
    for (int index = 0; index < frames; ++index) {
        chunks += "ANMF";
        // 16 bytes: six zero bytes, two 24-bit sizes and four more zero bytes.
        little32(chunks, 16);
        chunks += std::string(6, '\0');
        little24(chunks, width - 1);
        little24(chunks, height - 1);
        chunks += std::string(4, '\0');
    }
    std::string out = "RIFF";
    // The RIFF size counts "WEBP" plus the chunks, hence the extra 4.
    little32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "WEBP" + chunks;
}

}  // namespace fig::testing

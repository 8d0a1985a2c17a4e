/*
 * Makes test images with libvips and asks libvips whether a set of bytes decodes. noise_image
 * draws three bands of Gaussian noise, joins them into RGB, casts them to 8 bits, and encodes them
 * with the saver chosen by the extension, or with a hand-written 24-bit BMP writer. decode_image
 * opens the bytes and averages every pixel, so a file whose data breaks off partway comes back as
 * not readable.
 */
#include "support/test_images.h"

#include <vips/vips.h>

#include <cstdint>
#include <stdexcept>

#include "thumbs/thumbnail_maker.h"

namespace fig::testing {
namespace {

// Writes the low bytes first; for example, 54 in four bytes is 0x36 followed by three zero bytes.
void append_little_endian(std::string& out, uint32_t value, int bytes) {
    for (int index = 0; index < bytes; ++index)
        out += static_cast<char>((value >> (8 * index)) & 0xff);
}

// libvips writes no BMP without ImageMagick; a 24-bit BMP is short to write by hand.
std::string bmp_from(VipsImage* image) {
    size_t length = 0;
    // Reads packed 8-bit pixels, three bytes each, row after row; this relies on the caller
    // passing a three-band uchar image.
    auto* pixels = static_cast<unsigned char*>(vips_image_write_to_memory(image, &length));
    const int width = image->Xsize;
    const int height = image->Ysize;
    // Each BMP row is padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels
    // and a row_size of 16.
    const int row_size = (width * 3 + 3) / 4 * 4;
    std::string out = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header (together 54, also the
    // pixel data offset), plus all padded rows.
    append_little_endian(out, static_cast<uint32_t>(54 + row_size * height), 4);
    append_little_endian(out, 0, 4);
    append_little_endian(out, 54, 4);
    append_little_endian(out, 40, 4);
    append_little_endian(out, static_cast<uint32_t>(width), 4);
    append_little_endian(out, static_cast<uint32_t>(height), 4);
    append_little_endian(out, 1, 2);
    append_little_endian(out, 24, 2);
    // Compression, image size, the two resolutions and the two colour counts are all zero.
    for (int index = 0; index < 6; ++index)
        append_little_endian(out, 0, 4);
    // A positive height means rows are stored bottom-up, and each pixel is written as blue, green,
    // red.
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const unsigned char* pixel = pixels + (static_cast<size_t>(row) * width + column) * 3;
            out += static_cast<char>(pixel[2]);
            out += static_cast<char>(pixel[1]);
            out += static_cast<char>(pixel[0]);
        }
        out.append(static_cast<size_t>(row_size - width * 3), '\0');
    }
    g_free(pixels);
    return out;
}

}  // namespace

std::string noise_image(int width, int height, const std::string& extension) {
    start_image_library();
    VipsImage* bands[3] = {};
    VipsImage* joined = nullptr;
    VipsImage* pixels = nullptr;
    for (VipsImage*& band : bands)
        if (vips_gaussnoise(&band, width, height, "sigma", 60.0, nullptr) != 0)
            throw std::runtime_error("gaussnoise failed");
    // cast_uchar clamps the noise, which is centred on zero with sigma 60, into the range 0 to
    // 255.
    if (vips_bandjoin(bands, &joined, 3, nullptr) != 0 || vips_cast_uchar(joined, &pixels, nullptr) != 0)
        throw std::runtime_error("bandjoin failed");
    std::string bytes;
    if (extension == "bmp") {
        bytes = bmp_from(pixels);
    } else {
        void* buffer = nullptr;
        size_t length = 0;
        // The saver is chosen from the dotted suffix, for example ".webp".
        if (vips_image_write_to_buffer(pixels, ("." + extension).c_str(), &buffer, &length, nullptr) != 0)
            throw std::runtime_error(std::string("encoding failed: ") + vips_error_buffer());
        bytes.assign(static_cast<const char*>(buffer), length);
        g_free(buffer);
    }
    for (VipsImage* image : {bands[0], bands[1], bands[2], joined, pixels})
        g_object_unref(image);
    return bytes;
}

ImageShape decode_image(const std::string& bytes) {
    start_image_library();
    // Opening reads only the header, so a truncated file may still open and report its size;
    // fail_on makes a truncation fail once pixels are read.
    VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                                  nullptr);
    if (!image) {
        vips_error_clear();
        return {};
    }
    double average = 0;
    // Averaging reads every pixel, which is what turns a broken body into readable false.
    const bool decoded = vips_avg(image, &average, nullptr) == 0;
    ImageShape shape{decoded, image->Xsize, image->Ysize};
    g_object_unref(image);
    // The error buffer is cleared so a failure here does not leak into a later vips_error_buffer
    // message.
    vips_error_clear();
    return shape;
}

}  // namespace fig::testing

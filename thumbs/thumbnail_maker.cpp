#include "thumbs/thumbnail_maker.h"

#include <vips/vips.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fig {
namespace {

// zlib level 1: a thumbnail is written once and read a few times from a local disk, and
// higher levels cost far more time than they save bytes on photographic pixels.
constexpr int png_compression = 1;
// BMP goes through a memory buffer (its loader reads no streams); larger files are not
// thumbnailed.
constexpr off_t largest_buffered_original = off_t{256} << 20;

// Without it a loader fills what it cannot decode with grey and calls that a picture. Given
// as the loader's options: this libvips passes the thumbnail's own "fail_on" to a loader of a
// file only, not to one of a stream.
constexpr const char* fail_on_damage = "fail_on=truncated";

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Webp, Bmp };

// By the first bytes, whatever the name says: only these formats reach a decoder.
ImageFormat sniff_format(int descriptor) {
    unsigned char head[12] = {};
    ssize_t got;
    do {
        got = ::pread(descriptor, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 12)
        return ImageFormat::Unknown;
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ImageFormat::Png;
    if (head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return ImageFormat::Jpeg;
    if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)
        return ImageFormat::Gif;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return ImageFormat::Webp;
    if (head[0] == 'B' && head[1] == 'M')
        return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

// Owns one GObject reference.
template <typename Object>
struct Owned {
    Object* object = nullptr;
    Owned() = default;
    explicit Owned(Object* given) : object(given) {}
    ~Owned() {
        if (object)
            g_object_unref(object);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

bool read_whole(int descriptor, std::string& contents) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_size > largest_buffered_original)
        return false;
    contents.assign(static_cast<size_t>(status.st_size), '\0');
    size_t got = 0;
    while (got < contents.size()) {
        const ssize_t count = ::pread(descriptor, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        got += static_cast<size_t>(count);
    }
    return true;
}

bool fits_within(const VipsImage* image, int size) { return image->Xsize <= size && image->Ysize <= size; }

MadeThumbnail unreadable() {
    vips_error_clear();
    return {MadeKind::Unreadable, {}};
}

// The pixels are decoded here, while saving: a file cut short fails now.
MadeThumbnail saved_as_png(VipsImage* thumbnail, const PngText& text) {
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_pngsave_buffer(thumbnail, &buffer, &length, "compression", png_compression, "strip", TRUE, "bitdepth", 8,
                            nullptr) != 0)
        return unreadable();
    std::string png(static_cast<const char*>(buffer), length);
    g_free(buffer);
    auto with_keys = with_png_text(png, text);
    if (!with_keys.ok())
        return unreadable();
    return {MadeKind::Thumbnail, std::move(with_keys).value()};
}

MadeThumbnail make_from_stream(int descriptor, int size, const PngText& text) {
    // The header alone says whether the original fits; thumbnailing reads it afresh so the
    // loader can shrink while decoding.
    {
        Owned<VipsSource> source(vips_source_new_from_descriptor(descriptor));
        if (!source.object)
            return unreadable();
        Owned<VipsImage> header(vips_image_new_from_source(source.object, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
        if (!header.object)
            return unreadable();
        if (fits_within(header.object, size))
            return {MadeKind::OriginalFits, {}};
    }
    Owned<VipsSource> source(vips_source_new_from_descriptor(descriptor));
    if (!source.object)
        return unreadable();
    Owned<VipsImage> thumbnail;
    if (vips_thumbnail_source(source.object, &thumbnail.object, size, "size", VIPS_SIZE_DOWN, "option_string",
                              fail_on_damage, nullptr) != 0)
        return unreadable();
    return saved_as_png(thumbnail.object, text);
}

MadeThumbnail make_from_buffer(int descriptor, int size, const PngText& text) {
    std::string contents;
    if (!read_whole(descriptor, contents))
        return unreadable();
    {
        Owned<VipsImage> header(vips_image_new_from_buffer(contents.data(), contents.size(), "", nullptr));
        if (!header.object)
            return unreadable();
        if (fits_within(header.object, size))
            return {MadeKind::OriginalFits, {}};
    }
    Owned<VipsImage> thumbnail;
    if (vips_thumbnail_buffer(contents.data(), contents.size(), &thumbnail.object, size, "size", VIPS_SIZE_DOWN,
                              "option_string", fail_on_damage, nullptr) != 0)
        return unreadable();
    return saved_as_png(thumbnail.object, text);
}

void ignore_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void start_image_library() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("figurarium") != 0)
            return;
        // Our own pool runs one thumbnail per core; libvips threads inside each would only
        // contend with it.
        vips_concurrency_set(1);
        // A damaged file in the library is answered with an error and recorded as a failure;
        // its decoder's complaints, line by line, would only flood the terminal.
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, ignore_message, nullptr);
        // Every original is read once: caching operations only holds memory.
        vips_cache_set_max(0);
        // Only the loaders of the library's image formats; the catch-all ones (ImageMagick
        // among them, here only for BMP) must not see other contents.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif",
                                   "VipsForeignLoadWebp", "VipsForeignLoadMagick"})
            vips_operation_block_set(loader, FALSE);
    });
}

MadeThumbnail make_thumbnail(int descriptor, int size, const PngText& text) {
    start_image_library();
    switch (sniff_format(descriptor)) {
    case ImageFormat::Unknown: return {MadeKind::Unreadable, {}};
    case ImageFormat::Bmp: return make_from_buffer(descriptor, size, text);
    default: return make_from_stream(descriptor, size, text);
    }
}

std::string failure_marker_png(const PngText& text) {
    start_image_library();
    Owned<VipsImage> pixel;
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_black(&pixel.object, 1, 1, nullptr) != 0 ||
        vips_pngsave_buffer(pixel.object, &buffer, &length, "strip", TRUE, nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    std::string png(static_cast<const char*>(buffer), length);
    g_free(buffer);
    auto with_keys = with_png_text(png, text);
    return with_keys.ok() ? std::move(with_keys).value() : std::string();
}

}  // namespace fig

#include "thumbs/thumbnail_maker.h"

#include <vips/vips.h>

#include <algorithm>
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
// as the loader's options, to the header reading as to the thumbnail: this libvips passes the
// thumbnail's own "fail_on" to a loader of a file only, not to one of a stream. "unlimited"
// is never given, so the loaders keep their own limits on chunk sizes and counts.
constexpr const char* loader_options = "fail_on=truncated";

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

MadeThumbnail too_large(std::string reason) {
    vips_error_clear();
    return {MadeKind::TooLarge, {}, std::move(reason)};
}

MadeThumbnail stopped() {
    vips_error_clear();
    return {MadeKind::Stopped, {}};
}

// The pixels are decoded here, strip by strip of the thumbnail, so the job can stop between
// strips when its time is up or nobody waits for it any more; a file cut short fails now.
MadeThumbnail saved_as_png(VipsImage* thumbnail, const PngText& text, const JobControl& control) {
    constexpr int strip_rows = 16;
    const size_t line = VIPS_IMAGE_SIZEOF_LINE(thumbnail);
    std::string pixels(line * static_cast<size_t>(thumbnail->Ysize), '\0');
    Owned<VipsRegion> region(vips_region_new(thumbnail));
    for (int top = 0; top < thumbnail->Ysize; top += strip_rows) {
        if (control.should_stop())
            return stopped();
        VipsRect strip{0, top, thumbnail->Xsize, std::min(strip_rows, thumbnail->Ysize - top)};
        if (vips_region_prepare(region.object, &strip) != 0)
            return unreadable();
        for (int row = 0; row < strip.height; ++row)
            std::memcpy(pixels.data() + line * static_cast<size_t>(top + row),
                        VIPS_REGION_ADDR(region.object, 0, top + row), line);
    }
    Owned<VipsImage> decoded(vips_image_new_from_memory(pixels.data(), pixels.size(), thumbnail->Xsize,
                                                        thumbnail->Ysize, thumbnail->Bands, thumbnail->BandFmt));
    if (!decoded.object)
        return unreadable();
    decoded.object->Type = thumbnail->Type;
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_pngsave_buffer(decoded.object, &buffer, &length, "compression", png_compression, "strip", TRUE,
                            "bitdepth", 8, nullptr) != 0)
        return unreadable();
    std::string png(static_cast<const char*>(buffer), length);
    g_free(buffer);
    auto with_keys = with_png_text(png, text);
    if (!with_keys.ok())
        return unreadable();
    return {MadeKind::Thumbnail, std::move(with_keys).value()};
}

// The header as libvips read it, held against the pixel limit once more: our own reading
// of the header comes first, but the decoder's is the one it allocates by.
std::string decoder_refusal(const VipsImage* header, const ImageLimits& limits) {
    return pixel_limit_refusal(static_cast<uint64_t>(header->Xsize), static_cast<uint64_t>(header->Ysize), limits);
}

MadeThumbnail make_from_stream(int descriptor, int size, const PngText& text, const ImageLimits& limits,
                               const JobControl& control) {
    // The header alone says whether the original fits; thumbnailing reads it afresh so the
    // loader can shrink while decoding.
    {
        Owned<VipsSource> source(vips_source_new_from_descriptor(descriptor));
        if (!source.object)
            return unreadable();
        Owned<VipsImage> header(vips_image_new_from_source(source.object, loader_options, "access",
                                                           VIPS_ACCESS_SEQUENTIAL, nullptr));
        if (!header.object)
            return unreadable();
        if (std::string refusal = decoder_refusal(header.object, limits); !refusal.empty())
            return too_large(std::move(refusal));
        if (fits_within(header.object, size))
            return {MadeKind::OriginalFits, {}};
    }
    Owned<VipsSource> source(vips_source_new_from_descriptor(descriptor));
    if (!source.object)
        return unreadable();
    Owned<VipsImage> thumbnail;
    if (vips_thumbnail_source(source.object, &thumbnail.object, size, "size", VIPS_SIZE_DOWN, "option_string",
                              loader_options, nullptr) != 0)
        return unreadable();
    return saved_as_png(thumbnail.object, text, control);
}

MadeThumbnail make_from_buffer(int descriptor, int size, const PngText& text, const ImageLimits& limits,
                               const JobControl& control) {
    std::string contents;
    if (!read_whole(descriptor, contents))
        return unreadable();
    {
        Owned<VipsImage> header(vips_image_new_from_buffer(contents.data(), contents.size(), loader_options, nullptr));
        if (!header.object)
            return unreadable();
        if (std::string refusal = decoder_refusal(header.object, limits); !refusal.empty())
            return too_large(std::move(refusal));
        if (fits_within(header.object, size))
            return {MadeKind::OriginalFits, {}};
    }
    Owned<VipsImage> thumbnail;
    if (vips_thumbnail_buffer(contents.data(), contents.size(), &thumbnail.object, size, "size", VIPS_SIZE_DOWN,
                              "option_string", loader_options, nullptr) != 0)
        return unreadable();
    return saved_as_png(thumbnail.object, text, control);
}

bool is_png(const std::string& bytes) { return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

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
        // Every original is read once: caching operations only holds memory and descriptors.
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        // Only the loaders of the library's image formats; the catch-all ones (ImageMagick
        // among them, here only for BMP) must not see other contents.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif",
                                   "VipsForeignLoadWebp", "VipsForeignLoadMagick"})
            vips_operation_block_set(loader, FALSE);
    });
}

MadeThumbnail make_thumbnail(int descriptor, int size, const PngText& text, const ImageLimits& limits,
                             const JobControl& control) {
    const ImageFormat format = sniff_image_format(descriptor);
    if (format == ImageFormat::Unknown)
        return {MadeKind::Unreadable, {}};
    // Before any decoder sees the file: what it declares decides whether one may.
    const std::optional<DeclaredImage> declared = read_declared_image(descriptor, format);
    if (!declared)
        return {MadeKind::Unreadable, {}};
    if (std::string refusal = limits_refusal(*declared, size, limits); !refusal.empty())
        return {MadeKind::TooLarge, {}, std::move(refusal)};
    start_image_library();
    // Jobs on other threads decode at the same time: together they stay within the budget.
    const DecodeMemoryHeld memory(process_decode_memory(), decoding_memory(*declared, size));
    if (format == ImageFormat::Bmp)
        return make_from_buffer(descriptor, size, text, limits, control);
    return make_from_stream(descriptor, size, text, limits, control);
}

std::optional<MadeThumbnail> make_thumbnail_from_larger(const std::string& larger_png, int larger_class, int size,
                                                        const PngText& text, const JobControl& control) {
    if (!is_png(larger_png))
        return std::nullopt;
    start_image_library();
    // Only the PNG loader: whatever another program left under that name, no other decoder sees it.
    Owned<VipsImage> larger;
    if (vips_pngload_buffer(const_cast<char*>(larger_png.data()), larger_png.size(), &larger.object, "access",
                            VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    // Its header is held to its class before a pixel is decoded.
    if (!fits_within(larger.object, larger_class) || fits_within(larger.object, size))
        return std::nullopt;
    Owned<VipsImage> thumbnail;
    if (vips_thumbnail_image(larger.object, &thumbnail.object, size, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    MadeThumbnail made = saved_as_png(thumbnail.object, text, control);
    if (made.kind == MadeKind::Unreadable)
        return std::nullopt;
    return made;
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

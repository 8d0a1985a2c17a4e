/*
 * Reads just enough of a PNG, JPEG, GIF, WebP or BMP header to learn the canvas a decoder would
 * allocate, then turns that into a memory estimate and checks it against per-process limits taken
 * from the environment. sniff_image_format picks the format from the first 12 bytes,
 * read_declared_image hands a fresh HeaderReader to that format's parser, and decoding_memory
 * prices the resulting DeclaredImage for a given thumbnail size. limits_refusal combines the pixel
 * and memory checks. DecodeMemory is a shared, mutex-guarded byte budget that decode jobs take
 * from and give back to, sized once from process_image_limits.
 */
#include "thumbs/image_limits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fig {
namespace {

// Reads a file from the start through a small buffer, by descriptor (never moving its
// offset, which others may use).
class HeaderReader {
public:
    // The 64 KiB buffer starts empty, so the first read fills it from offset 0; every reader
    // therefore parses from the start of the file whatever the descriptor's own offset is.
    explicit HeaderReader(int descriptor) : descriptor_(descriptor), buffer_(64 * 1024) {}

    // False at the end of the file or on an error.
    bool read(void* into, size_t count) {
        auto* out = static_cast<unsigned char*>(into);
        // Copies what is buffered and refills when the buffer runs dry, so one request may span
        // several pread calls; on failure some bytes may already have been copied into the
        // destination.
        while (count > 0) {
            if (start_ == end_ && !fill())
                return false;
            const size_t taken = std::min(count, end_ - start_);
            std::memcpy(out, buffer_.data() + start_, taken);
            start_ += taken;
            out += taken;
            count -= taken;
        }
        return true;
    }
    int byte() {
        unsigned char value = 0;
        // Widens the byte to int so that -1 can signal end of file or error, distinct from every
        // value 0..255.
        return read(&value, 1) ? value : -1;
    }
    // Never fails: a skip past the end only moves offset_, and the next read then fails. Example:
    // with 100 bytes buffered, skipping 300 drops the buffer and advances offset_ by 200.
    bool skip(uint64_t count) {
        const uint64_t buffered = end_ - start_;
        if (count <= buffered) {
            start_ += static_cast<size_t>(count);
            return true;
        }
        offset_ += count - buffered;
        start_ = end_ = 0;
        return true;
    }
    // The file offset of the next unread byte. Example: offset_ 65536 with start_ 100 and end_
    // 65536 gives 100.
    uint64_t position() const { return offset_ - (end_ - start_); }

private:
    // Restarts pread when a signal interrupts it; a return of 0 (end of file) or any other error
    // reports false without touching the buffer.
    bool fill() {
        ssize_t got;
        do {
            got = ::pread(descriptor_, buffer_.data(), buffer_.size(), static_cast<off_t>(offset_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;
        start_ = 0;
        end_ = static_cast<size_t>(got);
        offset_ += static_cast<uint64_t>(got);
        return true;
    }

    int descriptor_;
    std::vector<unsigned char> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
    uint64_t offset_ = 0;  // of the byte after the buffered ones
};

uint32_t big_endian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int index = 0; index < count; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

// Takes the bytes from last to first, so {0x34, 0x12} with count 2 yields 0x1234.
uint32_t little_endian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = (value << 8) | bytes[index];
    return value;
}

// The 33 bytes are the 8-byte signature, the IHDR length and type, its 13 data bytes and the CRC;
// width, height, bit depth, colour type and interlace flag sit at fixed offsets within them.
std::optional<DeclaredImage> png_header(HeaderReader& reader) {
    unsigned char head[33];
    if (!reader.read(head, sizeof head) || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    DeclaredImage image{ImageFormat::Png};
    image.width = big_endian(head + 16, 4);
    image.height = big_endian(head + 20, 4);
    const int depth = head[24];
    const int colour = head[25];
    // Palette images come out as RGB(A); 16-bit samples stay 16-bit.
    const int channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
    image.bytes_per_pixel = static_cast<uint64_t>(channels) * (depth == 16 ? 2 : 1);
    // Nonzero interlace means the decoder needs the whole image before it can hand out rows.
    image.decoded_whole = head[28] != 0;
    return image;
}

bool is_frame_marker(int marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<DeclaredImage> jpeg_header(HeaderReader& reader) {
    // Steps over the two start bytes, which sniff_image_format has already checked.
    if (!reader.skip(2))
        return std::nullopt;
    // Markers up to the frame header; a file holding thousands before it is not a photo.
    for (int markers = 0; markers < 4096; ++markers) {
        // Each marker starts with 0xff; any further 0xff bytes are padding and are consumed before
        // the marker code.
        int byte = reader.byte();
        if (byte != 0xff)
            return std::nullopt;
        int marker;
        do {
            marker = reader.byte();
        } while (marker == 0xff);
        if (marker < 0)
            return std::nullopt;
        // These markers stand alone with no length field, so nothing follows them to skip.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (marker == 0xd9 || marker == 0xda)
            return std::nullopt;  // no frame header before the image data
        unsigned char length_bytes[2];
        if (!reader.read(length_bytes, 2))
            return std::nullopt;
        // The length counts its own two bytes, hence the skip of length - 2 for segments not read
        // here.
        const uint32_t length = big_endian(length_bytes, 2);
        if (length < 2)
            return std::nullopt;
        if (!is_frame_marker(marker)) {
            reader.skip(length - 2);
            continue;
        }
        unsigned char frame[6];
        // A frame header needs 6 bytes (precision, height, width, component count) before its
        // components, so a length under 8 cannot hold it.
        if (length < 8 || !reader.read(frame, sizeof frame))
            return std::nullopt;
        DeclaredImage image{ImageFormat::Jpeg};
        image.height = big_endian(frame + 1, 2);
        image.width = big_endian(frame + 3, 2);
        const int components = frame[5];
        struct Sampling {
            int horizontal, vertical;
        };
        std::vector<Sampling> sampling;
        int most_horizontal = 1, most_vertical = 1;
        for (int index = 0; index < components; ++index) {
            unsigned char component[3];
            if (!reader.read(component, 3))
                return std::nullopt;
            // The high nibble is the horizontal sampling factor and the low nibble the vertical
            // one; a zero factor counts as 1 so it never divides the size down to zero.
            const Sampling factors{std::max(1, component[1] >> 4), std::max(1, component[1] & 15)};
            most_horizontal = std::max(most_horizontal, factors.horizontal);
            most_vertical = std::max(most_vertical, factors.vertical);
            sampling.push_back(factors);
        }
        image.bytes_per_pixel = static_cast<uint64_t>(std::max(1, components));
        const bool progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
        // Progressive files hold 2 bytes per coefficient for every component, scaled by its
        // sampling relative to the largest and padded by 8. Example: 1000 x 800 at 2x2 luma with
        // 1x1 chroma gives 2·1008·808 for luma plus 2·508·408 for each chroma component.
        if (progressive)
            for (const Sampling& factors : sampling)
                image.coefficient_bytes += 2 * (image.width * factors.horizontal / most_horizontal + 8) *
                                           (image.height * factors.vertical / most_vertical + 8);
        return image;
    }
    // Reached only after 4096 markers without a frame header.
    return std::nullopt;
}

// Skips data sub-blocks up to and including their terminator.
bool skip_sub_blocks(HeaderReader& reader) {
    while (true) {
        const int length = reader.byte();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        reader.skip(static_cast<uint64_t>(length));
    }
}

std::optional<DeclaredImage> gif_header(HeaderReader& reader) {
    unsigned char head[13];
    if (!reader.read(head, sizeof head))
        return std::nullopt;
    DeclaredImage image{ImageFormat::Gif};
    // The 13-byte header holds the signature, the logical screen width and height, a flags byte
    // and two more bytes.
    image.width = little_endian(head + 6, 2);
    image.height = little_endian(head + 8, 2);
    image.frames = 0;
    // The global colour table has 2^(n+1) entries of 3 bytes, where n is the low three flag bits.
    // Example: n = 7 gives 3 << 8 = 768 bytes.
    if (head[10] & 0x80)
        reader.skip(3u << ((head[10] & 7) + 1));
    // Every frame, to the trailer or where the file is cut short: the decoder grows its
    // canvas to the largest frame, whatever the screen says.
    while (true) {
        const int block = reader.byte();
        if (block == 0x2c) {
            unsigned char descriptor[9];
            if (!reader.read(descriptor, sizeof descriptor))
                break;
            ++image.frames;
            // A frame's left offset plus its width, and its top offset plus its height, give how
            // far it reaches, and the canvas grows to cover it.
            image.width = std::max<uint64_t>(image.width, little_endian(descriptor, 2) + little_endian(descriptor + 4, 2));
            image.height = std::max<uint64_t>(image.height, little_endian(descriptor + 2, 2) + little_endian(descriptor + 6, 2));
            if (descriptor[8] & 0x80)
                reader.skip(3u << ((descriptor[8] & 7) + 1));
            // Reads the single code-size byte that starts the image data, then skips its
            // sub-blocks.
            if (reader.byte() < 0 || !skip_sub_blocks(reader))
                break;
        } else if (block == 0x21) {
            const int label = reader.byte();
            if (label == 0xf9) {
                unsigned char control[2];
                if (!reader.read(control, 2))
                    break;
                // Bits 2 to 4 of the packed byte are the disposal method; value 3 keeps the
                // previous canvas.
                if (((control[1] >> 2) & 7) == 3)
                    image.second_canvas = true;
                // The block size byte counts the packed byte already read, so one less remains;
                // the terminator is consumed by skip_sub_blocks below.
                reader.skip(control[0] > 1 ? control[0] - 1u : 0u);
            }
            if (label < 0 || !skip_sub_blocks(reader))
                break;
        } else {
            break;  // the trailer, or bytes no decoder reads further
        }
    }
    // A file with no complete image descriptor still counts as one frame.
    image.frames = std::max<uint64_t>(image.frames, 1);
    return image;
}

std::optional<DeclaredImage> webp_header(HeaderReader& reader) {
    // Steps over the RIFF tag, its size and the WEBP tag; chunks start at offset 12.
    if (!reader.skip(12))
        return std::nullopt;
    DeclaredImage image{ImageFormat::Webp};
    image.frames = 0;
    bool sized = false;
    // Chunks to the end: an animation's frames each cost the demuxer a record.
    for (int chunks = 0; chunks < 1'000'000; ++chunks) {
        unsigned char chunk[8];
        if (!reader.read(chunk, sizeof chunk))
            break;
        const uint32_t length = little_endian(chunk + 4, 4);
        uint64_t consumed = 0;
        // The first chunk that sets the size wins, so an extended header ahead of the frame chunk
        // decides the canvas.
        if (std::memcmp(chunk, "VP8X", 4) == 0 && !sized) {
            unsigned char extended[10];
            if (!reader.read(extended, sizeof extended))
                return std::nullopt;
            consumed = sizeof extended;
            // Canvas width and height are stored as 24-bit values minus one, at bytes 4 and 7.
            image.width = little_endian(extended + 4, 3) + 1u;
            image.height = little_endian(extended + 7, 3) + 1u;
            image.decoded_whole = (extended[0] & 0x02) != 0;  // animated: whole canvases
            sized = true;
        } else if (std::memcmp(chunk, "VP8 ", 4) == 0 && !sized) {
            unsigned char frame[10];
            if (!reader.read(frame, sizeof frame))
                return std::nullopt;
            consumed = sizeof frame;
            // After the 3-byte frame tag and 3-byte start code come two 16-bit fields whose low 14
            // bits are the width and height.
            image.width = little_endian(frame + 6, 2) & 0x3fff;
            image.height = little_endian(frame + 8, 2) & 0x3fff;
            ++image.frames;
            sized = true;
        } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
            unsigned char lossless[5];
            if (!reader.read(lossless, sizeof lossless))
                return std::nullopt;
            consumed = sizeof lossless;
            // After the signature byte, 32 bits carry width minus one in bits 0 to 13 and height
            // minus one in bits 14 to 27.
            const uint32_t bits = little_endian(lossless + 1, 4);
            if (!sized) {
                image.width = (bits & 0x3fff) + 1u;
                image.height = ((bits >> 14) & 0x3fff) + 1u;
                sized = true;
            }
            image.decoded_whole = true;  // a lossless frame is decoded whole
            ++image.frames;
        } else if (std::memcmp(chunk, "ANMF", 4) == 0) {
            ++image.frames;
        }
        // Chunk data is padded to an even length; the bytes already read from it are subtracted.
        // Example: length 15 with 10 read skips 6.
        reader.skip(length + (length & 1u) - consumed);
    }
    if (!sized)
        return std::nullopt;
    image.frames = std::max<uint64_t>(image.frames, 1);
    return image;
}

std::optional<DeclaredImage> bmp_header(HeaderReader& reader) {
    unsigned char head[26];
    if (!reader.read(head, sizeof head))
        return std::nullopt;
    DeclaredImage image{ImageFormat::Bmp};
    // A header size of 12 marks the short form with 16-bit dimensions; other forms store signed
    // 32-bit ones.
    if (little_endian(head + 14, 4) == 12) {
        image.width = little_endian(head + 18, 2);
        image.height = little_endian(head + 20, 2);
    } else {
        // Height may be negative for top-down rows; widening to int64_t before abs keeps INT32_MIN
        // representable.
        image.width = static_cast<uint64_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(little_endian(head + 18, 4)))));
        image.height = static_cast<uint64_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(little_endian(head + 22, 4)))));
    }
    return image;
}

// What each decoder keeps per frame it knows of (a few dozen bytes in its index).
constexpr uint64_t frame_record_bytes = 128;

// A missing or empty variable, trailing characters, out-of-range values, zero and a leading '-'
// (which strtoull would otherwise accept and negate) all fall back.
uint64_t positive_setting(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || text[0] == '-')
        return fallback;
    return value;
}

}  // namespace

ImageFormat sniff_image_format(int descriptor) {
    unsigned char head[12] = {};
    ssize_t got;
    do {
        got = ::pread(descriptor, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    // Files shorter than 12 bytes cannot hold the longest signature checked, the RIFF and WEBP
    // pair.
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

std::optional<DeclaredImage> read_declared_image(int descriptor, ImageFormat format) {
    HeaderReader reader(descriptor);
    switch (format) {
    case ImageFormat::Png: return png_header(reader);
    case ImageFormat::Jpeg: return jpeg_header(reader);
    case ImageFormat::Gif: return gif_header(reader);
    case ImageFormat::Webp: return webp_header(reader);
    case ImageFormat::Bmp: return bmp_header(reader);
    case ImageFormat::Unknown: break;
    }
    return std::nullopt;
}

// Multiplications use 64-bit unsigned math on the declared sizes. rows is 64 RGBA rows: a
// 4000-wide image gives 4000·4·64 = 1,024,000 bytes.
uint64_t decoding_memory(const DeclaredImage& image, int size) {
    const uint64_t pixels = image.width * image.height;
    const uint64_t longest = std::max(image.width, image.height);
    // Rows in flight while a streamed image is shrunk.
    const uint64_t rows = image.width * 4 * 64;
    switch (image.format) {
    case ImageFormat::Png:
        return (image.decoded_whole ? pixels * image.bytes_per_pixel : 0) + rows * 2;
    case ImageFormat::Jpeg: {
        // libjpeg shrinks by 2, 4 or 8 while decoding.
        uint64_t shrink = 1;
        // Doubles the shrink while the shrunk longest side still reaches size, up to 8. Example:
        // longest 4000 with size 256 goes 2, 4, 8 and stops at 8.
        while (shrink < 8 && longest / (shrink * 2) >= static_cast<uint64_t>(size))
            shrink *= 2;
        return image.coefficient_bytes + rows / shrink;
    }
    case ImageFormat::Gif:
        return pixels * 4 * (image.second_canvas ? 2 : 1) + image.frames * frame_record_bytes;
    case ImageFormat::Webp: {
        if (image.decoded_whole)
            return pixels * 4 * 2 + image.frames * frame_record_bytes;
        // A lossy still is scaled while decoding.
        const uint64_t scale = std::max<uint64_t>(1, longest / static_cast<uint64_t>(std::max(1, size)));
        // A lossy still is priced at its scaled-down RGBA area plus the rows in flight. Example:
        // 4000 x 3000 at size 500 has scale 8, so 48,000,000 / 64 = 750,000 bytes plus the row
        // buffer.
        return pixels * 4 / (scale * scale) + rows;
    }
    case ImageFormat::Bmp:
        // Read whole by ImageMagick (16-bit RGBA), then copied into libvips.
        return pixels * 12;
    case ImageFormat::Unknown: break;
    }
    return 0;
}

ImageLimits image_limits_from_environment() {
    ImageLimits limits;
    limits.max_pixels = positive_setting("FIGURARIUM_MAX_IMAGE_PIXELS", limits.max_pixels);
    // The budget is kept in bytes but set in whole megabytes; the default 256 MiB reads back as
    // 256.
    limits.memory_bytes = positive_setting("FIGURARIUM_THUMBNAIL_MEMORY_MB", limits.memory_bytes >> 20) << 20;
    // The default of 20000 ms becomes 20 seconds; duration_cast truncates any leftover
    // milliseconds.
    limits.time = std::chrono::seconds(positive_setting(
        "FIGURARIUM_THUMBNAIL_SECONDS",
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(limits.time).count())));
    return limits;
}

const ImageLimits& process_image_limits() {
    // A function-local static, so the environment is read on the first call only; later changes to
    // it are not seen.
    static const ImageLimits limits = image_limits_from_environment();
    return limits;
}

std::string pixel_limit_refusal(uint64_t width, uint64_t height, const ImageLimits& limits) {
    // Each side must also fit in 32 bits, so a side too large for the product check alone is still
    // refused.
    if (width * height <= limits.max_pixels && width <= 0xffffffffu && height <= 0xffffffffu)
        return {};
    return "The image declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(limits.max_pixels) + " images are decoded up to";
}

std::string limits_refusal(const DeclaredImage& image, int size, const ImageLimits& limits) {
    if (std::string refusal = pixel_limit_refusal(image.width, image.height, limits); !refusal.empty())
        return refusal;
    // Checked only after the pixel limit, so the estimate is never computed for refused sizes; the
    // message truncates both figures to whole megabytes.
    const uint64_t memory = decoding_memory(image, size);
    if (memory > limits.memory_bytes)
        return "Decoding the image would take " + std::to_string(memory >> 20) + " MB, more than the " +
               std::to_string(limits.memory_bytes >> 20) + " MB a thumbnail may use";
    return {};
}

void DecodeMemory::take(uint64_t bytes) {
    std::unique_lock lock(mutex_);
    // Clamping to the total lets a request larger than the budget go ahead once nothing else is
    // held, rather than waiting for ever.
    bytes = std::min(bytes, total_);
    freed_.wait(lock, [&] { return used_ + bytes <= total_; });
    used_ += bytes;
}

void DecodeMemory::give_back(uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        // Clamps the same way as take so matched pairs cancel, and never subtracts more than is in
        // use, so used_ cannot wrap below zero.
        used_ -= std::min(std::min(bytes, total_), used_);
    }
    // Notifies after the lock is released so woken waiters do not block on a mutex that is still
    // held.
    freed_.notify_all();
}

uint64_t DecodeMemory::in_use() const {
    std::lock_guard lock(mutex_);
    return used_;
}

DecodeMemory& process_decode_memory() {
    // Created on first use with the budget from process_image_limits, and shared by every caller
    // after that.
    static DecodeMemory memory(process_image_limits().memory_bytes);
    return memory;
}

}  // namespace fig

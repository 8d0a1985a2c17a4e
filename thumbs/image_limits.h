#pragma once
// The bounds every image decode stays within. A file of a few bytes can declare billions of
// pixels, and decoders allocate for what is declared: so the header is read by our own small
// parsers before any decoder sees the file, the canvas it declares is held against a pixel
// limit, and what decoding it would take in memory against a memory budget. A job that
// passes both still has a time budget, and stops early once nobody waits for it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace fig {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Webp, Bmp };

// By the first bytes, whatever the name says: only these formats reach a decoder.
ImageFormat sniff_image_format(int descriptor);

struct DeclaredImage {
    ImageFormat format = ImageFormat::Unknown;
    // The canvas a decoder allocates for (for GIF the screen grown to its largest frame).
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t frames = 1;
    // PNG: bytes per decoded pixel and whether it is interlaced (decoded whole).
    uint64_t bytes_per_pixel = 4;
    bool decoded_whole = false;
    // JPEG: progressive files keep every coefficient of the image until the last scan.
    uint64_t coefficient_bytes = 0;
    // GIF: a frame disposed to the previous one keeps a second canvas.
    bool second_canvas = false;
};

// What the header declares; nullopt when it cannot be read (the decoder then finds the file
// unreadable). Reads at most a few bytes per block, also for a GIF of many frames.
std::optional<DeclaredImage> read_declared_image(int descriptor, ImageFormat format);

// Bytes decoding this image for a thumbnail of size pixels needs at most, by what each
// loader allocates: shrink-on-load where the format has it, whole frames where it has not.
uint64_t decoding_memory(const DeclaredImage& image, int size);

struct ImageLimits {
    uint64_t max_pixels = 100'000'000;
    uint64_t memory_bytes = uint64_t{256} << 20;
    std::chrono::milliseconds time{20000};
};

// FIGURARIUM_MAX_IMAGE_PIXELS, FIGURARIUM_THUMBNAIL_MEMORY_MB and FIGURARIUM_THUMBNAIL_SECONDS
// when set to a positive whole number; the defaults otherwise.
ImageLimits image_limits_from_environment();
// Read once per process.
const ImageLimits& process_image_limits();

// Why this image is not decoded, or empty when it may be.
std::string limits_refusal(const DeclaredImage& image, int size, const ImageLimits& limits);
std::string pixel_limit_refusal(uint64_t width, uint64_t height, const ImageLimits& limits);

// The memory all decoding jobs of a process share: each takes what its image needs before
// decoding and gives it back after, waiting while others hold too much. A job never needs
// more than the whole (limits_refusal refuses it first), so a waiting job always gets its turn.
class DecodeMemory {
public:
    explicit DecodeMemory(uint64_t total) : total_(total) {}
    // Blocks until bytes (at most the total) are free, and takes them.
    void take(uint64_t bytes);
    void give_back(uint64_t bytes);
    uint64_t in_use() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t total_;
    uint64_t used_ = 0;
};

// Held for one decode.
class DecodeMemoryHeld {
public:
    DecodeMemoryHeld(DecodeMemory& memory, uint64_t bytes) : memory_(memory), bytes_(bytes) { memory_.take(bytes_); }
    ~DecodeMemoryHeld() { memory_.give_back(bytes_); }
    DecodeMemoryHeld(const DecodeMemoryHeld&) = delete;
    DecodeMemoryHeld& operator=(const DecodeMemoryHeld&) = delete;

private:
    DecodeMemory& memory_;
    uint64_t bytes_;
};

// The process's, sized by process_image_limits().
DecodeMemory& process_decode_memory();

// Shared by a thumbnail job and whoever waits for it: the job checks it between strips of
// the thumbnail and stops when the time is up or the waiter has gone.
class JobControl {
public:
    explicit JobControl(std::chrono::milliseconds budget)
        : budget_(budget), deadline_(std::chrono::steady_clock::now() + budget) {}
    // The job's own thread, when the job starts: the time spent in the queue is not its own.
    void start() { deadline_ = std::chrono::steady_clock::now() + budget_; }
    // Any thread.
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }
    bool out_of_time() const { return std::chrono::steady_clock::now() >= deadline_; }
    bool should_stop() const { return abandoned() || out_of_time(); }

private:
    std::chrono::milliseconds budget_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> abandoned_ = false;
};

}  // namespace fig

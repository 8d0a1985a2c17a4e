// Images whose headers declare more than any thumbnail is worth: refused from the header,
// before a decoder allocates for them, and recorded as failures so they are not tried again.
// Run on their own under a memory limit too (see CMakeLists.txt): a decoder that allocated
// for what these declare would fail that run rather than pass slowly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "support/hostile_images.h"
#include "support/temp_library.h"
#include "support/test_images.h"
#include "thumbs/image_limits.h"
#include "thumbs/thumbnail_cache.h"
#include "thumbs/thumbnailer.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::exists;
using fig::testing::noise_image;
using fig::testing::write_text;

struct Opened {
    explicit Opened(const std::string& path) {
        file.path = path;
        file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (::fstat(file.descriptor, &status) == 0) {
            file.size = static_cast<uint64_t>(status.st_size);
            file.modified_seconds = status.st_mtim.tv_sec;
        }
    }
    ~Opened() { ::close(file.descriptor); }
    OriginalKeys keys() const { return original_keys(file.path, file.modified_seconds, file.size); }
    OriginalFile file;
};

class HostileImageTest : public ::testing::Test {
protected:
    ThumbnailOutcome thumbnail(const std::string& name, const std::string& bytes, const ImageLimits& limits,
                               const JobControl& control) {
        const std::string path = library_ / name;
        write_text(path, bytes);
        const Opened original(path);
        return find_or_make_thumbnail(cache_, original.file, 256, limits, control);
    }
    ThumbnailOutcome thumbnail(const std::string& name, const std::string& bytes, const ImageLimits& limits = {}) {
        const JobControl control(limits.time);
        return thumbnail(name, bytes, limits, control);
    }
    bool failure_recorded(const std::string& name) {
        const Opened original(library_ / name);
        return entry_matches(cache_.failure_path(original.keys()), original.keys());
    }

    TempFolder library_;
    TempFolder cache_folder_;
    ThumbnailCache cache_{cache_folder_ / "thumbnails"};
};

TEST_F(HostileImageTest, HeadersDeclaringHugeCanvasesAreRefusedBeforeDecodingAndRecorded) {
    using namespace fig::testing;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"screen.gif", gif_declaring(65535, 65535)},
        // The screen is small; the frames grow the canvas a decoder allocates.
        {"frame-outside-screen.gif", gif_animation(16, 100, 100, 1, 60000, 60000)},
        {"many-large-frames.gif", gif_animation(64, 9000, 9000, 2000)},
        {"huge.png", png_declaring(50000, 50000)},
        {"widest.png", png_declaring(0x7fffffff, 1)},
        // Under the pixel limit, but decoded whole: interlaced rows, progressive coefficients.
        {"interlaced.png", png_declaring(9000, 9000, true)},
        {"progressive.jpg", jpeg_declaring(10000, 9000, true)},
        {"huge.jpg", jpeg_declaring(65500, 65500, false)},
        {"animation.webp", webp_animation(16000, 16000, 1000)},
        {"many-large-frames.webp", webp_animation(9000, 9000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailOutcome outcome = thumbnail(c.name, c.bytes);
        EXPECT_EQ(outcome.kind, ThumbnailKind::TooLarge) << outcome.refusal;
        EXPECT_FALSE(outcome.refusal.empty());
        EXPECT_TRUE(failure_recorded(c.name));
        // Known from the failure entry from now on, without reading the file.
        const Opened original(library_ / c.name);
        EXPECT_EQ(find_or_make_thumbnail(cache_, original.file, 512).kind, ThumbnailKind::Unreadable);
    }
}

TEST_F(HostileImageTest, TheSameSizesInAFileThatIsMerelyLargeAreNotTakenForBombs) {
    // A baseline JPEG of this size shrinks while decoding: within the limits, and then found
    // unreadable only because it holds no image data.
    EXPECT_EQ(thumbnail("baseline.jpg", fig::testing::jpeg_declaring(10000, 9000, false)).kind,
              ThumbnailKind::Unreadable);
    EXPECT_EQ(thumbnail("photo.jpg", noise_image(400, 300, "jpg")).kind, ThumbnailKind::Thumbnail);
    EXPECT_EQ(thumbnail("anim.gif", noise_image(300, 200, "gif")).kind, ThumbnailKind::Thumbnail);
}

TEST_F(HostileImageTest, TheLimitsAreSettings) {
    ImageLimits few_pixels;
    few_pixels.max_pixels = 100'000;
    EXPECT_EQ(thumbnail("a.png", noise_image(400, 300, "png"), few_pixels).kind, ThumbnailKind::TooLarge);
    ImageLimits little_memory;
    little_memory.memory_bytes = 256 << 10;
    EXPECT_EQ(thumbnail("b.gif", noise_image(400, 300, "gif"), little_memory).kind, ThumbnailKind::TooLarge);
    EXPECT_EQ(thumbnail("c.png", noise_image(400, 300, "png")).kind, ThumbnailKind::Thumbnail);

    struct Setting {
        const char* value;
        uint64_t pixels;
    };
    for (const Setting& setting : {Setting{"5000", 5000}, Setting{"0", 100'000'000}, Setting{"-3", 100'000'000},
                                   Setting{"12x", 100'000'000}, Setting{"", 100'000'000}}) {
        SCOPED_TRACE(setting.value);
        ::setenv("FIGURARIUM_MAX_IMAGE_PIXELS", setting.value, 1);
        EXPECT_EQ(image_limits_from_environment().max_pixels, setting.pixels);
    }
    ::unsetenv("FIGURARIUM_MAX_IMAGE_PIXELS");
}

TEST_F(HostileImageTest, AJobNobodyWaitsForOrOutOfTimeStopsAndRecordsNothing) {
    const std::string bytes = noise_image(2000, 1500, "png");
    const ImageLimits limits;
    JobControl abandoned(limits.time);
    abandoned.abandon();
    EXPECT_EQ(thumbnail("a.png", bytes, limits, abandoned).kind, ThumbnailKind::Stopped);
    const JobControl no_time(std::chrono::milliseconds(0));
    EXPECT_EQ(thumbnail("a.png", bytes, limits, no_time).kind, ThumbnailKind::Stopped);
    EXPECT_FALSE(failure_recorded("a.png"));
    // The next request, with someone waiting, makes it.
    EXPECT_EQ(thumbnail("a.png", bytes).kind, ThumbnailKind::Thumbnail);
}

TEST(DecodeMemoryTest, JobsTogetherStayWithinTheBudgetAndAWaitingJobGetsItsTurn) {
    DecodeMemory memory(100);
    memory.take(70);
    std::atomic<bool> second_started = false;
    std::thread second([&] {
        const DecodeMemoryHeld held(memory, 60);  // does not fit beside the first
        second_started = true;
        EXPECT_LE(memory.in_use(), 100u);
    });
    // The second job waits (whatever the scheduler does) until the first gives its share back.
    EXPECT_FALSE(second_started);
    EXPECT_EQ(memory.in_use(), 70u);
    memory.give_back(70);
    second.join();
    EXPECT_TRUE(second_started);
    EXPECT_EQ(memory.in_use(), 0u);
    // More than the whole is taken as the whole rather than waited for forever.
    memory.take(500);
    EXPECT_EQ(memory.in_use(), 100u);
    memory.give_back(500);
    EXPECT_EQ(memory.in_use(), 0u);
}

}  // namespace
}  // namespace fig

// Finding or making one thumbnail: sizes and formats, originals small enough to be their own
// thumbnail, broken files, remembered failures, and thumbnails another program left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_library.h"
#include "support/test_images.h"
#include "thumbs/png_text.h"
#include "thumbs/thumbnail_cache.h"
#include "thumbs/thumbnailer.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::decode_image;
using fig::testing::exists;
using fig::testing::noise_image;
using fig::testing::read_text;
using fig::testing::write_text;

// An original as the hosts hand it over: opened, with its descriptor's identity.
class OpenedOriginal {
public:
    // Opens the file read-only and close-on-exec, then takes its size and whole-second
    // modification time from fstat on that same descriptor. If open or fstat fails, the descriptor
    // stays negative and size and time keep whatever OriginalFile starts them at.
    explicit OpenedOriginal(const std::string& path) {
        file_.path = path;
        file_.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (file_.descriptor >= 0 && ::fstat(file_.descriptor, &status) == 0) {
            file_.size = static_cast<uint64_t>(status.st_size);
            file_.modified_seconds = status.st_mtim.tv_sec;
        }
    }
    // Closes only a descriptor that open actually returned, so a failed open is never closed.
    ~OpenedOriginal() {
        if (file_.descriptor >= 0)
            ::close(file_.descriptor);
    }
    const OriginalFile& file() const { return file_; }
    // The keys depend only on path, whole-second mtime and size. Rewriting a file with the same
    // length and the same time therefore yields the same keys, which the recorded-failure test
    // relies on.
    OriginalKeys keys() const { return original_keys(file_.path, file_.modified_seconds, file_.size); }

private:
    OriginalFile file_;
};

// Opens the original afresh for each call and closes it on return, so every call sees the file's
// current size and time.
ThumbnailOutcome thumbnail_of(const ThumbnailCache& cache, const std::string& path, int size) {
    const OpenedOriginal original(path);
    return find_or_make_thumbnail(cache, original.file(), size);
}

// Sets both access and modification time to the given second with zero nanoseconds. An ASSERT
// failure here only returns from this helper; the calling test goes on.
void set_modified_seconds(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ThumbnailerTest : public ::testing::Test {
protected:
    TempFolder library_;
    TempFolder cache_folder_;
    // The cache lives in its own temporary folder, apart from the library, so checks on it never
    // see originals.
    ThumbnailCache cache_{cache_folder_ / "thumbnails"};
};

TEST_F(ThumbnailerTest, FitsEveryFormatIntoTheSquareKeepingItsShapeAndStoresItWithKeys) {
    struct Case {
        const char* extension;
        int width, height, size, thumbnail_width, thumbnail_height;
    };
    // Each row is width, height, requested size and expected result. The longer side is scaled to
    // the size and the other keeps the ratio: 600 x 300 at 256 gives 256 x 128, and 300 x 600 at
    // 128 gives 64 x 128.
    for (const Case& c : std::initializer_list<Case>{
             {"png", 600, 300, 256, 256, 128},
             {"jpg", 300, 600, 128, 64, 128},
             {"webp", 700, 350, 512, 512, 256},
             {"gif", 400, 400, 256, 256, 256},
             {"bmp", 520, 260, 256, 256, 128},
         }) {
        SCOPED_TRACE(c.extension);
        const std::string path = library_ / (std::string("image.") + c.extension);
        write_text(path, noise_image(c.width, c.height, c.extension));
        const ThumbnailOutcome outcome = thumbnail_of(cache_, path, c.size);
        ASSERT_EQ(outcome.kind, ThumbnailKind::Thumbnail);
        const auto shape = decode_image(outcome.png);
        EXPECT_TRUE(shape.readable);
        EXPECT_EQ(shape.width, c.thumbnail_width);
        EXPECT_EQ(shape.height, c.thumbnail_height);
        // Whatever the original format, the answer must begin with the eight-byte PNG signature.
        EXPECT_EQ(outcome.png.substr(0, 8), "\x89PNG\r\n\x1a\n");

        // The entry stored under the requested size must hold exactly the returned bytes and carry
        // keys matching the original.
        const OpenedOriginal original(path);
        const std::string stored = cache_.thumbnail_path(original.keys(), c.size);
        EXPECT_EQ(read_text(stored), outcome.png);
        EXPECT_TRUE(entry_matches(stored, original.keys()));
    }
}

// A 256 x 100 original's longer side equals 256, so at size 256 it answers Original, while at 128
// it must be scaled.
TEST_F(ThumbnailerTest, AnOriginalNoLargerThanTheSizeIsItsOwnThumbnail) {
    const std::string path = library_ / "small.png";
    write_text(path, noise_image(256, 100, "png"));
    EXPECT_EQ(thumbnail_of(cache_, path, 256).kind, ThumbnailKind::Original);
    EXPECT_EQ(thumbnail_of(cache_, path, 128).kind, ThumbnailKind::Thumbnail);
    // Answering Original stores nothing, so no large subfolder appears in the cache.
    EXPECT_FALSE(exists(cache_folder_ / "thumbnails/large"));
}

TEST_F(ThumbnailerTest, BrokenFilesFailQuietlyAndTheFailureIsRecorded) {
    std::vector<std::pair<std::string, std::string>> broken;
    // Per format there are three broken copies: a half-length truncation, a copy with every
    // seventh byte from offset 40 XORed with 0x5a (the first 40 bytes stay as written), and the
    // first 30 bytes alone.
    for (const char* extension : {"png", "jpg", "webp", "gif"}) {
        const std::string good = noise_image(400, 300, extension);
        broken.emplace_back(std::string("truncated.") + extension, good.substr(0, good.size() / 2));
        std::string corrupt = good;
        for (size_t index = 40; index < corrupt.size(); index += 7)
            corrupt[index] = static_cast<char>(corrupt[index] ^ 0x5a);
        broken.emplace_back(std::string("corrupt.") + extension, corrupt);
        broken.emplace_back(std::string("header-only.") + extension, good.substr(0, 30));
    }
    // These files' bytes don't match their extension at all, and one of them is empty.
    broken.emplace_back("text.png", "this is not an image at all, whatever its name says");
    broken.emplace_back("empty.jpg", "");
    broken.emplace_back("script.bmp", "push graphic-context viewbox 0 0 10 10 pop graphic-context");

    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        const std::string path = library_ / name;
        write_text(path, bytes);
        // Each one must give Unreadable, leave no thumbnail and write a failure record carrying
        // the original's keys.
        EXPECT_EQ(thumbnail_of(cache_, path, 256).kind, ThumbnailKind::Unreadable);
        const OpenedOriginal original(path);
        EXPECT_FALSE(exists(cache_.thumbnail_path(original.keys(), 256)));
        EXPECT_TRUE(entry_matches(cache_.failure_path(original.keys()), original.keys()));
    }
}

TEST_F(ThumbnailerTest, ARecordedFailureIsNotTriedAgainUntilTheOriginalChanges) {
    const std::string path = library_ / "broken.png";
    const std::string good = noise_image(400, 300, "png");
    // The last 100 bytes are overwritten with x, so the file stays the same length as the good
    // image.
    write_text(path, good.substr(0, good.size() - 100) + std::string(100, 'x'));
    set_modified_seconds(path, 1600000000);
    ASSERT_EQ(thumbnail_of(cache_, path, 256).kind, ThumbnailKind::Unreadable);

    // Mended in place with the same size and time: the recorded failure still answers.
    write_text(path, good);
    // Writing the good bytes keeps the length, and resetting the time keeps the seconds. The keys
    // therefore still match the failure record, and it is trusted without decoding.
    set_modified_seconds(path, 1600000000);
    EXPECT_EQ(thumbnail_of(cache_, path, 256).kind, ThumbnailKind::Unreadable);

    // Moving the time by 100 seconds changes the keys, so the failure record no longer matches and
    // the file is decoded again.
    set_modified_seconds(path, 1600000100);
    EXPECT_EQ(thumbnail_of(cache_, path, 256).kind, ThumbnailKind::Thumbnail);
}

TEST_F(ThumbnailerTest, AThumbnailIsMadeAgainOnceTheOriginalChanged) {
    const std::string path = library_ / "a.png";
    write_text(path, noise_image(600, 300, "png"));
    set_modified_seconds(path, 1600000000);
    const ThumbnailOutcome first = thumbnail_of(cache_, path, 256);
    ASSERT_EQ(first.kind, ThumbnailKind::Thumbnail);
    EXPECT_EQ(thumbnail_of(cache_, path, 256).png, first.png);  // the stored one, unchanged

    // New content and a new time make the stored entry stale. A 300 x 600 original at 256 gives
    // 128 x 256, so a height of 256 shows the thumbnail was rebuilt rather than the landscape one
    // reused.
    write_text(path, noise_image(300, 600, "png"));
    set_modified_seconds(path, 1600000500);
    const ThumbnailOutcome second = thumbnail_of(cache_, path, 256);
    ASSERT_EQ(second.kind, ThumbnailKind::Thumbnail);
    EXPECT_EQ(decode_image(second.png).height, 256);  // the new portrait original
    const OpenedOriginal original(path);
    EXPECT_TRUE(entry_matches(cache_.thumbnail_path(original.keys(), 256), original.keys()));
}

TEST_F(ThumbnailerTest, AValidThumbnailAnotherProgramLeftIsUsedAndAStaleOneReplaced) {
    const std::string path = library_ / "Characters/Ann/Foundation/a b.jpg";
    write_text(path, noise_image(800, 600, "jpg"));
    const OpenedOriginal original(path);
    // As a file manager writes it: its own pixels and size, keys without Thumb::Size.
    auto theirs = with_png_text(noise_image(200, 150, "png"),
                                {{"Thumb::URI", original.keys().uri},
                                 {"Thumb::MTime", std::to_string(original.keys().modified_seconds)},
                                 {"Software", "Some File Manager"}});
    ASSERT_TRUE(theirs.ok());
    // The foreign entry is 200 x 150, not a shape this class would make. Matching URI and MTime
    // are enough for it to be returned byte for byte.
    write_text(cache_.thumbnail_path(original.keys(), 256), theirs.value());
    const ThumbnailOutcome reused = thumbnail_of(cache_, path, 256);
    ASSERT_EQ(reused.kind, ThumbnailKind::Thumbnail);
    EXPECT_EQ(reused.png, theirs.value());

    // An MTime of 12345 doesn't match the original's, so this entry is stale.
    auto stale = with_png_text(noise_image(200, 150, "png"),
                               {{"Thumb::URI", original.keys().uri}, {"Thumb::MTime", "12345"}});
    ASSERT_TRUE(stale.ok());
    write_text(cache_.thumbnail_path(original.keys(), 512), stale.value());
    const ThumbnailOutcome replaced = thumbnail_of(cache_, path, 512);
    ASSERT_EQ(replaced.kind, ThumbnailKind::Thumbnail);
    // The 800 x 600 original gives 512 x 384 at size 512, and the stale file on disk is
    // overwritten with it.
    EXPECT_EQ(decode_image(replaced.png).width, 512);
    EXPECT_EQ(read_text(cache_.thumbnail_path(original.keys(), 512)), replaced.png);
}

// A smaller class is made from a larger one already in the cache when that one will do; its
// shape tells which it came from (the original is 800 x 600, the stored larger ones are not).
TEST_F(ThumbnailerTest, ASmallerSizeIsMadeFromALargerOneInTheCacheWhenThatOneWillDo) {
    // stored_class is the size class holding the planted entry. stored is raw bytes that get the
    // original's keys added as PNG text before planting.
    struct Case {
        const char* what;
        int stored_class;
        std::string stored;  // the bytes under that class, with the original's keys
        int size, width, height;
    };
    const std::string square = noise_image(400, 400, "png");
    const std::string broken = square.substr(0, square.size() / 2);
    // Expected shapes tell the source apart. The 400 x 400 square scales to 128 x 128 and a 200 x
    // 100 entry to 128 x 64, while the 800 x 600 original gives 128 x 96 at 128 and 256 x 192 at
    // 256.
    for (const Case& c : std::initializer_list<Case>{
             {"a larger class is used", 512, square, 128, 128, 128},
             {"the smallest larger one first", 256, noise_image(200, 100, "png"), 128, 128, 64},
             {"one not larger than the size asked: the original", 512, noise_image(100, 100, "png"), 128, 128, 96},
             {"one larger than its class: the original", 512, noise_image(600, 600, "png"), 128, 128, 96},
             {"a broken one: the original", 512, broken, 256, 256, 192},
             {"not a PNG: the original", 512, noise_image(400, 400, "jpg"), 128, 128, 96},
         }) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh cache, so entries from an earlier case can't serve as sources.
        TempFolder cache_folder;
        const ThumbnailCache cache(cache_folder / "thumbnails");
        const std::string path = library_ / "hero.png";
        write_text(path, noise_image(800, 600, "png"));
        const OpenedOriginal original(path);
        auto stored = with_png_text(c.stored, thumbnail_text(original.keys()));
        // When with_png_text fails, as it may for the half PNG or the JPEG bytes, the raw bytes
        // are planted unchanged.
        write_text(cache.thumbnail_path(original.keys(), c.stored_class), stored.ok() ? stored.value() : c.stored);
        if (c.stored_class == 256)  // a larger class behind it, which must not be the one read
            write_text(cache.thumbnail_path(original.keys(), 512),
                       with_png_text(square, thumbnail_text(original.keys())).value());

        const ThumbnailOutcome outcome = thumbnail_of(cache, path, c.size);
        ASSERT_EQ(outcome.kind, ThumbnailKind::Thumbnail);
        const auto shape = decode_image(outcome.png);
        EXPECT_EQ(shape.width, c.width);
        EXPECT_EQ(shape.height, c.height);
        // Whatever the source, the result is stored under the requested size with the original's
        // keys.
        EXPECT_EQ(read_text(cache.thumbnail_path(original.keys(), c.size)), outcome.png);
        EXPECT_TRUE(entry_matches(cache.thumbnail_path(original.keys(), c.size), original.keys()));
    }
}

// A stale larger entry (the original changed since) is not a source.
TEST_F(ThumbnailerTest, AStaleLargerThumbnailIsNotASource) {
    const std::string path = library_ / "hero.png";
    write_text(path, noise_image(800, 600, "png"));
    set_modified_seconds(path, 1600000000);
    const OpenedOriginal original(path);
    // The stale square would give 128 x 128. Its MTime doesn't match, so the original is used
    // instead, giving 128 x 96.
    auto stale = with_png_text(noise_image(400, 400, "png"),
                               {{"Thumb::URI", original.keys().uri}, {"Thumb::MTime", "1500000000"}});
    ASSERT_TRUE(stale.ok());
    write_text(cache_.thumbnail_path(original.keys(), 512), stale.value());
    const ThumbnailOutcome outcome = thumbnail_of(cache_, path, 128);
    ASSERT_EQ(outcome.kind, ThumbnailKind::Thumbnail);
    EXPECT_EQ(decode_image(outcome.png).height, 96);
}

// Before any work the good original has nothing settled. Afterwards the 256 entry is settled and
// 128 has no entry. The bad original's failure record, located by keys alone, settles every size,
// 1024 included.
TEST_F(ThumbnailerTest, SettledMeansAValidThumbnailOrAValidFailure) {
    const std::string good = library_ / "good.png";
    const std::string bad = library_ / "bad.png";
    write_text(good, noise_image(300, 300, "png"));
    write_text(bad, "broken");
    EXPECT_FALSE(has_settled_thumbnail(cache_, OpenedOriginal(good).keys(), 256));
    (void)thumbnail_of(cache_, good, 256);
    (void)thumbnail_of(cache_, bad, 256);
    EXPECT_TRUE(has_settled_thumbnail(cache_, OpenedOriginal(good).keys(), 256));
    EXPECT_FALSE(has_settled_thumbnail(cache_, OpenedOriginal(good).keys(), 128));
    EXPECT_TRUE(has_settled_thumbnail(cache_, OpenedOriginal(bad).keys(), 1024));
}

}  // namespace
}  // namespace fig

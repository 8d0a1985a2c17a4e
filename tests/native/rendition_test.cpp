// Card renditions: WebP filling the box asked for, made from the shared cache's PNG and kept
// in a private folder of their own; a changed original gets a new one, and the route tells
// them from the shared cache's sizes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/thumbnail_route.h"
#include "support/temp_library.h"
#include "support/test_images.h"
#include "thumbs/rendition.h"
#include "thumbs/thumbnail_cache.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::decode_image;
using fig::testing::exists;
using fig::testing::noise_image;
using fig::testing::write_text;

struct Opened {
    explicit Opened(const std::string& path) {
        file.path = path;
        file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (file.descriptor >= 0 && ::fstat(file.descriptor, &status) == 0) {
            file.size = static_cast<uint64_t>(status.st_size);
            file.modified_seconds = status.st_mtim.tv_sec;
        }
    }
    ~Opened() { ::close(file.descriptor); }
    OriginalKeys keys() const { return original_keys(file.path, file.modified_seconds, file.size); }
    OriginalFile file;
};

bool is_webp(const std::string& bytes) {
    return bytes.size() > 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
}

TEST(Rendition, IsAWebpOfTheSizeAskedForMuchSmallerThanTheCachePngAndKeptPrivately) {
    TempFolder library, cache_folder, renditions;
    const ThumbnailCache cache(cache_folder.path());
    const std::string original = library / "hero.png";
    write_text(original, noise_image(1200, 900, "png"));
    const Opened opened(original);
    const RenditionBox box{272, 204};

    const RenditionOutcome made = find_or_make_rendition(cache, renditions.path(), opened.file, box);
    ASSERT_EQ(made.kind, ThumbnailKind::Thumbnail);
    ASSERT_TRUE(is_webp(made.webp));
    const auto shape = decode_image(made.webp);
    ASSERT_TRUE(shape.readable);
    EXPECT_EQ(shape.width, 272);
    EXPECT_EQ(shape.height, 204);

    // Made from the shared cache's PNG of the next larger size, which is kept there too.
    const auto source = cache.read_valid_thumbnail(opened.keys(), 512);
    ASSERT_TRUE(source.has_value());
    EXPECT_LT(made.webp.size() * 3, source->size());

    const std::string kept = rendition_path(renditions.path(), opened.keys(), box);
    ASSERT_TRUE(exists(kept));
    struct stat folder {};
    ASSERT_EQ(::stat((renditions / "272x204").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(find_or_make_rendition(cache, renditions.path(), opened.file, box).webp, made.webp);
}

// The box is filled whatever the picture's shape, the middle kept, as the card's "cover"
// shows it: a tall or wide picture is never a narrow copy stretched up in the card.
TEST(Rendition, FillsTheBoxWhateverTheShapeTakingALargerSourceWhenTheFirstFallsShort) {
    TempFolder library, cache_folder, renditions;
    const ThumbnailCache cache(cache_folder.path());
    struct Case {
        int width, height;  // of the original
        RenditionBox box;
    };
    for (const Case& c : std::initializer_list<Case>{
             {832, 1216, {272, 208}},   // a portrait in a landscape box: the 512 source covers it
             {600, 1400, {400, 304}},   // so tall that the 512 source is too narrow: the 1024 one is used
             {1600, 400, {320, 240}},   // a panorama
             {900, 1200, {128, 128}},   // a square box
         }) {
        const std::string original = library / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
        write_text(original, noise_image(c.width, c.height, "png"));
        const RenditionOutcome made = find_or_make_rendition(cache, renditions.path(), Opened(original).file, c.box);
        ASSERT_EQ(made.kind, ThumbnailKind::Thumbnail) << original;
        const auto shape = decode_image(made.webp);
        EXPECT_EQ(shape.width, c.box.width) << original;
        EXPECT_EQ(shape.height, c.box.height) << original;
    }
    // A picture too small for the box at every cache size is given as it is, never scaled up.
    write_text(library / "narrow.png", noise_image(1100, 200, "png"));
    const auto narrow = decode_image(
        find_or_make_rendition(cache, renditions.path(), Opened(library / "narrow.png").file, {1024, 768}).webp);
    EXPECT_LE(narrow.height, 200);
}

TEST(Rendition, AChangedOriginalGetsANewOneAndSmallOriginalsAndBrokenFilesAreNotMade) {
    TempFolder library, cache_folder, renditions;
    const ThumbnailCache cache(cache_folder.path());
    const std::string original = library / "hero.png";
    write_text(original, noise_image(800, 800, "png"));
    const OriginalKeys before = Opened(original).keys();
    const RenditionBox box{256, 192};
    ASSERT_EQ(find_or_make_rendition(cache, renditions.path(), Opened(original).file, box).kind,
              ThumbnailKind::Thumbnail);
    write_text(original, noise_image(600, 300, "png"));
    const Opened changed(original);
    EXPECT_NE(rendition_path(renditions.path(), changed.keys(), box), rendition_path(renditions.path(), before, box));
    const auto shape = decode_image(find_or_make_rendition(cache, renditions.path(), changed.file, box).webp);
    EXPECT_EQ(shape.width, 256);
    EXPECT_EQ(shape.height, 192);

    write_text(library / "small.png", noise_image(100, 80, "png"));
    EXPECT_EQ(find_or_make_rendition(cache, renditions.path(), Opened(library / "small.png").file, box).kind,
              ThumbnailKind::Original);
    write_text(library / "broken.png", "not an image");
    EXPECT_EQ(find_or_make_rendition(cache, renditions.path(), Opened(library / "broken.png").file, box).kind,
              ThumbnailKind::Unreadable);
}

TEST(RenditionRoute, FitAsksForARenditionThumbForTheSharedCache) {
    struct Case {
        const char* query;
        std::optional<int> size;
        int height;
        bool rendition;
        bool ok;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"fit=272x208", 272, 208, true, true},
             {"fit=64x1024", 64, 1024, true, true},
             {"fit=1024x64", 1024, 64, true, true},
             {"thumb=256", 256, 0, false, true},
             {"other=1&fit=320x240", 320, 240, true, true},
             {"", std::nullopt, 0, false, true},
             {"fit=272", std::nullopt, 0, false, false},
             {"fit=270x208", std::nullopt, 0, false, false},
             {"fit=272x200", std::nullopt, 0, false, false},
             {"fit=48x48", std::nullopt, 0, false, false},
             {"fit=1040x64", std::nullopt, 0, false, false},
             {"fit=0272x208", std::nullopt, 0, false, false},
             {"fit=272x208x16", std::nullopt, 0, false, false},
             {"fit=272x", std::nullopt, 0, false, false},
             {"fit=x208", std::nullopt, 0, false, false},
             {"fit=", std::nullopt, 0, false, false},
         }) {
        const auto asked = requested_thumbnail(c.query);
        ASSERT_EQ(asked.ok(), c.ok) << c.query;
        if (!c.ok)
            continue;
        ASSERT_EQ(asked.value().has_value(), c.size.has_value()) << c.query;
        if (c.size) {
            EXPECT_EQ(asked.value()->size, *c.size) << c.query;
            EXPECT_EQ(asked.value()->height, c.height) << c.query;
            EXPECT_EQ(asked.value()->rendition, c.rendition) << c.query;
        }
    }
}

}  // namespace
}  // namespace fig

// The shared thumbnail cache as other desktop programs read and write it: names, folders,
// the keys that tie a thumbnail to one version of its original, and how entries are written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vips/vips.h>

#include "common/files.h"
#include "support/temp_library.h"
#include "support/test_images.h"
#include "thumbs/png_text.h"
#include "thumbs/thumbnail_cache.h"
#include "thumbs/thumbnail_maker.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::folder_names;
using fig::testing::noise_image;
using fig::testing::read_text;
using fig::testing::write_text;

// Reads a PNG's text entries through a descriptor. A file that cannot be opened gives nullopt, so
// the tests below cannot tell a missing file apart from one that holds no entries.
std::optional<PngText> text_of_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    // The descriptor is closed after reading whatever read_png_text returns, so a failed read
    // leaves no open file behind.
    auto text = read_png_text(descriptor);
    ::close(descriptor);
    return text;
}

// Keeps only the permission bits. Masking with 0777 drops the file type and the setuid, setgid and
// sticky bits, so results compare directly with values such as 0600.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    // EXPECT rather than ASSERT: a failed stat reports the path and lets the test go on with a
    // zeroed struct, whose mode reads as 0.
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// The cases show the escaping rule: slashes stay, while space, percent, hash and question mark are
// escaped. Non-ASCII text is escaped byte by byte in uppercase hex, so the UTF-8 pair C3 A4
// becomes %C3%A4.
TEST(ThumbnailName, IsTheMd5OfTheEscapedFileUri) {
    struct Case {
        const char* path;
        const char* uri;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
             {"/tmp/a b/50% #1?.png", "file:///tmp/a%20b/50%25%20%231%3F.png"},
             {"/tmp/K\xC3\xA4the/\xE5\x9B\xBE.jpg", "file:///tmp/K%C3%A4the/%E5%9B%BE.jpg"},
         }) {
        EXPECT_EQ(file_uri_for_path(c.path), c.uri);
    }
    // The worked example of the thumbnail standard.
    EXPECT_EQ(thumbnail_file_name("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

// The file name depends only on the URI, so it is the same in every folder. The mtime 1 and size 2
// given to original_keys do not change it.
TEST(ThumbnailName, EachSizeHasItsFolderAndFailuresTheirOwn) {
    const ThumbnailCache cache("/cache/thumbnails");
    const OriginalKeys keys = original_keys("/home/jens/photos/me.png", 1, 2);
    const std::string name = "c6ee772d9e49320e97ec29a7eb5b1697.png";
    // Each cache size maps to its own folder: 128 to normal, 256 to large, 512 to x-large and 1024
    // to xx-large.
    EXPECT_EQ(cache.thumbnail_path(keys, 128), "/cache/thumbnails/normal/" + name);
    EXPECT_EQ(cache.thumbnail_path(keys, 256), "/cache/thumbnails/large/" + name);
    EXPECT_EQ(cache.thumbnail_path(keys, 512), "/cache/thumbnails/x-large/" + name);
    EXPECT_EQ(cache.thumbnail_path(keys, 1024), "/cache/thumbnails/xx-large/" + name);
    // The failure path takes no size. It sits in a subfolder of fail named for this program, apart
    // from the entries other programs write there.
    EXPECT_EQ(cache.failure_path(keys), "/cache/thumbnails/fail/morvaleth-figurarium/" + name);
}

TEST(ThumbnailName, TheCacheFolderFollowsXdgCacheHome) {
    // Records a variable when constructed and restores or unsets it when destroyed. Later tests
    // then see the environment unchanged, even when an expectation here fails.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* given) : name(given) {
            if (const char* current = std::getenv(name))
                value = current;
        }
        ~SavedVariable() {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    };
    // Both are saved before any setenv below, so the destructors undo every change this test
    // makes.
    const SavedVariable cache_home("XDG_CACHE_HOME");
    const SavedVariable home("HOME");
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(default_thumbnail_folder(), "/somewhere/cache/thumbnails");
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
    // A relative XDG_CACHE_HOME is treated as if it were unset. The folder falls back to
    // HOME/.cache, as the next check confirms.
    EXPECT_EQ(default_thumbnail_folder(), "/home/tester/.cache/thumbnails");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(default_thumbnail_folder(), "/home/tester/.cache/thumbnails");
}

// The whole PngText read back must equal what was written, so every key and value survives the
// round trip through a file.
TEST(PngText, KeysWrittenAreReadBackAndTheImageStillDecodes) {
    TempFolder folder;
    const std::string png = noise_image(40, 30, "png");
    const PngText text = {{"Thumb::URI", "file:///a%20b.png"}, {"Thumb::MTime", "1700000000"}};
    auto keyed = with_png_text(png, text);
    ASSERT_TRUE(keyed.ok()) << keyed.error();
    write_text(folder / "t.png", keyed.value());
    EXPECT_EQ(text_of_file(folder / "t.png"), text);
    const auto shape = fig::testing::decode_image(keyed.value());
    EXPECT_TRUE(shape.readable);  // chunk checksums right, or a strict decoder refuses it
    EXPECT_EQ(shape.width, 40);

    // The refusals cover data without a PNG signature and keywords outside PNG's rules, which
    // allow 1 to 79 bytes with no NUL. The explicit length 7 keeps the embedded NUL in the key.
    EXPECT_FALSE(with_png_text("GIF89a not a png at all....................", text).ok());
    EXPECT_FALSE(with_png_text(png, {{std::string("Bad\0Key", 7), "v"}}).ok());
    EXPECT_FALSE(with_png_text(png, {{"", "v"}}).ok());
    EXPECT_FALSE(with_png_text(png, {{std::string(80, 'k'), "v"}}).ok());
}

TEST(PngText, ReadsCompressedEntriesAsOtherProgramsWriteThem) {
    // libvips writes its PNG comments as zTXt, as some thumbnailers do.
    TempFolder folder;
    // The image library must be started before any vips call below.
    start_image_library();
    VipsImage* image = nullptr;
    ASSERT_EQ(vips_black(&image, 8, 8, nullptr), 0);
    vips_image_set_string(image, "png-comment-0-Thumb::URI", "file:///x/y.png");
    vips_image_set_string(image, "png-comment-1-Thumb::MTime", "42");
    ASSERT_EQ(vips_pngsave(image, (folder / "z.png").c_str(), nullptr), 0);
    // Releases the vips image once it has been saved, since the test owns the reference vips_black
    // returned.
    g_object_unref(image);
    // Checks the raw bytes, so the test fails loudly if the saver stops writing zTXt and the
    // compressed path goes unexercised.
    ASSERT_NE(read_text(folder / "z.png").find("zTXt"), std::string::npos) << "fixture must hold zTXt";
    const auto text = text_of_file(folder / "z.png");
    ASSERT_TRUE(text);
    EXPECT_EQ(png_text_value(*text, "Thumb::URI"), "file:///x/y.png");
    EXPECT_EQ(png_text_value(*text, "Thumb::MTime"), "42");
}

TEST(PngText, NotAPngOrCutBeforeItsImageIsNoEntry) {
    TempFolder folder;
    auto keyed = with_png_text(noise_image(20, 20, "png"), {{"Thumb::URI", "file:///a.png"}});
    ASSERT_TRUE(keyed.ok());
    write_text(folder / "jpeg.png", noise_image(20, 20, "jpg"));
    write_text(folder / "empty.png", "");
    // Keeps only the first 60 bytes of a keyed PNG, which the test treats as cut before the image.
    // missing.png is never written, which covers a failed open.
    write_text(folder / "cut.png", keyed.value().substr(0, 60));
    for (const char* name : {"jpeg.png", "empty.png", "cut.png", "missing.png"})
        EXPECT_FALSE(text_of_file(folder / name)) << name;
}

// An entry is valid only when its URI equals the original's and its MTime has the same whole
// seconds. Size is optional, but when present it must match.
TEST(ThumbnailValidity, AnEntryStandsForTheOriginalOnlyWhileItsKeysMatch) {
    TempFolder folder;
    const OriginalKeys keys{"file:///lib/a.png", 1700000000, 1234};
    struct Case {
        const char* what;
        PngText text;
        bool valid;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"all keys", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "1700000000"}, {"Thumb::Size", "1234"}}, true},
             {"no size recorded", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "1700000000"}}, true},
             {"fractional time", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "1700000000.25"}}, true},
             {"changed since", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "1700000001"}}, false},
             {"other size", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "1700000000"}, {"Thumb::Size", "99"}}, false},
             {"other file (hash clash)", {{"Thumb::URI", "file:///lib/b.png"}, {"Thumb::MTime", "1700000000"}}, false},
             {"no time", {{"Thumb::URI", keys.uri}}, false},
             {"no URI", {{"Thumb::MTime", "1700000000"}}, false},
             {"garbled time", {{"Thumb::URI", keys.uri}, {"Thumb::MTime", "17e8"}}, false},
         }) {
        auto png = with_png_text(noise_image(8, 8, "png"), c.text);
        ASSERT_TRUE(png.ok());
        // Each case overwrites the same entry.png, so only the current case's text is checked.
        write_text(folder / "entry.png", png.value());
        EXPECT_EQ(entry_matches(folder / "entry.png", keys), c.valid) << c.what;
    }
}

// store_thumbnail creates the missing cache folders with mode 0700 and writes the entry with mode
// 0600.
TEST(ThumbnailStore, WritesPrivateFilesAtomicallyAndLeavesNoTemporaryFiles) {
    TempFolder folder;
    const ThumbnailCache cache(folder / "cache/thumbnails");
    const OriginalKeys keys{"file:///lib/a.png", 5, 6};
    auto first = with_png_text(noise_image(16, 16, "png"), thumbnail_text(keys));
    auto second = with_png_text(noise_image(32, 32, "png"), thumbnail_text(keys));
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(cache.store_thumbnail(keys, 256, first.value()).ok());
    const std::string path = cache.thumbnail_path(keys, 256);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(folder / "cache/thumbnails/large"), 0700u);
    EXPECT_EQ(mode_of(folder / "cache/thumbnails"), 0700u);

    // A reader holding the old entry keeps reading it whole: the new one is a new file
    // renamed over it, never the old one rewritten in place.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(cache.store_thumbnail(keys, 256, second.value()).ok());
    // The buffer is 10 bytes longer than the first entry, so a file that had grown in place would
    // show up as a mismatch.
    std::string held(first.value().size() + 10, '\0');
    // Reads from offset 0 through the descriptor opened before the second store, so it sees the
    // file that descriptor refers to.
    const ssize_t got = ::pread(reader, held.data(), held.size(), 0);
    ::close(reader);
    ASSERT_GE(got, 0);
    held.resize(static_cast<size_t>(got));
    EXPECT_EQ(held, first.value());
    EXPECT_EQ(read_text(path), second.value());
    // read_valid_thumbnail returns the new bytes, since thumbnail_text(keys) stamped both entries
    // with the same keys.
    EXPECT_EQ(cache.read_valid_thumbnail(keys, 256), second.value());
    // Only the entry itself is left in the size folder, so no temporary file survived either
    // store.
    EXPECT_EQ(folder_names(folder / "cache/thumbnails/large"), std::vector<std::string>{file_name_of(path)});
}

}  // namespace
}  // namespace fig

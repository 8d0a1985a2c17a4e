// The asset core both hosts serve library files through: which paths an address may name,
// the root check with links resolved, and the byte ranges media seeking asks for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "host/asset_files.h"
#include "host/mime_types.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::write_text;

// decode_asset_path percent-decodes the whole address, so each %2F becomes a path separator and
// %20 a space. A multi-byte escape such as %C3%A4 comes back as its raw bytes C3 A4, with no other
// normalisation.
TEST(AssetPath, DecodesTheAbsolutePathOfAnAssetAddress) {
    auto path = decode_asset_path("%2Fhome%2Fa%20b%2Fbild%C3%A4.png");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), "/home/a b/bild\xC3\xA4.png");
}

// The encoded spellings of ".." must be refused just like the literal one, with lower- or
// upper-case escapes alike. An escape cut short ("%2") fails the decode itself, and an empty
// address counts as not absolute.
TEST(AssetPath, RefusesTraversalNulAndRelativePaths) {
    for (const char* encoded : {
             "%2Froot%2F..%2Fetc%2Fpasswd",        // ".." between encoded separators
             "%2Froot%2F%2e%2e%2Fetc%2Fpasswd",    // ".." itself encoded
             "%2Froot%2F%2E%2E",                   // trailing "..", upper-case escapes
             "%2Froot%2F.%2Fx.png",                // "."
             "%2Froot%2Fx.png%00.jpg",             // NUL cutting the name short
             "etc%2Fpasswd",                       // not absolute
             "..%2F..%2Fetc%2Fpasswd",             // relative traversal
             "%2Froot%2Fx%2",                      // broken escape
             "",
         }) {
        // Each failing address is printed with its failure. A segment counts as traversal only
        // when it is exactly "." or ".."; the dotted names checked after the loop hold that
        // boundary.
        EXPECT_FALSE(decode_asset_path(encoded).ok()) << encoded;
    }
    // Dots inside a name are ordinary characters.
    EXPECT_TRUE(decode_asset_path("%2Froot%2F..hidden%2Fa..b.png").ok());
}

// The fixture makes links of each kind: an absolute link out to another folder, a relative link
// that climbs out, relative and absolute links that stay inside, and a link to the library that is
// then used as a root. Each link is resolved before the containment check.
TEST(AssetRoot, ServesOnlyRegularFilesBelowTheResolvedRoot) {
    TempFolder library;
    TempFolder outside;
    write_text(library / "Characters/Ann/Foundation/a.png", "png");
    write_text(outside / "secret.txt", "secret");
    ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (library / "Characters/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(library.path().c_str(), (outside / "library-link").c_str()), 0);
    ASSERT_EQ(::symlink("Ann/Foundation/a.png", (library / "Characters/alias.png").c_str()), 0);
    ASSERT_EQ(::symlink((library / "Characters/Ann/Foundation/a.png").c_str(), (library / "Characters/absolute.png").c_str()), 0);
    // The link lives in library/Characters/Ann. With the extra "../" it climbs three levels (Ann,
    // then Characters, then the library itself) into the library's parent and then descends into
    // the outside folder by its last path component. It reaches the file only when both temporary
    // folders share a parent.
    const std::string relative_out = "../../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret.txt";
    ASSERT_EQ(::symlink(("../" + relative_out).c_str(), (library / "Characters/Ann/out.txt").c_str()), 0);
    // Without this guard a dangling link would be tested instead of one that really leaves the
    // root.
    ASSERT_TRUE(std::filesystem::exists(library / "Characters/Ann/out.txt")) << "the link must reach the secret";

    // The root is optional. The std::nullopt case below expects Forbidden even for a file that
    // exists inside the library.
    const std::optional<std::string> root = library.path();
    const auto found = open_asset_below_root(library / "Characters/Ann/Foundation/a.png", root);
    // A Found result carries an open file: its size is 3 bytes, the length of "png", and its
    // content type comes from the .png extension.
    ASSERT_EQ(found.status, AssetStatus::Found);
    EXPECT_EQ(found.file->size(), 3u);
    EXPECT_EQ(found.file->content_type(), "image/png");

    struct Case {
        std::string path;
        std::optional<std::string> root;
        AssetStatus expected;
    };
    // Containment is checked apart from the file check. Anything outside the root, a link
    // resolving outside it, and the root itself are Forbidden, while a missing file or a folder
    // inside the root is NotFound.
    const Case cases[] = {
        {outside / "secret.txt", root, AssetStatus::Forbidden},
        {library / "Characters/link.txt", root, AssetStatus::Forbidden},  // a link out of the root
        {library / "Characters/Ann/out.txt", root, AssetStatus::Forbidden},  // a relative one
        {library / "Characters/alias.png", root, AssetStatus::Found},        // links that stay inside
        {library / "Characters/absolute.png", root, AssetStatus::Found},
        {library / "Characters/Ann/Foundation/missing.png", root, AssetStatus::NotFound},
        {library / "Characters/Ann", root, AssetStatus::NotFound},  // a folder is no file
        {library.path(), root, AssetStatus::Forbidden},             // the root itself
        {library / "Characters/Ann/Foundation/a.png", std::nullopt, AssetStatus::Forbidden},
        // A root named through a link still serves what lies below it.
        {library / "Characters/Ann/Foundation/a.png", outside / "library-link", AssetStatus::Found},
    };
    for (const auto& test : cases)
        EXPECT_EQ(open_asset_below_root(test.path, test.root).status, test.expected) << test.path;
}

// A plain string-prefix test would accept lib-other under lib, so the comparison must be by whole
// path components.
TEST(AssetRoot, AFolderNamedLikeTheRootWithASuffixIsOutside) {
    TempFolder parent;
    write_text(parent / "lib/a.png", "a");
    write_text(parent / "lib-other/b.png", "b");
    EXPECT_EQ(open_asset_below_root(parent / "lib-other/b.png", parent / "lib").status, AssetStatus::Forbidden);
}

TEST(AssetRange, ResolvesTheRangesMediaSeekingSends) {
    struct Case {
        const char* header;
        uint64_t size;
        RangeKind kind;
        uint64_t offset;
        uint64_t length;
    };
    // The cases cover single byte ranges. "bytes=-100" on 1000 bytes gives offset 1000-100=900 and
    // length 100. In "bytes=990-5000" the end is cut to 999, so the length is 999-990+1=10. A
    // start past the end or an empty file is Unsatisfiable. A huge start is Unsatisfiable, while a
    // huge end is clamped. Malformed headers, other units and several ranges fall back to Whole
    // rather than failing.
    const Case cases[] = {
        {"", 1000, RangeKind::Whole, 0, 1000},
        {"bytes=0-99", 1000, RangeKind::Partial, 0, 100},         // first bytes
        {"bytes=100-199", 1000, RangeKind::Partial, 100, 100},    // middle
        {"bytes=-100", 1000, RangeKind::Partial, 900, 100},       // suffix
        {"bytes=900-", 1000, RangeKind::Partial, 900, 100},       // open end
        {"bytes=0-", 1000, RangeKind::Partial, 0, 1000},          // what <video> sends first
        {"bytes=990-5000", 1000, RangeKind::Partial, 990, 10},    // end past the file is cut
        {"bytes=-5000", 1000, RangeKind::Partial, 0, 1000},       // suffix longer than the file
        {"bytes=999-999", 1000, RangeKind::Partial, 999, 1},
        {"bytes=1000-", 1000, RangeKind::Unsatisfiable, 0, 0},    // first byte past the end
        {"bytes=5000-6000", 1000, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-0", 1000, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=0-0", 0, RangeKind::Unsatisfiable, 0, 0},         // an empty file has no bytes
        {"bytes=99999999999999999999999-", 1000, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=0-99999999999999999999999", 1000, RangeKind::Partial, 0, 1000},
        {"bytes=20-10", 1000, RangeKind::Whole, 0, 1000},         // malformed: ignored
        {"bytes=a-b", 1000, RangeKind::Whole, 0, 1000},
        {"items=0-10", 1000, RangeKind::Whole, 0, 1000},
        {"bytes=0-1,5-6", 1000, RangeKind::Whole, 0, 1000},       // several ranges: whole file
    };
    for (const auto& test : cases) {
        const ByteRange range = resolve_range(test.header, test.size);
        EXPECT_EQ(range.kind, test.kind) << test.header;
        // An Unsatisfiable range carries no offset or length worth checking.
        if (range.kind != RangeKind::Unsatisfiable) {
            EXPECT_EQ(range.offset, test.offset) << test.header;
            EXPECT_EQ(range.length, test.length) << test.header;
        }
    }
    // The Content-Range end is inclusive: offset 900 with length 100 gives 900+100-1=999. An
    // unsatisfiable range writes "*" before the total size.
    EXPECT_EQ(content_range_value(resolve_range("bytes=-100", 1000), 1000), "bytes 900-999/1000");
    EXPECT_EQ(content_range_value(resolve_range("bytes=1000-", 1000), 1000), "bytes */1000");
}

TEST(MimeTypes, NameJavaScriptModulesAndMediaByExtension) {
    // The type goes by the last extension, ignoring case (MJS, JPG), and text types carry
    // charset=utf-8. A name that is only ".png", an unknown last extension (zst), or a dot that
    // appears only in a folder name gives application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {
        {"main.js", "text/javascript; charset=utf-8"},
        {"/ui/lib/index.MJS", "text/javascript; charset=utf-8"},
        {"index.html", "text/html; charset=utf-8"},
        {"styles.css", "text/css; charset=utf-8"},
        {"a.JPG", "image/jpeg"},
        {"voice.mp3", "audio/mpeg"},
        {"clip.webm", "video/webm"},
        {"clip.mov", "video/quicktime"},
        {".png", "application/octet-stream"},
        {"archive.tar.zst", "application/octet-stream"},
        {"/dir.js/noextension", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(mime_type_for(name), type) << name;
}

}  // namespace
}  // namespace fig

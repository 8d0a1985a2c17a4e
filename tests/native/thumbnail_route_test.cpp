// The thumbnail rule both hosts apply before any image work: which sizes an address may
// ask for, the asset route's refusals, and revalidation without making anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/asset_url.h"
#include "host/thumbnail_route.h"
#include "thumbs/thumbnail_cache.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using fig::testing::TempFolder;
using fig::testing::write_text;

// The encoded path of the asset URL for path, as both hosts take it from the address.
std::string encoded(const std::string& path) { return asset_url_for_path(path).substr(asset_url_prefix.size()); }

// A query without a thumb key asks for the full asset: ok with no size. thumbnail= is a different
// key. The thumb value must be exactly 128, 256, 512 or 1024 in plain digits, so a leading zero,
// sign, suffix, empty value or missing = is an error. The key's position in the query does not
// matter.
TEST(ThumbnailRoute, OnlyTheFourCacheSizesMayBeAskedFor) {
    struct Case {
        const char* query;
        std::optional<int> size;
        bool ok;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", std::nullopt, true},
             {"v=3", std::nullopt, true},
             {"thumbnail=256", std::nullopt, true},
             {"thumb=128", 128, true},
             {"thumb=256", 256, true},
             {"token=abc&thumb=512", 512, true},
             {"thumb=1024&x=1", 1024, true},
             {"thumb=100", std::nullopt, false},
             {"thumb=0256", std::nullopt, false},
             {"thumb=2048", std::nullopt, false},
             {"thumb=", std::nullopt, false},
             {"thumb", std::nullopt, false},
             {"thumb=256px", std::nullopt, false},
             {"thumb=-256", std::nullopt, false},
         }) {
        const auto size = requested_thumbnail_size(c.query);
        EXPECT_EQ(size.ok(), c.ok) << c.query;
        // The size is compared only when the query parsed. Failed cases carry just the error.
        if (size.ok()) {
            EXPECT_EQ(size.value(), c.size) << c.query;
        }
    }
}

TEST(ThumbnailRoute, RefusesWhatTheAssetRouteRefuses) {
    TempFolder library;
    TempFolder outside;
    write_text(library / "Characters/Ann/Foundation/a.png", "png");
    write_text(outside / "secret.png", "secret");
    // The link lies inside the library but points outside it. Its refusal shows the check follows
    // links rather than trusting the path as written.
    ASSERT_EQ(::symlink((outside / "secret.png").c_str(), (library / "Characters/Ann/Foundation/link.png").c_str()), 0);
    const std::optional<std::string> root = library.path();
    struct Case {
        const char* what;
        std::string encoded_path;
        std::optional<std::string> root;
        int status;
    };
    // In the traversal case, substr(3) drops the leading %2F of the outside path, so ..%2F joins
    // it with one separator.
    for (const Case& c : std::initializer_list<Case>{
             {"outside the root", encoded(outside / "secret.png"), root, 403},
             {"traversal", encoded(library.path()) + "%2F..%2F" + encoded(outside / "secret.png").substr(3), root, 403},
             {"encoded dots", encoded(library / "Characters") + "%2F%2e%2e%2F..%2Fetc%2Fpasswd", root, 403},
             {"a link out", encoded(library / "Characters/Ann/Foundation/link.png"), root, 403},
             {"no root", encoded(library / "Characters/Ann/Foundation/a.png"), std::nullopt, 403},
             {"missing", encoded(library / "Characters/Ann/Foundation/none.png"), root, 404},
             {"a folder", encoded(library / "Characters/Ann"), root, 404},
             {"NUL", encoded(library / "a.png") + "%00.png", root, 403},
         }) {
        // The empty last argument means the browser holds no entity tag.
        const ThumbnailRequest request = start_thumbnail_request(c.encoded_path, ThumbnailAsk::cache_size(256), c.root, "");
        ASSERT_TRUE(request.reply) << c.what;
        EXPECT_EQ(request.reply->status, c.status) << c.what;
        // Every refusal comes with a reply and no original, so no image work can start.
        EXPECT_FALSE(request.original) << c.what;
    }
}

// With no tag held, the first request has no reply but does have an original and a non-empty tag.
// Sending that tag back gets 304 instead.
TEST(ThumbnailRoute, ABrowserHoldingThisVersionGets304WithoutAnyWork) {
    TempFolder library;
    write_text(library / "a.png", "png");
    const std::optional<std::string> root = library.path();
    const ThumbnailRequest first = start_thumbnail_request(encoded(library / "a.png"), ThumbnailAsk::cache_size(256), root, "");
    ASSERT_FALSE(first.reply);
    ASSERT_TRUE(first.original);
    ASSERT_FALSE(first.entity_tag.empty());

    const ThumbnailRequest again = start_thumbnail_request(encoded(library / "a.png"), ThumbnailAsk::cache_size(256), root, first.entity_tag);
    ASSERT_TRUE(again.reply);
    EXPECT_EQ(again.reply->status, 304);
    // Another size or another version of the file is another tag.
    EXPECT_FALSE(start_thumbnail_request(encoded(library / "a.png"), ThumbnailAsk::cache_size(512), root, first.entity_tag).reply);
    // A rendition box gets its own tag, and one differing only in height (208 against 192) does
    // not reuse it.
    const ThumbnailAsk card = ThumbnailAsk::rendition_box(256, 192);
    const std::string card_tag = start_thumbnail_request(encoded(library / "a.png"), card, root, "").entity_tag;
    EXPECT_NE(card_tag, first.entity_tag);
    EXPECT_EQ(start_thumbnail_request(encoded(library / "a.png"), card, root, card_tag).reply->status, 304);
    EXPECT_FALSE(start_thumbnail_request(encoded(library / "a.png"), ThumbnailAsk::rendition_box(256, 208), root,
                                         card_tag)
                     .reply);
    // The longer content changes the file's size, so the old tag no longer matches the current
    // version.
    write_text(library / "a.png", "png, longer now");
    EXPECT_FALSE(start_thumbnail_request(encoded(library / "a.png"), ThumbnailAsk::cache_size(256), root, first.entity_tag).reply);
}

// A hero's rendition and a thumbnail already in the cache go ahead of thumbnails to be made.
TEST(ThumbnailRoute, RenditionsAndKeptThumbnailsGoFirstInThePool) {
    TempFolder library;
    TempFolder cache_folder;
    write_text(library / "a.png", "png");
    struct stat status {};
    ASSERT_EQ(::stat((library / "a.png").c_str(), &status), 0);
    const ThumbnailCache cache(cache_folder.path());
    // The keys come from the file's own stat, in whole seconds and bytes. This matches what the
    // route sees, so the stored 256 entry counts as kept.
    const OriginalKeys keys = original_keys(library / "a.png", status.st_mtim.tv_sec, static_cast<uint64_t>(status.st_size));
    ASSERT_TRUE(cache.store_thumbnail(keys, 256, "kept").ok());
    const std::optional<std::string> root = library.path();
    struct Case {
        const char* what;
        ThumbnailAsk ask;
        WaitingTurn turn;
    };
    // Only size 256 was stored, so 128 and 512 still have to be made and wait in turn.
    for (const Case& c : std::initializer_list<Case>{
             {"a rendition", ThumbnailAsk::rendition_box(256, 288), WaitingTurn::First},
             {"a kept thumbnail", ThumbnailAsk::cache_size(256), WaitingTurn::First},
             {"a thumbnail to make", ThumbnailAsk::cache_size(128), WaitingTurn::InTurn},
             {"another to make", ThumbnailAsk::cache_size(512), WaitingTurn::InTurn},
         }) {
        const ThumbnailRequest request = start_thumbnail_request(encoded(library / "a.png"), c.ask, root, "");
        ASSERT_TRUE(request.original) << c.what;
        EXPECT_EQ(waiting_turn(request, cache), c.turn) << c.what;
    }
}

}  // namespace
}  // namespace fig

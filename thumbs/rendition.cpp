#include "thumbs/rendition.h"

#include <glib.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/files.h"
#include "thumbs/thumbnail_maker.h"

namespace fig {
namespace {

// WebP at this quality is about a tenth of the PNG's bytes and decodes several times faster;
// at card size no difference shows.
constexpr int webp_quality = 80;
// The encoder's effort (0-6; libwebp's default 4): at 2 a card's WebP takes under half the
// time to make for about 4 % more bytes, and on a cold start cards wait for it.
constexpr int webp_effort = 2;

// The cache sizes worth trying, smallest first: those at least as large as the box's longer
// side (a smaller one can never cover it).
std::vector<int> cache_sizes_for(RenditionBox box) {
    std::vector<int> sizes;
    for (const int candidate : thumbnail_sizes)
        if (candidate >= std::max(box.width, box.height))
            sizes.push_back(candidate);
    if (sizes.empty())
        sizes.push_back(thumbnail_sizes.back());
    return sizes;
}

struct MadeWebp {
    bool readable = false;
    bool covers = false;  // as large as the box on both sides
    std::string webp;     // empty when it does not cover and a larger source may
};

// Scaled so the box is filled, then the middle cut out: what the card's "cover" shows.
// Never scaled up: a source too small for the box gives a smaller picture.
MadeWebp webp_of(const std::string& png, RenditionBox box, bool last_source) {
    start_image_library();
    VipsImage* image = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(png.data()), png.size(), &image, box.width, "height", box.height,
                              "crop", VIPS_INTERESTING_CENTRE, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    MadeWebp made{true, image->Xsize >= box.width && image->Ysize >= box.height, {}};
    if (!made.covers && !last_source) {
        g_object_unref(image);
        return made;
    }
    void* buffer = nullptr;
    size_t length = 0;
    const int saved = vips_webpsave_buffer(image, &buffer, &length, "Q", webp_quality, "effort", webp_effort, "strip",
                                        TRUE, nullptr);
    g_object_unref(image);
    if (saved != 0) {
        vips_error_clear();
        return {};
    }
    made.webp.assign(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return made;
}

}  // namespace

bool is_rendition_side(int pixels) {
    return pixels >= smallest_rendition && pixels <= largest_rendition && pixels % rendition_step == 0;
}

std::string default_rendition_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache && cache[0] == '/' ? cache : join_path(g_get_home_dir(), ".cache");
    return join_path(join_path(base, "morvaleth-figurarium"), "renditions");
}

std::string rendition_path(const std::string& folder, const OriginalKeys& keys, RenditionBox box) {
    std::string name = thumbnail_file_name(keys.uri + "\n" + std::to_string(keys.modified_seconds) + "\n" +
                                           std::to_string(keys.size));
    name.replace(name.size() - 4, 4, ".webp");
    return join_path(join_path(folder, std::to_string(box.width) + "x" + std::to_string(box.height)), name);
}

RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, RenditionBox box, const ImageLimits& limits,
                                        const JobControl& control) {
    const OriginalKeys keys = original_keys(original.path, original.modified_seconds, original.size);
    const std::string path = rendition_path(folder, keys, box);
    if (auto kept = read_file(path, 16 * 1024 * 1024); kept.ok() && !kept.value().empty())
        return {ThumbnailKind::Thumbnail, std::move(kept).value()};

    // The next cache size only when the picture is so tall or wide that this one leaves the box
    // short on its other side; most pictures are covered by the first.
    const std::vector<int> sizes = cache_sizes_for(box);
    for (size_t index = 0; index < sizes.size(); ++index) {
        const ThumbnailOutcome source = find_or_make_thumbnail(cache, original, sizes[index], limits, control);
        if (source.kind != ThumbnailKind::Thumbnail)
            return {source.kind, {}, source.refusal};
        MadeWebp made = webp_of(source.png, box, index + 1 == sizes.size());
        if (!made.readable)
            return {ThumbnailKind::Unreadable, {}, {}};
        if (made.webp.empty())
            continue;
        // A rendition that cannot be kept is still answered; the next request makes it again.
        // Private like the shared cache: the library's pictures are nobody else's.
        if (g_mkdir_with_parents(parent_path(path).c_str(), 0700) == 0)
            (void)write_file_atomically(path, made.webp);
        return {ThumbnailKind::Thumbnail, std::move(made.webp), {}};
    }
    return {ThumbnailKind::Unreadable, {}, {}};
}

RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, RenditionBox box) {
    const ImageLimits& limits = process_image_limits();
    const JobControl control(limits.time);
    return find_or_make_rendition(cache, folder, original, box, limits, control);
}

}  // namespace fig

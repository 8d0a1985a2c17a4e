#include "thumbs/rendition.h"

#include <glib.h>
#include <vips/vips.h>

#include <cstdlib>

#include "common/files.h"
#include "thumbs/thumbnail_maker.h"

namespace fig {
namespace {

// WebP at this quality is about a tenth of the PNG's bytes and decodes several times faster;
// at card size no difference shows.
constexpr int webp_quality = 80;

int freedesktop_size_for(int size) {
    for (const int candidate : thumbnail_sizes)
        if (candidate >= size)
            return candidate;
    return thumbnail_sizes.back();
}

std::string webp_of(const std::string& png, int size) {
    start_image_library();
    VipsImage* image = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(png.data()), png.size(), &image, size, "size", VIPS_SIZE_DOWN,
                              nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    void* buffer = nullptr;
    size_t length = 0;
    const int saved = vips_webpsave_buffer(image, &buffer, &length, "Q", webp_quality, "strip", TRUE, nullptr);
    g_object_unref(image);
    if (saved != 0) {
        vips_error_clear();
        return {};
    }
    std::string webp(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return webp;
}

}  // namespace

bool is_rendition_size(int pixels) {
    return pixels >= smallest_rendition && pixels <= largest_rendition && pixels % rendition_step == 0;
}

std::string default_rendition_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache && cache[0] == '/' ? cache : join_path(g_get_home_dir(), ".cache");
    return join_path(join_path(base, "morvaleth-figurarium"), "renditions");
}

std::string rendition_path(const std::string& folder, const OriginalKeys& keys, int size) {
    std::string name = thumbnail_file_name(keys.uri + "\n" + std::to_string(keys.modified_seconds) + "\n" +
                                           std::to_string(keys.size));
    name.replace(name.size() - 4, 4, ".webp");
    return join_path(join_path(folder, std::to_string(size)), name);
}

RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, int size, const ImageLimits& limits,
                                        const JobControl& control) {
    const OriginalKeys keys = original_keys(original.path, original.modified_seconds, original.size);
    const std::string path = rendition_path(folder, keys, size);
    if (auto kept = read_file(path, 16 * 1024 * 1024); kept.ok() && !kept.value().empty())
        return {ThumbnailKind::Thumbnail, std::move(kept).value()};

    const ThumbnailOutcome source = find_or_make_thumbnail(cache, original, freedesktop_size_for(size), limits, control);
    if (source.kind != ThumbnailKind::Thumbnail)
        return {source.kind, {}, source.refusal};
    std::string webp = webp_of(source.png, size);
    if (webp.empty())
        return {ThumbnailKind::Unreadable, {}, {}};
    // A rendition that cannot be kept is still answered; the next request makes it again.
    // Private like the shared cache: the library's pictures are nobody else's.
    if (g_mkdir_with_parents(parent_path(path).c_str(), 0700) == 0)
        (void)write_file_atomically(path, webp);
    return {ThumbnailKind::Thumbnail, std::move(webp), {}};
}

RenditionOutcome find_or_make_rendition(const ThumbnailCache& cache, const std::string& folder,
                                        const OriginalFile& original, int size) {
    const ImageLimits& limits = process_image_limits();
    const JobControl control(limits.time);
    return find_or_make_rendition(cache, folder, original, size, limits, control);
}

}  // namespace fig

/*
 * Keeps thumbnails and failure markers in the shared cache, keyed by the original's file URI,
 * whole-second modification time and byte size. thumbnail_text writes those keys into a PNG, and
 * the file name is the MD5 of the URI under a folder per size, or under the program's own fail
 * folder. Reads open the entry once, check its keys through read_png_text and text_matches, and
 * only then read the bytes. Writes make any missing folders 0700, write a temporary file beside
 * the entry and rename it over the entry.
 */
#include "thumbs/thumbnail_cache.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/system_error.h"

namespace fig {
namespace {

// Programs that fail on a file record it in their own folder: another program's decoder
// may well read it.
constexpr std::string_view failure_folder = "fail/morvaleth-figurarium";

// Any size other than 128, 256 or 512 lands in xx-large: 1024 does, and so would 300.
std::string_view size_folder_name(int size) {
    switch (size) {
    case 128: return "normal";
    case 256: return "large";
    case 512: return "x-large";
    default: return "xx-large";
    }
}

// The whole text must be a number: "12a", "" and " 12" all give nullopt, because from_chars
// accepts no leading spaces or plus sign and the end must reach the last byte.
template <typename Number>
std::optional<Number> parse_decimal(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool text_matches(const PngText& text, const OriginalKeys& keys) {
    const auto uri = png_text_value(text, "Thumb::URI");
    const auto modified = png_text_value(text, "Thumb::MTime");
    if (!uri || !modified || *uri != keys.uri)
        return false;
    // Some writers record the time with a fraction; the standard's unit is whole seconds.
    const std::string seconds = modified->substr(0, modified->find('.'));
    // "12.5" is cut to "12", and a value without a dot is kept whole, since find gives npos and
    // substr then takes everything.
    if (parse_decimal<int64_t>(seconds) != keys.modified_seconds)
        return false;
    // An entry without Thumb::Size matches on URI and time alone. A size that is present but
    // unparsable gives nullopt, which never equals keys.size.
    if (const auto size = png_text_value(text, "Thumb::Size"))
        return parse_decimal<uint64_t>(*size) == keys.size;
    return true;
}

// mkdir -p with the standard's 0700 for every folder made; folders already there are left
// as they are.
Result<void> create_private_folders(const std::string& path) {
    // An existing folder ends the recursion early. The parent != path check stops it where
    // parent_path gives back the same path.
    if (is_directory(path))
        return {};
    const std::string parent = parent_path(path);
    if (parent != path)
        TRY(create_private_folders(parent));
    // EEXIST is accepted because another program may make the same folder between the is_directory
    // check and this call.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return make_error(system_message(errno));
    return {};
}

Result<void> write_all(int descriptor, std::string_view contents) {
    size_t written = 0;
    while (written < contents.size()) {
        // write may take fewer bytes than asked, so the loop resumes at the offset reached and
        // retries after EINTR.
        const ssize_t count = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return make_error(system_message(errno));
        written += static_cast<size_t>(count);
    }
    return {};
}

// No fsync, unlike the library's own files: this is a cache. A thumbnail lost or cut
// short by a crash fails its key check or its decoding and is simply made again.
Result<void> replace_cache_file(const std::string& path, std::string_view contents) {
    TRY(create_private_folders(parent_path(path)));
    // The temporary file sits in the entry's own folder so that rename stays within one
    // filesystem. The leading dot hides it from listings, and mkostemp replaces the XXXXXX.
    std::string temporary = join_path(parent_path(path), "." + file_name_of(path) + ".XXXXXX");
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (descriptor < 0)
        return make_error(system_message(errno));
    auto written = write_all(descriptor, contents);
    // A close error is reported only when writing succeeded, so the first error is the one
    // returned.
    if (::close(descriptor) != 0 && written.ok())
        written = make_error(system_message(errno));
    if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = make_error(system_message(errno));
    // On any failure the temporary file is removed and the old entry stays in place.
    if (!written.ok())
        ::unlink(temporary.c_str());
    return written;
}

std::optional<std::string> read_descriptor(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    // The size comes from fstat: a file that shrinks meanwhile makes pread return 0 and so
    // nullopt, one that grows is read only to its old length, and an empty file gives an empty
    // string.
    std::string contents(static_cast<size_t>(status.st_size), '\0');
    size_t got = 0;
    while (got < contents.size()) {
        const ssize_t count = ::pread(descriptor, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        got += static_cast<size_t>(count);
    }
    return contents;
}

}  // namespace

bool is_thumbnail_size(int pixels) {
    return std::find(thumbnail_sizes.begin(), thumbnail_sizes.end(), pixels) != thumbnail_sizes.end();
}

std::string file_uri_for_path(const std::string& path) {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return "file://" + path;  // only for a relative path, which no caller passes
    std::string result(uri);
    g_free(uri);
    return result;
}

OriginalKeys original_keys(const std::string& path, int64_t modified_seconds, uint64_t size) {
    return {file_uri_for_path(path), modified_seconds, size};
}

PngText thumbnail_text(const OriginalKeys& keys) {
    return {{"Thumb::URI", keys.uri},
            {"Thumb::MTime", std::to_string(keys.modified_seconds)},
            {"Thumb::Size", std::to_string(keys.size)},
            {"Software", "Morvaleth Figurarium"}};
}

std::string thumbnail_file_name(std::string_view uri) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(uri.data()), uri.size());
    std::string name(digest);
    g_free(digest);
    return name + ".png";
}

std::string default_thumbnail_folder() {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored. An unset or empty HOME falls back to /tmp.
    if (cache_home && cache_home[0] == '/')
        return join_path(cache_home, "thumbnails");
    const char* home = std::getenv("HOME");
    return join_path(join_path(home && home[0] ? home : "/tmp", ".cache"), "thumbnails");
}

ThumbnailCache::ThumbnailCache(std::string folder) : folder_(std::move(folder)) {}

std::string ThumbnailCache::thumbnail_path(const OriginalKeys& keys, int size) const {
    return join_path(join_path(folder_, size_folder_name(size)), thumbnail_file_name(keys.uri));
}

std::string ThumbnailCache::failure_path(const OriginalKeys& keys) const {
    return join_path(join_path(folder_, failure_folder), thumbnail_file_name(keys.uri));
}

// The descriptor is closed before the comparison, since only the parsed text is needed.
bool entry_matches(const std::string& path, const OriginalKeys& keys) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const auto text = read_png_text(descriptor);
    ::close(descriptor);
    return text && text_matches(*text, keys);
}

std::optional<std::string> ThumbnailCache::read_valid_thumbnail(const OriginalKeys& keys, int size) const {
    // One descriptor for the check and the read: a thumbnail renamed over this one in
    // between cannot mix the keys of one with the pixels of another.
    const int descriptor = ::open(thumbnail_path(keys, size).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::string> contents;
    // The bytes are read only after the keys match. read_descriptor uses pread from offset 0, so
    // how far read_png_text went does not matter.
    if (const auto text = read_png_text(descriptor); text && text_matches(*text, keys))
        contents = read_descriptor(descriptor);
    ::close(descriptor);
    return contents;
}

bool ThumbnailCache::has_valid_thumbnail(const OriginalKeys& keys, int size) const {
    return entry_matches(thumbnail_path(keys, size), keys);
}

bool ThumbnailCache::has_valid_failure(const OriginalKeys& keys) const {
    return entry_matches(failure_path(keys), keys);
}

Result<void> ThumbnailCache::store_thumbnail(const OriginalKeys& keys, int size, std::string_view png) const {
    return replace_cache_file(thumbnail_path(keys, size), png);
}

Result<void> ThumbnailCache::store_failure(const OriginalKeys& keys, std::string_view png) const {
    return replace_cache_file(failure_path(keys), png);
}

}  // namespace fig

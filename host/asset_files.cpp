/*
 * Supports serving library files. decode_asset_path turns the encoded part of an asset address
 * into a checked absolute path; open_asset_below_root opens it through
 * open_regular_file_below_root and wraps the descriptor in a shared AssetFile. resolve_range and
 * content_range_value turn a Range header into the bytes to send and the matching Content-Range
 * value. An AssetFile owns its descriptor, closes it when destroyed, and reads by offset with
 * pread, so ranges are read without a shared file position.
 */
#include "host/asset_files.h"

#include <cstdio>

#include <cerrno>
#include <climits>
#include <unistd.h>

#include "common/asset_url.h"
#include "common/resolved_paths.h"
#include "host/mime_types.h"

namespace fig {
namespace {

// Digits only; values beyond what uint64_t holds saturate, which every caller treats as
// "past the end".
std::optional<uint64_t> parse_number(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        const uint64_t next = value * 10 + static_cast<uint64_t>(digit - '0');
        // The value is tested before the multiply: up to (UINT64_MAX - 9) / 10 leaves room for any
        // digit, while anything above saturates and stays saturated, so "99999999999999999999"
        // gives UINT64_MAX.
        value = (value > (UINT64_MAX - 9) / 10) ? UINT64_MAX : next;
    }
    return value;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool starts_with_bytes_unit(std::string_view text) {
    static constexpr std::string_view unit = "bytes=";
    if (text.size() < unit.size())
        return false;
    for (size_t index = 0; index < unit.size(); ++index) {
        const char character = text[index];
        // Only ASCII A-Z are folded, so "Bytes=" and "BYTES=" match and every other byte must
        // equal the unit exactly.
        const char lower = (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
        if (lower != unit[index])
            return false;
    }
    return true;
}

}  // namespace

Result<std::string> decode_asset_path(std::string_view encoded) {
    // The checks run after decoding, so an encoded "%2E%2E" component or "%00" is refused like a
    // literal one.
    std::string path = TRY(percent_decode(encoded));
    if (path.empty() || path[0] != '/')
        return make_error("Asset path is not absolute");
    if (path.find('\0') != std::string::npos)
        return make_error("Asset path contains a NUL byte");
    if (has_dot_component(path))
        return make_error("Asset path contains a relative component");
    return path;
}

AssetFile::AssetFile(int descriptor, FileIdentity identity, std::string path)
    : descriptor_(descriptor), size_(identity.size), modified_ns_(identity.modified_ns), path_(std::move(path)) {}

std::string AssetFile::entity_tag() const {
    char tag[64];
    // Size and modification time in hex, inside double quotes: size 255 with modified_ns 16 gives
    // "ff-10" quoted. Two 64-bit values need at most 35 characters.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(size_),
                  static_cast<unsigned long long>(modified_ns_));
    return tag;
}

// Closes the descriptor taken from open_asset_below_root; copying is deleted, so no two objects
// close the same one.
AssetFile::~AssetFile() { ::close(descriptor_); }

std::string_view AssetFile::content_type() const { return mime_type_for(path_); }

ssize_t AssetFile::read_at(uint64_t offset, char* buffer, size_t count) const {
    for (;;) {
        const ssize_t result = ::pread(descriptor_, buffer, count, static_cast<off_t>(offset));
        // A read interrupted by a signal is retried; any other result, a short read included, is
        // returned as it is.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

AssetOpening open_asset_below_root(const std::string& path, const std::optional<std::string>& root) {
    FileBelowRoot opened = open_regular_file_below_root(path, root);
    // Any status but Found is passed on with no file; AssetStatus is BelowRootStatus, so nothing
    // needs translating.
    if (opened.status != BelowRootStatus::Found)
        return {opened.status, nullptr};
    return {AssetStatus::Found,
            std::make_shared<AssetFile>(opened.descriptor, opened.identity, std::move(opened.path))};
}

ByteRange resolve_range(std::string_view range_header, uint64_t size) {
    const ByteRange whole{RangeKind::Whole, 0, size};
    const ByteRange unsatisfiable{RangeKind::Unsatisfiable, 0, 0};
    const std::string_view header = trim(range_header);
    if (!starts_with_bytes_unit(header))
        return whole;
    // 6 is the length of "bytes="; a ',' anywhere means several ranges, which are answered with
    // the whole file.
    const std::string_view range_text = trim(header.substr(6));
    if (range_text.find(',') != std::string_view::npos)
        return whole;
    const size_t dash = range_text.find('-');
    if (dash == std::string_view::npos)
        return whole;
    const std::string_view first_text = trim(range_text.substr(0, dash));
    const std::string_view last_text = trim(range_text.substr(dash + 1));

    if (first_text.empty()) {
        const auto suffix = parse_number(last_text);
        if (!suffix)
            return whole;
        // For a 1000-byte file "-200" gives offset 800 and length 200; "-5000" is cut to the whole
        // file, still a Partial range from 0.
        if (*suffix == 0 || size == 0)
            return unsatisfiable;
        const uint64_t length = *suffix < size ? *suffix : size;
        return {RangeKind::Partial, size - length, length};
    }
    const auto first = parse_number(first_text);
    if (!first)
        return whole;
    uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        const auto asked_last = parse_number(last_text);
        // A LAST before FIRST, as in "5-2", makes the header ignored; a LAST past the end is cut,
        // so "100-99999" on 1000 bytes ends at 999.
        if (!asked_last || *asked_last < *first)
            return whole;
        if (*asked_last < last)
            last = *asked_last;
    }
    // Tested after LAST, so "1000-" on 1000 bytes and any range of an empty file are
    // unsatisfiable; "100-" on 1000 bytes gives offset 100 and length 900.
    if (*first >= size)
        return unsatisfiable;
    return {RangeKind::Partial, *first, last - *first + 1};
}

std::string content_range_value(const ByteRange& range, uint64_t size) {
    if (range.kind == RangeKind::Unsatisfiable)
        return "bytes */" + std::to_string(size);
    // The end is inclusive: offset 800, length 200 and size 1000 give "bytes 800-999/1000".
    return "bytes " + std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1) + "/" +
           std::to_string(size);
}

}  // namespace fig

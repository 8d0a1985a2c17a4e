#pragma once
// Serving library files to the page, shared by every host: the path an asset address names,
// the check that it lies below the library root, and byte ranges for seeking media.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/file_below_root.h"
#include "common/result.h"

namespace fig {

// The absolute path named by the percent-encoded part of an asset address (what follows
// "asset://localhost/" or "/asset/"). Refused: bad escapes, a path that is not absolute, a
// NUL byte, and "." or ".." components, however they were encoded.
Result<std::string> decode_asset_path(std::string_view encoded);

// An open regular file. The descriptor stays open for the object's life, so a response can
// stream from it after the checks without the path being looked up again.
class AssetFile {
public:
    AssetFile(int descriptor, FileIdentity identity, std::string path);
    ~AssetFile();
    AssetFile(const AssetFile&) = delete;
    AssetFile& operator=(const AssetFile&) = delete;

    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    int descriptor() const { return descriptor_; }
    uint64_t modified_ns() const { return modified_ns_; }
    // A strong validator for this version of the file ("size-mtime" in hex, quoted), so a
    // reload revalidates with If-None-Match and gets 304 without a body.
    std::string entity_tag() const;
    std::string_view content_type() const;
    // Up to count bytes from offset; 0 at the end of the file, -1 with errno on failure.
    ssize_t read_at(uint64_t offset, char* buffer, size_t count) const;

private:
    int descriptor_;
    uint64_t size_;
    uint64_t modified_ns_;
    std::string path_;
};

using AssetStatus = BelowRootStatus;

struct AssetOpening {
    AssetStatus status = AssetStatus::NotFound;
    std::shared_ptr<AssetFile> file;  // set when Found
};

// Opens path when, with every symbolic link resolved, it is a regular file strictly below
// the resolved library root. No root: Forbidden. Outside the root: Forbidden. Missing, not
// a regular file, or unreadable: NotFound.
AssetOpening open_asset_below_root(const std::string& path, const std::optional<std::string>& root);

enum class RangeKind { Whole, Partial, Unsatisfiable };

struct ByteRange {
    RangeKind kind = RangeKind::Whole;
    uint64_t offset = 0;
    uint64_t length = 0;
};

// The bytes a Range header asks of a file of size bytes. Understood: one "bytes=" range in
// the forms FIRST-LAST, FIRST- and -SUFFIX; a LAST past the end is cut to the end. A first
// byte at or past the end (or an empty suffix, or any range of an empty file) cannot be
// satisfied. An empty, malformed or multi-range header is ignored: the whole file.
ByteRange resolve_range(std::string_view range_header, uint64_t size);

// "bytes FIRST-LAST/SIZE" for a partial answer, "bytes */SIZE" for an unsatisfiable one.
std::string content_range_value(const ByteRange& range, uint64_t size);

}  // namespace fig

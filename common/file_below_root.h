#pragma once
// The one rule for reading library files on the page's behalf: a regular file strictly below
// the library root once every symbolic link is resolved. Both hosts serve assets through it,
// and commands that read an image the page names use it too.
#include <cstdint>
#include <optional>
#include <string>

namespace fig {

// What identifies one version of a file: its size and modification time in nanoseconds.
struct FileIdentity {
    uint64_t size = 0;
    uint64_t modified_ns = 0;

    bool operator==(const FileIdentity&) const = default;
};

enum class BelowRootStatus { Found, Forbidden, NotFound };

struct FileBelowRoot {
    BelowRootStatus status = BelowRootStatus::NotFound;
    int descriptor = -1;  // open for reading when Found; the caller closes it
    FileIdentity identity;
    std::string path;  // as asked, or with links resolved when the slow check ran
};

// Opens path when, with every symbolic link resolved, it is a regular file strictly below
// the resolved root. No root: Forbidden. Outside the root: Forbidden. Missing, not a regular
// file, or unreadable: NotFound.
FileBelowRoot open_regular_file_below_root(const std::string& path, const std::optional<std::string>& root);

}  // namespace fig

#include "common/file_below_root.h"

#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/resolved_paths.h"

namespace fig {
namespace {

// Both opens below are non-blocking, so that a named pipe is refused at once rather than
// holding the serving thread until a writer comes; regular files ignore the flag.
// The quick way for the common case, a path spelt below the root as stored: the kernel
// resolves it beneath the root folder (RESOLVE_BENEATH), refusing any link or ".." that
// would lead out, in one call and without a window between check and open. Anything it
// does not open is left to the full check with every link resolved.
std::optional<int> open_spelt_beneath(std::string_view root, const std::string& path) {
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    const size_t prefix = root == "/" ? 0 : root.size();
    if (path.size() <= prefix + 1 || path.compare(0, prefix, root) != 0 || path[prefix] != '/')
        return std::nullopt;
    const int root_descriptor = ::open(std::string(root).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_descriptor < 0)
        return std::nullopt;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, root_descriptor, path.c_str() + prefix + 1, &how, sizeof how);
    ::close(root_descriptor);
    if (descriptor < 0)
        return std::nullopt;
    return static_cast<int>(descriptor);
}

std::optional<FileIdentity> regular_file_identity(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const uint64_t modified_ns =
        static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(status.st_mtim.tv_nsec);
    return FileIdentity{static_cast<uint64_t>(status.st_size), modified_ns};
}

FileBelowRoot found_or_closed(int descriptor, std::string path) {
    const auto identity = regular_file_identity(descriptor);
    if (!identity) {
        ::close(descriptor);
        return {BelowRootStatus::NotFound};
    }
    return {BelowRootStatus::Found, descriptor, *identity, std::move(path)};
}

}  // namespace

FileBelowRoot open_regular_file_below_root(const std::string& path, const std::optional<std::string>& root) {
    if (!root || root->empty())
        return {BelowRootStatus::Forbidden};
    if (const auto descriptor = open_spelt_beneath(*root, path))
        return found_or_closed(*descriptor, path);
    const auto resolved_root = resolved_path(*root);
    if (!resolved_root)
        return {BelowRootStatus::Forbidden};
    const auto resolved = resolved_path(path);
    if (!resolved)
        return {BelowRootStatus::NotFound};
    if (!is_strictly_below(*resolved, *resolved_root))
        return {BelowRootStatus::Forbidden};
    // The resolved path has no links left; O_NOFOLLOW keeps a link swapped in since then
    // from leading the open elsewhere.
    const int descriptor = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return {BelowRootStatus::NotFound};
    return found_or_closed(descriptor, *resolved);
}

}  // namespace fig

/*
 * Copies one regular file through a temporary file in the destination's folder, then gives it its
 * final name by rename, either replacing the old file or trying numbered names until one is free.
 * copy_contents moves the bytes with copy_file_range. While no byte has moved yet, it falls back
 * to sendfile and then to read and write when the kernel refuses a method. Descriptor closes files
 * on early returns, and release hands the temporary's descriptor back so that its close can be
 * checked.
 */
#include "fileactions/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/files.h"
#include "common/leftovers.h"
#include "common/system_error.h"

namespace fig {
namespace {

// Each kernel copy call asks for at most 64 MiB; copy_contents repeats the call until it reports
// 0.
constexpr size_t chunk_size = 64 * 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    // After release the destructor closes nothing, so the caller's own close is the only one.
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

enum class Transfer { CopyFileRange, SendFile, ReadWrite };

// One step of the copy: bytes moved, 0 at the end of the source, -1 with errno on failure.
ssize_t transfer_step(Transfer method, int from, int to) {
    switch (method) {
    case Transfer::CopyFileRange: return ::copy_file_range(from, nullptr, to, nullptr, chunk_size, 0);
    case Transfer::SendFile: return ::sendfile(to, from, nullptr, chunk_size);
    case Transfer::ReadWrite: break;
    }
    // Only for files the kernel will not copy for us (some special file systems).
    char buffer[64 * 1024];
    const ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count <= 0)
        return count;
    ssize_t written = 0;
    while (written < count) {
        const ssize_t step = ::write(to, buffer + written, static_cast<size_t>(count - written));
        if (step < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        written += step;
    }
    return count;
}

// These errors mean a method cannot serve this pair of files, not that the data went wrong, so
// another method may work.
bool may_try_next_method(int error_number) {
    return error_number == EXDEV || error_number == EINVAL || error_number == ENOSYS ||
           error_number == EOPNOTSUPP || error_number == EBADF;
}

Result<void> copy_contents(int from, int to) {
    Transfer method = Transfer::CopyFileRange;
    bool moved_any = false;
    while (true) {
        const ssize_t count = transfer_step(method, from, to);
        if (count > 0) {
            moved_any = true;
            continue;
        }
        if (count == 0)
            return {};
        if (errno == EINTR)
            continue;
        // Falling back is only safe before a method has written anything.
        if (!moved_any && method != Transfer::ReadWrite && may_try_next_method(errno)) {
            method = method == Transfer::CopyFileRange ? Transfer::SendFile : Transfer::ReadWrite;
            continue;
        }
        return make_error(system_message(errno));
    }
}

enum class SameName { Replace, KeepBoth };

// Far more than anyone drops of one name; past it the copy fails rather than search on.
constexpr int maximum_free_name_number = 10000;

Result<std::string> copy_file(const std::string& source, const std::string& destination, SameName same_name) {
    // O_NONBLOCK keeps a named pipe from blocking the open; it is refused just below.
    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (from.get() < 0)
        return make_error(system_message(errno));
    struct stat source_status {};
    if (::fstat(from.get(), &source_status) != 0)
        return make_error(system_message(errno));
    if (S_ISDIR(source_status.st_mode))
        return make_error(system_message(EISDIR));
    // Only regular files pass; the fcntl after this check clears O_NONBLOCK (and the other status
    // flags), so reads block as usual.
    if (!S_ISREG(source_status.st_mode))
        return make_error("Not a regular file");
    ::fcntl(from.get(), F_SETFL, 0);

    struct stat destination_status {};
    // The same device and inode mean source and destination are one file; its name is answered and
    // nothing is written, so keep-both never stores a second copy of a file next to itself.
    if (::stat(destination.c_str(), &destination_status) == 0 && destination_status.st_dev == source_status.st_dev &&
        destination_status.st_ino == source_status.st_ino)
        return file_name_of(destination);

    // The temporary file lives in the destination's folder so the final rename or link stays on
    // one file system; mkostemp fills in the six X's.
    std::string temporary = join_path(parent_path(destination), std::string(temporary_name_prefix) + "copy-XXXXXX");
    Descriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (to.get() < 0)
        return make_error(system_message(errno));
    const auto discard = [&](int error_number) -> Result<std::string> {
        ::close(to.release());
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    };
    // From here on, every failure closes and removes the temporary file, so no partial file is
    // left; discard does this for errors given as errno.
    if (auto copied = copy_contents(from.get(), to.get()); !copied.ok()) {
        ::close(to.release());
        ::unlink(temporary.c_str());
        return std::move(copied).take_error();
    }
    // Only the permission bits are carried over; the mask 0777 drops the setuid, setgid and sticky
    // bits.
    if (::fchmod(to.get(), source_status.st_mode & 0777) != 0)
        return discard(errno);
    if (::fsync(to.get()) != 0)
        return discard(errno);
    // close can report a write error, so it is checked here instead of being left to the
    // destructor.
    if (::close(to.release()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    std::string stored = file_name_of(destination);
    if (same_name == SameName::KeepBoth) {
        // On failure move_to_free_name removes the temporary file itself, so TRY may return
        // directly.
        stored = TRY(move_to_free_name(temporary, parent_path(destination), stored));
    } else if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    remove_stale_leftovers(parent_path(destination));
    return stored;
}

}  // namespace

// E.g. ("a.png", 2) gives "a (2).png"; ("x.tar.gz", 3) gives "x.tar (3).gz", since only the last
// dot splits; ("notes", 2) gives "notes (2)".
std::string numbered_name(std::string_view name, int number) {
    if (number <= 1)
        return std::string(name);
    // A leading dot is part of the stem: ".hidden" has no extension.
    const size_t dot = name.rfind('.');
    const size_t split = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
    return std::string(name.substr(0, split)) + " (" + std::to_string(number) + ")" + std::string(name.substr(split));
}

Result<std::string> move_to_free_name(const std::string& temporary, const std::string& folder, std::string_view name) {
    // Number 1 is the name itself, so a free name is taken unchanged; at most 10000 names are
    // tried.
    for (int number = 1; number <= maximum_free_name_number; ++number) {
        const std::string candidate = numbered_name(name, number);
        const std::string target = join_path(folder, candidate);
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        int error_number = errno;
        // File systems without RENAME_NOREPLACE: a hard link is never made over a name either.
        if (error_number == EINVAL || error_number == ENOSYS) {
            if (::link(temporary.c_str(), target.c_str()) == 0) {
                ::unlink(temporary.c_str());
                return candidate;
            }
            error_number = errno;
        }
        // Only a taken name leads to the next number; any other error ends the search.
        if (error_number != EEXIST) {
            ::unlink(temporary.c_str());
            return make_error(system_message(error_number));
        }
    }
    ::unlink(temporary.c_str());
    return make_error(system_message(EEXIST));
}

Result<void> copy_file_replacing(const std::string& source, const std::string& destination) {
    TRY(copy_file(source, destination, SameName::Replace));
    return {};
}

Result<std::string> copy_file_keeping_both(const std::string& source, const std::string& destination) {
    return copy_file(source, destination, SameName::KeepBoth);
}

}  // namespace fig

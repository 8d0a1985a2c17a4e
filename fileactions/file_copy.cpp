#include "fileactions/file_copy.h"

#include <cerrno>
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

}  // namespace

Result<void> copy_file_replacing(const std::string& source, const std::string& destination) {
    // O_NONBLOCK keeps a named pipe from blocking the open; it is refused just below.
    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (from.get() < 0)
        return make_error(system_message(errno));
    struct stat source_status {};
    if (::fstat(from.get(), &source_status) != 0)
        return make_error(system_message(errno));
    if (S_ISDIR(source_status.st_mode))
        return make_error(system_message(EISDIR));
    if (!S_ISREG(source_status.st_mode))
        return make_error("Not a regular file");
    ::fcntl(from.get(), F_SETFL, 0);

    struct stat destination_status {};
    if (::stat(destination.c_str(), &destination_status) == 0 && destination_status.st_dev == source_status.st_dev &&
        destination_status.st_ino == source_status.st_ino)
        return {};

    std::string temporary = join_path(parent_path(destination), std::string(temporary_name_prefix) + "copy-XXXXXX");
    Descriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (to.get() < 0)
        return make_error(system_message(errno));
    const auto discard = [&](int error_number) -> Result<void> {
        ::close(to.release());
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    };
    if (auto copied = copy_contents(from.get(), to.get()); !copied.ok()) {
        ::close(to.release());
        ::unlink(temporary.c_str());
        return copied;
    }
    if (::fchmod(to.get(), source_status.st_mode & 0777) != 0)
        return discard(errno);
    if (::fsync(to.get()) != 0)
        return discard(errno);
    if (::close(to.release()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    remove_stale_leftovers(parent_path(destination));
    return {};
}

}  // namespace fig

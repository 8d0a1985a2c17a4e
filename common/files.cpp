/*
 * Provides shared file-system steps: path text helpers, temporary names, an atomic write through a
 * flushed temporary renamed into place, a size-capped read of a regular file, and folder creation
 * with parents. Every failure becomes an error carrying the system's text for the errno involved.
 * Temporary names come from temporary_path_in, and a successful write ends by calling
 * remove_stale_leftovers on the folder.
 */
#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "common/leftovers.h"
#include "common/system_error.h"

namespace fig {
namespace {

// Ten characters, each one of the 36 in alphabet; sizeof counts the closing NUL, hence the minus
// one. Each thread seeds its own generator once, so no generator state is shared between threads.
std::string random_suffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(10, 'x');
    for (char& character : suffix)
        character = alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

// write may take fewer bytes than asked, so it is called again from where it stopped. An
// interrupted call is retried, and any other failure ends the loop with its text.
Result<void> write_all(int descriptor, std::string_view contents) {
    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return make_error(system_message(errno));
        }
        written += static_cast<size_t>(count);
    }
    return {};
}

}  // namespace

// For folder "/lib" and kind "tmp" this gives "/lib/.figurarium-tmp-" followed by ten random
// characters.
std::string temporary_path_in(std::string_view folder, std::string_view kind) {
    std::string name(temporary_name_prefix);
    name += kind;
    name += '-';
    name += random_suffix();
    return join_path(folder, name);
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Works on the text alone, with no lookup: "a/b/c" gives "a/b", "/x" gives "/", and a bare "name"
// gives ".".
std::string parent_path(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string file_name_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool is_directory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool path_exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

Result<void> write_file_atomically(const std::string& path, std::string_view contents, Overwrite overwrite) {
    const std::string folder = parent_path(path);
    std::string temporary;
    int descriptor = -1;
    // The temporary sits in the same folder, so the rename stays on one file system. O_EXCL turns
    // a name clash into EEXIST, which draws a new name for up to 16 tries; any other open failure
    // ends the call.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = temporary_path_in(folder, "tmp");
        // 0666 lets the process umask decide the final mode, as for any new file.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return make_error(system_message(errno));
    }
    if (descriptor < 0)
        return make_error(system_message(EEXIST));

    auto fail = [&](int error_number) -> Result<void> {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    };
    if (auto written = write_all(descriptor, contents); !written.ok()) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return written;
    }
    // A replaced file keeps its permissions, but never setuid, setgid or sticky bits, and
    // never those of a link's target: a link is replaced like any file.
    struct stat existing {};
    // lstat looks at a link itself, so a target's mode is never copied, and & 0777 keeps only the
    // permission bits.
    if (overwrite == Overwrite::Yes && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 0777);
    // The data must reach the disk before the rename points the real name at it, or a crash could
    // leave a partial file under that name.
    if (::fsync(descriptor) != 0)
        return fail(errno);
    if (::close(descriptor) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    // RENAME_NOREPLACE makes the rename itself fail with EEXIST when path exists, so there is no
    // gap between a check and the rename.
    const int renamed = overwrite == Overwrite::Yes
        ? ::rename(temporary.c_str(), path.c_str())
        : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return make_error(system_message(error_number));
    }
    remove_stale_leftovers(folder);
    return {};
}

Result<std::string> read_file(const std::string& path, size_t maximum_size) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer, for ever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return make_error(system_message(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error_number = errno;
        ::close(descriptor);
        return make_error(system_message(error_number));
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return make_error(system_message(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return make_error(not_regular_file_message);
    }
    if (static_cast<unsigned long long>(status.st_size) > maximum_size) {
        ::close(descriptor);
        return make_error(system_message(EFBIG));
    }
    std::string contents;
    // The buffer starts at the size fstat gave and grows by 4096 bytes once full, until a read
    // returns end of file. For an unchanging 10000-byte file: 10000 bytes are read, the buffer
    // grows to 14096, the next read returns 0, and the result is cut back to 10000.
    contents.resize(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    while (true) {
        if (filled == contents.size()) {
            if (contents.size() >= maximum_size)
                break;
            contents.resize(contents.size() + 4096);
        }
        const ssize_t count = ::read(descriptor, contents.data() + filled, contents.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int error_number = errno;
            ::close(descriptor);
            return make_error(system_message(error_number));
        }
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    ::close(descriptor);
    contents.resize(filled);
    return contents;
}

Result<void> create_directories(const std::string& path) {
    if (path.empty())
        return make_error(system_message(ENOENT));
    if (is_directory(path))
        return {};
    const std::string parent = parent_path(path);
    // Parents are made first, stopping at "." or "/": "a/b/c" makes "a", then "a/b", then "a/b/c".
    // EEXIST is accepted only when the path is now a folder.
    if (parent != path && parent != "." && parent != "/")
        TRY(create_directories(parent));
    if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && is_directory(path)))
        return make_error(system_message(errno));
    return {};
}

}  // namespace fig

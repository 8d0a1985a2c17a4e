/*
 * Streams a dropped file's bytes into a temporary file inside its target folder, gathering them in
 * a buffer of about a megabyte before each write. commit() flushes, syncs and closes the file,
 * then moves it to a free name; until then the destructor closes and removes the temporary file.
 * open() must succeed before append(), and commit() is the last call, since it leaves the
 * descriptor at -1.
 */
#include "host/http/dropped_uploads.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/system_error.h"
#include "fileactions/file_actions.h"
#include "fileactions/file_copy.h"
#include "fileactions/library_folder.h"

namespace fig {
namespace {

// Bytes arrive a few kilobytes at a time; writing them in larger pieces saves system calls.
constexpr size_t write_size = 1024 * 1024;

}  // namespace

Result<void> check_upload_name(std::string_view name) { return check_dropped_file_name(name); }

Result<std::unique_ptr<UploadedFile>> UploadedFile::open(const std::string& target_folder, std::string_view name) {
    TRY(check_upload_name(name));
    TRY(prepare_folder_in_library(target_folder));
    std::string temporary = join_path(target_folder, std::string(temporary_name_prefix) + "upload-XXXXXX");
    // mkostemp rewrites the trailing XXXXXX in place, so temporary holds the real path afterwards;
    // O_CLOEXEC keeps the descriptor out of spawned programs.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return make_error(system_message(errno));
    // mkostemp makes the file 0600; a dropped file gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    return std::unique_ptr<UploadedFile>(
        new UploadedFile(descriptor, std::move(temporary), target_folder, std::string(name)));
}

UploadedFile::UploadedFile(int descriptor, std::string temporary, std::string folder, std::string name)
    : descriptor_(descriptor), temporary_(std::move(temporary)), folder_(std::move(folder)), name_(std::move(name)) {
    buffer_.reserve(write_size);
}

UploadedFile::~UploadedFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::unlink(temporary_.c_str());
    }
}

Result<void> UploadedFile::flush_buffer() {
    size_t written = 0;
    // A short write leaves the rest for the next turn, which resumes at written; an interrupted
    // write is simply retried.
    while (written < buffer_.size()) {
        const ssize_t count = ::write(descriptor_, buffer_.data() + written, buffer_.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return make_error(system_message(errno));
        }
        written += static_cast<size_t>(count);
    }
    buffer_.clear();
    return {};
}

Result<void> UploadedFile::append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= write_size)
        TRY(flush_buffer());
    return {};
}

Result<std::string> UploadedFile::commit() {
    TRY(flush_buffer());
    if (::fsync(descriptor_) != 0)
        return make_error(system_message(errno));
    const int descriptor = descriptor_;
    // Marking the descriptor taken before closing it keeps the destructor from closing or
    // unlinking it again, so a failed close removes the temporary file here instead.
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
        const int error_number = errno;
        ::unlink(temporary_.c_str());
        return make_error(system_message(error_number));
    }
    return move_to_free_name(temporary_, folder_, name_);
}

}  // namespace fig

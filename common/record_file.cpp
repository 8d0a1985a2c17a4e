/*
 * Implements the record steps. read_record_for_update lstats the path first, so that links and
 * non-regular files are refused before any read. It reports an oversized file as existing but
 * without text. keep_unreadable_record tries dated sibling names, and keep_as links or copies the
 * file into each. write_record checks the size before writing atomically.
 */
#include "common/record_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/local_time.h"
#include "common/system_error.h"

namespace fig {
namespace {

// Whole mebibytes, rounded down: 1572864 bytes gives "1 MiB".
std::string mebibytes(size_t size) { return std::to_string(size / (1024 * 1024)) + " MiB"; }

std::string stem_of(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    // A leading dot is not an extension, so ".hidden" stays whole.
    return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// Where a hard link cannot be made, the bytes are copied; a record too large even for that
// is not replaced at all.
constexpr size_t maximum_copied_record_size = size_t{1} << 30;

Result<void> keep_as(const std::string& path, const std::string& candidate) {
    if (::link(path.c_str(), candidate.c_str()) == 0)
        return {};
    const int error_number = errno;
    // Only errors saying that a hard link cannot be made here fall back to a copy; EEXIST and the
    // rest are returned, so the caller can try the next name.
    if (error_number != EPERM && error_number != EOPNOTSUPP && error_number != EMLINK && error_number != EXDEV)
        return make_error(system_message(error_number));
    const std::string contents = TRY(read_file(path, maximum_copied_record_size));
    return write_file_atomically(candidate, contents, Overwrite::No);
}

}  // namespace

Result<StoredRecord> read_record_for_update(const std::string& path, size_t maximum_size) {
    const std::string name = file_name_of(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // A missing file gives an empty StoredRecord: exists is false and there is no text.
        if (errno == ENOENT)
            return StoredRecord{};
        return make_error(system_message(errno));
    }
    if (S_ISLNK(status.st_mode))
        return make_error(name + " is a symbolic link; the application does not write through links, so it was left unchanged");
    if (!S_ISREG(status.st_mode))
        return make_error(name + " is not a regular file; it was left unchanged");
    StoredRecord record;
    record.exists = true;
    // Too large: exists is set but text stays empty, and the file is not read.
    if (static_cast<unsigned long long>(status.st_size) > maximum_size)
        return record;
    auto text = read_file(path, maximum_size);
    if (!text.ok()) {
        // Swapped since the lstat, or grown past the limit: the same answers as above.
        if (text.error() == system_message(EFBIG))
            return record;
        if (text.error() == system_message(ENOENT))
            return StoredRecord{};
        return std::move(text).take_error();
    }
    record.text = std::move(text).value();
    return record;
}

Result<void> keep_unreadable_record(const std::string& path) {
    const std::string base =
        join_path(parent_path(path), stem_of(file_name_of(path)) + ".unreadable-" + current_local_file_stamp());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The first candidate has no number and later ones add "-1" to "-99", as in
        // "<stem>.unreadable-<stamp>-1.json".
        const std::string candidate = attempt == 0 ? base + ".json" : base + "-" + std::to_string(attempt) + ".json";
        auto kept = keep_as(path, candidate);
        // Only a name collision moves on to the next candidate; success or any other error ends
        // the loop.
        if (kept.ok() || kept.error() != system_message(EEXIST))
            return kept;
    }
    // When all 100 names are taken, the result is the EEXIST message.
    return make_error(system_message(EEXIST));
}

Result<void> check_record_size(const std::string& path, std::string_view text, size_t maximum_size) {
    if (text.size() > maximum_size)
        return make_error(file_name_of(path) + " would be larger than " + mebibytes(maximum_size) +
                          ", more than it may hold; nothing was written");
    return {};
}

Result<void> write_record(const std::string& path, std::string_view text, size_t maximum_size, Overwrite overwrite) {
    TRY(check_record_size(path, text, maximum_size));
    return write_file_atomically(path, text, overwrite);
}

}  // namespace fig

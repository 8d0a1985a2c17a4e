/*
 * Removes index files named "library-<something>.sqlite3" from a folder once neither the file nor
 * its "-wal" log has been modified within the last days days, sparing keep. mark_index_used sets a
 * file's time to now on each open, which keeps it out of reach. Removal goes through
 * ImageIndex::discard, and the ".lock" file beside it is then unlinked.
 */
#include "index/unused_indexes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "common/files.h"
#include "index/image_index.h"

namespace fig {
namespace {

// At least one byte must stand between prefix and suffix, so "library-.sqlite3" (16 bytes = 8 + 8)
// does not match.
bool is_index_file(const std::string& name) {
    static const std::string prefix = "library-";
    static const std::string suffix = ".sqlite3";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// A null times argument sets both times to now, and a link is touched itself rather than its
// target; any failure is ignored.
void mark_index_used(const std::string& file) { ::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW); }

void remove_unused_indexes(const std::string& folder, const std::string& keep, long days) {
    // With days = 90 the cutoff lies 7,776,000 seconds back, and a modification at or after it
    // keeps the file.
    const time_t oldest = ::time(nullptr) - static_cast<time_t>(days) * 24 * 60 * 60;
    std::vector<std::string> names;
    // Names are collected and the listing is closed before anything is removed; a folder that
    // cannot be listed removes nothing.
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (is_index_file(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    for (const std::string& name : names) {
        const std::string file = join_path(folder, name);
        struct stat status {};
        if (file == keep || ::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_mtim.tv_sec >= oldest)
            continue;
        // A log written since the file was last opened means it is in use after all.
        struct stat log {};
        if (::lstat((file + "-wal").c_str(), &log) == 0 && log.st_mtim.tv_sec >= oldest)
            continue;
        ImageIndex::discard(file);
        ::unlink((file + ".lock").c_str());
    }
}

}  // namespace fig

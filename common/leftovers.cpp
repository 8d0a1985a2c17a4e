/*
 * Removes stale leftovers from a folder. remove_stale_leftovers collects the names that carry the
 * temporary prefix and closes the listing before anything is removed, so removals do not disturb
 * readdir. Each name then goes to remove_leftover_if_stale, which checks it again and lstats it
 * without following links. A stale regular file is unlinked directly; a stale folder goes through
 * remove_staged_folder.
 */
#include "common/leftovers.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/files.h"

namespace fig {
namespace {

bool is_stale(const struct stat& status) {
    // Stale means last modified more than stale_leftover_minutes before now (10, so 600 seconds);
    // an entry touched 9 minutes ago stays.
    return status.st_mtime < std::time(nullptr) - stale_leftover_minutes * 60;
}

std::vector<std::string> entry_names(DIR* directory) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// A staged create holds only what create_item put there: empty subfolders, the record and
// perhaps the record's own temporary file. Whatever else someone put in keeps it in place.
void remove_staged_folder(const std::string& path) {
    // O_NOFOLLOW refuses a link standing at path, and every removal below is made relative to this
    // descriptor.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    DIR* directory = ::fdopendir(descriptor);
    if (!directory) {
        ::close(descriptor);
        return;
    }
    for (const std::string& name : entry_names(directory)) {
        // Each entry is tried first as an empty folder; files and non-empty folders fail here and
        // fall through.
        if (::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR) == 0)
            continue;
        // Only the record and our temporary files are unlinked; anything else stays, so the rmdir
        // below fails and the folder is kept.
        if (name == "_meta.json" || is_leftover_name(name))
            ::unlinkat(descriptor, name.c_str(), 0);
    }
    ::closedir(directory);
    ::rmdir(path.c_str());
}

}  // namespace

bool is_leftover_name(std::string_view name) {
    // The name must be strictly longer than the prefix, so the bare prefix is not a leftover.
    return name.size() > temporary_name_prefix.size() && name.substr(0, temporary_name_prefix.size()) == temporary_name_prefix;
}

void remove_leftover_if_stale(const std::string& folder, std::string_view name) {
    if (!is_leftover_name(name))
        return;
    const std::string path = join_path(folder, name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !is_stale(status))
        return;
    if (S_ISREG(status.st_mode))
        ::unlink(path.c_str());
    else if (S_ISDIR(status.st_mode))
        remove_staged_folder(path);
}

void remove_stale_leftovers(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory))
        if (is_leftover_name(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(directory);
    for (const std::string& name : names)
        remove_leftover_if_stale(folder, name);
}

}  // namespace fig

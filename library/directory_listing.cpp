/*
 * Lists a folder's names with the type that readdir records for each. The two tests decide from
 * that type where they can, and call stat, which follows links, only for links and for file
 * systems that report DT_UNKNOWN.
 */
#include "library/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include "common/files.h"

namespace fig {

std::vector<DirectoryEntry> list_directory(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return entries;
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        // Only exactly "." and ".." are skipped; ".hidden" or "..x" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back({name, entry->d_type});
    }
    ::closedir(directory);
    return entries;
}

bool entry_is_directory(const std::string& folder, const DirectoryEntry& entry) {
    if (entry.type == DT_DIR)
        return true;
    // Any other known type, such as a regular file or a pipe, is decided without a stat.
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat status {};
    return ::stat(join_path(folder, entry.name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool entry_is_special_file(const std::string& folder, const DirectoryEntry& entry) {
    switch (entry.type) {
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: return true;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return false;
    }
    struct stat status {};
    // A broken link, or an entry removed since the listing, fails stat and counts as not special.
    if (::stat(join_path(folder, entry.name).c_str(), &status) != 0)
        return false;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

}  // namespace fig

/*
 * Resolves a path to a real absolute folder (an empty path means $HOME, or "/" when HOME is unset
 * or empty), reads its entries and returns them sorted as JSON. Folders come before files; names
 * compare without regard to case, and byte order breaks ties.
 */
#include "host/http/folder_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

#include "common/files.h"
#include "common/system_error.h"
#include "common/utf8.h"

namespace fig {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

struct Entry {
    std::string name;
    bool is_directory = false;
};

bool listed_before(const Entry& left, const Entry& right) {
    if (left.is_directory != right.is_directory)
        return left.is_directory;
    const int folded = ::strcasecmp(left.name.c_str(), right.name.c_str());
    // Names equal when folded, such as "A.txt" and "a.txt", fall back to byte order so the order
    // is total; "A.txt" sorts first because 'A' is below 'a'.
    return folded != 0 ? folded < 0 : left.name < right.name;
}

}  // namespace

Result<Json> list_folder(const std::string& path) {
    std::string wanted = path;
    if (wanted.empty()) {
        const char* home = std::getenv("HOME");
        wanted = home && *home ? home : "/";
    }
    if (wanted[0] != '/')
        return make_error("The path must be absolute");

    // realpath allocates its result with malloc, hence std::free; it fails for a path that does
    // not exist.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(wanted.c_str(), nullptr), &std::free);
    if (!resolved)
        return make_error(system_message(errno));
    const std::string folder(resolved.get());

    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory)
        return make_error(system_message(errno));
    std::vector<Entry> entries;
    while (const dirent* item = ::readdir(directory.get())) {
        const std::string name(item->d_name);
        // Skipping every name that begins with a dot also drops "." and "..".
        if (name.empty() || name[0] == '.' || !is_valid_utf8(name))
            continue;
        // is_directory is asked of the full path, so a link to a folder is listed as a folder.
        entries.push_back({name, is_directory(join_path(folder, name))});
    }
    std::sort(entries.begin(), entries.end(), listed_before);

    Json listed = Json::array();
    for (const Entry& entry : entries)
        listed.push_back(Json{{"name", entry.name}, {"isDirectory", entry.is_directory}});
    Json result = Json::object();
    result["path"] = folder;
    // Only the root has no parent, so it alone gets null.
    result["parent"] = folder == "/" ? Json(nullptr) : Json(parent_path(folder));
    result["entries"] = std::move(listed);
    return result;
}

}  // namespace fig

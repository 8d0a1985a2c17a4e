/*
 * Implements the freedesktop.org trash. move_to_trash picks the trash for the item's device (the
 * home trash or a per-user trash at the mount point) and may first sweep stale orphan records. It
 * then claims a free name by writing the .trashinfo record exclusively and renames the item into
 * files/, dropping the record if that rename fails. restore_trashed finds the same trash from the
 * nearest existing ancestor of the original place, checks that the record names that place, and
 * moves the item back without replacing anything.
 */
#include "fileactions/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <vector>

#include "common/asset_url.h"
#include "common/files.h"
#include "common/leftovers.h"
#include "common/rename_no_replace.h"
#include "common/system_error.h"

namespace fig {
namespace {

constexpr const char* info_suffix = ".trashinfo";

// Where one trash lives: folder holds files/ and info/, and an empty top_folder marks the home
// trash.
struct TrashLocation {
    std::string folder;
    // Path= is relative to this folder for a mount point's trash, absolute for the home trash.
    std::string top_folder;
};

Result<void> make_private_folder(const std::string& path) {
    // Mode 0700 keeps the trash private to the user; a folder that already exists keeps its mode.
    if (::mkdir(path.c_str(), 0700) == 0)
        return {};
    if (errno != EEXIST)
        return make_error(system_message(errno));
    // lstat, so a symbolic link standing where the folder should be is refused even when it points
    // to a folder.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return make_error(system_message(errno));
    if (!S_ISDIR(status.st_mode))
        return make_error(path + " is not a folder");
    return {};
}

Result<void> make_trash_folders(const std::string& trash) {
    // The trash first, because mkdir creates no parents for files/ and info/.
    TRY(make_private_folder(trash));
    TRY(make_private_folder(join_path(trash, "files")));
    TRY(make_private_folder(join_path(trash, "info")));
    return {};
}

std::string data_home() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; with HOME unset or empty the result is /.local/share.
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return join_path(home && *home ? home : "/", ".local/share");
}

// The mount point holding path: the last ancestor on the same device.
std::string mount_point_of(const std::string& path, dev_t device) {
    std::string current = path;
    // Climbs while the parent lies on the same device: for /mnt/usb/a/b with a separate device
    // mounted at /mnt/usb, /mnt has another st_dev, so /mnt/usb is returned. A parent that stat
    // cannot read also ends the climb.
    while (current != "/") {
        const std::string parent = parent_path(current);
        struct stat status {};
        if (::stat(parent.c_str(), &status) != 0 || status.st_dev != device)
            return current;
        current = parent;
    }
    return current;
}

// $topdir/.Trash/$uid when the administrator made $topdir/.Trash a sticky folder (not a
// link), else $topdir/.Trash-$uid.
Result<TrashLocation> mount_trash(const std::string& top) {
    const std::string uid = std::to_string(::getuid());
    const std::string shared = join_path(top, ".Trash");
    struct stat status {};
    // The shared .Trash counts only as a real folder with the sticky bit; if the per-user folder
    // inside cannot be made, .Trash-uid is used instead.
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)) {
        const std::string own = join_path(shared, uid);
        if (make_trash_folders(own).ok())
            return TrashLocation{own, top};
    }
    const std::string own = join_path(top, ".Trash-" + uid);
    TRY(make_trash_folders(own));
    return TrashLocation{own, top};
}

// existing_path must exist; its device decides the trash.
Result<TrashLocation> trash_for(const std::string& existing_path) {
    struct stat item {};
    if (::lstat(existing_path.c_str(), &item) != 0)
        return make_error(system_message(errno));
    // Asking for the home trash also creates it; on a matching device it is used with absolute
    // Path= values.
    const std::string home_trash = TRY(home_trash_folder());
    struct stat home {};
    if (::stat(home_trash.c_str(), &home) == 0 && home.st_dev == item.st_dev)
        return TrashLocation{home_trash, ""};
    return mount_trash(mount_point_of(existing_path, item.st_dev));
}

std::string nearest_existing(std::string path) {
    struct stat status {};
    // Stops at the first ancestor that exists, or at "/"; the device of an existing path chooses
    // the trash.
    while (path != "/" && ::lstat(path.c_str(), &status) != 0)
        path = parent_path(path);
    return path;
}

std::string deletion_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    // Local time with no zone, as "YYYY-MM-DDThh:mm:ss".
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string path_value(const std::string& original, const TrashLocation& trash) {
    if (trash.top_folder.empty())
        return trash_path_escape(original);
    // For a mount trash, Path= is relative to the mount point: with top_folder "/mnt/usb" and
    // original "/mnt/usb/a b", the top and its slash are cut, giving "a%20b". A top of "/" cuts
    // only the slash.
    const std::string top = trash.top_folder == "/" ? "/" : trash.top_folder + "/";
    return trash_path_escape(original.substr(top.size()));
}

std::string info_path(const std::string& trash, const std::string& name) {
    return join_path(join_path(trash, "info"), name + info_suffix);
}

// Claims a free name by creating its record exclusively, so two trashings never share one.
Result<std::string> claim_trash_name(const std::string& trash, const std::string& base, const std::string& contents) {
    // Tries base, then base.2, base.3 and on up to base.9999; a name whose files/ entry exists is
    // skipped and its record is left alone.
    for (int number = 1; number < 10000; ++number) {
        const std::string name = number == 1 ? base : base + "." + std::to_string(number);
        if (path_exists(join_path(join_path(trash, "files"), name)))
            continue;
        // Overwrite::No makes the write fail when the record exists, so two trashings racing for a
        // name cannot both claim it.
        auto written = write_file_atomically(info_path(trash, name), contents, Overwrite::No);
        if (written.ok())
            return name;
        // An error equal to the EEXIST text means the name is taken and the next number is tried;
        // any other error ends the search.
        if (written.error() != system_message(EEXIST))
            return std::move(written).take_error();
    }
    return make_error(system_message(EEXIST));
}

// An info record whose file is not in files/: what a kill between claiming a name and moving
// the file there leaves. The file manager would list it as a trashed file that cannot be
// restored. Once older than any trashing takes, it is removed, but only when it names a
// place at or below keep_below (the library's own trashings; others' are theirs to mend).
void remove_orphan_records(const std::string& trash, const std::string& path_prefix) {
    const std::string info = join_path(trash, "info");
    DIR* directory = ::opendir(info.c_str());
    if (!directory)
        return;
    std::vector<std::string> names;
    // All names are collected and the directory closed before any unlink; a bare ".trashinfo" is
    // skipped.
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.size() > std::string_view(info_suffix).size() && name.ends_with(info_suffix))
            names.emplace_back(name);
    }
    ::closedir(directory);
    const time_t stale = std::time(nullptr) - stale_leftover_minutes * 60;
    for (const std::string& name : names) {
        const std::string trashed = name.substr(0, name.size() - std::string_view(info_suffix).size());
        const std::string record = join_path(info, name);
        struct stat status {};
        // Kept: a record whose file is in files/, one lstat cannot read, one that is not a regular
        // file, or one changed within stale_leftover_minutes.
        if (path_exists(join_path(join_path(trash, "files"), trashed)) || ::lstat(record.c_str(), &status) != 0 ||
            !S_ISREG(status.st_mode) || status.st_mtime >= stale)
            continue;
        const auto contents = read_file(record, 64 * 1024);
        // The leading "\n" lets a Path= on the first line match at a line start; only records
        // whose Path= begins with path_prefix are unlinked, and a failed read keeps the record.
        if (contents.ok() && ("\n" + contents.value()).find("\nPath=" + path_prefix) != std::string::npos)
            ::unlink(record.c_str());
    }
}

}  // namespace

std::string trash_path_escape(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        // The byte < 128 test keeps only ASCII letters and digits, whatever isalnum says about
        // higher bytes in the current locale.
        if (std::isalnum(byte) != 0 && byte < 128) {
            out += character;
        } else if (character == '/' || character == '-' || character == '_' || character == '.' || character == '~') {
            out += character;
        } else {
            // Any other byte becomes '%' and two uppercase hex digits: a space gives "%20".
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

Result<std::string> home_trash_folder() {
    const std::string data = data_home();
    // The data folder and its parents come first, since make_trash_folders creates only the trash
    // and its two subfolders.
    TRY(create_directories(data));
    const std::string trash = join_path(data, "Trash");
    TRY(make_trash_folders(trash));
    return trash;
}

Result<TrashedFile> move_to_trash(const std::string& path, const std::string& sweep_below) {
    const TrashLocation trash = TRY(trash_for(path));
    // The sweep runs before this trashing writes its own record, so that record is never swept.
    if (!sweep_below.empty())
        remove_orphan_records(trash.folder, path_value(join_path(sweep_below, ""), trash));
    const std::string contents =
        "[Trash Info]\nPath=" + path_value(path, trash) + "\nDeletionDate=" + deletion_date() + "\n";
    const std::string name = TRY(claim_trash_name(trash.folder, file_name_of(path), contents));
    const std::string target = join_path(join_path(trash.folder, "files"), name);
    // rename_no_replace does not overwrite a target; on failure the claimed record is unlinked so
    // no orphan is left.
    if (auto moved = rename_no_replace(path, target); !moved.ok()) {
        ::unlink(info_path(trash.folder, name).c_str());
        return std::move(moved).take_error();
    }
    return TrashedFile{path, name, trash.folder};
}

Result<void> restore_trashed(const std::string& original_path, const std::string& trashed_name) {
    // The name must be one component, so it cannot reach outside info/ or files/.
    if (trashed_name.empty() || trashed_name == "." || trashed_name == ".." ||
        trashed_name.find('/') != std::string::npos)
        return make_error("Nothing named \"" + trashed_name + "\" is in the trash");
    // The original folders may be gone, so the trash is chosen by the device of the nearest
    // existing ancestor.
    const TrashLocation trash = TRY(trash_for(nearest_existing(parent_path(original_path))));
    const std::string record = info_path(trash.folder, trashed_name);
    auto contents = read_file(record, 64 * 1024);
    if (!contents.ok())
        return make_error("Nothing named \"" + trashed_name + "\" is in the trash");
    // The trailing "\n" makes the match exact: a record with Path=/a/bc does not match the
    // original /a/b.
    const std::string expected = "\nPath=" + path_value(original_path, trash) + "\n";
    if (("\n" + contents.value()).find(expected) == std::string::npos)
        return make_error("\"" + trashed_name + "\" in the trash did not come from " + original_path);
    if (path_exists(original_path))
        return make_error(original_path + " exists again; the trashed copy was left in the trash");
    TRY(create_directories(parent_path(original_path)));
    const std::string trashed = join_path(join_path(trash.folder, "files"), trashed_name);
    // The record is dropped only after the move succeeds, so a failed restore leaves the entry in
    // the trash.
    TRY(rename_no_replace(trashed, original_path));
    ::unlink(record.c_str());
    return {};
}

}  // namespace fig

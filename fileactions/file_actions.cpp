/*
 * Carries out the file commands on absolute paths: each checks its path, creates missing folders
 * only through prepare_folder_in_library, then hands the path to the opener or to the copy
 * routines. Opening errors get the command's own prefix from with_prefix. copy_files_to_folder
 * does not fail because of one file; it collects each file's outcome in a CopiedFiles, which
 * copied_files_json turns into the answer.
 */
#include "fileactions/file_actions.h"

#include <cerrno>

#include "common/files.h"
#include "common/item_name.h"
#include "common/json.h"
#include "common/utf8.h"
#include "common/system_error.h"
#include "fileactions/file_copy.h"
#include "fileactions/library_folder.h"
#include "fileactions/opener.h"
#include "fileactions/path_argument.h"
#include "fileactions/profile_template.h"

namespace fig {
namespace {

// Success passes through unchanged; a failure keeps its text behind the prefix, e.g. "Failed to
// open folder: " followed by the opener's message.
Result<void> with_prefix(Result<void> result, const char* prefix) {
    if (result.ok())
        return result;
    return make_error(prefix + result.error());
}

}  // namespace

Result<void> open_folder(const std::string& path) {
    TRY(check_absolute_path(path));
    // An existing path is opened without the library check; only a missing one goes through
    // prepare_folder_in_library, which may refuse it.
    if (!path_exists(path))
        TRY(prepare_folder_in_library(path));
    return with_prefix(open_with_default_application(path), "Failed to open folder: ");
}

Result<void> reveal_in_finder(const std::string& path) {
    TRY(check_absolute_path(path));
    if (!path_exists(path))
        return make_error("File does not exist");
    return with_prefix(reveal_in_file_manager(path), "Failed to reveal in Finder: ");
}

Result<void> open_profile(const std::string& path, const std::string& name) {
    TRY(check_absolute_path(path));
    if (!path_exists(path)) {
        TRY(prepare_folder_in_library(parent_path(path)));
        // Overwrite::No: a profile the user saved in the meantime is theirs and stays.
        auto written = write_file_atomically(path, profile_template(name), Overwrite::No);
        // EEXIST means the file appeared between the check and the write; the file is then opened
        // as it stands instead of being reported.
        if (!written.ok() && written.error() != system_message(EEXIST))
            return written;
    }
    return with_prefix(open_in_text_editor(path), "Failed to open profile: ");
}

Result<void> check_dropped_file_name(std::string_view name) {
    TRY(check_stored_file_name(name));
    if (name == "_meta.json" || name == "_voice.json")
        return make_error("Refused file name " + quote_json_string(to_valid_utf8(name)) +
                          ": it is an item's own record, which a dropped file never replaces");
    return {};
}

std::string copied_files_json(const CopiedFiles& result) {
    Json renamed = Json::array();
    for (const auto& [from, to] : result.renamed)
        renamed.push_back(Json{{"from", to_valid_utf8(from)}, {"to", to_valid_utf8(to)}});
    Json skipped = Json::array();
    for (const auto& [name, reason] : result.skipped)
        skipped.push_back(Json{{"name", to_valid_utf8(name)}, {"reason", to_valid_utf8(reason)}});
    return to_compact_json(Json{{"copied", result.copied}, {"renamed", renamed}, {"skipped", skipped}});
}

Result<CopiedFiles> copy_files_to_folder(const std::vector<std::string>& files, const std::string& target_folder) {
    // A refused target folder fails the whole call before any file is looked at.
    TRY(prepare_folder_in_library(target_folder));
    CopiedFiles result;
    for (const std::string& file : files) {
        const auto name = last_path_component(file);
        // shown falls back to the whole path when there is no last component, so every skip still
        // names something.
        const std::string shown = name.value_or(file);
        const auto skip = [&](std::string reason) { result.skipped.emplace_back(shown, std::move(reason)); };
        if (auto absolute = check_absolute_path(file); !absolute.ok()) {
            skip(absolute.error());
            continue;
        }
        // Each skip ends only this file; the loop goes on with the next one.
        if (!name || !path_exists(file)) {
            skip("File does not exist");
            continue;
        }
        if (auto allowed = check_dropped_file_name(*name); !allowed.ok()) {
            skip(allowed.error());
            continue;
        }
        auto stored = copy_file_keeping_both(file, join_path(target_folder, *name));
        if (!stored.ok()) {
            skip(stored.error());
            continue;
        }
        ++result.copied;
        // A stored name that differs from the own name means that name was taken, e.g. a.png
        // stored as a (2).png.
        if (stored.value() != *name)
            result.renamed.emplace_back(*name, stored.value());
    }
    return result;
}

}  // namespace fig

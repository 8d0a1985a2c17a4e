/*
 * Handles a character's voice data on disk. It builds paths from the library root and a checked
 * name, reads and saves _voice.json, lists and serves audio files, and copies audio into the Voice
 * folder. Each public function starts with locate_character. Writers also need the character
 * folder to exist, through prepare_voice_folder. Saving takes the character folder's lock and
 * checks the folder again under it, reads the stored file to keep other tools' keys, and sets an
 * unreadable file aside before the new one is written.
 */
#include "voice/voice_store.h"

#include "common/asset_url.h"
#include "common/files.h"
#include "common/folder_lock.h"
#include "common/record_file.h"
#include "common/item_name.h"
#include "fileactions/file_copy.h"
#include "fileactions/path_argument.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/scanner.h"
#include "settings/settings.h"

namespace fig {
namespace {

// Used only when the source path has no last component to take a name from.
constexpr const char* fallback_audio_name = "audio.mp3";

// The character's folder must exist (only creating a character makes it) and lie inside the
// library; its Voice folder is made when missing.
Result<void> prepare_voice_folder(const CharacterPaths& paths, const std::string& character_name) {
    const std::string root = TRY(require_root_folder());
    TRY(writable_item_folder(root, characters_folder, character_name));
    return create_directories(paths.voice_folder);
}

}  // namespace

Result<CharacterPaths> locate_character(const std::string& character_name) {
    const std::string root = TRY(require_root_folder());
    // The name is checked before any path is built from it.
    TRY(check_item_name(character_name));
    CharacterPaths paths;
    paths.folder = join_path(join_path(root, characters_folder), character_name);
    paths.voice_sheet = join_path(paths.folder, voice_sheet_file_name);
    paths.voice_folder = join_path(paths.folder, voice_folder);
    return paths;
}

Result<VoiceSheet> read_voice_sheet_file(const std::string& path) {
    const std::string text = TRY(read_file(path, maximum_voice_sheet_size));
    return parse_voice_sheet(text);
}

Result<VoiceSheet> get_voice_data(const std::string& character_name) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    // A missing sheet is not an error: the default sheet is answered, and nothing is written.
    if (!path_exists(paths.voice_sheet))
        return VoiceSheet{};
    auto sheet = read_voice_sheet_file(paths.voice_sheet);
    if (!sheet.ok())
        return make_error(unreadable_voice_sheet_prefix + sheet.error());
    return sheet;
}

// The stored sheet is read under the lock for what it holds beside ours; one that cannot be
// read is kept beside it before the new one replaces it.
Result<void> save_voice_data(const std::string& character_name, const VoiceSheet& sheet) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    // Checked once before the lock is taken, since the lock needs the folder to exist, and again
    // under the lock.
    TRY(prepare_voice_folder(paths, character_name));
    const FolderLock lock = TRY(FolderLock::acquire(paths.folder));
    // A rename or trash that held the lock before us has moved the folder away.
    TRY(prepare_voice_folder(paths, character_name));
    const StoredRecord stored = TRY(read_record_for_update(paths.voice_sheet, maximum_voice_sheet_size));
    Json stored_json;
    // The stored text supplies unknown keys only if it passes the full strict sheet read; the same
    // text then parses again, so value() is taken directly.
    if (stored.text && parse_voice_sheet(*stored.text).ok())
        stored_json = parse_json_strict(*stored.text).value();
    const std::string text = write_voice_sheet(sheet, stored_json);
    // The size is checked before the unreadable file is moved aside, so an oversized new sheet
    // leaves the stored file in place.
    TRY(check_record_size(paths.voice_sheet, text, maximum_voice_sheet_size));
    // An existing file that gave no readable sheet is kept beside the new one instead of being
    // overwritten.
    if (stored.exists && stored_json.is_null())
        TRY(keep_unreadable_record(paths.voice_sheet));
    return write_record(paths.voice_sheet, text, maximum_voice_sheet_size);
}

Result<std::vector<std::string>> get_voice_files(const std::string& character_name) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    return scan_audio_files(paths.voice_folder);
}

Result<std::string> get_audio_asset_url(const std::string& character_name, const std::string& filename) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    TRY(check_item_name(filename));
    // The file name is checked as an item name before it is joined to the Voice folder.
    const std::string path = join_path(paths.voice_folder, filename);
    if (!path_exists(path))
        return make_error("Audio file not found");
    return asset_url_for_path(path);
}

Result<std::string> copy_audio_to_voice_folder(const std::string& character_name, const std::string& source_path,
                                               const std::optional<std::string>& target_filename) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    if (target_filename)
        TRY(check_item_name(*target_filename));
    // The source must be absolute; this is checked before the Voice folder is made.
    TRY(check_absolute_path(source_path));
    TRY(prepare_voice_folder(paths, character_name));
    if (!path_exists(source_path))
        return make_error("Source file does not exist");
    // Name precedence is target_filename, then the source's last path component, then audio.mp3:
    // /tmp/take.wav with no target is stored as take.wav.
    const std::string stored_name =
        target_filename.value_or(last_path_component(source_path).value_or(fallback_audio_name));
    // A file of the same name already in the Voice folder is replaced.
    TRY(copy_file_replacing(source_path, join_path(paths.voice_folder, stored_name)));
    return stored_name;
}

}  // namespace fig

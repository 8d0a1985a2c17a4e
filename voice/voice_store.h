#pragma once
// A character's voice sheet and recordings: <root>/Characters/<name>/_voice.json and the
// Voice folder beside it. Every command reads the library root anew and checks its names
// before touching the disk.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "voice/voice_sheet.h"

namespace fig {

// A stored sheet that cannot be read fails with this before the reason, so the page can
// tell it from a character without a sheet (which answers the default sheet).
inline constexpr const char* unreadable_voice_sheet_prefix = "The voice sheet could not be read: ";

// The stored sheet, or the default sheet when the character has none.
Result<VoiceSheet> get_voice_data(const std::string& character_name);
// Creates the Voice folder when missing (the character's folder must exist: "The character
// "X" no longer exists" otherwise, and lie inside the library), then writes the whole
// sheet atomically; what the sheet lacks is stored as its default, and keys other tools
// stored in the old sheet are kept. An old sheet that cannot be read is first kept beside it
// as _voice.unreadable-<date>-<time>.json; a link or anything but a regular file under the
// sheet's name is refused, and so is a sheet larger than the reader accepts.
Result<void> save_voice_data(const std::string& character_name, const VoiceSheet& sheet);
// Sorted asset URLs of the audio files in the Voice folder; empty when it cannot be listed.
Result<std::vector<std::string>> get_voice_files(const std::string& character_name);
// The asset URL of Voice/filename; "Audio file not found" when nothing is there.
Result<std::string> get_audio_asset_url(const std::string& character_name, const std::string& filename);
// Copies source_path into the Voice folder under target_filename, or else its own name,
// replacing a same-named file; answers the stored name. The character's folder must exist,
// as for save_voice_data.
Result<std::string> copy_audio_to_voice_folder(const std::string& character_name, const std::string& source_path,
                                               const std::optional<std::string>& target_filename);

// For the export, which reads the same file but has no default to fall back to.
struct CharacterPaths {
    std::string folder;
    std::string voice_sheet;
    std::string voice_folder;
};
Result<CharacterPaths> locate_character(const std::string& character_name);
Result<VoiceSheet> read_voice_sheet_file(const std::string& path);

}  // namespace fig

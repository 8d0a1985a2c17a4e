#pragma once
// _voice.json: a character's voice sheet, its strict reader and its pretty writer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace fig {

inline constexpr std::string_view voice_sheet_file_name = "_voice.json";
// A voice sheet is a few kilobytes; anything past this is not read, so nothing larger is
// ever written.
inline constexpr size_t maximum_voice_sheet_size = 8 * 1024 * 1024;

struct FoundationVoice {
    std::optional<std::string> filename;
    std::optional<std::string> method;
    std::string eleven_labs_voice_id;
    std::optional<std::string> created_at;
};

struct VoiceProperties {
    std::string tempo;
    std::string pauses;
    std::string emphasis;
    std::string quirks;
    std::string emotional_range;
    std::string default_state;
};

// Default-constructed, this is the default voice sheet.
struct VoiceSheet {
    std::string version = "1.0";
    FoundationVoice foundation_voice;
    VoiceProperties voice_properties;
    std::string prompt_snippet;
    std::vector<std::string> backup_files;
};

// Missing keys take their defaults and unknown keys are ignored; null is accepted only for
// filename, method and createdAt. Any other null, a wrong type or a duplicate key makes the
// read fail with the reader's text.
Result<VoiceSheet> voice_sheet_from_json(const Json& value);
Result<VoiceSheet> parse_voice_sheet(std::string_view text);

// Every key in its fixed order, "none" as null.
Json voice_sheet_to_json(const VoiceSheet& sheet);
// The file's text: two spaces per level, no line break after the final brace.
std::string write_voice_sheet(const VoiceSheet& sheet);
// The same, keeping what other tools stored in the sheet it replaces (a parsed _voice.json):
// its unknown keys, at the top and inside foundationVoice and voiceProperties, after ours.
std::string write_voice_sheet(const VoiceSheet& sheet, const Json& stored);

// The registry's check of the save_voice_data argument: the sheet with defaults filled in.
Result<Json> read_voice_sheet_argument(const Json& value);

}  // namespace fig

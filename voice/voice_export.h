#pragma once
// The voice sheet as a Markdown document for people: Voice/_voice_sheet_export.md.
#include <string>
#include <string_view>

#include "common/result.h"
#include "voice/voice_sheet.h"

namespace fig {

inline constexpr std::string_view voice_export_file_name = "_voice_sheet_export.md";

// The document's text. Values are inserted as stored; only null or empty ones become "-".
std::string compose_voice_sheet_export(std::string_view character_name, const VoiceSheet& sheet);

// Reads the stored sheet ("No voice sheet found" when there is none), writes the document
// atomically over an earlier export and answers its path. The Voice folder is not created.
Result<std::string> export_voice_sheet(const std::string& character_name);

}  // namespace fig

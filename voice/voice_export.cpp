/*
 * Turns a stored voice sheet into a Markdown document and writes it into the character's Voice
 * folder. compose_voice_sheet_export appends each line with a trailing newline through a small
 * lambda, in fixed sections: a heading, the foundation voice as a list, the properties as a table,
 * the prompt snippet in a fence and the backup files. export_voice_sheet locates the character,
 * reads the sheet and writes the composed text.
 */
#include "voice/voice_export.h"

#include "common/files.h"
#include "voice/voice_store.h"

namespace fig {
namespace {

// Only a missing value becomes a dash; a present but empty string stays empty.
std::string or_dash(const std::optional<std::string>& value) { return value ? *value : "-"; }
std::string or_dash(const std::string& value) { return value.empty() ? "-" : value; }

}  // namespace

std::string compose_voice_sheet_export(std::string_view character_name, const VoiceSheet& sheet) {
    const FoundationVoice& voice = sheet.foundation_voice;
    const VoiceProperties& properties = sheet.voice_properties;
    std::string text;
    const auto line = [&text](std::string_view content) {
        text += content;
        text += '\n';
    };
    const auto row = [&line](std::string_view label, const std::string& value) {
        // Each property is one table row: tempo "slow" gives "| Tempo | slow |", and an empty
        // tempo gives "| Tempo | - |".
        line("| " + std::string(label) + " | " + or_dash(value) + " |");
    };

    line("# Voice Sheet: " + std::string(character_name));
    line("");
    line("## Foundation Voice");
    line("");
    line("- **Filename:** " + or_dash(voice.filename));
    line("- **Method:** " + or_dash(voice.method));
    line("- **ElevenLabs Voice ID:** " + or_dash(voice.eleven_labs_voice_id));
    line("- **Created:** " + or_dash(voice.created_at));
    line("");
    line("## Voice Properties");
    line("");
    line("| Property | Value |");
    line("|----------|-------|");
    row("Tempo", properties.tempo);
    row("Pauses", properties.pauses);
    row("Emphasis", properties.emphasis);
    row("Quirks", properties.quirks);
    row("Emotional Range", properties.emotional_range);
    row("Default State", properties.default_state);
    line("");
    line("## Prompt Snippet");
    line("");
    line("```");
    // An empty snippet shows a placeholder inside the fence instead of an empty code block.
    line(sheet.prompt_snippet.empty() ? "(no snippet)" : sheet.prompt_snippet);
    line("```");
    line("");
    line("## Backup Files");
    line("");
    // An empty list prints a single "- None" item; otherwise there is one item per name, in stored
    // order.
    if (sheet.backup_files.empty())
        line("- None");
    for (const std::string& name : sheet.backup_files)
        line("- " + name);
    return text;
}

Result<std::string> export_voice_sheet(const std::string& character_name) {
    const CharacterPaths paths = TRY(locate_character(character_name));
    // Checked first so that a missing sheet answers this plain message rather than a file read
    // error.
    if (!path_exists(paths.voice_sheet))
        return make_error("No voice sheet found");
    const VoiceSheet sheet = TRY(read_voice_sheet_file(paths.voice_sheet));
    const std::string document = join_path(paths.voice_folder, voice_export_file_name);
    // The export is written only after the sheet has been read successfully, so a failed read
    // leaves an earlier export as it was.
    TRY(write_file_atomically(document, compose_voice_sheet_export(character_name, sheet)));
    return document;
}

}  // namespace fig

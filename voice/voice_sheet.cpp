/*
 * Converts a character's voice sheet between JSON and the VoiceSheet structs. Reading checks UTF-8
 * and parses strictly, then fills a default sheet key by key: missing keys keep their defaults,
 * present keys must have the right type, and null is accepted only for three foundation fields.
 * Writing emits every known key, and the two-argument writer then appends the members of the
 * stored file that the reader does not know, so data other tools stored survives a save. One set
 * of key constants serves reading, writing and the known-key lists.
 */
#include "voice/voice_sheet.h"

#include "common/utf8.h"

namespace fig {
namespace {

namespace keys {
// A field added to the structs needs its key used in the reader, the writer and the known-key
// lists in write_voice_sheet; otherwise a stored value under that key would also be carried over
// as unknown.
constexpr const char* version = "version";
constexpr const char* foundation_voice = "foundationVoice";
constexpr const char* voice_properties = "voiceProperties";
constexpr const char* prompt_snippet = "promptSnippet";
constexpr const char* backup_files = "backupFiles";
constexpr const char* filename = "filename";
constexpr const char* method = "method";
constexpr const char* eleven_labs_voice_id = "elevenLabsVoiceId";
constexpr const char* created_at = "createdAt";
constexpr const char* tempo = "tempo";
constexpr const char* pauses = "pauses";
constexpr const char* emphasis = "emphasis";
constexpr const char* quirks = "quirks";
constexpr const char* emotional_range = "emotionalRange";
constexpr const char* default_state = "defaultState";
}  // namespace keys

// Arrays, strings, numbers and null are all rejected alike, with invalid_type_message's text.
Result<void> require_object(const Json& value) {
    if (!value.is_object())
        return make_error(invalid_type_message(value, "an object"));
    return {};
}

// A missing key leaves target at its default; a present value of any type goes to decode_string,
// and its failure propagates through TRY.
Result<void> read_string(const Json& object, const char* key, std::string& target) {
    if (const auto found = object.find(key); found != object.end())
        target = TRY(decode_string(*found));
    return {};
}

// Null counts as absent here, so {"filename": null} and {} both leave the target empty.
Result<void> read_nullable_string(const Json& object, const char* key, std::optional<std::string>& target) {
    if (const auto found = object.find(key); found != object.end() && !found->is_null())
        target = TRY(decode_string(*found));
    return {};
}

Result<FoundationVoice> foundation_voice_from_json(const Json& value) {
    TRY(require_object(value));
    FoundationVoice voice;
    TRY(read_nullable_string(value, keys::filename, voice.filename));
    TRY(read_nullable_string(value, keys::method, voice.method));
    // Unlike its siblings, the voice id has no null form: a null value goes to decode_string.
    TRY(read_string(value, keys::eleven_labs_voice_id, voice.eleven_labs_voice_id));
    TRY(read_nullable_string(value, keys::created_at, voice.created_at));
    return voice;
}

Result<VoiceProperties> voice_properties_from_json(const Json& value) {
    TRY(require_object(value));
    VoiceProperties properties;
    TRY(read_string(value, keys::tempo, properties.tempo));
    TRY(read_string(value, keys::pauses, properties.pauses));
    TRY(read_string(value, keys::emphasis, properties.emphasis));
    TRY(read_string(value, keys::quirks, properties.quirks));
    TRY(read_string(value, keys::emotional_range, properties.emotional_range));
    TRY(read_string(value, keys::default_state, properties.default_state));
    return properties;
}

// Mirrors read_nullable_string: an empty optional is written as null, so a sheet read from {}
// writes "filename": null.
Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Result<VoiceSheet> voice_sheet_from_json(const Json& value) {
    TRY(require_object(value));
    VoiceSheet sheet;
    TRY(read_string(value, keys::version, sheet.version));
    // Each nested object is read only when its key is present; absent, the struct keeps its
    // defaults, and a present non-object fails in require_object.
    if (const auto found = value.find(keys::foundation_voice); found != value.end())
        sheet.foundation_voice = TRY(foundation_voice_from_json(*found));
    if (const auto found = value.find(keys::voice_properties); found != value.end())
        sheet.voice_properties = TRY(voice_properties_from_json(*found));
    TRY(read_string(value, keys::prompt_snippet, sheet.prompt_snippet));
    if (const auto found = value.find(keys::backup_files); found != value.end())
        sheet.backup_files = TRY(decode_string_array(*found));
    return sheet;
}

Result<VoiceSheet> parse_voice_sheet(std::string_view text) {
    // UTF-8 is checked before parsing, so invalid bytes always fail with this fixed message rather
    // than the parser's.
    if (!is_valid_utf8(text))
        return make_error("stream did not contain valid UTF-8");
    const Json value = TRY(parse_json_strict(text));
    return voice_sheet_from_json(value);
}

Json voice_sheet_to_json(const VoiceSheet& sheet) {
    Json foundation = Json::object();
    foundation[keys::filename] = nullable(sheet.foundation_voice.filename);
    foundation[keys::method] = nullable(sheet.foundation_voice.method);
    foundation[keys::eleven_labs_voice_id] = sheet.foundation_voice.eleven_labs_voice_id;
    foundation[keys::created_at] = nullable(sheet.foundation_voice.created_at);

    const VoiceProperties& properties = sheet.voice_properties;
    Json voice_properties = Json::object();
    voice_properties[keys::tempo] = properties.tempo;
    voice_properties[keys::pauses] = properties.pauses;
    voice_properties[keys::emphasis] = properties.emphasis;
    voice_properties[keys::quirks] = properties.quirks;
    voice_properties[keys::emotional_range] = properties.emotional_range;
    voice_properties[keys::default_state] = properties.default_state;

    Json object = Json::object();
    object[keys::version] = sheet.version;
    object[keys::foundation_voice] = std::move(foundation);
    object[keys::voice_properties] = std::move(voice_properties);
    object[keys::prompt_snippet] = sheet.prompt_snippet;
    object[keys::backup_files] = sheet.backup_files;
    return object;
}

std::string write_voice_sheet(const VoiceSheet& sheet) { return to_pretty_json(voice_sheet_to_json(sheet)); }

std::string write_voice_sheet(const VoiceSheet& sheet, const Json& stored) {
    Json object = voice_sheet_to_json(sheet);
    // Anything other than an object adds nothing, as with the null Json that save_voice_data
    // passes when no readable file exists; the output is then the same as the one-argument
    // writer's.
    if (stored.is_object()) {
        // Nested unknown members go inside our own matching object, after our keys, so they stay
        // at the level where they were found.
        if (const auto found = stored.find(keys::foundation_voice); found != stored.end())
            append_members(object[keys::foundation_voice],
                           unknown_members(*found, {keys::filename, keys::method, keys::eleven_labs_voice_id,
                                                    keys::created_at}));
        if (const auto found = stored.find(keys::voice_properties); found != stored.end())
            append_members(object[keys::voice_properties],
                           unknown_members(*found, {keys::tempo, keys::pauses, keys::emphasis, keys::quirks,
                                                    keys::emotional_range, keys::default_state}));
        // Top-level unknown members are appended last, after every key of ours.
        append_members(object, unknown_members(stored, {keys::version, keys::foundation_voice, keys::voice_properties,
                                                        keys::prompt_snippet, keys::backup_files}));
    }
    return to_pretty_json(object);
}

Result<Json> read_voice_sheet_argument(const Json& value) {
    // The argument is round-tripped through the structs, so the answer carries every key, with
    // defaults filled in and unknown keys dropped: {} yields the full default sheet with version
    // "1.0".
    const VoiceSheet sheet = TRY(voice_sheet_from_json(value));
    return voice_sheet_to_json(sheet);
}

}  // namespace fig

/*
 * Turns an image's bytes into a generation record. read_container picks the container by
 * signature. A PNG's text chunks are tried first, then its hidden stealth text. For JPEG or WebP,
 * the IFD0 texts are tried, then the Exif UserComment, then the XMP comment.
 * read_png_generation_texts checks keywords in a fixed order, and the first source that applies
 * decides the answer. A text that plainly belongs to a tool but cannot be parsed is kept whole in
 * the record's raw list under that tool's name. Once a record is found, read_generation_data adds
 * the LoRA names found in its main prompt.
 */
#include "imagedata/generation_data.h"

#include <algorithm>

#include "imagedata/comfyui_graph.h"
#include "imagedata/embedded_metadata.h"
#include "imagedata/exif_ifd0_texts.h"
#include "imagedata/exif_user_comment.h"
#include "imagedata/invokeai_legacy.h"
#include "imagedata/png_stealth_text.h"
#include "imagedata/json_generators.h"
#include "imagedata/webui_parameters.h"
#include "imagedata/xmp_comment.h"

namespace fig {
namespace {

// Keywords match exactly, case included. When a keyword repeats, the first entry wins.
const std::string* find_text(const std::vector<TextEntry>& entries, std::string_view keyword) {
    for (const TextEntry& entry : entries) {
        if (entry.keyword == keyword)
            return &entry.text;
    }
    return nullptr;
}

std::optional<std::string> optional_text(const std::string* text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Only the first non-blank character is checked, so "  {x" passes and "[1]" does not. Whether the
// text parses is decided later.
bool looks_like_json_object(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

// The record holds only the generator and one raw pair. Its sampling settings stay empty.
GenerationRecord not_understood(const char* generator, std::string_view keyword, const std::string& text) {
    GenerationRecord record;
    record.generator = generator;
    record.raw.emplace_back(std::string(keyword), text);
    return record;
}

// The API graph in "prompt" is tried first. When it does not parse or yields no record, the
// workflow is kept raw. Failing that, a JSON-looking prompt is kept raw. A plain-text "prompt"
// from another tool gives nothing, so later keywords still get a turn.
std::optional<GenerationRecord> read_comfyui_texts(const std::string* prompt, const std::string* workflow) {
    if (prompt) {
        const auto graph = parse_metadata_json(*prompt);
        if (graph && is_comfyui_graph(*graph)) {
            if (auto record = read_comfyui_graph(*graph))
                return record;
        }
    }
    // The editor's own layout (the "workflow") holds widget values without names: kept as
    // found rather than guessed at.
    if (workflow)
        return not_understood("ComfyUI", "workflow", *workflow);
    if (prompt && looks_like_json_object(*prompt))
        return not_understood("ComfyUI", "prompt", *prompt);
    return std::nullopt;
}

// Non-JSON text goes to the web UI parser. Broken JSON is kept raw as "unknown". Valid JSON tries
// the generic tool readers, then Fooocus's form.
std::optional<GenerationRecord> read_parameters_text(const std::string& text) {
    if (!looks_like_json_object(text))
        return parse_webui_parameters(text);
    const auto json = parse_metadata_json(text);
    if (!json)
        return not_understood("unknown", "parameters", text);
    if (auto record = read_generation_json(*json))
        return record;
    return read_fooocus_parameters(*json);
}

// Tells web UI parameters from ordinary comments. It needs a "Negative prompt:" line, or a last
// line that parses into at least three settings, one of them Steps, Seed or Sampler.
bool is_webui_text(std::string_view text) {
    if (text.find("\nNegative prompt:") != std::string_view::npos || text.starts_with("Negative prompt:"))
        return true;
    const size_t last_line = text.find_last_of('\n');
    const auto settings = parse_webui_settings_line(last_line == std::string_view::npos ? text : text.substr(last_line + 1));
    return settings.size() >= 3 && std::any_of(settings.begin(), settings.end(), [](const auto& setting) {
               return setting.first == "Steps" || setting.first == "Seed" || setting.first == "Sampler";
           });
}

}  // namespace

// The order matters. An "invokeai_metadata" entry returns here even when unparseable. ComfyUI
// texts are checked before "sd-metadata" and "Dream", which fall through when unreadable.
std::optional<GenerationRecord> read_png_generation_texts(const std::vector<TextEntry>& entries) {
    if (const std::string* invoke = find_text(entries, "invokeai_metadata")) {
        const auto json = parse_metadata_json(*invoke);
        return json && json->is_object() ? read_invokeai_metadata(*json)
                                         : not_understood("InvokeAI", "invokeai_metadata", *invoke);
    }
    if (auto comfyui = read_comfyui_texts(find_text(entries, "prompt"), find_text(entries, "workflow")))
        return comfyui;
    if (const std::string* sd_metadata = find_text(entries, "sd-metadata")) {
        const auto json = parse_metadata_json(*sd_metadata);
        if (auto record = json ? read_invokeai_sd_metadata(*json) : std::nullopt)
            return record;
    }
    if (const std::string* dream = find_text(entries, "Dream")) {
        if (auto record = read_invokeai_dream(*dream))
            return record;
    }
    const std::string* software = find_text(entries, "Software");
    const std::string* comment = find_text(entries, "Comment");
    // A Software value starting with "NovelAI" always ends the search. When Comment is missing or
    // not a JSON object, the record keeps the Comment raw and takes Description as its prompt.
    if (software && software->starts_with("NovelAI")) {
        const auto json = comment ? parse_metadata_json(*comment) : std::nullopt;
        if (json && json->is_object())
            return read_novelai_comment(*json, optional_text(find_text(entries, "Description")),
                                        optional_text(find_text(entries, "Source")));
        GenerationRecord record = not_understood("NovelAI", "Comment", comment ? *comment : "");
        record.main.prompt = optional_text(find_text(entries, "Description"));
        return record;
    }
    // A "parameters" entry ends the search even when it gives nothing, so Comment is then not
    // tried.
    if (const std::string* parameters = find_text(entries, "parameters"))
        return read_parameters_text(*parameters);
    if (comment)
        return read_comment_generation_text(*comment);
    return std::nullopt;
}

// Unlike read_parameters_text, JSON that fails to parse here gives nothing rather than a raw
// record. A comment source may hold any text.
std::optional<GenerationRecord> read_comment_generation_text(std::string_view text) {
    if (looks_like_json_object(text)) {
        const auto json = parse_metadata_json(text);
        return json ? read_generation_json(*json) : std::nullopt;
    }
    if (!is_webui_text(text))
        return std::nullopt;
    return parse_webui_parameters(text);
}

namespace {

// The hidden text is the web UI's parameters text, or NovelAI's whole set of texts as one
// JSON object ({"Software", "Description", "Comment", ...}).
std::optional<GenerationRecord> read_stealth_text(const std::string& text) {
    // Each member of a JSON object that scalar_text turns into text becomes an entry, as if it
    // were its own PNG text chunk.
    std::vector<TextEntry> entries;
    if (looks_like_json_object(text)) {
        const auto json = parse_metadata_json(text);
        if (json && json->is_object()) {
            for (const auto& [key, value] : json->items()) {
                if (auto member = scalar_text(value))
                    entries.push_back(TextEntry{key, std::move(*member)});
            }
        }
    }
    // When the members name no known source, the whole text is tried as a "parameters" entry
    // instead.
    if (!entries.empty()) {
        if (auto record = read_png_generation_texts(entries))
            return record;
    }
    // A tool's own JSON (Fooocus, SwarmUI) hidden whole, or the web UI's text.
    return read_png_generation_texts({TextEntry{"parameters", text}});
}

// "<lora:name:0.8>" and "<lyco:name>" in a prompt name the LoRA files it applied.
void add_prompt_loras(GenerationRecord& record) {
    // Only the main prompt is scanned. Other samplers' prompts add no names.
    if (!record.main.prompt)
        return;
    const std::string& prompt = *record.main.prompt;
    for (size_t at = prompt.find('<'); at != std::string::npos; at = prompt.find('<', at + 1)) {
        const std::string_view rest = std::string_view(prompt).substr(at + 1);
        if (!rest.starts_with("lora:") && !rest.starts_with("lyco:"))
            continue;
        // The name runs to the next ':' or '>', so "<lora:detail:0.8>" gives "detail". With
        // neither, it runs to the end of the prompt.
        const std::string_view name = rest.substr(5, rest.substr(5).find_first_of(":>"));
        // A '<' inside the name means the tag was never closed before another began.
        if (name.empty() || name.size() > 256 || name.find('<') != std::string_view::npos)
            continue;
        // Names already in the record keep their place. New ones are added once each, up to
        // most_settings in all.
        if (record.loras.size() < most_settings &&
            std::find(record.loras.begin(), record.loras.end(), name) == record.loras.end())
            record.loras.emplace_back(name);
    }
}

std::optional<GenerationRecord> read_container(const ImageBytes& bytes) {
    if (is_png(bytes)) {
        if (auto record = read_png_generation_texts(read_png_text(bytes)))
            return record;
        const auto hidden = read_png_stealth_text(bytes);
        return hidden ? read_stealth_text(*hidden) : std::nullopt;
    }
    EmbeddedMetadata metadata;
    if (is_jpeg(bytes))
        metadata = read_jpeg_metadata(bytes);
    else if (is_webp(bytes))
        metadata = read_webp_metadata(bytes);
    else
        return std::nullopt;
    // ComfyUI's WebP savers: its texts in IFD0, as the PNG saver's text chunks.
    if (auto record = read_png_generation_texts(exif_ifd0_texts(metadata.exif)))
        return record;
    // A UserComment that holds no generation text falls through to the XMP packet rather than
    // ending the search.
    if (const auto comment = exif_user_comment(metadata.exif)) {
        if (auto record = read_comment_generation_text(*comment))
            return record;
    }
    // XMP is the last source, so its result is returned as it is.
    if (const auto comment = xmp_comment(metadata.xmp))
        return read_comment_generation_text(*comment);
    return std::nullopt;
}

}  // namespace

std::optional<GenerationRecord> read_generation_data(const ImageBytes& bytes) {
    auto record = read_container(bytes);
    if (record)
        add_prompt_loras(*record);
    return record;
}

}  // namespace fig

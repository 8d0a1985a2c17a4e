#include "imagedata/generation_data.h"

#include <algorithm>

#include "imagedata/comfyui_graph.h"
#include "imagedata/embedded_metadata.h"
#include "imagedata/exif_user_comment.h"
#include "imagedata/json_generators.h"
#include "imagedata/webui_parameters.h"
#include "imagedata/xmp_comment.h"

namespace fig {
namespace {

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

bool looks_like_json_object(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

GenerationRecord not_understood(const char* generator, std::string_view keyword, const std::string& text) {
    GenerationRecord record;
    record.generator = generator;
    record.raw.emplace_back(std::string(keyword), text);
    return record;
}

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

std::optional<GenerationRecord> read_png_generation_texts(const std::vector<TextEntry>& entries) {
    if (const std::string* invoke = find_text(entries, "invokeai_metadata")) {
        const auto json = parse_metadata_json(*invoke);
        return json && json->is_object() ? read_invokeai_metadata(*json)
                                         : not_understood("InvokeAI", "invokeai_metadata", *invoke);
    }
    if (auto comfyui = read_comfyui_texts(find_text(entries, "prompt"), find_text(entries, "workflow")))
        return comfyui;
    const std::string* software = find_text(entries, "Software");
    const std::string* comment = find_text(entries, "Comment");
    if (software && software->starts_with("NovelAI")) {
        const auto json = comment ? parse_metadata_json(*comment) : std::nullopt;
        if (json && json->is_object())
            return read_novelai_comment(*json, optional_text(find_text(entries, "Description")),
                                        optional_text(find_text(entries, "Source")));
        GenerationRecord record = not_understood("NovelAI", "Comment", comment ? *comment : "");
        record.main.prompt = optional_text(find_text(entries, "Description"));
        return record;
    }
    if (const std::string* parameters = find_text(entries, "parameters"))
        return read_parameters_text(*parameters);
    if (comment)
        return read_comment_generation_text(*comment);
    return std::nullopt;
}

std::optional<GenerationRecord> read_comment_generation_text(std::string_view text) {
    if (looks_like_json_object(text)) {
        const auto json = parse_metadata_json(text);
        return json ? read_generation_json(*json) : std::nullopt;
    }
    if (!is_webui_text(text))
        return std::nullopt;
    return parse_webui_parameters(text);
}

std::optional<GenerationRecord> read_generation_data(const ImageBytes& bytes) {
    if (is_png(bytes))
        return read_png_generation_texts(read_png_text(bytes));
    EmbeddedMetadata metadata;
    if (is_jpeg(bytes))
        metadata = read_jpeg_metadata(bytes);
    else if (is_webp(bytes))
        metadata = read_webp_metadata(bytes);
    else
        return std::nullopt;
    if (const auto comment = exif_user_comment(metadata.exif)) {
        if (auto record = read_comment_generation_text(*comment))
            return record;
    }
    if (const auto comment = xmp_comment(metadata.xmp))
        return read_comment_generation_text(*comment);
    return std::nullopt;
}

}  // namespace fig

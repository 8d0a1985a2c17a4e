#pragma once
// The tools that write their settings as one JSON object: InvokeAI ("invokeai_metadata"),
// NovelAI (the "Comment" text), Fooocus and SwarmUI (their "parameters" text).
#include <optional>
#include <string_view>

#include "imagedata/bounded_json.h"
#include "imagedata/generation_record.h"

namespace fig {

GenerationRecord read_invokeai_metadata(const MetadataJson& metadata);

// comment: the Comment object; description: the Description text (the prompt), source: the
// Source text ("<model name> <hash>").
GenerationRecord read_novelai_comment(const MetadataJson& comment, std::optional<std::string> description,
                                      std::optional<std::string> source);

GenerationRecord read_fooocus_parameters(const MetadataJson& parameters);

// SwarmUI's {"sui_image_params": {...}, "sui_extra_data": {...}}, or the inner object alone.
GenerationRecord read_swarmui_parameters(const MetadataJson& parameters);

// Which of the above (or a ComfyUI graph) a JSON object came from, for JSON found where the
// tool is not named (an Exif UserComment); nothing when none matches.
std::optional<GenerationRecord> read_generation_json(const MetadataJson& value);

}  // namespace fig

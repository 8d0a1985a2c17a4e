#pragma once
// InvokeAI 2.x, before it wrote "invokeai_metadata": the "Dream" text (its command line, a
// quoted prompt then switches: "a castle [fog]" -s 50 -S 42 -W 512 -H 512 -C 7.5 -A k_lms)
// and the "sd-metadata" JSON ({"model_weights", "image": {"prompt", "seed", ...}}). Words in
// square brackets in its prompts are the negative prompt.
#include <optional>
#include <string_view>

#include "imagedata/bounded_json.h"
#include "imagedata/generation_record.h"

namespace fig {

// Nothing when the text does not start with a quoted prompt.
std::optional<GenerationRecord> read_invokeai_dream(std::string_view text);

// Nothing when the JSON has no "image" object.
std::optional<GenerationRecord> read_invokeai_sd_metadata(const MetadataJson& metadata);

}  // namespace fig

#pragma once
// ComfyUI's "prompt" text: the graph it ran, as {node id: {class_type, inputs}}, where an
// input is a value or a link [node id, output index]. Settings are found by following the
// links from each sampler node to the nodes that feed it.
#include <optional>

#include "imagedata/bounded_json.h"
#include "imagedata/generation_record.h"

namespace fig {

// Does value look like a ComfyUI graph (an object of nodes carrying class_type)?
bool is_comfyui_graph(const MetadataJson& value);

// The sampler reached first going up from a save node is the one that made the saved
// image; the other samplers follow with their node ids. Nothing when the graph has no
// sampler.
std::optional<GenerationRecord> read_comfyui_graph(const MetadataJson& graph);

}  // namespace fig

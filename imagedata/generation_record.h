#pragma once
// One normalised record of how an image was generated, whichever tool wrote it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace fig {

// The settings of one sampling run. Numbers stay text as written (seeds exceed what a
// double holds exactly, and "7.0" should read as the tool wrote it).
struct SamplingSettings {
    std::string node_id;  // the ComfyUI node that ran it; empty for other tools
    std::optional<std::string> prompt;
    std::optional<std::string> negative_prompt;
    std::optional<std::string> seed;
    std::optional<std::string> model;
    std::optional<std::string> model_hash;
    std::optional<std::string> sampler;
    std::optional<std::string> scheduler;
    std::optional<std::string> steps;
    std::optional<std::string> cfg_scale;
    std::optional<std::string> width;
    std::optional<std::string> height;
};

// Tools write a few dozen settings; a text claiming more is cut there, so a hostile file
// cannot turn into millions of entries.
inline constexpr size_t most_settings = 256;

struct GenerationRecord {
    std::string generator;  // "Stable Diffusion web UI", "Forge", "ComfyUI", "InvokeAI", ...
    SamplingSettings main;
    // ComfyUI graphs with several samplers: those that did not feed the saved image.
    std::vector<SamplingSettings> other_samplers;
    // The LoRA (and LyCORIS) files applied, by name as the tool wrote it, each once.
    std::vector<std::string> loras;
    // Settings the tool wrote that have no field above, in the tool's order.
    std::vector<std::pair<std::string, std::string>> settings;
    // Texts that were found but not understood, keyword and text.
    std::vector<std::pair<std::string, std::string>> raw;
};

// {"generator", "prompt", "negativePrompt", "seed", "model", "modelHash", "sampler",
// "scheduler", "steps", "cfgScale", "width", "height", "nodeId", "otherSamplers", "loras",
// "settings": [{"key","value"}], "raw": [{"key","text"}]}; missing fields are left out.
Json generation_record_to_json(const GenerationRecord& record);

// A record's approximate memory, for bounding a cache of them.
size_t generation_record_size(const GenerationRecord& record);

}  // namespace fig

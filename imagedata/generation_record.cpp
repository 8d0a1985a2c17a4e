/*
 * Turns a generation record into the JSON that answers carry and estimates how much memory the
 * record takes. The main sampler's fields sit at the top level beside "generator". Other samplers,
 * LoRAs, settings and raw texts appear only when non-empty. Optional fields that are absent are
 * left out. The size estimate adds string lengths to the structs' own sizes, plus a fixed
 * allowance per list element.
 */
#include "imagedata/generation_record.h"

namespace fig {
namespace {

// Only an absent value is left out. An empty string is still written.
void put(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value)
        object[key] = *value;
}

// nodeId is left out when empty, as it is for records not taken from a graph.
Json settings_to_json(const SamplingSettings& settings) {
    Json object = Json::object();
    if (!settings.node_id.empty())
        object["nodeId"] = settings.node_id;
    put(object, "prompt", settings.prompt);
    put(object, "negativePrompt", settings.negative_prompt);
    put(object, "seed", settings.seed);
    put(object, "model", settings.model);
    put(object, "modelHash", settings.model_hash);
    put(object, "sampler", settings.sampler);
    put(object, "scheduler", settings.scheduler);
    put(object, "steps", settings.steps);
    put(object, "cfgScale", settings.cfg_scale);
    put(object, "width", settings.width);
    put(object, "height", settings.height);
    return object;
}

// An array of {"key", value_key} objects rather than one object, so order and repeated keys
// survive. value_key is "value" for settings and "text" for raw texts.
Json pairs_to_json(const std::vector<std::pair<std::string, std::string>>& pairs, const char* value_key) {
    Json list = Json::array();
    for (const auto& [key, value] : pairs)
        list.push_back(Json{{"key", key}, {value_key, value}});
    return list;
}

size_t optional_size(const std::optional<std::string>& value) { return value ? value->size() : 0; }

// sizeof covers the strings' and optionals' own storage. The added lengths stand for their text,
// counted by length, not capacity.
size_t settings_size(const SamplingSettings& settings) {
    return sizeof settings + settings.node_id.size() + optional_size(settings.prompt) +
           optional_size(settings.negative_prompt) + optional_size(settings.seed) + optional_size(settings.model) +
           optional_size(settings.model_hash) + optional_size(settings.sampler) + optional_size(settings.scheduler) +
           optional_size(settings.steps) + optional_size(settings.cfg_scale) + optional_size(settings.width) +
           optional_size(settings.height);
}

}  // namespace

// The main settings carry no "generator" key, so merging them with update cannot overwrite it.
Json generation_record_to_json(const GenerationRecord& record) {
    Json object = Json{{"generator", record.generator}};
    object.update(settings_to_json(record.main));
    if (!record.other_samplers.empty()) {
        Json others = Json::array();
        for (const SamplingSettings& settings : record.other_samplers)
            others.push_back(settings_to_json(settings));
        object["otherSamplers"] = std::move(others);
    }
    if (!record.loras.empty())
        object["loras"] = record.loras;
    if (!record.settings.empty())
        object["settings"] = pairs_to_json(record.settings, "value");
    if (!record.raw.empty())
        object["raw"] = pairs_to_json(record.raw, "text");
    return object;
}

// Each list element adds its text lengths plus a fixed allowance. For example, one LoRA named
// "detail" adds 6 + 32 = 38.
size_t generation_record_size(const GenerationRecord& record) {
    size_t size = sizeof record + record.generator.size() + settings_size(record.main);
    for (const SamplingSettings& settings : record.other_samplers)
        size += settings_size(settings);
    for (const std::string& lora : record.loras)
        size += lora.size() + 32;
    for (const auto& [key, value] : record.settings)
        size += key.size() + value.size() + 64;
    for (const auto& [key, text] : record.raw)
        size += key.size() + text.size() + 64;
    return size;
}

}  // namespace fig

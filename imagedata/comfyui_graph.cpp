#include "imagedata/comfyui_graph.h"

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fig {
namespace {

// Links lead through loaders, combiners and helper nodes; real graphs stay far below this.
constexpr int deepest_link_chain = 32;
// Each sampler read walks the graph above it; a graph with thousands is not a real one.
constexpr size_t most_samplers = 32;

constexpr std::array text_inputs = {"text",   "text_g", "text_l",      "clip_l",       "clip_g", "t5xxl",
                                   "prompt", "string", "instruction", "text_positive", "value"};
// Inputs named with these words carry pictures, models and sampling helpers, never the words
// of a prompt: a conditioning branch is not followed through them, so an edit node's source
// image does not lend it the prompt of the run that made that image.
constexpr std::array non_text_input_words = {"image", "pixel", "mask",  "latent",  "vae",    "clip",
                                             "model", "control", "style", "samples", "noise", "sigmas",
                                             "sampler", "guider", "unet", "lora",  "adapter", "video"};
constexpr std::array model_inputs = {"ckpt_name", "unet_name", "model_name", "model_path"};
// Inputs of a sampler that lead to the helper nodes a custom sampler splits its settings into.
constexpr std::array helper_inputs = {"noise", "guider", "sampler", "sigmas"};
// Inputs mapped to fields: the rest of a sampler's scalar inputs go to the settings.
constexpr std::array mapped_inputs = {"seed", "noise_seed", "steps", "cfg", "sampler_name", "scheduler"};

class Graph {
public:
    explicit Graph(const MetadataJson& graph) {
        for (const auto& [id, node] : graph.items()) {
            if (node.is_object() && node.contains("class_type") && node["class_type"].is_string())
                nodes_.emplace(id, &node);
        }
        for (const auto& [id, node] : nodes_)
            ids_.push_back(id);
        // Numeric ids in number order, as the editor numbers nodes in the order they were added.
        std::sort(ids_.begin(), ids_.end(), [](const std::string& left, const std::string& right) {
            return left.size() != right.size() ? left.size() < right.size() : left < right;
        });
    }

    const std::vector<std::string>& ids() const { return ids_; }

    const MetadataJson* node(const std::string& id) const {
        const auto found = nodes_.find(id);
        return found == nodes_.end() ? nullptr : found->second;
    }

    static std::string class_of(const MetadataJson& node) { return node["class_type"].get<std::string>(); }

    static const MetadataJson* inputs_of(const MetadataJson& node) {
        const auto found = node.find("inputs");
        return found != node.end() && found->is_object() ? &*found : nullptr;
    }

    static const MetadataJson* input(const MetadataJson& node, std::string_view key) {
        const MetadataJson* inputs = inputs_of(node);
        if (!inputs)
            return nullptr;
        const auto found = inputs->find(key);
        return found == inputs->end() ? nullptr : &*found;
    }

    // The node id a link input points at; nothing for a plain value.
    static std::optional<std::string> link_target(const MetadataJson& value) {
        if (!value.is_array() || value.size() != 2 || !value[1].is_number_integer())
            return std::nullopt;
        if (value[0].is_string())
            return value[0].get<std::string>();
        if (value[0].is_number_integer())
            return value[0].dump();
        return std::nullopt;
    }

    // Known by what it takes, not by its name: custom node packs name their samplers freely,
    // and helpers such as KSamplerSelect carry the word without sampling anything.
    static bool is_sampler(const MetadataJson& node) {
        return input(node, "latent_image") &&
               (input(node, "positive") || input(node, "guider") || input(node, "conditioning"));
    }

    static bool is_save(const MetadataJson& node) {
        const std::string type = class_of(node);
        return type.find("SaveImage") != std::string::npos || type.find("Image Save") != std::string::npos ||
               input(node, "filename_prefix") != nullptr;
    }

    // A scalar input, following links to the node that holds the value (a primitive, a seed
    // generator): there the same key or a generic value key answers.
    std::optional<std::string> scalar(const MetadataJson& node, std::string_view key, int depth = 0) const {
        const MetadataJson* value = input(node, key);
        if (!value)
            return std::nullopt;
        if (auto text = scalar_text(*value))
            return text;
        const auto target = link_target(*value);
        const MetadataJson* source = target ? this->node(*target) : nullptr;
        if (!source || depth >= deepest_link_chain)
            return std::nullopt;
        // One key is followed per node, so a chain of links costs its length and no more.
        for (const std::string_view source_key : {key, std::string_view("value"), std::string_view("seed"),
                                                  std::string_view("int"), std::string_view("float"),
                                                  std::string_view("number"), std::string_view("string"),
                                                  std::string_view("text")}) {
            if (input(*source, source_key))
                return scalar(*source, source_key, depth + 1);
        }
        return std::nullopt;
    }

    // The texts of the text-encoder nodes upstream of a conditioning input, in input order,
    // each once. A node with text is where its branch ends.
    std::optional<std::string> conditioning_text(const MetadataJson& node, std::string_view key) const {
        const MetadataJson* value = input(node, key);
        const auto target = value ? link_target(*value) : std::nullopt;
        if (!target)
            return std::nullopt;
        std::vector<std::string> texts;
        std::set<std::pair<std::string, int>> visited;
        collect_texts(*target, output_slot(*value), texts, visited, 0);
        if (texts.empty())
            return std::nullopt;
        std::string joined;
        for (const std::string& text : texts)
            joined += (joined.empty() ? "" : "\n") + text;
        return joined;
    }

    // The checkpoint or model file upstream of a model input, through LoRA loaders and the like.
    std::optional<std::string> model_name(const MetadataJson& node, int depth = 0) const {
        for (const char* key : model_inputs) {
            if (auto name = scalar(node, key))
                return name;
        }
        const MetadataJson* value = input(node, "model");
        const auto target = value ? link_target(*value) : std::nullopt;
        const MetadataJson* source = target ? this->node(*target) : nullptr;
        if (!source || depth >= deepest_link_chain)
            return std::nullopt;
        return model_name(*source, depth + 1);
    }

    // width and height of the latent a sampler starts from, through upscalers and the like.
    std::optional<std::pair<std::string, std::string>> latent_size(const MetadataJson& node, int depth = 0) const {
        auto width = scalar(node, "width");
        auto height = scalar(node, "height");
        if (width && height)
            return std::pair{*width, *height};
        if (depth >= deepest_link_chain)
            return std::nullopt;
        for (const char* key : {"latent_image", "samples", "latent"}) {
            const MetadataJson* value = input(node, key);
            const auto target = value ? link_target(*value) : std::nullopt;
            if (const MetadataJson* source = target ? this->node(*target) : nullptr)
                return latent_size(*source, depth + 1);
        }
        return std::nullopt;
    }

    // Going up from a node through all its links, the first sampler met.
    std::optional<std::string> nearest_sampler_above(const std::string& start) const {
        std::deque<std::string> queue{start};
        std::set<std::string> visited{start};
        while (!queue.empty()) {
            const std::string id = queue.front();
            queue.pop_front();
            const MetadataJson* node = this->node(id);
            if (!node)
                continue;
            if (id != start && is_sampler(*node))
                return id;
            if (const MetadataJson* inputs = inputs_of(*node)) {
                for (const auto& [key, value] : inputs->items()) {
                    const auto target = link_target(value);
                    if (target && visited.insert(*target).second)
                        queue.push_back(*target);
                }
            }
        }
        return std::nullopt;
    }

private:
    static int output_slot(const MetadataJson& link) {
        return link.is_array() && link.size() == 2 && link[1].is_number_integer() ? link[1].get<int>() : 0;
    }

    static bool may_carry_text(std::string_view key) {
        return std::none_of(non_text_input_words.begin(), non_text_input_words.end(),
                            [&](const char* word) { return key.find(word) != std::string_view::npos; });
    }

    // The texts reaching output slot of node id. A node holding text is where its branch
    // ends, whatever else it takes (an image-and-text encoder, an edit node with its
    // instruction). A node passing both conditionings on (an edit, instruct or ControlNet
    // node) gives its positive out of its first output and its negative out of its second;
    // other nodes (combine, concat, set area, guidance) pass on every conditioning they take.
    void collect_texts(const std::string& id, int slot, std::vector<std::string>& texts,
                       std::set<std::pair<std::string, int>>& visited, int depth) const {
        const MetadataJson* node = this->node(id);
        if (!node || depth >= deepest_link_chain || !visited.emplace(id, slot).second)
            return;
        bool found = false;
        for (const char* key : text_inputs) {
            auto text = scalar(*node, key);
            if (!text)
                continue;
            found = true;
            if (!text->empty() && std::find(texts.begin(), texts.end(), *text) == texts.end())
                texts.push_back(std::move(*text));
        }
        // An emptied conditioning (the negative of models without one) carries no words.
        if (found || class_of(*node).find("ZeroOut") != std::string::npos)
            return;
        const MetadataJson* inputs = inputs_of(*node);
        if (!inputs)
            return;
        const bool splits = inputs->contains("positive") && inputs->contains("negative");
        for (const auto& [key, value] : inputs->items()) {
            if (splits ? key != (slot == 0 ? "positive" : slot == 1 ? "negative" : "") : !may_carry_text(key))
                continue;
            if (const auto target = link_target(value))
                collect_texts(*target, output_slot(value), texts, visited, depth + 1);
        }
    }


    std::unordered_map<std::string, const MetadataJson*> nodes_;
    std::vector<std::string> ids_;
};

// The sampler itself, then the helper nodes a custom sampler takes its settings from.
std::vector<const MetadataJson*> setting_sources(const Graph& graph, const MetadataJson& sampler) {
    std::vector<const MetadataJson*> sources{&sampler};
    for (const char* key : helper_inputs) {
        const MetadataJson* value = Graph::input(sampler, key);
        const auto target = value ? Graph::link_target(*value) : std::nullopt;
        if (const MetadataJson* helper = target ? graph.node(*target) : nullptr)
            sources.push_back(helper);
    }
    return sources;
}

template <typename Find>
auto first_found(const std::vector<const MetadataJson*>& sources, Find find) -> decltype(find(*sources[0])) {
    for (const MetadataJson* source : sources) {
        if (auto found = find(*source))
            return found;
    }
    return std::nullopt;
}

SamplingSettings read_sampler(const Graph& graph, const std::string& id) {
    const MetadataJson& sampler = *graph.node(id);
    const auto sources = setting_sources(graph, sampler);
    SamplingSettings settings;
    settings.node_id = id;
    settings.prompt = first_found(sources, [&](const MetadataJson& node) {
        auto text = graph.conditioning_text(node, "positive");
        return text ? text : graph.conditioning_text(node, "conditioning");
    });
    settings.negative_prompt =
        first_found(sources, [&](const MetadataJson& node) { return graph.conditioning_text(node, "negative"); });
    settings.seed = first_found(sources, [&](const MetadataJson& node) {
        auto seed = graph.scalar(node, "seed");
        return seed ? seed : graph.scalar(node, "noise_seed");
    });
    settings.steps = first_found(sources, [&](const MetadataJson& node) { return graph.scalar(node, "steps"); });
    settings.cfg_scale = first_found(sources, [&](const MetadataJson& node) { return graph.scalar(node, "cfg"); });
    settings.sampler =
        first_found(sources, [&](const MetadataJson& node) { return graph.scalar(node, "sampler_name"); });
    settings.scheduler = first_found(sources, [&](const MetadataJson& node) { return graph.scalar(node, "scheduler"); });
    settings.model = first_found(sources, [&](const MetadataJson& node) -> std::optional<std::string> {
        return Graph::input(node, "model") ? graph.model_name(node) : std::nullopt;
    });
    if (const auto size = graph.latent_size(sampler)) {
        settings.width = size->first;
        settings.height = size->second;
    }
    return settings;
}

std::vector<std::pair<std::string, std::string>> other_scalar_inputs(const MetadataJson& sampler) {
    std::vector<std::pair<std::string, std::string>> settings;
    if (const MetadataJson* inputs = Graph::inputs_of(sampler)) {
        for (const auto& [key, value] : inputs->items()) {
            const bool mapped = std::find(mapped_inputs.begin(), mapped_inputs.end(), key) != mapped_inputs.end();
            if (settings.size() >= most_settings)
                break;
            if (auto text = scalar_text(value); text && !mapped)
                settings.emplace_back(key, std::move(*text));
        }
    }
    return settings;
}

// Every LoRA file a graph loads, in node order, each once.
std::vector<std::string> lora_names(const Graph& graph) {
    std::vector<std::string> names;
    for (const std::string& id : graph.ids()) {
        for (const char* key : {"lora_name", "lora"}) {
            auto name = graph.scalar(*graph.node(id), key);
            if (name && !name->empty() && names.size() < most_settings &&
                std::find(names.begin(), names.end(), *name) == names.end())
                names.push_back(std::move(*name));
        }
    }
    return names;
}

}  // namespace

bool is_comfyui_graph(const MetadataJson& value) {
    if (!value.is_object() || value.empty())
        return false;
    for (const auto& [id, node] : value.items()) {
        if (node.is_object() && node.contains("class_type"))
            return true;
    }
    return false;
}

std::optional<GenerationRecord> read_comfyui_graph(const MetadataJson& json) {
    const Graph graph(json);
    std::vector<std::string> samplers;
    std::optional<std::string> chosen;
    for (const std::string& id : graph.ids()) {
        const MetadataJson& node = *graph.node(id);
        if (Graph::is_sampler(node) && samplers.size() < most_samplers)
            samplers.push_back(id);
        if (!chosen && Graph::is_save(node))
            chosen = graph.nearest_sampler_above(id);
    }
    if (samplers.empty())
        return std::nullopt;
    // Without a save node, the sampler added last is taken as the one that finished the image.
    if (!chosen)
        chosen = samplers.back();
    GenerationRecord record;
    record.generator = "ComfyUI";
    record.main = read_sampler(graph, *chosen);
    record.settings = other_scalar_inputs(*graph.node(*chosen));
    record.loras = lora_names(graph);
    for (const std::string& id : samplers) {
        if (id != *chosen)
            record.other_samplers.push_back(read_sampler(graph, id));
    }
    return record;
}

}  // namespace fig

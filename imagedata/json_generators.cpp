/*
 * Maps the JSON objects written by InvokeAI, NovelAI, Fooocus and SwarmUI into GenerationRecords.
 * Each reader passes a table of member names and fields to map_object, which fills those fields
 * and keeps every other member as a setting. The reader then handles the members that need more
 * than a copy: nested model objects, LoRA arrays, a resolution text or NovelAI's source text.
 * read_generation_json chooses a reader by which members an object has, trying SwarmUI, InvokeAI,
 * NovelAI, Fooocus and then the ComfyUI graph reader, in that order.
 */
#include "imagedata/json_generators.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "imagedata/comfyui_graph.h"

namespace fig {
namespace {

// Ties a JSON member name to the SamplingSettings field that receives its text.
struct FieldKey {
    const char* key;
    std::optional<std::string> SamplingSettings::*field;
};

// Copies the listed members into their fields and every other member into the settings;
// arrays and objects there are written as compact JSON.
GenerationRecord map_object(const MetadataJson& object, const char* generator,
                            std::initializer_list<FieldKey> fields, std::initializer_list<const char*> skipped = {}) {
    GenerationRecord record;
    record.generator = generator;
    // A value that is not an object gives a record with only the generator set.
    if (!object.is_object())
        return record;
    for (const auto& [key, value] : object.items()) {
        // The skipped members are those the caller reads itself, so they are not also written into
        // the settings.
        if (std::find_if(skipped.begin(), skipped.end(), [&](const char* name) { return key == name; }) != skipped.end())
            continue;
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldKey& item) { return key == item.key; });
        if (field != fields.end()) {
            // A mapped member whose value has no scalar text leaves its field unset and is not
            // added to the settings either.
            if (auto text = scalar_text(value))
                record.main.*(field->field) = std::move(*text);
            continue;
        }
        // Null members are dropped. Once most_settings entries are kept, further members are
        // ignored.
        if (value.is_null() || record.settings.size() >= most_settings)
            continue;
        record.settings.emplace_back(key, scalar_text(value).value_or(value.dump()));
    }
    return record;
}

bool has_member(const MetadataJson& object, const char* key) { return object.is_object() && object.contains(key); }

// "(896, 1152)" or "896x1152": Fooocus writes a tuple's text.
void apply_resolution(SamplingSettings& settings, const std::string& resolution) {
    // part moves to 1 at the first non-digit after some digits. So "(896, 1152)" gives 896 and
    // 1152, and "896x1152" gives the same. Width and height are set only when both numbers are
    // found.
    std::string digits[2];
    int part = 0;
    for (const char character : resolution) {
        if (character >= '0' && character <= '9')
            digits[part] += character;
        else if (!digits[part].empty() && part == 0)
            part = 1;
    }
    if (!digits[0].empty() && !digits[1].empty()) {
        settings.width = digits[0];
        settings.height = digits[1];
    }
}

}  // namespace

GenerationRecord read_invokeai_metadata(const MetadataJson& metadata) {
    using S = SamplingSettings;
    GenerationRecord record = map_object(metadata, "InvokeAI",
                                         {{"positive_prompt", &S::prompt},
                                          {"negative_prompt", &S::negative_prompt},
                                          {"seed", &S::seed},
                                          {"scheduler", &S::scheduler},
                                          {"steps", &S::steps},
                                          {"cfg_scale", &S::cfg_scale},
                                          {"width", &S::width},
                                          {"height", &S::height}},
                                         {"model"});
    if (has_member(metadata, "model")) {
        const MetadataJson& model = metadata["model"];
        // The model name comes from "name", or from "model_name" when "name" is missing; the hash
        // comes only from "hash".
        record.main.model = scalar_member(model, "name");
        if (!record.main.model)
            record.main.model = scalar_member(model, "model_name");
        record.main.model_hash = scalar_member(model, "hash");
    }
    // [{"model": {"name": ...}, "weight": 0.75}] (earlier: {"lora": {"model_name": ...}}).
    if (has_member(metadata, "loras") && metadata["loras"].is_array()) {
        for (const MetadataJson& lora : metadata["loras"]) {
            // Each entry is checked under both "model" and "lora", which covers both layouts. The
            // name is taken from "name", or else from "model_name".
            for (const char* holder : {"model", "lora"}) {
                if (!has_member(lora, holder))
                    continue;
                auto name = scalar_member(lora[holder], "name");
                if (!name)
                    name = scalar_member(lora[holder], "model_name");
                // The list stops growing once it holds most_settings names.
                if (name && record.loras.size() < most_settings)
                    record.loras.push_back(std::move(*name));
            }
        }
    }
    return record;
}

GenerationRecord read_novelai_comment(const MetadataJson& comment, std::optional<std::string> description,
                                      std::optional<std::string> source) {
    using S = SamplingSettings;
    GenerationRecord record = map_object(comment, "NovelAI",
                                         {{"prompt", &S::prompt},
                                          {"uc", &S::negative_prompt},
                                          {"seed", &S::seed},
                                          {"sampler", &S::sampler},
                                          {"noise_schedule", &S::scheduler},
                                          {"steps", &S::steps},
                                          {"scale", &S::cfg_scale},
                                          {"width", &S::width},
                                          {"height", &S::height}});
    // The Description text is used as the prompt only when the comment object has none.
    if (!record.main.prompt && description)
        record.main.prompt = std::move(description);
    if (source) {
        // "Stable Diffusion XL C1E1DE52": the model's name, then its short hash.
        const size_t space = source->rfind(' ');
        const std::string last = space == std::string::npos ? "" : source->substr(space + 1);
        const bool is_hash = last.size() == 8 && std::all_of(last.begin(), last.end(), [](char character) {
                                 return std::isxdigit(static_cast<unsigned char>(character));
                             });
        record.main.model = is_hash ? source->substr(0, space) : *source;
        if (is_hash)
            record.main.model_hash = last;
    }
    return record;
}

GenerationRecord read_fooocus_parameters(const MetadataJson& parameters) {
    using S = SamplingSettings;
    GenerationRecord record = map_object(parameters, "Fooocus",
                                         {{"prompt", &S::prompt},
                                          {"negative_prompt", &S::negative_prompt},
                                          {"seed", &S::seed},
                                          {"base_model", &S::model},
                                          {"base_model_hash", &S::model_hash},
                                          {"sampler", &S::sampler},
                                          {"scheduler", &S::scheduler},
                                          {"steps", &S::steps},
                                          {"guidance_scale", &S::cfg_scale}},
                                         {"resolution"});
    // map_object skips resolution, so it is parsed here into width and height instead.
    if (auto resolution = scalar_member(parameters, "resolution"))
        apply_resolution(record.main, *resolution);
    return record;
}

GenerationRecord read_swarmui_parameters(const MetadataJson& parameters) {
    using S = SamplingSettings;
    const MetadataJson* params = &parameters;
    // When the wrapper is present its inner object is read; otherwise the given object is taken as
    // the inner one.
    if (has_member(parameters, "sui_image_params"))
        params = &parameters["sui_image_params"];
    GenerationRecord record = map_object(*params, "SwarmUI",
                                         {{"prompt", &S::prompt},
                                          {"negativeprompt", &S::negative_prompt},
                                          {"seed", &S::seed},
                                          {"model", &S::model},
                                          {"sampler", &S::sampler},
                                          {"scheduler", &S::scheduler},
                                          {"steps", &S::steps},
                                          {"cfgscale", &S::cfg_scale},
                                          {"width", &S::width},
                                          {"height", &S::height}},
                                         {"loras"});
    if (has_member(*params, "loras") && (*params)["loras"].is_array()) {
        for (const MetadataJson& lora : (*params)["loras"]) {
            // LoRA entries are taken only as scalar texts; any object in the array is passed over.
            if (auto name = scalar_text(lora); name && record.loras.size() < most_settings)
                record.loras.push_back(std::move(*name));
        }
    }
    return record;
}

std::optional<GenerationRecord> read_generation_json(const MetadataJson& value) {
    if (!value.is_object())
        return std::nullopt;
    // The order decides between readers where members overlap. An object with "uc", or with both
    // "scale" and "sampler", is taken as NovelAI before the Fooocus test is reached, and ComfyUI
    // is tried last. Only the wrapped SwarmUI form is recognised here.
    if (has_member(value, "sui_image_params"))
        return read_swarmui_parameters(value);
    if (has_member(value, "positive_prompt"))
        return read_invokeai_metadata(value);
    if (has_member(value, "uc") || (has_member(value, "scale") && has_member(value, "sampler")))
        return read_novelai_comment(value, std::nullopt, std::nullopt);
    if (has_member(value, "guidance_scale") || has_member(value, "base_model") || has_member(value, "metadata_scheme"))
        return read_fooocus_parameters(value);
    if (is_comfyui_graph(value))
        return read_comfyui_graph(value);
    return std::nullopt;
}

}  // namespace fig

// The texts generation tools leave in images, read into one record: the web UI's parameters
// text, ComfyUI's graph, and the JSON of InvokeAI, NovelAI and Fooocus.
#include <gtest/gtest.h>

#include "imagedata/bounded_json.h"
#include "imagedata/comfyui_graph.h"
#include "imagedata/generation_data.h"
#include "imagedata/webui_parameters.h"

namespace fig {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The record's JSON fields that a case names, compared one by one so a failure says which.
void expect_fields(const GenerationRecord& record, const Fields& expected, const std::string& name) {
    // Converts the record to JSON once and checks each named key in turn; every expected value is
    // read as a string, so numbers such as steps must appear in the JSON as text like "30" for a
    // case to pass.
    const Json json = generation_record_to_json(record);
    for (const auto& [key, value] : expected) {
        // ASSERT inside a void helper returns from the helper alone: a missing key stops the
        // checks for this case, but the calling test goes on to its next case, and the dump shows
        // what the record held.
        ASSERT_TRUE(json.contains(key)) << name << ": no " << key << " in " << json.dump();
        EXPECT_EQ(json[key].get<std::string>(), value) << name << ": " << key;
    }
}

// Each case gives a parameters text, the JSON fields it must produce with their values, and keys
// that must not appear at all.
TEST(WebUiParameters, ReadsPromptNegativePromptAndSettingsAsTheWebUiWritesThem) {
    struct Case {
        std::string name;
        std::string text;
        Fields expected;
        std::vector<std::string> absent;
    };
    // Rules the cases pin down: the last line, when it holds settings, is split off; "Negative
    // prompt:" starts the negative, which may run over several lines; "Schedule type" becomes
    // scheduler, "CFG scale" becomes cfgScale, and Size "832x1216" splits into width 832 and
    // height 1216. A closing line of only two "key: value" pairs stays in the prompt. The
    // generator defaults to the web UI name, but a Version value like the Forge case's, or an App
    // setting, names a different one.
    const std::vector<Case> cases = {
        {"all parts",
         "a knight, (armor:1.2), castle\nNegative prompt: blurry, lowres\nSteps: 30, Sampler: DPM++ 2M, Schedule type: "
         "Karras, CFG scale: 6.5, Seed: 3141592653589793, Size: 832x1216, Model hash: 31e35c80fc, Model: sdxl_base, "
         "Version: v1.10.1",
         {{"generator", "Stable Diffusion web UI"},
          {"prompt", "a knight, (armor:1.2), castle"},
          {"negativePrompt", "blurry, lowres"},
          {"steps", "30"},
          {"sampler", "DPM++ 2M"},
          {"scheduler", "Karras"},
          {"cfgScale", "6.5"},
          {"seed", "3141592653589793"},
          {"width", "832"},
          {"height", "1216"},
          {"modelHash", "31e35c80fc"},
          {"model", "sdxl_base"}},
         {}},
        {"multi-line prompt and negative prompt",
         "line one\nline two\n\nline four\nNegative prompt: bad\nworse\nSteps: 20, Sampler: Euler a, Seed: 1",
         {{"prompt", "line one\nline two\n\nline four"}, {"negativePrompt", "bad\nworse"}, {"sampler", "Euler a"}},
         {}},
        {"quoted values holding commas, colons and escaped quotes",
         "p\nSteps: 20, Lora hashes: \"detail: 1a2b, style: 3c4d\", Sampler: Euler, Wildcard prompt: \"say \\\"hi\\\", "
         "then go\", Seed: 7",
         {{"sampler", "Euler"}, {"seed", "7"}},
         {}},
        {"non-ASCII text",
         "Straße im Mondlicht, 東京の夜, émigré\nNegative prompt: hässlich\nSteps: 25, Sampler: Euler, Seed: 5",
         {{"prompt", "Straße im Mondlicht, 東京の夜, émigré"}, {"negativePrompt", "hässlich"}},
         {}},
        {"no negative prompt", "just a prompt\nSteps: 20, Sampler: Euler, Seed: 9", {{"prompt", "just a prompt"}},
         {"negativePrompt"}},
        {"a last line with fewer than three settings belongs to the prompt", "a portrait\nlight: soft, mood: calm",
         {{"prompt", "a portrait\nlight: soft, mood: calm"}}, {"steps", "seed"}},
        {"Forge names itself by its version", "p\nSteps: 20, Sampler: Euler, Seed: 1, Version: f2.0.1v1.10.1-previous",
         {{"generator", "Forge"}}, {}},
        {"SD.Next names itself", "p\nSteps: 20, Sampler: Euler, Seed: 1, App: SD.Next", {{"generator", "SD.Next"}}, {}},
    };
    // No SCOPED_TRACE here, so each message carries the case name itself.
    for (const Case& test : cases) {
        // The parser returns a record, not an optional, so even a text with no settings line gives
        // one, as the two-pair case shows.
        const GenerationRecord record = parse_webui_parameters(test.text);
        expect_fields(record, test.expected, test.name);
        const Json json = generation_record_to_json(record);
        // Absence means the key is not in the JSON at all; a key written with an empty value would
        // still fail this check.
        for (const std::string& key : test.absent)
            EXPECT_FALSE(json.contains(key)) << test.name << ": " << key;
    }
}

// The raw settings line is read into ordered name/value pairs, mapped names such as Steps
// included, with each name spelled exactly as written.
TEST(WebUiParameters, KeepsUnmappedSettingsInOrderWithQuotedValuesUnquoted) {
    // Inside double quotes, commas and colons do not split a setting, and each \" inside stands
    // for a plain quote.
    const auto settings = parse_webui_settings_line(
        "Steps: 20, Lora hashes: \"detail: 1a2b, style: 3c4d\", Wildcard prompt: \"say \\\"hi\\\", then go\", "
        "Hires upscale: 2, Denoising strength: 0.4");
    // The outer quotes are dropped and the escapes undone: the wildcard value comes out as say
    // "hi", then go, with its comma kept.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Steps", "20"},
        {"Lora hashes", "detail: 1a2b, style: 3c4d"},
        {"Wildcard prompt", "say \"hi\", then go"},
        {"Hires upscale", "2"},
        {"Denoising strength", "0.4"},
    };
    // Comparing whole vectors checks the order as well, so the pairs must keep the order of the
    // line.
    EXPECT_EQ(settings, expected);
}

// A text-to-image pass (node 3) whose latent a second, upscaled pass refines (node 11), which
// the saved image comes from; an SDXL encoder and a primitive feeding the seed by link.
constexpr const char* two_pass_graph = R"({
  "4": {"class_type": "CheckpointLoaderSimple", "inputs": {"ckpt_name": "juggernautXL.safetensors"}},
  "10": {"class_type": "LoraLoader", "inputs": {"model": ["4", 0], "clip": ["4", 1], "lora_name": "detail.safetensors"}},
  "5": {"class_type": "EmptyLatentImage", "inputs": {"width": 832, "height": 1216, "batch_size": 1}},
  "6": {"class_type": "CLIPTextEncodeSDXL", "inputs": {"text_g": "a lighthouse, dusk", "text_l": "a lighthouse, dusk", "clip": ["10", 1]}},
  "7": {"class_type": "CLIPTextEncode", "inputs": {"text": "fog, people", "clip": ["10", 1]}},
  "20": {"class_type": "PrimitiveNode", "inputs": {"value": 987654321987}},
  "3": {"class_type": "KSampler", "inputs": {"seed": ["20", 0], "steps": 25, "cfg": 5.5, "sampler_name": "dpmpp_2m",
        "scheduler": "karras", "denoise": 1.0, "model": ["10", 0], "positive": ["6", 0], "negative": ["7", 0], "latent_image": ["5", 0]}},
  "12": {"class_type": "LatentUpscale", "inputs": {"samples": ["3", 0], "width": 1248, "height": 1824, "upscale_method": "nearest-exact", "crop": "disabled"}},
  "13": {"class_type": "CLIPTextEncode", "inputs": {"text": "a lighthouse, dusk, sharp details", "clip": ["10", 1]}},
  "11": {"class_type": "KSampler", "inputs": {"seed": 42, "steps": 12, "cfg": 4, "sampler_name": "euler", "scheduler": "normal",
        "denoise": 0.45, "model": ["10", 0], "positive": ["13", 0], "negative": ["7", 0], "latent_image": ["12", 0]}},
  "8": {"class_type": "VAEDecode", "inputs": {"samples": ["11", 0], "vae": ["4", 2]}},
  "9": {"class_type": "SaveImage", "inputs": {"filename_prefix": "ComfyUI", "images": ["8", 0]}}
})";

// The graph holds two KSamplers; node 11 is the main one because SaveImage 9 takes VAEDecode 8,
// which decodes node 11's samples. Its width and height, 1248x1824, come from LatentUpscale 12 on
// its latent input rather than from the empty latent, and the model is found by following
// LoraLoader 10 down to checkpoint 4.
TEST(ComfyUiGraph, TakesTheSamplerThatFedTheSavedImageAndListsTheOthersWithTheirNodes) {
    // The parser's result is tested as a boolean and then dereferenced, so a failed parse gives an
    // empty result rather than a throw these tests would see.
    const auto graph = parse_metadata_json(two_pass_graph);
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
    // The negative prompt, "fog, people", comes from node 7, which both samplers share; cfg 4 is
    // shown as "4", the way the file writes it.
    expect_fields(*record,
                  {{"generator", "ComfyUI"},
                   {"nodeId", "11"},
                   {"prompt", "a lighthouse, dusk, sharp details"},
                   {"negativePrompt", "fog, people"},
                   {"seed", "42"},
                   {"steps", "12"},
                   {"cfgScale", "4"},
                   {"sampler", "euler"},
                   {"scheduler", "normal"},
                   {"model", "juggernautXL.safetensors"},
                   {"width", "1248"},
                   {"height", "1824"}},
                  "second pass");
    // Exactly one other sampler is listed: the first pass, node 3.
    ASSERT_EQ(record->other_samplers.size(), 1u);
    const SamplingSettings& first = record->other_samplers[0];
    EXPECT_EQ(first.node_id, "3");
    // Both SDXL text inputs hold the same words, so joining them would have repeated the prompt.
    EXPECT_EQ(first.prompt, "a lighthouse, dusk");  // text_g and text_l alike: once
    // The twelve-digit value reaches the record as the same digits.
    EXPECT_EQ(first.seed, "987654321987");           // through the primitive's link
    // The first pass's width is 832, from EmptyLatentImage 5, while the main sampler's is the
    // upscaled 1248; each sampler keeps its own size.
    EXPECT_EQ(first.width, "832");
    // settings holds only the main sampler's inputs that have no field of their own: here denoise
    // 0.45. The first pass's denoise 1.0, the mapped values and the linked inputs are not in it.
    EXPECT_EQ(record->settings, (std::vector<std::pair<std::string, std::string>>{{"denoise", "0.45"}}));
}

// Here the values are spread over separate nodes: the seed sits on RandomNoise, the prompt and
// model are reached through BasicGuider, the sampler name through KSamplerSelect, and scheduler
// and steps through BasicScheduler. There is no save node, and the text encoder's clip link points
// at node 9, which the graph lacks.
TEST(ComfyUiGraph, ReadsACustomSamplerThroughItsGuiderNoiseSamplerAndSigmasNodes) {
    const auto graph = parse_metadata_json(R"({
      "1": {"class_type": "UNETLoader", "inputs": {"unet_name": "flux1-dev.safetensors", "weight_dtype": "default"}},
      "2": {"class_type": "CLIPTextEncode", "inputs": {"text": "a red fox in snow", "clip": ["9", 0]}},
      "3": {"class_type": "BasicGuider", "inputs": {"model": ["1", 0], "conditioning": ["2", 0]}},
      "4": {"class_type": "RandomNoise", "inputs": {"noise_seed": 1234}},
      "5": {"class_type": "KSamplerSelect", "inputs": {"sampler_name": "euler"}},
      "6": {"class_type": "BasicScheduler", "inputs": {"scheduler": "simple", "steps": 20, "denoise": 1, "model": ["1", 0]}},
      "7": {"class_type": "EmptySD3LatentImage", "inputs": {"width": 1024, "height": 768, "batch_size": 1}},
      "8": {"class_type": "SamplerCustomAdvanced", "inputs": {"noise": ["4", 0], "guider": ["3", 0], "sampler": ["5", 0],
            "sigmas": ["6", 0], "latent_image": ["7", 0]}}
    })");
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
    expect_fields(*record,
                  {{"prompt", "a red fox in snow"},
                   {"seed", "1234"},
                   {"sampler", "euler"},
                   {"scheduler", "simple"},
                   {"steps", "20"},
                   {"model", "flux1-dev.safetensors"},
                   {"width", "1024"}},
                  "custom sampler");
    // RandomNoise, KSamplerSelect, BasicScheduler and BasicGuider are not counted as samplers, so
    // node 8 is the only one and nothing else is listed.
    EXPECT_TRUE(record->other_samplers.empty());
}

// Nodes 1 and 2 link to each other, node 2 and the sampler link to nodes 99 and 77 that do not
// exist, and the sampler and the save node link to themselves; reading must end and still give a
// record.
TEST(ComfyUiGraph, SurvivesLinkCyclesAndLinksToMissingNodes) {
    const auto graph = parse_metadata_json(R"({
      "1": {"class_type": "CLIPTextEncode", "inputs": {"text": ["2", 0]}},
      "2": {"class_type": "StringConcat", "inputs": {"a": ["1", 0], "b": ["99", 0]}},
      "3": {"class_type": "KSampler", "inputs": {"seed": ["3", 0], "positive": ["2", 0], "negative": ["77", 0],
            "model": ["3", 0], "latent_image": ["3", 0]}},
      "4": {"class_type": "SaveImage", "inputs": {"images": ["4", 0]}}
    })");
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
    // Node 3 is the main sampler even though the save node leads only back to itself, since it is
    // the only sampler in the graph.
    EXPECT_EQ(record->main.node_id, "3");
    // A negative link to an absent node leaves the negative prompt unset, not set to an empty
    // string.
    EXPECT_FALSE(record->main.negative_prompt);
}

// Conditioning shapes met in real graphs, each small: the sampler's positive input must
// give the prompt and its negative input the negative prompt, whatever lies between.
TEST(ComfyUiGraph, FollowsConditioningThroughEveryKindOfNode) {
    // The nodes every shape shares: a checkpoint, a latent, the sampler taking the positive
    // and negative links given, and the save node it feeds.
    const auto graph_with = [](const std::string& nodes, const std::string& positive, const std::string& negative) {
        // Nodes 1, 2, 9, 30 and 31 are fixed, with 31 taking 30, which decodes 9, so 9 is always
        // the sampler behind the saved image. positive and negative are raw link arrays spliced
        // into sampler 9. Because node 31 ends with a comma, nodes must add at least one node and
        // must not end with a comma, or the text is not valid JSON.
        return R"({"1": {"class_type": "CheckpointLoaderSimple", "inputs": {"ckpt_name": "base.safetensors"}},
                   "2": {"class_type": "EmptyLatentImage", "inputs": {"width": 512, "height": 512}},
                   "9": {"class_type": "KSampler", "inputs": {"seed": 1, "model": ["1", 0], "latent_image": ["2", 0],
                         "positive": )" + positive + R"(, "negative": )" + negative + R"(}},
                   "30": {"class_type": "VAEDecode", "inputs": {"samples": ["9", 0], "vae": ["1", 2]}},
                   "31": {"class_type": "SaveImage", "inputs": {"filename_prefix": "edit", "images": ["30", 0]}},
)" + nodes + "}";
    };
    // prompt and negative are the values the record must hold; nullopt means the record must leave
    // that field unset.
    struct Case {
        std::string name;
        std::string graph;
        std::optional<std::string> prompt;
        std::optional<std::string> negative;
    };
    // Node 10 carries the edit's prompt and node 11 the negative; the trailing comma lets each
    // case add more nodes after them.
    const std::string encoders = R"(
        "10": {"class_type": "CLIPTextEncode", "inputs": {"text": "make it winter", "clip": ["1", 1]}},
        "11": {"class_type": "CLIPTextEncode", "inputs": {"text": "blurry", "clip": ["1", 1]}},)";
    // An earlier run made the picture being edited: its prompt must not leak into the edit's.
    const std::string earlier_run = R"(
        "20": {"class_type": "CLIPTextEncode", "inputs": {"text": "a summer meadow", "clip": ["1", 1]}},
        "21": {"class_type": "KSampler", "inputs": {"seed": 2, "model": ["1", 0], "latent_image": ["2", 0],
               "positive": ["20", 0], "negative": ["11", 0]}},
        "22": {"class_type": "VAEDecode", "inputs": {"samples": ["21", 0], "vae": ["1", 2]}},)";
    // Cases worth noting: output 1 of a two-output node gives the negative, output 0 the positive;
    // a Qwen edit node with prompt "" leaves the negative unset, not empty; combine joins two
    // texts with a newline, while concat of node 11 with itself gives "blurry" once;
    // ConditioningZeroOut leaves the negative unset although it takes node 10; the Flux encoder
    // joins clip_l and t5xxl with a newline, and the SD3 encoder's empty texts add nothing beside
    // "ugly".
    const std::vector<Case> cases = {
        {"instruct node passing both on, the negative from its second output",
         graph_with(encoders + R"(
            "12": {"class_type": "LoadImage", "inputs": {"image": "photo.png"}},
            "13": {"class_type": "InstructPixToPixConditioning", "inputs": {"positive": ["10", 0], "negative": ["11", 0],
                   "vae": ["1", 2], "pixels": ["12", 0]}})",
                    R"(["13", 0])", R"(["13", 1])"),
         "make it winter", "blurry"},
        {"edit node whose source image came from an earlier run",
         graph_with(encoders + earlier_run + R"(
            "13": {"class_type": "InstructPixToPixConditioning", "inputs": {"positive": ["10", 0], "negative": ["11", 0],
                   "vae": ["1", 2], "pixels": ["22", 0]}})",
                    R"(["13", 0])", R"(["13", 1])"),
         "make it winter", "blurry"},
        {"image-and-text encoder, the edit instruction with its picture",
         graph_with(earlier_run + R"(
            "11": {"class_type": "CLIPTextEncode", "inputs": {"text": "blurry", "clip": ["1", 1]}},
            "13": {"class_type": "TextEncodeQwenImageEdit", "inputs": {"clip": ["1", 1], "prompt": "add a hat",
                   "vae": ["1", 2], "image": ["22", 0]}},
            "14": {"class_type": "TextEncodeQwenImageEdit", "inputs": {"clip": ["1", 1], "prompt": "",
                   "vae": ["1", 2], "image": ["22", 0]}})",
                    R"(["13", 0])", R"(["14", 0])"),
         "add a hat", std::nullopt},
        {"combine and concat join their texts",
         graph_with(encoders + R"(
            "12": {"class_type": "CLIPTextEncode", "inputs": {"text": "snowflakes", "clip": ["1", 1]}},
            "13": {"class_type": "ConditioningCombine", "inputs": {"conditioning_1": ["10", 0], "conditioning_2": ["12", 0]}},
            "14": {"class_type": "ConditioningConcat", "inputs": {"conditioning_to": ["11", 0], "conditioning_from": ["11", 0]}})",
                    R"(["13", 0])", R"(["14", 0])"),
         "make it winter\nsnowflakes", "blurry"},
        {"set area and Flux guidance pass on what they take",
         graph_with(encoders + R"(
            "12": {"class_type": "ConditioningSetArea", "inputs": {"conditioning": ["10", 0], "width": 64, "height": 64,
                   "x": 0, "y": 0, "strength": 1.0}},
            "13": {"class_type": "FluxGuidance", "inputs": {"conditioning": ["12", 0], "guidance": 3.5}})",
                    R"(["13", 0])", R"(["11", 0])"),
         "make it winter", "blurry"},
        {"Kontext: reference latent on the prompt, the negative zeroed out",
         graph_with(earlier_run + R"(
            "10": {"class_type": "CLIPTextEncode", "inputs": {"text": "make it winter", "clip": ["1", 1]}},
            "12": {"class_type": "VAEEncode", "inputs": {"pixels": ["22", 0], "vae": ["1", 2]}},
            "13": {"class_type": "ReferenceLatent", "inputs": {"conditioning": ["10", 0], "latent": ["12", 0]}},
            "14": {"class_type": "FluxGuidance", "inputs": {"conditioning": ["13", 0], "guidance": 2.5}},
            "15": {"class_type": "ConditioningZeroOut", "inputs": {"conditioning": ["10", 0]}})",
                    R"(["14", 0])", R"(["15", 0])"),
         "make it winter", std::nullopt},
        {"ControlNet taking both, with a picture of its own",
         graph_with(encoders + earlier_run + R"(
            "12": {"class_type": "ControlNetLoader", "inputs": {"control_net_name": "depth.safetensors"}},
            "13": {"class_type": "ControlNetApplyAdvanced", "inputs": {"positive": ["10", 0], "negative": ["11", 0],
                   "control_net": ["12", 0], "image": ["22", 0], "strength": 0.8}})",
                    R"(["13", 0])", R"(["13", 1])"),
         "make it winter", "blurry"},
        {"Flux and SD3 encoders with their own text inputs",
         graph_with(R"(
            "10": {"class_type": "CLIPTextEncodeFlux", "inputs": {"clip": ["1", 1], "clip_l": "fox", "t5xxl": "a fox in snow",
                   "guidance": 3.5}},
            "11": {"class_type": "CLIPTextEncodeSD3", "inputs": {"clip": ["1", 1], "clip_l": "", "clip_g": "", "t5xxl": "ugly"}})",
                    R"(["10", 0])", R"(["11", 0])"),
         "fox\na fox in snow", "ugly"},
    };
    // ASSERT fails end the whole test at the first broken case, while EXPECT fails let the loop go
    // on.
    for (const Case& test : cases) {
        const auto graph = parse_metadata_json(test.graph);
        ASSERT_TRUE(graph) << test.name;
        const auto record = read_comfyui_graph(*graph);
        ASSERT_TRUE(record) << test.name;
        // Node 9 must win even where the earlier run adds sampler 21, because only node 9 reaches
        // the save node.
        EXPECT_EQ(record->main.node_id, "9") << test.name;
        EXPECT_EQ(record->main.prompt, test.prompt) << test.name;
        EXPECT_EQ(record->main.negative_prompt, test.negative) << test.name;
    }
}

// The sampler's model link runs through LoraLoaderModelOnly 3, then LoraLoader 2, down to
// checkpoint 1; the checkpoint below the LoRAs is the model, and the LoRAs are listed starting
// from the one nearest the checkpoint.
TEST(ComfyUiGraph, NamesTheLorasItLoadsAndTheModelBelowThem) {
    const auto graph = parse_metadata_json(R"({
      "1": {"class_type": "CheckpointLoaderSimple", "inputs": {"ckpt_name": "juggernautXL_v9.safetensors"}},
      "2": {"class_type": "LoraLoader", "inputs": {"model": ["1", 0], "clip": ["1", 1], "lora_name": "ink_wash.safetensors",
            "strength_model": 0.8, "strength_clip": 0.8}},
      "3": {"class_type": "LoraLoaderModelOnly", "inputs": {"model": ["2", 0], "lora_name": "detail_tweaker.safetensors"}},
      "4": {"class_type": "CLIPTextEncode", "inputs": {"text": "a heron", "clip": ["2", 1]}},
      "5": {"class_type": "KSampler", "inputs": {"seed": 1, "model": ["3", 0], "positive": ["4", 0], "negative": ["4", 0],
            "latent_image": ["6", 0]}},
      "6": {"class_type": "EmptyLatentImage", "inputs": {"width": 512, "height": 512}}
    })");
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->main.model, "juggernautXL_v9.safetensors");
    EXPECT_EQ(record->loras, (std::vector<std::string>{"ink_wash.safetensors", "detail_tweaker.safetensors"}));
    // In the JSON the LoRAs form an array holding both names.
    EXPECT_EQ(generation_record_to_json(*record)["loras"].size(), 2u);
}

// read_png_generation_texts takes a file's named text entries and picks a reader from the keys and
// texts it finds; each case lists those entries and the JSON fields that must result.
TEST(JsonGenerators, MapsEachToolsNamesOntoTheRecord) {
    struct Case {
        std::string name;
        std::vector<TextEntry> entries;
        Fields expected;
    };
    // Mappings pinned here: one tool's model object gives both its name and its hash; another's
    // Comment JSON gives the negative from "uc", cfgScale from "scale" (kept as "5.0") and the
    // scheduler from noise_schedule, while its Source text splits into model and hash; a third's
    // "resolution" string "(896, 1152)" gives width and height, and its seed, written as a JSON
    // string, stays the same digits. A graph under the key prompt beside a workflow entry is read
    // as a graph.
    const std::vector<Case> cases = {
        {"InvokeAI",
         {{"invokeai_metadata",
           R"({"generation_mode":"txt2img","positive_prompt":"a castle, \"gothic\"","negative_prompt":"modern",)"
           R"("width":1024,"height":1024,"seed":4242,"cfg_scale":7.5,"steps":30,"scheduler":"dpmpp_2m_k",)"
           R"("model":{"key":"k1","hash":"blake3:abcd","name":"Juggernaut XL","base":"sdxl"},"app_version":"4.2.9"})"}},
         {{"generator", "InvokeAI"},
          {"prompt", "a castle, \"gothic\""},
          {"negativePrompt", "modern"},
          {"seed", "4242"},
          {"cfgScale", "7.5"},
          {"scheduler", "dpmpp_2m_k"},
          {"model", "Juggernaut XL"},
          {"modelHash", "blake3:abcd"},
          {"width", "1024"}}},
        {"NovelAI",
         {{"Title", "NovelAI generated image"},
          {"Description", "1girl, library, warm light"},
          {"Software", "NovelAI"},
          {"Source", "Stable Diffusion XL C1E1DE52"},
          {"Comment",
           R"({"prompt":"1girl, library, warm light","steps":28,"height":1216,"width":832,"scale":5.0,)"
           R"("seed":2718281828,"sampler":"k_euler_ancestral","noise_schedule":"native","uc":"lowres, bad hands"})"}},
         {{"generator", "NovelAI"},
          {"prompt", "1girl, library, warm light"},
          {"negativePrompt", "lowres, bad hands"},
          {"seed", "2718281828"},
          {"cfgScale", "5.0"},
          {"sampler", "k_euler_ancestral"},
          {"scheduler", "native"},
          {"model", "Stable Diffusion XL"},
          {"modelHash", "C1E1DE52"}}},
        {"Fooocus",
         {{"parameters",
           R"({"prompt":"a misty forest","negative_prompt":"","styles":"['Fooocus V2']","performance":"Speed",)"
           R"json("steps":30,"resolution":"(896, 1152)","guidance_scale":4,"sharpness":2,"sampler":"dpmpp_2m_sde_gpu",)json"
           R"("scheduler":"karras","base_model":"juggernautXL_v8Rundiffusion","base_model_hash":"aeb7e9e689",)"
           R"("seed":"8806734321","version":"Fooocus v2.5.5"})"},
          {"fooocus_scheme", "fooocus"}},
         {{"generator", "Fooocus"},
          {"prompt", "a misty forest"},
          {"seed", "8806734321"},
          {"cfgScale", "4"},
          {"model", "juggernautXL_v8Rundiffusion"},
          {"modelHash", "aeb7e9e689"},
          {"width", "896"},
          {"height", "1152"}}},
        {"ComfyUI prompt beside its workflow", {{"prompt", two_pass_graph}, {"workflow", R"({"nodes":[]})"}},
         {{"generator", "ComfyUI"}, {"nodeId", "11"}}},
    };
    // Every case must give a record; a reader that returns nothing fails at once with the case
    // name.
    for (const Case& test : cases) {
        const auto record = read_png_generation_texts(test.entries);
        ASSERT_TRUE(record) << test.name;
        expect_fields(*record, test.expected, test.name);
    }
}

// A Dream text is a quoted prompt followed by flags: -s gives steps, -S seed, -W width, -H height,
// -C cfgScale and -A the sampler. Each bracketed part leaves the prompt, with the spaces around it
// closed up, and the parts join into the negative with ", ": "[fog, people]" and "[blurry]" give
// "fog, people, blurry".
TEST(JsonGenerators, ReadsInvokeAi2AndSwarmUi) {
    struct Case {
        std::string name;
        std::vector<TextEntry> entries;
        Fields expected;
        std::vector<std::string> loras;
    };
    // When sd-metadata and Dream are both present, sd-metadata is read and the Dream prompt
    // "other" is ignored; its prompt may be a list of weighted parts, whose brackets again go to
    // the negative. The model name comes from model_weights, not from "model". In the SwarmUI case
    // the <lora:...> tag stays in the prompt and the LoRA names come from the loras array; the
    // last case takes names from either model.name or lora.model_name.
    const std::vector<Case> cases = {
        {"InvokeAI 2 Dream, brackets holding the negative prompt",
         {{"Dream", R"("a castle on a hill [fog, people] at dusk [blurry]" -s 50 -S 3357757885 -W 512 -H 768 -C 7.5 -A k_lms -f 0.75)"}},
         {{"generator", "InvokeAI"},
          {"prompt", "a castle on a hill at dusk"},
          {"negativePrompt", "fog, people, blurry"},
          {"steps", "50"},
          {"seed", "3357757885"},
          {"width", "512"},
          {"height", "768"},
          {"cfgScale", "7.5"},
          {"sampler", "k_lms"}},
         {}},
        {"InvokeAI 2 sd-metadata with weighted prompt parts, taken before its Dream text",
         {{"Dream", R"("other" -S 1)"},
          {"sd-metadata",
           R"({"model":"stable diffusion","model_weights":"stable-diffusion-1.5","model_hash":"cc6cb27103",)"
           R"("app_id":"invoke-ai/InvokeAI","app_version":"2.2.5","image":{"prompt":[{"prompt":"a lighthouse [rain]",)"
           R"("weight":1.0}],"steps":30,"cfg_scale":7.02,"height":640,"width":512,"seed":18446744073709551615,)"
           R"("type":"txt2img","sampler":"k_euler_a","variations":[]}})"}},
         {{"prompt", "a lighthouse"},
          {"negativePrompt", "rain"},
          {"model", "stable-diffusion-1.5"},
          {"modelHash", "cc6cb27103"},
          {"seed", "18446744073709551615"},
          {"cfgScale", "7.02"},
          {"sampler", "k_euler_a"},
          {"height", "640"}},
         {}},
        {"InvokeAI 2.0 sd-metadata with a plain prompt",
         {{"sd-metadata", R"({"model_weights":"sd-1.4","image":{"prompt":"an owl","seed":5,"steps":20}})"}},
         {{"prompt", "an owl"}, {"seed", "5"}, {"model", "sd-1.4"}},
         {}},
        {"SwarmUI",
         {{"parameters",
           R"({"sui_image_params":{"prompt":"a red fox <lora:fur_detail:0.6>","negativeprompt":"cartoon",)"
           R"("model":"OfficialStableDiffusion/sd_xl_base_1.0","seed":1843009785,"steps":28,"cfgscale":6.5,)"
           R"("width":1024,"height":1024,"sampler":"dpmpp_2m","scheduler":"karras","loras":["fur_detail","film_grain"],)"
           R"("swarm_version":"0.9.2.1"},"sui_extra_data":{"date":"2024-09-01"}})"}},
         {{"generator", "SwarmUI"},
          {"prompt", "a red fox <lora:fur_detail:0.6>"},
          {"negativePrompt", "cartoon"},
          {"model", "OfficialStableDiffusion/sd_xl_base_1.0"},
          {"seed", "1843009785"},
          {"cfgScale", "6.5"},
          {"sampler", "dpmpp_2m"},
          {"scheduler", "karras"},
          {"width", "1024"}},
         {"fur_detail", "film_grain"}},
        {"InvokeAI 3+ LoRAs",
         {{"invokeai_metadata",
           R"({"positive_prompt":"p","seed":1,"loras":[{"model":{"key":"a","name":"ink_style"},"weight":0.75},)"
           R"({"lora":{"model_name":"old_form"},"weight":1}]})"}},
         {{"generator", "InvokeAI"}},
         {"ink_style", "old_form"}},
    };
    // LoRAs are compared as whole vectors, so a case giving {} requires that no LoRA is found.
    for (const Case& test : cases) {
        const auto record = read_png_generation_texts(test.entries);
        ASSERT_TRUE(record) << test.name;
        expect_fields(*record, test.expected, test.name);
        EXPECT_EQ(record->loras, test.loras) << test.name;
    }
    // A Dream text without an opening quote gives no record at all.
    EXPECT_FALSE(read_png_generation_texts({{"Dream", "no quoted prompt -S 1"}}));
    // An opening quote that is never closed gives no record either.
    EXPECT_FALSE(read_png_generation_texts({{"Dream", "\"never closed -S 1"}}));
}

// Numbers are shown with the digits the file wrote, even past 64 bits, so they must be read from
// the text rather than through a fixed-width integer. A double written with trailing binary noise
// is cut back to its short form, "4.0200000000000005" to "4.02" and "2.0000000000000004" to "2.0",
// while sixteen digits that carry meaning are kept.
TEST(JsonNumbers, KeepTheDigitsTheFileCarries) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"4.02", "4.02"},
        {"7.0", "7.0"},
        {"1e-05", "1e-05"},
        {"-0.5", "-0.5"},
        {"280823642470253", "280823642470253"},
        {"18446744073709551615", "18446744073709551615"},            // the largest 64-bit seed
        {"123456789012345678901234567890", "123456789012345678901234567890"},  // beyond 64 bits
        {"-9223372036854775808", "-9223372036854775808"},
        // A double printed in full by its writer: the binary noise goes.
        {"4.0200000000000005", "4.02"},
        {"0.30000000000000004", "0.3"},
        {"0.7999999999999999", "0.8"},
        {"2.0000000000000004", "2.0"},
        // Sixteen digits that are all meant stay.
        {"0.1234567890123456", "0.1234567890123456"},
    };
    // Each number is wrapped as the member "v" of an object and read back as text through
    // scalar_member.
    for (const auto& [written, shown] : cases) {
        const auto json = parse_metadata_json("{\"v\":" + written + "}");
        ASSERT_TRUE(json) << written;
        EXPECT_EQ(scalar_member(*json, "v"), shown) << written;
    }
    // The same rules hold inside a graph: a seed at the 64-bit maximum and a noisy cfg. There is
    // no save node and no negative link; the one KSampler is taken as the main sampler.
    const auto graph = parse_metadata_json(R"({
      "1": {"class_type": "KSampler", "inputs": {"seed": 18446744073709551615, "cfg": 4.0200000000000005, "steps": 30,
            "denoise": 0.85, "positive": ["2", 0], "latent_image": ["3", 0]}},
      "2": {"class_type": "CLIPTextEncode", "inputs": {"text": "x"}},
      "3": {"class_type": "EmptyLatentImage", "inputs": {"width": 1216, "height": 832}}
    })");
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
    // cfgScale comes out as "4.02" from the noisy 4.0200000000000005.
    expect_fields(*record, {{"seed", "18446744073709551615"}, {"cfgScale", "4.02"}, {"width", "1216"}}, "graph");
    // denoise, having no field of its own, lands in settings as the digits written.
    EXPECT_EQ(record->settings, (std::vector<std::pair<std::string, std::string>>{{"denoise", "0.85"}}));
}

// A text no reader can turn into settings is kept in the record's raw entries as a key and text
// pair, and a file whose texts name no generator gives no record at all.
TEST(JsonGenerators, KeepsTextsItDoesNotUnderstandAsRawText) {
    const auto workflow_only = read_png_generation_texts({{"workflow", R"({"nodes":[{"id":1}]})"}});
    ASSERT_TRUE(workflow_only);
    EXPECT_EQ(workflow_only->generator, "ComfyUI");
    // A workflow alone names the generator but gives no settings, so the record holds exactly one
    // raw entry, keyed "workflow".
    ASSERT_EQ(workflow_only->raw.size(), 1u);
    EXPECT_EQ(workflow_only->raw[0].first, "workflow");

    // Truncated JSON under a generator's key still gives a record rather than nothing, and raw
    // keeps the text exactly as read.
    const auto broken = read_png_generation_texts({{"invokeai_metadata", "{\"positive_prompt\": "}});
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->raw[0].second, "{\"positive_prompt\": ");

    // Entries such as Software and Title with ordinary values give no record.
    EXPECT_FALSE(read_png_generation_texts({{"Software", "GIMP"}, {"Title", "holiday"}}));
}

// A comment has no key to go by, so only its text decides: photo notes and JSON without generation
// members give nothing.
TEST(CommentText, TakesOnlyGenerationTextsFromComments) {
    EXPECT_FALSE(read_comment_generation_text("Shot on a sunny afternoon, f/8, 1/250"));
    EXPECT_FALSE(read_comment_generation_text("{\"camera\": \"X100\"}"));
    // A comment in the parameters text form is read like one, the prompt cut before its settings
    // line.
    const auto webui = read_comment_generation_text("a cat\nSteps: 20, Sampler: Euler, Seed: 3");
    ASSERT_TRUE(webui);
    EXPECT_EQ(webui->main.prompt, "a cat");
    // This JSON, with prompt, guidance_scale and seed members and no key or version naming a tool,
    // is taken as Fooocus.
    const auto fooocus = read_comment_generation_text(R"({"prompt":"x","guidance_scale":3,"seed":1})");
    ASSERT_TRUE(fooocus);
    EXPECT_EQ(fooocus->generator, "Fooocus");
}

}  // namespace
}  // namespace fig

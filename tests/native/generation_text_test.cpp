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
    const Json json = generation_record_to_json(record);
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(json.contains(key)) << name << ": no " << key << " in " << json.dump();
        EXPECT_EQ(json[key].get<std::string>(), value) << name << ": " << key;
    }
}

TEST(WebUiParameters, ReadsPromptNegativePromptAndSettingsAsTheWebUiWritesThem) {
    struct Case {
        std::string name;
        std::string text;
        Fields expected;
        std::vector<std::string> absent;
    };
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
    for (const Case& test : cases) {
        const GenerationRecord record = parse_webui_parameters(test.text);
        expect_fields(record, test.expected, test.name);
        const Json json = generation_record_to_json(record);
        for (const std::string& key : test.absent)
            EXPECT_FALSE(json.contains(key)) << test.name << ": " << key;
    }
}

TEST(WebUiParameters, KeepsUnmappedSettingsInOrderWithQuotedValuesUnquoted) {
    const auto settings = parse_webui_settings_line(
        "Steps: 20, Lora hashes: \"detail: 1a2b, style: 3c4d\", Wildcard prompt: \"say \\\"hi\\\", then go\", "
        "Hires upscale: 2, Denoising strength: 0.4");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Steps", "20"},
        {"Lora hashes", "detail: 1a2b, style: 3c4d"},
        {"Wildcard prompt", "say \"hi\", then go"},
        {"Hires upscale", "2"},
        {"Denoising strength", "0.4"},
    };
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

TEST(ComfyUiGraph, TakesTheSamplerThatFedTheSavedImageAndListsTheOthersWithTheirNodes) {
    const auto graph = parse_metadata_json(two_pass_graph);
    ASSERT_TRUE(graph);
    const auto record = read_comfyui_graph(*graph);
    ASSERT_TRUE(record);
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
    ASSERT_EQ(record->other_samplers.size(), 1u);
    const SamplingSettings& first = record->other_samplers[0];
    EXPECT_EQ(first.node_id, "3");
    EXPECT_EQ(first.prompt, "a lighthouse, dusk");  // text_g and text_l alike: once
    EXPECT_EQ(first.seed, "987654321987");           // through the primitive's link
    EXPECT_EQ(first.width, "832");
    EXPECT_EQ(record->settings, (std::vector<std::pair<std::string, std::string>>{{"denoise", "0.45"}}));
}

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
    EXPECT_TRUE(record->other_samplers.empty());
}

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
    EXPECT_EQ(record->main.node_id, "3");
    EXPECT_FALSE(record->main.negative_prompt);
}

TEST(JsonGenerators, MapsEachToolsNamesOntoTheRecord) {
    struct Case {
        std::string name;
        std::vector<TextEntry> entries;
        Fields expected;
    };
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
    for (const Case& test : cases) {
        const auto record = read_png_generation_texts(test.entries);
        ASSERT_TRUE(record) << test.name;
        expect_fields(*record, test.expected, test.name);
    }
}

TEST(JsonGenerators, KeepsTextsItDoesNotUnderstandAsRawText) {
    const auto workflow_only = read_png_generation_texts({{"workflow", R"({"nodes":[{"id":1}]})"}});
    ASSERT_TRUE(workflow_only);
    EXPECT_EQ(workflow_only->generator, "ComfyUI");
    ASSERT_EQ(workflow_only->raw.size(), 1u);
    EXPECT_EQ(workflow_only->raw[0].first, "workflow");

    const auto broken = read_png_generation_texts({{"invokeai_metadata", "{\"positive_prompt\": "}});
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->raw[0].second, "{\"positive_prompt\": ");

    EXPECT_FALSE(read_png_generation_texts({{"Software", "GIMP"}, {"Title", "holiday"}}));
}

TEST(CommentText, TakesOnlyGenerationTextsFromComments) {
    EXPECT_FALSE(read_comment_generation_text("Shot on a sunny afternoon, f/8, 1/250"));
    EXPECT_FALSE(read_comment_generation_text("{\"camera\": \"X100\"}"));
    const auto webui = read_comment_generation_text("a cat\nSteps: 20, Sampler: Euler, Seed: 3");
    ASSERT_TRUE(webui);
    EXPECT_EQ(webui->main.prompt, "a cat");
    const auto fooocus = read_comment_generation_text(R"({"prompt":"x","guidance_scale":3,"seed":1})");
    ASSERT_TRUE(fooocus);
    EXPECT_EQ(fooocus->generator, "Fooocus");
}

}  // namespace
}  // namespace fig

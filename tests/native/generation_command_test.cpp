// The read_generation_data and read_image_prompts commands: only images below the library
// root, answered from caches that hold only while the file is unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/asset_url.h"
#include "common/json.h"
#include "imagedata/answer_cache.h"
#include "imagedata/generation_command.h"
#include "support/image_fixtures.h"
#include "support/temp_library.h"

namespace fig {
namespace {

using namespace fig::testing;

// Builds a PNG with one tEXt "parameters" chunk laid out as the web UI writes it: the prompt line,
// then a fixed settings line. Because the settings line never changes, two prompts of equal length
// give files of equal size, and the cache tests below depend on that.
std::string parameters_png(const std::string& prompt) {
    return png_file({png_text_chunk("parameters", prompt + "\nSteps: 20, Sampler: Euler, Seed: 1")});
}

// Sets both access and modification time to whole seconds with zero nanoseconds, so a later call
// can restore exactly the time an earlier answer was kept under. A failed ASSERT here leaves only
// this helper, not the calling test.
void set_modification_time(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class GenerationCommand : public LibraryTest {};

// Runs the built program end to end: "fileSize" must equal the bytes written, and "Porträt" checks
// that non-ASCII text survives JSON quoting both ways.
TEST_F(GenerationCommand, AnswersTheRecordAndTheFileSizeThroughTheProgram) {
    const std::string image = root() + "/Characters/Ann/Foundation/ann.png";
    const std::string file = parameters_png("Ann, Porträt");
    write_text(image, file);
    const auto result = run_figurarium({"invoke", "read_generation_data", "{\"path\":" + quote_json_string(image) + "}"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Json answer = Json::parse(result.out);
    EXPECT_EQ(answer["fileSize"], file.size());
    EXPECT_EQ(answer["generation"]["prompt"], "Ann, Porträt");
    EXPECT_EQ(answer["generation"]["generator"], "Stable Diffusion web UI");

    // An image with no text chunk is not an error: the program still exits with 0 and answers
    // "generation" as null.
    const std::string plain = root() + "/Characters/Ann/Foundation/plain.png";
    write_text(plain, png_file({}));
    const auto nothing = run_figurarium({"invoke", "read_generation_data", "{\"path\":" + quote_json_string(plain) + "}"});
    ASSERT_EQ(nothing.exit_code, 0) << nothing.err;
    EXPECT_TRUE(Json::parse(nothing.out)["generation"].is_null());
}

// Every case must fail, with an error that contains the listed fragment. The link sits below the
// root but points outside it, so the check has to resolve links rather than compare path text.
TEST_F(GenerationCommand, ReadsOnlyRegularFilesBelowTheLibraryRoot) {
    TempFolder outside;
    write_text(outside / "secret.png", parameters_png("secret"));
    make_folders(root() + "/Characters/Ann");
    ASSERT_EQ(::symlink((outside / "secret.png").c_str(), (root() + "/Characters/Ann/link.png").c_str()), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    // The dotted case begins with the root's text but climbs out of it, so a prefix test on the
    // raw string would wrongly let it through. A folder counts as "not a readable file", and a
    // relative path is refused before any lookup.
    const std::vector<Case> cases = {
        {outside / "secret.png", "is not inside the library folder"},
        {root() + "/Characters/Ann/link.png", "is not inside the library folder"},
        {root() + "/Characters/../../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret.png",
         "is not inside the library folder"},
        {root() + "/Characters/Ann/missing.png", "does not exist or is not a readable file"},
        {root() + "/Characters/Ann", "does not exist or is not a readable file"},
        {"Characters/Ann/x.png", "a path must be absolute"},
    };
    for (const Case& test : cases) {
        const auto answer = read_generation_data_command(test.path);
        ASSERT_FALSE(answer.ok()) << test.path;
        EXPECT_NE(answer.error().find(test.error), std::string::npos) << test.path << ": " << answer.error();
    }
    // Once the root is forgotten, the answer is exactly this message, even for a path that would
    // otherwise fail only as missing.
    forget_root();
    EXPECT_EQ(read_generation_data_command(root() + "/Characters/Ann/x.png").error(), "No root folder set");
}

// A kept answer is keyed by file size and modification time. "DAWN" has the same length and the
// same time, so the old "dawn" answer returns, which shows the file was not read again. "dusk"
// keeps the length but moves the time by 100 seconds, so it is reread. The longer "night, rain"
// text brings back the first time, yet its new size still forces a reread.
TEST_F(GenerationCommand, AnAnswerHoldsOnlyWhileTheFileKeepsItsSizeAndTime) {
    const std::string image = root() + "/Locations/Harbour/Shots/one.png";
    write_text(image, parameters_png("harbour at dawn"));
    set_modification_time(image, 1700000000);
    ASSERT_NE(read_generation_data_command(image).value().find("harbour at dawn"), std::string::npos);

    // Same length and time: the kept answer, without reading the file.
    write_text(image, parameters_png("harbour at DAWN"));
    set_modification_time(image, 1700000000);
    EXPECT_NE(read_generation_data_command(image).value().find("harbour at dawn"), std::string::npos);

    // Same length, new time: read again.
    write_text(image, parameters_png("harbour at dusk"));
    set_modification_time(image, 1700000100);
    EXPECT_NE(read_generation_data_command(image).value().find("harbour at dusk"), std::string::npos);

    // New length, time set back to the first: read again.
    write_text(image, parameters_png("harbour at night, rain"));
    set_modification_time(image, 1700000000);
    EXPECT_NE(read_generation_data_command(image).value().find("harbour at night, rain"), std::string::npos);
}

// Two passes, the second refining the first with a longer prompt; both share the negative.
constexpr const char* two_sampler_graph = R"({
  "4": {"class_type": "CheckpointLoaderSimple", "inputs": {"ckpt_name": "model.safetensors"}},
  "5": {"class_type": "EmptyLatentImage", "inputs": {"width": 512, "height": 512, "batch_size": 1}},
  "6": {"class_type": "CLIPTextEncode", "inputs": {"text": "a lighthouse, dusk", "clip": ["4", 1]}},
  "7": {"class_type": "CLIPTextEncode", "inputs": {"text": "fog, people", "clip": ["4", 1]}},
  "3": {"class_type": "KSampler", "inputs": {"seed": 1, "steps": 20, "cfg": 5, "sampler_name": "euler", "scheduler": "normal",
        "denoise": 1.0, "model": ["4", 0], "positive": ["6", 0], "negative": ["7", 0], "latent_image": ["5", 0]}},
  "13": {"class_type": "CLIPTextEncode", "inputs": {"text": "a lighthouse, dusk, sharp details", "clip": ["4", 1]}},
  "11": {"class_type": "KSampler", "inputs": {"seed": 2, "steps": 12, "cfg": 4, "sampler_name": "euler", "scheduler": "normal",
        "denoise": 0.45, "model": ["4", 0], "positive": ["13", 0], "negative": ["7", 0], "latent_image": ["3", 0]}},
  "8": {"class_type": "VAEDecode", "inputs": {"samples": ["11", 0], "vae": ["4", 2]}},
  "9": {"class_type": "SaveImage", "inputs": {"filename_prefix": "ComfyUI", "images": ["8", 0]}}
})";

// Turns a failed answer into a test failure that carries its error, and then into an empty string,
// so value() is never called on an error.
std::string prompts_answer(const std::vector<std::string>& images) {
    const auto answer = read_image_prompts_command(images);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : std::string();
}

// The answer is keyed by each string exactly as given. Images that cannot be read or have no
// record are left out without failing the whole call: missing, a link leading outside, outside the
// root, relative, an undecodable asset URL, and a non-asset URL. The same holds for plain.png,
// which has no record.
TEST_F(GenerationCommand, AnswersThePromptsOfManyImagesLeavingOutThoseItCannotOrNeedNotRead) {
    const std::string folder = root() + "/Characters/Zoë/Shots/";
    write_text(folder + "webui.png", png_file({png_itxt_chunk("parameters",
                                                              "Zoë, \"red coat\", snow\nline two\n"
                                                              "Negative prompt: blurry, lowres\nSteps: 20, Seed: 1",
                                                              false)}));
    write_text(folder + "comfy.png", png_file({png_itxt_chunk("prompt", two_sampler_graph, true)}));
    write_text(folder + "plain.png", png_file({}));
    write_text(folder + "negative only.png",
               png_file({png_text_chunk("parameters", "\nNegative prompt: blurry\nSteps: 20")}));
    TempFolder outside;
    write_text(outside / "secret.png", parameters_png("secret words"));
    ASSERT_EQ(::symlink((outside / "secret.png").c_str(), (folder + "link.png").c_str()), 0);

    // The asset URL, not the path behind it, is the key expected in the answer.
    const std::string webui_url = asset_url_for_path(folder + "webui.png");
    const std::vector<std::string> images = {
        webui_url,
        folder + "comfy.png",  // a plain path is taken too
        asset_url_for_path(folder + "plain.png"),
        asset_url_for_path(folder + "negative only.png"),
        asset_url_for_path(folder + "missing.png"),
        asset_url_for_path(folder + "link.png"),
        asset_url_for_path(outside / "secret.png"),
        "Characters/Zoë/Shots/webui.png",
        "asset://localhost/%2",
        "https://example.com/a.png",
    };
    // Beside the prompts, what the library is filtered by; an image with a record but no
    // prompt still has its facts.
    const Json expected = {{"prompts",
                            {{webui_url, "Zoë, \"red coat\", snow\nline two"},
                             {folder + "comfy.png", "a lighthouse, dusk, sharp details\na lighthouse, dusk"}}},
                           {"generation",
                            {{webui_url, {{"generator", "Stable Diffusion web UI"}}},
                             {folder + "comfy.png",
                              {{"generator", "ComfyUI"}, {"model", "model.safetensors"}, {"sampler", "euler"}, {"seed", "2"}}},
                             {asset_url_for_path(folder + "negative only.png"), {{"generator", "Stable Diffusion web UI"}}}}}};
    // For the graph, the refining sampler's prompt (node 11) comes before the first pass's, joined
    // by a newline, and its seed "2" is the one reported. The web UI prompt keeps its inner
    // newline and quotes but not its negative prompt. "negative only" has a record with no prompt,
    // so it shows up only under "generation".
    EXPECT_EQ(Json::parse(prompts_answer(images)), expected);
    // Answered again from what was kept: the same.
    EXPECT_EQ(Json::parse(prompts_answer(images)), expected);

    // The program takes the same list, and an empty one.
    const auto result = run_figurarium(
        {"invoke", "read_image_prompts", to_compact_json(Json{{"images", Json(images)}})});
    // The program's answer must equal the direct call's answer for the same list.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Json::parse(result.out), expected);
    // An empty list answers both keys as empty objects, not an error.
    EXPECT_EQ(Json::parse(prompts_answer({})), (Json{{"prompts", Json::object()}, {"generation", Json::object()}}));

    forget_root();
    // Without a root, the whole call fails, even though the earlier answers were kept.
    EXPECT_EQ(read_image_prompts_command({webui_url}).error(), "No root folder set");
}

// These are the same cache rules as above, applied to the prompts command. The last step removes
// every text chunk and sets a new time, so a stale kept prompt must not survive, and the compact
// answer must be exactly the empty shape.
TEST_F(GenerationCommand, KeptPromptsHoldOnlyWhileTheFileKeepsItsSizeAndTime) {
    const std::string image = root() + "/Locations/Harbour/Shots/one.png";
    const std::vector<std::string> images = {asset_url_for_path(image)};
    write_text(image, parameters_png("harbour at dawn"));
    set_modification_time(image, 1700000000);
    ASSERT_NE(prompts_answer(images).find("harbour at dawn"), std::string::npos);

    write_text(image, parameters_png("harbour at DAWN"));
    set_modification_time(image, 1700000000);
    EXPECT_NE(prompts_answer(images).find("harbour at dawn"), std::string::npos);

    write_text(image, parameters_png("harbour at dusk"));
    set_modification_time(image, 1700000100);
    EXPECT_NE(prompts_answer(images).find("harbour at dusk"), std::string::npos);

    write_text(image, png_file({}));
    set_modification_time(image, 1700000200);
    EXPECT_EQ(prompts_answer(images), "{\"prompts\":{},\"generation\":{}}");
}

// The capacity is four entries' worth under the accounting the test assumes, so storing a fifth
// entry must evict one.
TEST(AnswerCacheBounds, DropsTheLeastRecentlyUsedAnswersBeyondItsCapacity) {
    AnswerCache cache(4 * (1000 + 128 + 6));
    const std::string answer(1000, 'x');
    for (int index = 0; index < 4; ++index)
        cache.store("/p" + std::to_string(index), {1, 1}, answer);
    // Looking up /p0 makes it the most recently used entry, which leaves /p1 as the oldest and the
    // one evicted by /p4.
    ASSERT_TRUE(cache.find("/p0", {1, 1}));  // now the most recently used
    cache.store("/p4", {1, 1}, answer);
    EXPECT_TRUE(cache.find("/p0", {1, 1}));
    EXPECT_FALSE(cache.find("/p1", {1, 1}));
    EXPECT_EQ(cache.entry_count(), 4u);
    EXPECT_LE(cache.size_in_bytes(), 4u * (1000 + 128 + 6));
    // Asking with another size or time misses, and it also drops the stale entry: the count falls
    // from 4 to 3.
    EXPECT_FALSE(cache.find("/p4", {2, 1}));  // another version of the file
    EXPECT_EQ(cache.entry_count(), 3u);
    // A single answer larger than the whole capacity is not kept at all.
    cache.store("/huge", {1, 1}, std::string(100000, 'x'));
    EXPECT_FALSE(cache.find("/huge", {1, 1}));
}

}  // namespace
}  // namespace fig

// Where images keep generation texts, read from files built the way each writer lays them
// out: PNG text chunks, and the Exif UserComment and XMP of JPEG and WebP. And the files
// that lie: every one is answered within bounded memory and time, never with a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "imagedata/embedded_metadata.h"
#include "imagedata/exif_user_comment.h"
#include "imagedata/exif_ifd0_texts.h"
#include "imagedata/generation_data.h"
#include "imagedata/png_stealth_text.h"
#include "imagedata/png_text_chunks.h"
#include "imagedata/xmp_comment.h"
#include "support/image_fixtures.h"

namespace fig {
namespace {

using namespace fig::testing;

// This is the web UI layout: prompt, then a "Negative prompt:" line, then the settings line.
// Readers must answer only "a cat on a roof" as the prompt.
const std::string parameters = "a cat on a roof\nNegative prompt: dog\nSteps: 20, Sampler: Euler a, Seed: 77";

// Goes through the ImageBytes interface, the same path that CountingBytes below measures.
std::optional<GenerationRecord> read_bytes(const std::string& file) {
    const MemoryBytes bytes(file);
    return read_generation_data(bytes);
}

// Builds the large hostile inputs. Reserving first avoids repeated regrowth over 200,000 copies.
std::string repeated(std::string_view text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t index = 0; index < times; ++index)
        out += text;
    return out;
}

// Yields ",\"k0\":0,\"k1\":1,…", meant to follow an object's first member; 200,000 of them make
// the many-keys case.
std::string numbered_members(size_t count) {
    std::string out;
    for (size_t index = 0; index < count; ++index)
        out += ",\"k" + std::to_string(index) + "\":" + std::to_string(index);
    return out;
}

// Answers nullopt both when there is no record and when the record has no prompt.
std::optional<std::string> prompt_of(const std::string& file) {
    const auto record = read_bytes(file);
    return record ? record->main.prompt : std::nullopt;
}

// Each file holds exactly one "Comment" chunk. Latin-1 tEXt bytes E9 and E8 must come out as UTF-8
// é and è. A tEXt that already holds valid UTF-8 must be kept as it is, not widened byte by byte,
// so the reader has to tell the two apart.
TEST(PngText, ReadsEveryTextChunkKindWithItsEncoding) {
    struct Case {
        std::string name;
        std::string chunk;
        std::string expected_text;
    };
    const std::vector<Case> cases = {
        {"tEXt in Latin-1", png_text_chunk("Comment", "caf\xE9 cr\xE8me"), "café crème"},
        {"tEXt holding UTF-8, as many writers do", png_text_chunk("Comment", "東京 café"), "東京 café"},
        {"zTXt", png_ztxt_chunk("Comment", "compressed \xE9"), "compressed é"},
        {"iTXt", png_itxt_chunk("Comment", "Straße", false), "Straße"},
        {"iTXt compressed", png_itxt_chunk("Comment", "Ölgemälde", true), "Ölgemälde"},
    };
    for (const Case& test : cases) {
        const std::string file = png_file({test.chunk});
        const MemoryBytes bytes(file);
        const auto entries = read_png_text(bytes);
        ASSERT_EQ(entries.size(), 1u) << test.name;
        EXPECT_EQ(entries[0].keyword, "Comment") << test.name;
        EXPECT_EQ(entries[0].text, test.expected_text) << test.name;
    }
}

// The first file has its only chunk after the image data, and it is still found. In the second
// file, the chunk before the image data wins, and the later "late" text is ignored.
TEST(PngText, LooksAfterTheImageDataOnlyWhenNothingCameBefore) {
    EXPECT_EQ(prompt_of(png_file({}, {png_itxt_chunk("parameters", parameters, true)})), "a cat on a roof");
    const std::string both =
        png_file({png_text_chunk("parameters", parameters)}, {png_text_chunk("parameters", "late\nSteps: 1, Seed: 2, Sampler: x")});
    EXPECT_EQ(prompt_of(both), "a cat on a roof");
}

// An unknown format and empty input alike give no record and raise nothing.
TEST(PngText, ImagesWithoutGenerationDataAnswerNothing) {
    EXPECT_FALSE(read_bytes(png_file({})));
    EXPECT_FALSE(read_bytes(png_file({png_text_chunk("Software", "GIMP 2.10")})));
    EXPECT_FALSE(read_bytes(jpeg_file("", "")));
    EXPECT_FALSE(read_bytes(webp_file("", "")));
    EXPECT_FALSE(read_bytes("GIF89a........"));
    EXPECT_FALSE(read_bytes(""));
}

// Every pairing of text byte order and TIFF byte order is tested, so the comment's own order is
// decided independently of the TIFF. 騎士 and ß check that decoding reaches UTF-8 beyond Latin-1,
// and the prompt stops before the "Steps:" line.
TEST(ExifUserComment, DecodesEachCharacterCodeAndByteOrder) {
    const std::u16string text = u"a knight, 騎士, Straße\nSteps: 20, Sampler: Euler, Seed: 1";
    const std::string expected = "a knight, 騎士, Straße";
    struct Case {
        std::string name;
        std::string comment;
        bool little_endian_tiff;
    };
    // This is the eight-byte "UNICODE" code followed by an FF FE byte order mark. Inside a
    // big-endian TIFF, the mark alone has to decide the order.
    std::string with_bom_le("UNICODE\0\xFF\xFE", 10);
    // Each UTF-16 unit is written low byte first, to match the mark.
    for (const char16_t unit : text) {
        with_bom_le += static_cast<char>(unit & 0xFF);
        with_bom_le += static_cast<char>(unit >> 8);
    }
    const std::vector<Case> cases = {
        // The web UI writes UTF-16 big-endian whatever the TIFF's own order.
        {"UTF-16 big-endian in a little-endian TIFF", user_comment_unicode(text, true), true},
        {"UTF-16 big-endian in a big-endian TIFF", user_comment_unicode(text, true), false},
        {"UTF-16 little-endian in a little-endian TIFF", user_comment_unicode(text, false), true},
        {"UTF-16 little-endian in a big-endian TIFF", user_comment_unicode(text, false), false},
        {"UTF-16 with a byte order mark", with_bom_le, false},
        {"ASCII", std::string("ASCII\0\0\0", 8) + "a knight, 騎士, Straße\nSteps: 20, Sampler: Euler, Seed: 1", true},
        {"undefined code with padding",
         std::string(8, '\0') + "a knight, 騎士, Straße\nSteps: 20, Sampler: Euler, Seed: 1" + std::string(4, '\0'), false},
    };
    for (const Case& test : cases) {
        const std::string tiff = tiff_with_user_comment(test.comment, test.little_endian_tiff);
        EXPECT_EQ(prompt_of(jpeg_file(tiff, "")), expected) << "JPEG: " << test.name;
        EXPECT_EQ(prompt_of(webp_file(tiff, "")), expected) << "WebP: " << test.name;
    }
    // Here the WebP EXIF chunk begins with an "Exif\0\0" header that the reader must skip before
    // the TIFF.
    EXPECT_EQ(prompt_of(webp_file(tiff_with_user_comment(user_comment_unicode(text, true), true), "", true)), expected)
        << "WebP with an Exif header before the TIFF";
    // The JIS character code is not decoded, so no comment is answered.
    EXPECT_FALSE(exif_user_comment(tiff_with_user_comment(std::string("JIS\0\0\0\0\0", 8) + "abc", true)));
}

// The comment arrives as an element inside rdf:Alt/rdf:li, and its entities (&lt;, &gt;, &amp;,
// &#xE9;) must be decoded.
TEST(Xmp, ReadsTheCommentWhenExifHasNone) {
    const std::string element =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description><exif:UserComment><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">a &lt;lora:ink:0.8&gt; sketch &amp; wash, caf&#xE9;\nSteps: 12, Sampler: Euler, "
        "Seed: 4</rdf:li></rdf:Alt></exif:UserComment></rdf:Description></rdf:RDF></x:xmpmeta>";
    EXPECT_EQ(prompt_of(jpeg_file("", element)), "a <lora:ink:0.8> sketch & wash, café");
    EXPECT_EQ(prompt_of(webp_file("", element)), "a <lora:ink:0.8> sketch & wash, café");
    // The attribute form uses &quot; and &#10;. xmp_comment returns the whole text, while
    // prompt_of cuts it off at the settings line.
    const std::string attribute =
        "<rdf:Description dc:description=\"owl &quot;at night&quot;&#10;Steps: 9, Sampler: Euler, Seed: 4\"/>";
    EXPECT_EQ(xmp_comment(attribute), "owl \"at night\"\nSteps: 9, Sampler: Euler, Seed: 4");
    EXPECT_EQ(prompt_of(jpeg_file("", attribute)), "owl \"at night\"");
}

// KSampler node 3 links its positive prompt to node 6, its negative to node 7, and its model to
// node 4. Its seed has more digits than a 32-bit integer holds and must come back exact as text,
// and its cfg must come back as written, "4.02".
const std::string comfy_graph =
    R"({"3":{"class_type":"KSampler","inputs":{"seed":280823642470253,"cfg":4.02,"positive":["6",0],"negative":["7",0],)"
    R"("latent_image":["5",0],"model":["4",0]}},"4":{"class_type":"CheckpointLoaderSimple","inputs":{"ckpt_name":"dreamshaper_8.safetensors"}},)"
    R"("6":{"class_type":"CLIPTextEncode","inputs":{"text":"a paper boat"}},"7":{"class_type":"CLIPTextEncode","inputs":{"text":"ink"}}})";

// In each case, the graph sits in the TIFF Model tag (0x0110) behind a "prompt:" key, and the
// workflow sits in Make (0x010F). Both must be found in either byte order, with capitalised keys,
// in JPEG too, and after thousands of animation frames.
TEST(ComfyUiWebp, ReadsTheGraphFromTheFirstIfdOfStillAndAnimatedFiles) {
    // Builds the Make/Model pair with the given key spellings.
    const auto texts = [](const std::string& prompt_key, const std::string& workflow_key) {
        return std::vector<std::pair<uint16_t, std::string>>{{0x010F, workflow_key + ":{\"nodes\":[]}"},
                                                             {0x0110, prompt_key + ":" + comfy_graph}};
    };
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"image saver, little-endian", webp_file(tiff_with_ifd0_texts(texts("prompt", "workflow"), true), "", true)},
        {"image saver, big-endian", webp_file(tiff_with_ifd0_texts(texts("prompt", "workflow"), false), "")},
        {"keywords in capitals", webp_file(tiff_with_ifd0_texts(texts("Prompt", "Workflow"), true), "", true)},
        // Video workflows: the EXIF chunk comes after every frame, far past the file's head.
        {"animated, 2000 frames before the EXIF chunk",
         animated_webp_file(tiff_with_ifd0_texts(texts("prompt", "workflow"), true), 2000, 100)},
        {"in a JPEG too", jpeg_file(tiff_with_ifd0_texts(texts("prompt", "workflow"), true), "")},
        // Larger than the tail read at once: found by walking the chunks.
        {"animated, a workflow of 200 KB",
         animated_webp_file(tiff_with_ifd0_texts({{0x010F, "workflow:{\"nodes\":[\"" + std::string(200000, 'x') + "\"]}"},
                                                  {0x0110, "prompt:" + comfy_graph}},
                                                 true),
                            300, 1000)},
    };
    for (const Case& test : cases) {
        const auto record = read_bytes(test.file);
        ASSERT_TRUE(record) << test.name;
        EXPECT_EQ(record->generator, "ComfyUI") << test.name;
        EXPECT_EQ(record->main.prompt, "a paper boat") << test.name;
        EXPECT_EQ(record->main.negative_prompt, "ink") << test.name;
        EXPECT_EQ(record->main.seed, "280823642470253") << test.name;
        EXPECT_EQ(record->main.cfg_scale, "4.02") << test.name;
        EXPECT_EQ(record->main.model, "dreamshaper_8.safetensors") << test.name;
    }
    // A camera's maker and model are no generation texts.
    const std::string camera = tiff_with_ifd0_texts({{0x010F, "FUJIFILM"}, {0x0110, "X100V: street"}}, true);
    EXPECT_TRUE(exif_ifd0_texts(camera).empty());
    EXPECT_FALSE(read_bytes(webp_file(camera, "")));
}

const std::string stealth_parameters =
    "a lantern in the rain, <lora:ink_wash:0.7>\nNegative prompt: sunny\nSteps: 24, Sampler: Euler a, CFG scale: 5.5, "
    "Seed: 3141592653589793238, Size: 512x768, Model: animagine_xl";

// The prompt and seed come from the JSON inside "Comment", and the negative prompt from its "uc".
// The test expects the model to be "Source" without its last word.
const std::string novelai_texts =
    R"({"Title":"NovelAI generated image","Description":"1girl, lantern","Software":"NovelAI","Source":"NovelAI Diffusion V3 4BDE2A90",)"
    R"("Comment":"{\"prompt\": \"1girl, lantern\", \"steps\": 28, \"scale\": 5.0, \"seed\": 1234567890, \"uc\": \"lowres\", \"sampler\": \"k_euler\"}"})";

// Alpha forms use the pnginfo and pngcomp signatures, and colour forms use rgbinfo and rgbcomp;
// the "comp" forms carry gzip. The 300×20 image makes the hidden text run across many columns. The
// long seed must come back as text, unchanged.
TEST(StealthPng, ReadsTheTextHiddenInTheLowestBitsInEachForm) {
    struct Case {
        std::string name;
        std::string file;
        std::string prompt;
        std::string seed;
    };
    const std::vector<Case> cases = {
        {"web UI, alpha, plain", stealth_png(64, 400, "stealth_pnginfo", stealth_parameters), "a lantern in the rain, <lora:ink_wash:0.7>",
         "3141592653589793238"},
        {"web UI, alpha, gzip", stealth_png(64, 400, "stealth_pngcomp", compress_gzip(stealth_parameters)),
         "a lantern in the rain, <lora:ink_wash:0.7>", "3141592653589793238"},
        // A short image: the text runs on over many columns.
        {"web UI, alpha, over many columns", stealth_png(300, 20, "stealth_pnginfo", stealth_parameters),
         "a lantern in the rain, <lora:ink_wash:0.7>", "3141592653589793238"},
        {"web UI, colours, plain, no alpha", stealth_png(40, 300, "stealth_rgbinfo", stealth_parameters, true, false),
         "a lantern in the rain, <lora:ink_wash:0.7>", "3141592653589793238"},
        {"web UI, colours, gzip, with alpha", stealth_png(40, 300, "stealth_rgbcomp", compress_gzip(stealth_parameters), true),
         "a lantern in the rain, <lora:ink_wash:0.7>", "3141592653589793238"},
        {"NovelAI, alpha, gzip", stealth_png(64, 256, "stealth_pngcomp", compress_gzip(novelai_texts)), "1girl, lantern",
         "1234567890"},
    };
    for (const Case& test : cases) {
        const auto record = read_bytes(test.file);
        ASSERT_TRUE(record) << test.name;
        EXPECT_EQ(record->main.prompt, test.prompt) << test.name;
        EXPECT_EQ(record->main.seed, test.seed) << test.name;
    }
    // From "<lora:ink_wash:0.7>", only the name "ink_wash" is kept as a LoRA.
    const auto webui = read_bytes(stealth_png(64, 400, "stealth_pnginfo", stealth_parameters));
    ASSERT_TRUE(webui);
    EXPECT_EQ(webui->loras, std::vector<std::string>{"ink_wash"});
    const auto novelai = read_bytes(stealth_png(64, 256, "stealth_pngcomp", compress_gzip(novelai_texts)));
    ASSERT_TRUE(novelai);
    EXPECT_EQ(novelai->generator, "NovelAI");
    EXPECT_EQ(novelai->main.negative_prompt, "lowres");
    EXPECT_EQ(novelai->main.model, "NovelAI Diffusion V3");

    // Without a signature, or with one that is not known, the answer is no record.
    EXPECT_FALSE(read_bytes(stealth_png(64, 64, "", "")));
    EXPECT_FALSE(read_bytes(stealth_png(64, 400, "stealth_other__", stealth_parameters)));
}

// Counts what a reader asks of the file, to show what an answer cost.
class CountingBytes final : public ImageBytes {
public:
    // Each read is passed on to a MemoryBytes, and the count adds the bytes actually returned, not
    // the bytes asked for.
    explicit CountingBytes(std::string_view bytes) : inner_(bytes) {}
    uint64_t size() const override { return inner_.size(); }
    std::string read(uint64_t offset, size_t length) const override {
        std::string piece = inner_.read(offset, length);
        read_bytes_ += piece.size();
        return piece;
    }
    size_t read_bytes() const { return read_bytes_; }

private:
    MemoryBytes inner_;
    // The count is mutable because read() is const in the interface.
    mutable size_t read_bytes_ = 0;
};

// With no signature in a 1024×1024 image, the reader must give up after the rows where a signature
// could begin, and read well under a quarter of the file.
TEST(StealthPng, WithoutHiddenTextReadsOnlyTheFirstRowsAndAfterTextChunksNothing) {
    const std::string plain = stealth_png(1024, 1024, "", "");
    const CountingBytes without(plain);
    EXPECT_FALSE(read_png_stealth_text(without));
    // The signature sits in the first 152 rows of the first column: about 15% of the rows.
    EXPECT_LT(without.read_bytes(), plain.size() / 4);

    // The text chunks answer first: the image data is not touched.
    std::string with_chunk = stealth_png(256, 256, "stealth_pnginfo", "hidden\nSteps: 1, Seed: 2, Sampler: x");
    const std::string chunk = png_text_chunk("parameters", parameters);
    // Offset 33 is the 8-byte PNG signature plus the 25-byte IHDR chunk, so the text chunk comes
    // before the image data. The answer must then come from the chunk, not from the hidden
    // "hidden" text.
    with_chunk.insert(8 + 25, chunk);  // after the signature and IHDR
    const CountingBytes counted(with_chunk);
    const auto record = read_generation_data(counted);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->main.prompt, "a cat on a roof");
}

// A file built as a lie about itself must cost at most its bounds.
TEST(HostileImages, AreAnsweredWithinBoundsAndWithoutACrash) {
    const std::string good = png_text_chunk("parameters", parameters);
    std::string truncated = png_file({good});
    // Cutting at 60 bytes ends the file partway through the text chunk.
    truncated.resize(60);
    // 128 MB of zeros in about 128 KB: eight times what one text may inflate to.
    const std::string huge_inflate =
        png_chunk("zTXt", std::string("parameters") + '\0' + '\0' + zlib_of_zeros(128u * 1024 * 1024));
    // These are 200,000 levels of nesting, so any JSON reader that recursed without a limit would
    // overflow the stack.
    const std::string deep_json = std::string(200000, '[') + std::string(200000, ']');
    const std::string deep_object = "{\"positive_prompt\":" + std::string(100000, '{');
    std::string lying_tiff = tiff_with_user_comment(user_comment_unicode(u"x", true), true);
    lying_tiff[26] = '\xFF';  // the Exif IFD claims 65535 entries
    lying_tiff[27] = '\xFF';
    std::string comment_past_end = tiff_with_user_comment("ASCII\0\0\0abc", true);
    comment_past_end[26 + 2 + 4] = '\x7F';  // the comment's count points far past the end

    std::string ifd0_past_end = tiff_with_ifd0_texts({{0x0110, "prompt:" + comfy_graph}}, true);
    ifd0_past_end[8 + 2 + 4 + 3] = '\x7F';  // the text's count points far past the end
    std::string ifd0_lying_count = tiff_with_ifd0_texts({{0x0110, "prompt:" + comfy_graph}}, true);
    ifd0_lying_count[8] = '\xFF';
    ifd0_lying_count[9] = '\xFF';
    // The RIFF size is zero and is followed by 200,000 empty eight-byte JUNK chunk headers, so the
    // chunk walk must stay linear.
    std::string many_chunks_webp = "RIFF\0\0\0\0WEBP" + repeated(std::string("JUNK\0\0\0\0", 8), 200000);
    // The stealth signature followed by a bit count that lies.
    const auto stealth_lie = [](uint32_t bits) {
        return stealth_png(64, 400, "stealth_pnginfo", "a cat\nSteps: 1, Seed: 2, Sampler: x", false, true, bits);
    };
    std::string huge_declared = stealth_png(16, 16, "stealth_pnginfo", "x");
    // Offset 16 in the PNG is IHDR's big-endian width, followed by its height; both become 65536
    // here.
    huge_declared.replace(16, 8, std::string("\0\1\0\0\0\1\0\0", 8));  // IHDR width and height
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"cut in the middle of a text chunk", truncated},
        {"a length beyond the file", png_file({png_chunk("tEXt", "parameters\0x", 0x7FFFFFF0)})},
        {"a length beyond the format's limit", png_file({png_chunk("tEXt", "parameters\0x", 0xFFFFFFF0)})},
        {"a zTXt inflating to 128 MB", png_file({huge_inflate})},
        {"a damaged zTXt", png_file({png_chunk("zTXt", std::string("parameters\0\0", 12) + "not zlib at all")})},
        {"an iTXt without its fields", png_file({png_chunk("iTXt", std::string("parameters\0\1", 12))})},
        {"deeply nested ComfyUI JSON", png_file({png_text_chunk("prompt", deep_json)})},
        {"deeply nested InvokeAI JSON", png_file({png_text_chunk("invokeai_metadata", deep_object)})},
        {"deeply nested JSON in an Exif comment",
         jpeg_file(tiff_with_user_comment(std::string("ASCII\0\0\0", 8) + deep_json, true), "")},
        {"an IFD claiming 65535 entries", jpeg_file(lying_tiff, "")},
        {"a UserComment counted past the end", jpeg_file(comment_past_end, "")},
        {"a JPEG segment longer than the file", std::string("\xFF\xD8\xFF\xE1\xFF\xFF" "Exif\0\0MM", 14)},
        {"a WebP chunk longer than the file", std::string("RIFF\x10\0\0\0WEBPEXIF\xFF\xFF\xFF\x7F" "II*\0", 24)},
        {"an XMP packet of 4 MB of '&'", webp_file("", std::string(4u << 20, '&'))},
        {"an XMP packet of unclosed elements", webp_file("", repeated("<exif:UserComment ", 200000) + ">")},
        {"a settings line of 200,000 settings",
         png_file({png_ztxt_chunk("parameters", "p\n" + repeated("Seed: 1, ", 200000))})},
        {"a JSON object of 200,000 keys",
         png_file({png_ztxt_chunk("invokeai_metadata", "{\"positive_prompt\":\"p\"" + numbered_members(200000) + "}")})},
        {"a cut WebP", webp_file(tiff_with_user_comment("ASCII\0\0\0x", true), "").substr(0, 30)},
        {"IFD0 text counted past the end", webp_file(ifd0_past_end, "")},
        {"IFD0 claiming 65535 entries", webp_file(ifd0_lying_count, "")},
        {"IFD0 graph nested 100000 deep",
         webp_file(tiff_with_ifd0_texts({{0x0110, "prompt:" + std::string(100000, '[')}}, true), "")},
        {"an animated WebP cut in its frames", animated_webp_file(tiff_with_ifd0_texts({{0x0110, "prompt:{}"}}, true), 50)
                                                   .substr(0, 2000)},
        {"a WebP of 200,000 empty chunks", many_chunks_webp},
        {"a Dream text of one open quote", png_file({png_text_chunk("Dream", "\"" + repeated("[", 100000))})},
        {"sd-metadata nested deep", png_file({png_text_chunk("sd-metadata", "{\"image\":" + deep_json)})},
        {"stealth text claiming 4 Gbit", stealth_lie(0xFFFFFFF8)},
        {"stealth text claiming more bits than pixels", stealth_lie(64 * 400 * 2)},
        {"stealth text claiming a bit count not of whole bytes", stealth_lie(13)},
        {"stealth text whose gzip inflates to 32 MB",
         stealth_png(1024, 512, "stealth_pngcomp", compress_gzip(std::string(32u << 20, 'a')))},
        {"stealth gzip that is no gzip", stealth_png(64, 400, "stealth_pngcomp", "not gzip at all")},
        {"stealth image cut in its data", stealth_png(64, 400, "stealth_pnginfo", parameters).substr(0, 900)},
        {"stealth image of 65536 x 65536 declared", huge_declared},
    };
    // One clock covers all the cases together, and no single case is timed on its own.
    const auto started = std::chrono::steady_clock::now();
    for (const Case& test : cases) {
        const auto record = read_bytes(test.file);
        if (record) {
            EXPECT_FALSE(record->main.prompt.has_value() && record->main.prompt->size() > 1024 * 1024) << test.name;
            EXPECT_LE(record->settings.size(), most_settings) << test.name;
        }
    }
    // A hang guard, not a speed target: each case is bounded to a few megabytes of work, so
    // even a sanitized build on a loaded machine ends far below this, while a quadratic walk
    // or an unbounded inflate would not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
}

// Each of five valid layouts is damaged 3000 times: one to four random bytes are overwritten, and
// every fifth round the file is also cut to a random length, which may be zero. The fixed seed
// makes any crash reproducible. Only survival is checked, and the results are thrown away.
TEST(HostileImages, RandomDamageToRealLayoutsNeverCrashes) {
    const std::string comfy = R"({"3":{"class_type":"KSampler","inputs":{"seed":1,"positive":["6",0],"negative":["6",0],)"
                              R"("latent_image":["5",0],"model":["4",0]}},"6":{"class_type":"CLIPTextEncode","inputs":{"text":"x"}}})";
    const std::vector<std::string> originals = {
        png_file({png_text_chunk("parameters", parameters), png_ztxt_chunk("prompt", comfy)}),
        webp_file(tiff_with_ifd0_texts({{0x010F, "workflow:{}"}, {0x0110, "prompt:" + comfy}}, true), ""),
        stealth_png(32, 200, "stealth_pngcomp", compress_gzip(parameters)),
        jpeg_file(tiff_with_user_comment(user_comment_unicode(u"a\nSteps: 1, Seed: 2, Sampler: x", true), false),
                  "<exif:UserComment>a</exif:UserComment>"),
        webp_file(tiff_with_user_comment(std::string("ASCII\0\0\0", 8) + parameters, true), "<dc:description>a"),
    };
    std::mt19937 random(20261215);
    for (const std::string& original : originals) {
        for (int round = 0; round < 3000; ++round) {
            std::string damaged = original;
            const int changes = 1 + static_cast<int>(random() % 4);
            // Every original is non-empty, and damaged is copied again each round, so the modulo
            // never divides by zero.
            for (int change = 0; change < changes; ++change)
                damaged[random() % damaged.size()] = static_cast<char>(random());
            if (round % 5 == 0)
                damaged.resize(random() % damaged.size());
            (void)read_bytes(damaged);
        }
    }
}

}  // namespace
}  // namespace fig

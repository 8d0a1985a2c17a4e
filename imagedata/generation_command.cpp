#include "imagedata/generation_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "common/file_below_root.h"
#include "common/json.h"
#include "common/utf8.h"
#include "fileactions/asset_path.h"
#include "fileactions/path_argument.h"
#include "imagedata/answer_cache.h"
#include "imagedata/generation_data.h"
#include "index/process_index.h"
#include "index/index_location.h"
#include "settings/settings.h"
#include "thumbs/image_limits.h"

namespace fig {
namespace {

// The hosts live for a whole session: enough for the prompts of a large library's images.
constexpr size_t cache_capacity_bytes = 64 * 1024 * 1024;

AnswerCache& answer_cache() {
    static AnswerCache cache(cache_capacity_bytes);
    return cache;
}

// Only the prompts, a few hundred bytes an image: a whole library's fit.
constexpr size_t prompt_cache_capacity_bytes = 32 * 1024 * 1024;

AnswerCache& prompt_cache() {
    static AnswerCache cache(prompt_cache_capacity_bytes);
    return cache;
}

std::atomic<uint64_t> images_read{0};

class DescriptorCloser {
public:
    explicit DescriptorCloser(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorCloser() { ::close(descriptor_); }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    int descriptor_;
};

std::string answer_text(uint64_t file_size, const std::optional<GenerationRecord>& record) {
    Json answer = Json::object();
    answer["fileSize"] = file_size;
    answer["generation"] = record ? generation_record_to_json(*record) : Json(nullptr);
    return to_compact_json(answer);
}

// The same text as answer_text, from a kept row.
std::string answer_text(const IndexedImage& image) {
    return "{\"fileSize\":" + std::to_string(image.identity.size) +
           ",\"generation\":" + image.record_json.value_or("null") + "}";
}

std::optional<GenerationRecord> read_record(int descriptor, const FileIdentity& identity) {
    images_read.fetch_add(1, std::memory_order_relaxed);
    const DescriptorBytes bytes(descriptor, identity.size);
    return read_generation_data(bytes);
}

// Negative prompts stay out: most are the same list of flaws on every image, so their words
// would find nearly every item.
std::string prompts_for_search(const std::optional<GenerationRecord>& record) {
    std::vector<std::string> prompts;
    const auto add = [&prompts](const std::optional<std::string>& prompt) {
        if (prompt && !prompt->empty() && std::find(prompts.begin(), prompts.end(), *prompt) == prompts.end())
            prompts.push_back(*prompt);
    };
    if (record) {
        add(record->main.prompt);
        for (const SamplingSettings& sampler : record->other_samplers)
            add(sampler.prompt);
    }
    std::string text;
    for (const std::string& prompt : prompts)
        text += (text.empty() ? "" : "\n") + prompt;
    return text;
}

// What the library is filtered and grouped by: {"generator", "model", "sampler", "seed",
// "loras"} of the run that made the image, missing fields left out; nothing without a record.
std::optional<Json> generation_facts(const std::optional<GenerationRecord>& record) {
    if (!record)
        return std::nullopt;
    Json facts = Json{{"generator", record->generator}};
    const auto put = [&facts](const char* key, const std::optional<std::string>& value) {
        if (value && !value->empty())
            facts[key] = *value;
    };
    put("model", record->main.model);
    put("sampler", record->main.sampler);
    put("seed", record->main.seed);
    if (!record->loras.empty())
        facts["loras"] = record->loras;
    return facts;
}

// What the index keeps of an image just read: its pixel size from the header, and the record's
// fields that answers, filters and searches use, beside the whole record.
IndexedImage indexed_image(std::string path, int descriptor, const FileIdentity& identity,
                           const std::optional<GenerationRecord>& record) {
    IndexedImage image;
    image.path = std::move(path);
    image.identity = identity;
    if (const auto declared = read_declared_image(descriptor, sniff_image_format(descriptor))) {
        image.width = declared->width;
        image.height = declared->height;
    }
    image.search_prompts = prompts_for_search(record);
    if (record) {
        image.generator = record->generator;
        image.model = record->main.model;
        image.seed = record->main.seed;
        image.sampler = record->main.sampler;
        image.prompt = record->main.prompt;
        image.negative_prompt = record->main.negative_prompt;
        image.loras = record->loras;
        image.record_json = to_compact_json(generation_record_to_json(*record));
    }
    return image;
}

struct ImageSearchTexts {
    std::string prompts;
    std::optional<Json> facts;
};

// Kept as one text: the prompts as a JSON string, a line break (never found unescaped in
// compact JSON), then the facts as JSON or nothing.
std::string cache_text(const ImageSearchTexts& texts) {
    return quote_json_string(texts.prompts) + "\n" + (texts.facts ? to_compact_json(*texts.facts) : "");
}

ImageSearchTexts from_cache_text(const std::string& text) {
    const size_t split = text.find('\n');
    ImageSearchTexts texts;
    const Json prompts = Json::parse(text.substr(0, split), nullptr, false);
    texts.prompts = prompts.is_string() ? prompts.get<std::string>() : "";
    if (split != std::string::npos && split + 1 < text.size()) {
        Json facts = Json::parse(text.substr(split + 1), nullptr, false);
        if (facts.is_object())
            texts.facts = std::move(facts);
    }
    return texts;
}

// The same facts as generation_facts, from a kept row.
std::optional<Json> generation_facts(const IndexedImage& image) {
    if (!image.record_json)
        return std::nullopt;
    Json facts = Json{{"generator", image.generator.value_or("")}};
    const auto put = [&facts](const char* key, const std::optional<std::string>& value) {
        if (value && !value->empty())
            facts[key] = *value;
    };
    put("model", image.model);
    put("sampler", image.sampler);
    put("seed", image.seed);
    if (!image.loras.empty())
        facts["loras"] = image.loras;
    return facts;
}

// The row of an opened image when the index has one for its size and modification time.
std::optional<IndexedImage> indexed_row(const std::shared_ptr<ImageIndex>& index, const std::string& relative,
                                        const FileIdentity& identity) {
    auto found = index->find(relative, identity);
    if (!found.ok()) {
        library_index_call_failed(index, found.error());
        return std::nullopt;
    }
    return std::move(found).value();
}

void store_rows(const std::shared_ptr<ImageIndex>& index, const std::vector<IndexedImage>& rows) {
    if (const auto stored = index->store(rows); !stored.ok())
        library_index_call_failed(index, stored.error());
}

// The prompts of one image, or nothing when it is not a regular file below the root. With an
// index, an image it knows in this version is not read, and one read is added to new_rows.
std::optional<ImageSearchTexts> image_prompts(const std::string& image, const std::string& root,
                                              const std::shared_ptr<ImageIndex>& index,
                                              std::vector<IndexedImage>& new_rows) {
    const auto path = get_file_path(image);
    if (!path.ok() || !check_absolute_path(path.value()).ok())
        return std::nullopt;
    const FileBelowRoot opened = open_regular_file_below_root(path.value(), root);
    if (opened.status != BelowRootStatus::Found)
        return std::nullopt;
    const DescriptorCloser closer(opened.descriptor);
    const auto relative = index ? path_below_root(opened.path, root) : std::nullopt;
    if (relative) {
        if (const auto row = indexed_row(index, *relative, opened.identity))
            return ImageSearchTexts{row->search_prompts, generation_facts(*row)};
        const auto record = read_record(opened.descriptor, opened.identity);
        new_rows.push_back(indexed_image(*relative, opened.descriptor, opened.identity, record));
        return ImageSearchTexts{prompts_for_search(record), generation_facts(record)};
    }
    if (auto cached = prompt_cache().find(path.value(), opened.identity))
        return from_cache_text(*cached);
    const auto record = read_record(opened.descriptor, opened.identity);
    ImageSearchTexts texts{prompts_for_search(record), generation_facts(record)};
    prompt_cache().store(path.value(), opened.identity, cache_text(texts));
    return texts;
}

}  // namespace

Result<std::string> read_generation_data_command(const std::string& path) {
    TRY(check_absolute_path(path));
    const std::string root = TRY(require_root_folder());
    const FileBelowRoot opened = open_regular_file_below_root(path, root);
    const std::string quoted = quote_json_string(to_valid_utf8(path));
    if (opened.status == BelowRootStatus::Forbidden)
        return make_error("The image " + quoted + " is not inside the library folder");
    if (opened.status == BelowRootStatus::NotFound)
        return make_error("The image " + quoted + " does not exist or is not a readable file");
    const DescriptorCloser closer(opened.descriptor);
    const auto index = library_index_for_root(root);
    if (const auto relative = index ? path_below_root(opened.path, root) : std::nullopt) {
        if (const auto row = indexed_row(index, *relative, opened.identity))
            return answer_text(*row);
        const auto record = read_record(opened.descriptor, opened.identity);
        store_rows(index, {indexed_image(*relative, opened.descriptor, opened.identity, record)});
        return answer_text(opened.identity.size, record);
    }
    if (auto cached = answer_cache().find(path, opened.identity))
        return std::move(*cached);
    std::string answer = answer_text(opened.identity.size, read_record(opened.descriptor, opened.identity));
    answer_cache().store(path, opened.identity, answer);
    return answer;
}

Result<std::string> read_image_prompts_command(const std::vector<std::string>& images) {
    const std::string root = TRY(require_root_folder());
    const auto index = images.empty() ? nullptr : library_index_for_root(root);
    std::vector<IndexedImage> new_rows;
    Json prompts = Json::object();
    Json generation = Json::object();
    for (const std::string& image : images) {
        auto texts = image_prompts(image, root, index, new_rows);
        if (!texts)
            continue;
        if (!texts->prompts.empty())
            prompts[image] = std::move(texts->prompts);
        if (texts->facts)
            generation[image] = std::move(*texts->facts);
    }
    if (index && !new_rows.empty())
        store_rows(index, new_rows);
    return to_compact_json(Json{{"prompts", std::move(prompts)}, {"generation", std::move(generation)}});
}

uint64_t images_read_for_generation_data() {
    return images_read.load(std::memory_order_relaxed);
}

}  // namespace fig

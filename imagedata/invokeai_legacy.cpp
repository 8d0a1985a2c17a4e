/*
 * Turns InvokeAI 2.x metadata into a GenerationRecord. read_invokeai_dream parses the quoted
 * prompt and the command-line switches of the Dream text. read_invokeai_sd_metadata pulls fields
 * out of the sd-metadata JSON. Both pass the prompt to split_negative, which moves bracketed words
 * into the negative prompt, and both keep settings that have no field of their own in
 * record.settings.
 */
#include "imagedata/invokeai_legacy.h"

#include <string>
#include <vector>

namespace fig {
namespace {

constexpr const char* generator_name = "InvokeAI";

std::string trimmed(std::string_view text) {
    // Spaces, tabs, newlines and commas are stripped from both ends, so ", fog, " gives "fog";
    // text made only of those characters gives an empty string.
    const size_t first = text.find_first_not_of(" \t\r\n,");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n,");
    return std::string(text.substr(first, last - first + 1));
}

// "a castle [fog, people] at dusk": the bracketed words apart from the rest.
void split_negative(SamplingSettings& settings, std::string_view prompt) {
    std::string positive;
    std::vector<std::string> negatives;
    // depth counts open brackets and only the outermost pair is removed, so "a [fog [dense]]
    // castle" gives the negative "fog [dense]" with the inner brackets kept.
    size_t depth = 0;
    std::string negative;
    for (const char character : prompt) {
        if (character == '[') {
            if (depth++ == 0)
                continue;
        } else if (character == ']' && depth > 0) {
            if (--depth == 0) {
                if (auto text = trimmed(negative); !text.empty())
                    negatives.push_back(std::move(text));
                negative.clear();
                continue;
            }
        }
        (depth > 0 ? negative : positive) += character;
    }
    if (depth > 0)  // an unclosed bracket is not a negative prompt
        positive += "[" + negative;
    // "a [fog] castle" leaves two spaces where the brackets were.
    std::string single;
    for (const char character : positive) {
        if (!(character == ' ' && !single.empty() && single.back() == ' '))
            single += character;
    }
    settings.prompt = trimmed(single);
    // Several bracket groups are joined with ", ", so "[fog] castle [people]" gives the negative
    // "fog, people"; with no group the negative prompt stays unset.
    if (!negatives.empty()) {
        std::string joined;
        for (const std::string& text : negatives)
            joined += (joined.empty() ? "" : ", ") + text;
        settings.negative_prompt = joined;
    }
}

// Pairs a switch with the SamplingSettings field it fills, through a pointer to member.
struct Switch {
    const char* name;
    std::optional<std::string> SamplingSettings::*field;
};

}  // namespace

std::optional<GenerationRecord> read_invokeai_dream(std::string_view text) {
    if (!text.starts_with('"'))
        return std::nullopt;
    std::string prompt;
    // A backslash makes the next character literal, so \" does not close the prompt; with no
    // closing quote the text is refused.
    size_t index = 1;
    for (; index < text.size() && text[index] != '"'; ++index) {
        if (text[index] == '\\' && index + 1 < text.size())
            ++index;
        prompt += text[index];
    }
    if (index >= text.size())
        return std::nullopt;
    GenerationRecord record;
    record.generator = generator_name;
    split_negative(record.main, prompt);
    using S = SamplingSettings;
    const Switch switches[] = {{"-S", &S::seed},  {"-s", &S::steps},  {"-C", &S::cfg_scale}, {"-A", &S::sampler},
                               {"-W", &S::width}, {"-H", &S::height}, {"-m", &S::model}};
    std::vector<std::string> words;
    std::string word;
    // Everything after the closing quote is split on spaces, tabs and newlines; runs of them give
    // no empty words.
    for (const char character : text.substr(index + 1)) {
        if (character == ' ' || character == '\t' || character == '\n') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += character;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    for (size_t at = 0; at < words.size(); ++at) {
        const std::string& name = words[at];
        if (!name.starts_with('-'))
            continue;
        // "-S42" and "-S 42" alike.
        std::string value = name.size() > 2 && name[1] != '-' ? name.substr(2) : "";
        // A word such as "--fix" keeps its whole name as the key, because splitting after two
        // characters applies only to single-dash switches.
        const std::string key = name.size() > 2 && name[1] != '-' ? name.substr(0, 2) : name;
        // When no value was attached, the next word is taken as the value unless it starts with
        // '-'; otherwise the value stays empty, as for a bare flag.
        if (value.empty() && at + 1 < words.size() && !words[at + 1].starts_with('-'))
            value = words[++at];
        bool mapped = false;
        // Case matters: "-S" fills the seed and "-s" the steps. A repeated switch overwrites the
        // earlier value.
        for (const Switch& entry : switches) {
            if (key == entry.name) {
                record.main.*(entry.field) = value;
                mapped = true;
            }
        }
        // Unknown switches are kept in the order they appear, up to most_settings of them.
        if (!mapped && record.settings.size() < most_settings)
            record.settings.emplace_back(key, value);
    }
    return record;
}

std::optional<GenerationRecord> read_invokeai_sd_metadata(const MetadataJson& metadata) {
    if (!metadata.is_object() || !metadata.contains("image") || !metadata["image"].is_object())
        return std::nullopt;
    const MetadataJson& image = metadata["image"];
    GenerationRecord record;
    record.generator = generator_name;
    // [{"prompt": text, "weight": 1.0}, ...] from 2.1 on, one text before.
    std::string prompt;
    // The prompt texts of the array parts are joined with single spaces, and their weights are
    // dropped.
    if (const auto found = image.find("prompt"); found != image.end()) {
        if (found->is_array()) {
            for (const MetadataJson& part : *found) {
                if (auto text = scalar_member(part, "prompt"))
                    prompt += (prompt.empty() ? "" : " ") + *text;
            }
        } else if (auto text = scalar_text(*found)) {
            prompt = *text;
        }
    }
    split_negative(record.main, prompt);
    record.main.seed = scalar_member(image, "seed");
    record.main.steps = scalar_member(image, "steps");
    record.main.cfg_scale = scalar_member(image, "cfg_scale");
    record.main.sampler = scalar_member(image, "sampler");
    record.main.width = scalar_member(image, "width");
    record.main.height = scalar_member(image, "height");
    record.main.model = scalar_member(metadata, "model_weights");
    record.main.model_hash = scalar_member(metadata, "model_hash");
    // These extras are copied only when present. This function adds at most seven settings, so no
    // cap is applied.
    for (const char* key : {"type", "strength", "seamless", "hires_fix", "threshold", "perlin"}) {
        if (auto value = scalar_member(image, key))
            record.settings.emplace_back(key, std::move(*value));
    }
    if (auto version = scalar_member(metadata, "app_version"))
        record.settings.emplace_back("app_version", std::move(*version));
    return record;
}

}  // namespace fig

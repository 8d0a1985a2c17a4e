/*
 * Reads the web UI's parameters text into a GenerationRecord. The whole text is trimmed and split
 * into lines, and the last line is parsed as comma-separated settings; it is kept as settings only
 * when it yields three or more. The lines before it fill the prompt, and from the first line
 * starting "Negative prompt:" onward they fill the negative prompt. Known settings then move into
 * the record's main sampling fields, and the rest are kept in order. The generator's name is
 * chosen from those leftover settings, so apply_setting must run before generator_name.
 */
#include "imagedata/webui_parameters.h"

#include <cctype>
#include <optional>

namespace fig {
namespace {

// Keys may hold spaces, hyphens, slashes and any non-ASCII byte, as in "Schedule type"; only the
// first character must pass the stricter is_word_character.
bool is_key_character(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return byte >= 0x80 || std::isalnum(byte) || character == '_' || character == ' ' || character == '-' ||
           character == '/';
}

bool is_word_character(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return byte >= 0x80 || std::isalnum(byte) || character == '_';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// A quoted value from its opening quote: the text with backslash escapes resolved, and the
// position after the closing quote; nothing when the quote is never closed.
std::optional<std::pair<std::string, size_t>> read_quoted(std::string_view line, size_t start) {
    std::string value;
    for (size_t index = start + 1; index < line.size(); ++index) {
        const char character = line[index];
        if (character == '"')
            return std::pair{value, index + 1};
        // A backslash as the last character has nothing to escape, so it is kept as written and
        // the loop then ends without a closing quote.
        if (character == '\\' && index + 1 < line.size()) {
            const char escaped = line[++index];
            switch (escaped) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            default: value += escaped; break;
            }
            continue;
        }
        value += character;
    }
    return std::nullopt;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        // A text without newlines still gives one line, and a trailing newline gives an empty last
        // line.
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

void append_line(std::optional<std::string>& text, std::string_view line) {
    if (!text)
        text = std::string(line);
    else
        *text += "\n" + std::string(line);
}

void apply_setting(GenerationRecord& record, const std::string& key, const std::string& value) {
    SamplingSettings& main = record.main;
    if (key == "Steps")
        main.steps = value;
    else if (key == "Sampler")
        main.sampler = value;
    else if (key == "Schedule type")
        main.scheduler = value;
    else if (key == "CFG scale")
        main.cfg_scale = value;
    else if (key == "Seed")
        main.seed = value;
    else if (key == "Model")
        main.model = value;
    else if (key == "Model hash")
        main.model_hash = value;
    else if (key == "Size" && value.find('x') != std::string::npos) {
        // "512x768" splits at its first x into width "512" and height "768"; a Size without an x
        // is kept as an ordinary setting.
        const size_t times = value.find('x');
        main.width = value.substr(0, times);
        main.height = value.substr(times + 1);
    } else
        record.settings.emplace_back(key, value);
}

std::string generator_name(const GenerationRecord& record) {
    // The first setting that qualifies decides: an App value is returned as it stands, and a
    // Version like "f2.0.1" (an f, then a digit) names Forge.
    for (const auto& [key, value] : record.settings) {
        if (key == "App")
            return value;
        if (key == "Version" && value.size() > 1 && value[0] == 'f' && std::isdigit(static_cast<unsigned char>(value[1])))
            return "Forge";
    }
    return "Stable Diffusion web UI";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_webui_settings_line(std::string_view line) {
    std::vector<std::pair<std::string, std::string>> settings;
    size_t index = 0;
    while (index < line.size() && settings.size() < most_settings) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t'))
            ++index;
        size_t key_end = index;
        while (key_end < line.size() && is_key_character(line[key_end]))
            ++key_end;
        // A key must be non-empty, start with a word character and end in a colon; text such as
        // "Hires fix" with no colon is skipped up to the next comma.
        if (key_end >= line.size() || line[key_end] != ':' || key_end == index || !is_word_character(line[index])) {
            // Not a setting: passed over up to the next comma, as the web UI's own reader does.
            const size_t comma = line.find(',', index);
            if (comma == std::string_view::npos)
                break;
            index = comma + 1;
            continue;
        }
        // Spaces count as key characters, so a key written "Seed :" is trimmed to "Seed".
        const std::string key(trim(line.substr(index, key_end - index)));
        size_t value_start = key_end + 1;
        while (value_start < line.size() && (line[value_start] == ' ' || line[value_start] == '\t'))
            ++value_start;
        if (value_start < line.size() && line[value_start] == '"') {
            if (auto quoted = read_quoted(line, value_start)) {
                size_t after = quoted->second;
                while (after < line.size() && line[after] == ' ')
                    ++after;
                // A quoted value counts only when spaces and then a comma or the line's end follow
                // it. Otherwise, as for `"a" b, ...`, the value is read raw up to the next comma,
                // with its quotes kept.
                if (after >= line.size() || line[after] == ',') {
                    settings.emplace_back(key, std::move(quoted->first));
                    index = after + 1;
                    continue;
                }
            }
        }
        const size_t comma = line.find(',', value_start);
        const size_t value_end = comma == std::string_view::npos ? line.size() : comma;
        settings.emplace_back(key, std::string(trim(line.substr(value_start, value_end - value_start))));
        // After the last value, index passes the line's size, which ends the loop.
        index = value_end + 1;
    }
    return settings;
}

GenerationRecord parse_webui_parameters(std::string_view text) {
    GenerationRecord record;
    std::vector<std::string_view> lines = split_lines(trim(text));
    std::vector<std::pair<std::string, std::string>> settings;
    if (!lines.empty()) {
        settings = parse_webui_settings_line(lines.back());
        if (settings.size() >= 3)
            lines.pop_back();
        else
            settings.clear();
    }
    bool in_negative = false;
    for (std::string_view line : lines) {
        line = trim(line);
        if (line.starts_with("Negative prompt:")) {
            // 16 is the length of "Negative prompt:".
            in_negative = true;
            line = trim(line.substr(16));
        }
        // Once the negative line is seen, every later line joins the negative prompt. Blank lines
        // are kept, and because split_lines always returns a line, an empty text still yields an
        // empty prompt rather than none.
        append_line(in_negative ? record.main.negative_prompt : record.main.prompt, line);
    }
    // Settings are applied only after the prompt lines, and generator_name then reads the settings
    // that apply_setting did not take.
    for (const auto& [key, value] : settings)
        apply_setting(record, key, value);
    record.generator = generator_name(record);
    return record;
}

}  // namespace fig

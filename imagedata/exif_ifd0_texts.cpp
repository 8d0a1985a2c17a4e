/*
 * Picks out of a TIFF structure's first IFD the text values written as "keyword:JSON" and returns
 * them like PNG text entries. It checks the header, reads IFD0's offset from bytes 4 to 7, and
 * keeps only tags 0x0100 to 0x0110. It then requires a plain keyword before the first colon and a
 * '{' or '[' as the first non-blank character after it. A damaged structure gives an empty list,
 * not an error.
 */
#include "imagedata/exif_ifd0_texts.h"

#include <cctype>

#include "imagedata/text_encodings.h"
#include "imagedata/tiff_reader.h"

namespace fig {
namespace {

// ImageDescription, Make and Model, and the tags ComfyUI counts down into below them.
constexpr uint16_t lowest_text_tag = 0x0100;
constexpr uint16_t highest_text_tag = 0x0110;
// The same 1 to 79 byte limit the PNG standard sets for a text chunk keyword.
constexpr size_t longest_keyword = 79;

bool is_keyword(std::string_view word) {
    if (word.empty() || word.size() > longest_keyword)
        return false;
    for (const char character : word) {
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '_' && character != '-')
            return false;
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& character : out)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return out;
}

}  // namespace

std::vector<TextEntry> exif_ifd0_texts(std::string_view tiff) {
    std::vector<TextEntry> texts;
    const TiffReader reader(tiff);
    if (!reader.has_valid_header())
        return texts;
    // A TIFF header keeps the offset of IFD0 in its bytes 4 to 7.
    const auto first_ifd = reader.number(4, 4);
    const auto entries = first_ifd ? reader.entries(*first_ifd) : std::nullopt;
    if (!entries)
        return texts;
    for (const auto& [tag, entry] : *entries) {
        if (tag < lowest_text_tag || tag > highest_text_tag)
            continue;
        const auto value = reader.byte_value(entry);
        if (!value)
            continue;
        const std::string text = trimmed_utf8(*value);
        const size_t colon = text.find(':');
        // The keyword is everything before the first colon, so "prompt:{...}" gives "prompt",
        // while "Canon" (no colon) is skipped.
        if (colon == std::string::npos || !is_keyword(std::string_view(text).substr(0, colon)))
            continue;
        const size_t body = text.find_first_not_of(" \t\r\n", colon + 1);
        // This turns away values such as "Note: hello", where the first non-blank character after
        // the colon is 'h'.
        if (body == std::string::npos || (text[body] != '{' && text[body] != '['))
            continue;
        // Writers differ in the keyword's letter case ("Workflow:", "prompt:").
        texts.push_back(TextEntry{lower(std::string_view(text).substr(0, colon)), text.substr(colon + 1)});
    }
    return texts;
}

}  // namespace fig

/*
 * Finds a comment-like property in an XMP packet by plain text search rather than an XML parser.
 * xmp_comment tries three property names in turn. property_text looks for each one first as an
 * element and then as an attribute, and element_text reduces an element's content to its character
 * data. resolve_entities turns XML references back into characters last, after any markup is gone.
 */
#include "imagedata/xmp_comment.h"

#include <array>
#include <cstdlib>

#include "common/utf8.h"

namespace fig {
namespace {

// &lt; &gt; &amp; &quot; &apos; and numeric references; anything else stays as written.
std::string resolve_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t index = 0;
    while (index < text.size()) {
        if (text[index] != '&') {
            out += text[index++];
            continue;
        }
        // References are short; looking further would make a text full of '&' quadratic.
        const size_t semicolon = text.substr(index, 12).find(';');
        const size_t end = semicolon == std::string_view::npos ? std::string_view::npos : index + semicolon;
        if (end == std::string_view::npos) {
            out += text[index++];
            continue;
        }
        const std::string_view name = text.substr(index + 1, end - index - 1);
        std::string replacement;
        if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "amp")
            replacement = "&";
        else if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // All the digits must be consumed, and the code must be a non-zero scalar value
            // outside the surrogates; e.g. "&#233;" gives 233, encoded as 0xC3 0xA9.
            if (!digits.empty() && *stop == '\0' && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                if (code < 0x80) {
                    replacement = static_cast<char>(code);
                } else if (code < 0x800) {
                    replacement = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
                } else if (code < 0x10000) {
                    replacement = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                   static_cast<char>(0x80 | (code & 0x3F))};
                } else {
                    replacement = {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                                   static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
                }
            }
        }
        // An '&' that starts no known reference is copied on its own and scanning resumes right
        // after it, so what follows is kept as written.
        if (replacement.empty()) {
            out += text[index++];
            continue;
        }
        out += replacement;
        index = end + 1;
    }
    return out;
}

// The character data of an element's content with any markup inside (rdf:Alt, rdf:li)
// dropped: the first rdf:li's text when there is a list.
std::string element_text(std::string_view content) {
    const size_t item = content.find("<rdf:li");
    if (item != std::string_view::npos) {
        // Only the first list item is taken; when its '>' or closing tag is absent, the whole
        // content is stripped instead.
        const size_t start = content.find('>', item);
        const size_t end = content.find("</rdf:li>", start == std::string_view::npos ? item : start);
        if (start != std::string_view::npos && end != std::string_view::npos)
            content = content.substr(start + 1, end - start - 1);
    }
    std::string text;
    bool inside_tag = false;
    // Markup is dropped before entities are resolved, so an escaped "&lt;" in the text comes out
    // as '<' and is never taken for a tag.
    for (const char character : content) {
        if (character == '<')
            inside_tag = true;
        else if (character == '>')
            inside_tag = false;
        else if (!inside_tag)
            text += character;
    }
    return resolve_entities(text);
}

std::optional<std::string> property_text(std::string_view packet, std::string_view name) {
    const std::string open = "<" + std::string(name);
    for (size_t at = packet.find(open); at != std::string_view::npos; at = packet.find(open, at + 1)) {
        const size_t after = at + open.size();
        // The name must be followed by '>' or whitespace, so a search for "<dc:description" does
        // not match "<dc:descriptionX".
        if (after >= packet.size() || (packet[after] != '>' && packet[after] != ' ' && packet[after] != '\n' &&
                                       packet[after] != '\t' && packet[after] != '\r'))
            continue;
        const size_t tag_end = packet.find('>', after);
        // Without a '>' or a closing tag here, none follows for a later opening either.
        if (tag_end == std::string_view::npos)
            break;
        // A self-closing element has no content to read, so the next occurrence is tried, and
        // after the last one the attribute search below.
        if (packet[tag_end - 1] == '/')
            continue;
        const size_t close = packet.find("</" + std::string(name) + ">", tag_end);
        if (close == std::string_view::npos)
            break;
        return element_text(packet.substr(tag_end + 1, close - tag_end - 1));
    }
    // Double quotes are tried before single ones, each at the first place in the packet where
    // name=" (or name=') appears; a quote that is never closed passes on to the next form.
    for (const char quote : {'"', '\''}) {
        const std::string attribute = std::string(name) + "=" + quote;
        const size_t at = packet.find(attribute);
        if (at == std::string_view::npos)
            continue;
        const size_t start = at + attribute.size();
        const size_t end = packet.find(quote, start);
        if (end != std::string_view::npos)
            return resolve_entities(packet.substr(start, end - start));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> xmp_comment(std::string_view packet) {
    static constexpr std::array names = {"exif:UserComment", "dc:description", "tiff:ImageDescription"};
    // The names are tried in order, and a property that is missing or holds only whitespace passes
    // to the next, so an empty exif:UserComment does not hide a dc:description.
    for (const char* name : names) {
        auto text = property_text(packet, name);
        if (text && text->find_first_not_of(" \t\r\n") != std::string::npos)
            return to_valid_utf8(*text);
    }
    return std::nullopt;
}

}  // namespace fig

/*
 * Builds the plain-text profile template for an item, putting name unchanged into the heading and
 * the Name line.
 */
#include "fileactions/profile_template.h"

namespace fig {

std::string profile_template(std::string_view name) {
    const std::string item(name);
    const std::string lines[] = {
        "=== PROFILE: " + item + " ===",
        "",
        "Name: " + item,
        "",
        "Description:",
        "[Add a detailed description here]",
        "",
        "Appearance:",
        "- Hair: ",
        "- Eyes: ",
        "- Height: ",
        "- Distinctive features: ",
        "",
        "Personality:",
        "[Describe character traits]",
        "",
        "Background:",
        "[Backstory and important information]",
        "",
        "Relationships:",
        "[Connections to other characters/locations]",
        "",
        "Notes:",
        "[Additional important details]",
    };
    std::string text;
    // Every line, the last too, is followed by '\n', so blank entries become empty lines and the
    // text ends with a line feed.
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace fig

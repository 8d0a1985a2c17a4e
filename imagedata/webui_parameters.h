#pragma once
// The "parameters" text of the Stable Diffusion web UIs (and the forks that kept its form):
// the prompt, a line starting "Negative prompt:" and what follows it, then one line of
// "Key: value" settings separated by commas, where a value holding commas is quoted.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imagedata/generation_record.h"

namespace fig {

// The settings of one settings line, in order; quoted values unquoted.
std::vector<std::pair<std::string, std::string>> parse_webui_settings_line(std::string_view line);

// The whole text as a record. A last line with fewer than three settings is taken as part
// of the prompt, as the web UI itself reads it.
GenerationRecord parse_webui_parameters(std::string_view text);

}  // namespace fig

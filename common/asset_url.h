#pragma once
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

inline constexpr std::string_view asset_url_prefix = "asset://localhost/";

// "asset://localhost/" + the path percent-encoded byte by byte (unreserved bytes kept).
std::string asset_url_for_path(std::string_view path);

// Appends the encoding of a path or path piece, repairing invalid UTF-8 first. Encoding a
// folder and then a name inside it gives the same text as encoding the joined path.
void append_path_percent_encoded(std::string& out, std::string_view path);

// Appends the percent-encoding of text (already valid UTF-8) to out.
void append_percent_encoded(std::string& out, std::string_view text);

// "%XX" (either case) becomes its byte; any other "%", "+" and every other character pass
// through unchanged, as the page's own URLs never hold them but hand-made ones might.
std::string percent_decode_lenient(std::string_view text);

// Decodes %XX escapes; a "%" not followed by two hexadecimal digits is an error.
Result<std::string> percent_decode(std::string_view text);

}  // namespace fig

#pragma once
// Compressed text inside image files, inflated without trusting the sizes it claims.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fig {

// zlib streams (PNG's zTXt and iTXt) and gzip members (hidden text in pixels) differ only in
// their wrapper.
enum class DeflateWrapper { Zlib, Gzip };

// The data inflated to at most limit bytes; nothing when it is damaged, cut short or larger.
std::optional<std::string> inflate_bounded(std::string_view compressed, size_t limit, DeflateWrapper wrapper);

}  // namespace fig

#pragma once
// Text folded for comparing what people type: lower case, accents dropped, white space
// trimmed and runs of it made one space, so "Villain", " villain " and "Villäin" are one tag.
// The page folds its search the same way; letters outside Latin are compared as written.
#include <string>
#include <string_view>

namespace fig {

std::string fold_text(std::string_view text);

}  // namespace fig

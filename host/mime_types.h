#pragma once
#include <string_view>

namespace fig {

// The Content-Type for a file by its extension (any case), from one explicit table:
// browsers refuse ES modules served with anything but a JavaScript type, so nothing is
// guessed from the contents. Unknown extensions are "application/octet-stream".
std::string_view mime_type_for(std::string_view file_name);

}  // namespace fig

#pragma once
// Files dropped on the window reach the page as the window event "figurarium-files-dropped"
// with detail {paths, x, y}: the absolute paths and the drop point in client coordinates.
#include <webkit2/webkit2.h>

namespace fig {

void deliver_file_drops(WebKitWebView* view);

}  // namespace fig

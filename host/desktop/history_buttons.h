#pragma once
// The mouse's back and forward buttons step through the page's history as in a browser;
// WebKitGTK leaves them to the application. The page keeps its views in that history (the
// address's hash), so going back shows the view before. Alt+Left and Alt+Right are the
// page's own: a detail view uses them for its previous and next item.
#include <webkit2/webkit2.h>

namespace fig {

void bind_history_buttons(WebKitWebView* view);

}  // namespace fig

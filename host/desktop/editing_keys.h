#pragma once
// Undo and redo from the keyboard in the page's text fields. WebKitGTK binds copy, cut,
// paste and select all itself but leaves undo to the application's menu, which this
// window does not have.
#include <webkit2/webkit2.h>

namespace fig {

void bind_undo_keys(WebKitWebView* view);

}  // namespace fig

#pragma once
// The window only ever shows the page. Navigations to other addresses are refused, so a
// dropped file or a stray link cannot replace it; links meant for a new window open in the
// default browser instead.
#include <webkit2/webkit2.h>

#include <string>

namespace fig {

// page_prefix: the address every page file starts with ("figurarium://app/").
void guard_navigation(WebKitWebView* view, const std::string& page_prefix);

}  // namespace fig

#pragma once
// How the web view draws. Without a GPU, Mesa's software GL (llvmpipe) stands in for one, and
// WebKit's GL compositing and GPU painting on it cost more than painting on the CPU: on two
// cores under Xvfb a keystroke's frame took seconds instead of a tenth of one (docs/ARCHITECTURE.md).
#include <webkit2/webkit2.h>

namespace fig {

// Before the web context exists (its processes inherit the environment): without a GPU render
// node, WebKit paints on the CPU and does not composite with GL. Variables the user set
// already are left as they are.
void choose_rendering_for_this_machine();

// The view's part of the same choice: no GL compositing without a GPU.
void choose_rendering_for_view(WebKitSettings* settings);

}  // namespace fig

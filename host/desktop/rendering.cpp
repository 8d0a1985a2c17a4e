/*
 * Decides once per process whether a GPU render node exists. When none does, it turns on WebKit's
 * CPU painting for the environment and turns off hardware acceleration for a view.
 */
#include "host/desktop/rendering.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <system_error>

namespace fig {
namespace {

// A GPU a GL driver could use shows as /dev/dri/renderD128 and up.
bool has_gpu_render_node() {
    std::error_code error;
    // A missing or unreadable /dev/dri sets error instead of throwing, so the loop finds nothing
    // and software rendering is chosen.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

}  // namespace

bool software_rendering() {
    static const bool chosen = !has_gpu_render_node();
    return chosen;
}

void choose_rendering_for_this_machine() {
    if (software_rendering())
        g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

void choose_rendering_for_view(WebKitSettings* settings) {
    if (software_rendering())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace fig

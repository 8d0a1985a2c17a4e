#pragma once
// How the window's web view paints. Where no GPU can render, Mesa's software GL (llvmpipe)
// stands in for one, and WebKit's GPU painting and GL compositing on it cost far more than
// painting on the CPU: on two cores under Xvfb a keystroke's frame took seconds instead of a
// tenth of one (docs/ARCHITECTURE.md, "Where the window's time goes"). So without a usable
// GPU the window asks WebKit for CPU painting and no GL compositing, before WebKit starts.
//
// FIGURARIUM_RENDERING=cpu or =gpu forces either way; WebKit's own variables, when the user
// set them, are never changed.
#include <functional>
#include <string>
#include <vector>

namespace fig {

constexpr const char* rendering_variable = "FIGURARIUM_RENDERING";
constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* no_compositing_variable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// One DRM render node (/dev/dri/renderD128 and up) as the probe found it.
struct RenderNode {
    std::string name;                 // "renderD128"
    bool openable = false;            // this user may open it for reading and writing
    std::string driver;               // the kernel driver's name, "" when unknown
    std::string virtio_features;      // for virtio_gpu: the device's feature bits, "0"/"1" per bit
};

// Whether a GL driver can render on this node with a real GPU behind it.
bool node_renders_on_gpu(const RenderNode& node);

// The render nodes below dev_dri, with what sys_class_drm tells of each
// (normally "/dev/dri" and "/sys/class/drm").
std::vector<RenderNode> find_render_nodes(const std::string& dev_dri, const std::string& sys_class_drm);

enum class Painting { gpu, cpu };

struct RenderingChoice {
    Painting painting = Painting::gpu;
    // What to set in the environment before WebKit starts: never a variable already set.
    std::vector<std::pair<std::string, std::string>> variables;
    std::string warning;  // a FIGURARIUM_RENDERING value not understood, else ""
};

// Looks up an environment variable: nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

RenderingChoice choose_rendering(const EnvironmentLookup& environment, const std::vector<RenderNode>& nodes);

// Probes this machine, sets the chosen variables (none already set is replaced) and returns
// the choice. Call before GTK and WebKit start: the web process inherits the environment,
// and WebKit reads these variables once.
RenderingChoice choose_rendering_for_this_machine();

}  // namespace fig

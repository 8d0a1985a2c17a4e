/*
 * Decides whether the web view paints on the GPU or on the CPU, and which environment variables to
 * set for CPU painting. find_render_nodes probes the device folder and sysfs into RenderNode
 * records. choose_rendering weighs an explicit override, those nodes and Mesa's software switches
 * into a RenderingChoice. choose_rendering_for_this_machine runs both against the real environment
 * and applies the chosen variables. choose_rendering reads the environment only through a lookup
 * function, so it can be driven without touching the process environment.
 */
#include "host/rendering_choice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fig {
namespace {

namespace fs = std::filesystem;

bool is_set(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    // An empty value counts as unset, the same as an absent one.
    return value && *value;
}

std::string value_of(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    return value ? value : "";
}

// Mesa renders in software when told to, whatever hardware there is.
bool software_gl_asked_for(const EnvironmentLookup& environment) {
    // Any non-empty value other than exactly "0" or "false" asks for software. The comparison is
    // case-sensitive, so "1", "true" and "FALSE" all ask for it.
    const std::string always_software = value_of(environment, "LIBGL_ALWAYS_SOFTWARE");
    if (!always_software.empty() && always_software != "0" && always_software != "false")
        return true;
    const std::string gallium = value_of(environment, "GALLIUM_DRIVER");
    // These are Mesa's CPU rasterising gallium drivers; any other value, or none, leaves the
    // choice to the render nodes.
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr";
}

std::string first_line(const fs::path& file) {
    // If the file cannot be opened or is empty, getline fails and "" comes back, which
    // node_renders_on_gpu reads as no 3D.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool can_open_for_reading_and_writing(const fs::path& node) {
    // The open itself is the test: a missing node and a lacking permission both give false. The
    // descriptor is closed at once, and O_CLOEXEC keeps it out of any child forked meanwhile.
    const int descriptor = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

}  // namespace

bool node_renders_on_gpu(const RenderNode& node) {
    // A node this user cannot open is of no use to the web process.
    if (!node.openable)
        return false;
    // vgem only shares buffers between software renderers.
    if (node.driver == "vgem")
        return false;
    // A virtual GPU renders only when the host gives it 3D (feature bit 0, VIRGL); without it
    // Mesa falls back to llvmpipe behind the node.
    if (node.driver == "virtio_gpu" || node.driver == "virtio-gpu")
        return !node.virtio_features.empty() && node.virtio_features[0] == '1';
    // Any other driver counts as a real GPU, including "" when the driver link could not be read.
    return true;
}

std::vector<RenderNode> find_render_nodes(const std::string& dev_dri, const std::string& sys_class_drm) {
    std::vector<RenderNode> nodes;
    std::error_code error;
    // The error_code overload makes a missing or unreadable dev_dri yield an empty list instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(dev_dri, error)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a prefix test: "renderD128" passes, "card0" does not.
        if (name.rfind("renderD", 0) != 0)
            continue;
        RenderNode node;
        node.name = name;
        node.openable = can_open_for_reading_and_writing(entry.path());
        const fs::path device = fs::path(sys_class_drm) / name / "device";
        std::error_code link_error;
        // The driver link's last component is the driver's name, so a link ending in drivers/i915
        // gives "i915". On failure, driver stays "".
        const fs::path driver = fs::read_symlink(device / "driver", link_error);
        if (!link_error)
            node.driver = driver.filename().string();
        if (node.driver == "virtio_gpu" || node.driver == "virtio-gpu")
            node.virtio_features = first_line(device / "features");
        nodes.push_back(std::move(node));
    }
    // Directory order is unspecified, so sorting by name keeps the result the same from run to
    // run.
    std::sort(nodes.begin(), nodes.end(), [](const RenderNode& a, const RenderNode& b) { return a.name < b.name; });
    return nodes;
}

RenderingChoice choose_rendering(const EnvironmentLookup& environment, const std::vector<RenderNode>& nodes) {
    RenderingChoice choice;
    const std::string forced = value_of(environment, rendering_variable);
    if (forced == "cpu") {
        choice.painting = Painting::cpu;
    } else if (forced == "gpu") {
        choice.painting = Painting::gpu;
    } else {
        // Anything other than "cpu", "gpu", "auto" or empty falls through to the automatic choice
        // with a warning. Matching is case-sensitive, so "GPU" also falls through.
        if (!forced.empty() && forced != "auto")
            choice.warning = std::string(rendering_variable) + "=\"" + forced +
                             "\" is not understood (cpu, gpu or auto); choosing by the machine";
        const bool usable_gpu = std::any_of(nodes.begin(), nodes.end(), node_renders_on_gpu);
        // GPU only when at least one node has a real GPU behind it and Mesa is not told to render
        // in software anyway.
        choice.painting = usable_gpu && !software_gl_asked_for(environment) ? Painting::gpu : Painting::cpu;
    }
    if (choice.painting == Painting::cpu) {
        // Only CPU painting adds variables, and only those that are unset or empty, so a user's
        // own value stands. A forced "gpu" adds none.
        for (const char* variable : {cpu_painting_variable, no_compositing_variable})
            if (!is_set(environment, variable))
                choice.variables.emplace_back(variable, "1");
    }
    return choice;
}

RenderingChoice choose_rendering_for_this_machine() {
    const EnvironmentLookup environment = [](const char* name) -> const char* { return std::getenv(name); };
    RenderingChoice choice = choose_rendering(environment, find_render_nodes("/dev/dri", "/sys/class/drm"));
    for (const auto& [name, value] : choice.variables)
        ::setenv(name.c_str(), value.c_str(), 0);
    return choice;
}

}  // namespace fig

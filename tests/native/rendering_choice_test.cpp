// How the window paints: on the CPU where no GPU can render, as forced, and never over
// WebKit variables the user set.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/rendering_choice.h"
#include "support/temp_library.h"

namespace fig {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_text;
using Variables = std::vector<std::pair<std::string, std::string>>;

// The fields are name, openable, driver and virtio features. A node that opens, with an "amdgpu"
// driver and no features, counts as a usable GPU in the cases below.
const RenderNode gpu_node{"renderD128", true, "amdgpu", ""};

// One table row: a label for the test name, the environment choose_rendering reads, the render
// nodes found, and the expected painting, variables and whether a warning is given.
struct ChoiceCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<RenderNode> nodes;
    Painting painting;
    Variables variables;
    bool warns = false;
};

// The two WebKit variables set when painting on the CPU and the user has set neither.
const Variables both = {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}};

class RenderingChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RenderingChoiceTable, PaintsOnTheCpuOnlyWithoutAUsableGpuAndKeepsTheUsersVariables) {
    const ChoiceCase& test = GetParam();
    // Answers lookups from the row's map, giving nullptr for unset names as getenv does.
    const auto environment = [&test](const char* name) -> const char* {
        const auto found = test.environment.find(name);
        return found == test.environment.end() ? nullptr : found->second.c_str();
    };
    const RenderingChoice choice = choose_rendering(environment, test.nodes);
    EXPECT_EQ(choice.painting, test.painting);
    EXPECT_EQ(choice.variables, test.variables);
    // Only whether a warning exists is compared, not its text.
    EXPECT_EQ(!choice.warning.empty(), test.warns) << choice.warning;
}

// Rules the rows show: one usable node of several is enough for the GPU. virtio_gpu nodes differ
// only by their features string. A software request in the environment ("1", or llvmpipe) forces
// the CPU, but "0" does not. Forcing gpu without nodes sets nothing. "auto" acts as unset. An
// unknown value warns and decides by the machine. Any WebKit variable the user already set is left
// out of the result, whatever its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderingChoiceTable,
    ::testing::Values(
        ChoiceCase{"NoRenderNode", {}, {}, Painting::cpu, both},
        ChoiceCase{"GpuRenderNode", {}, {gpu_node}, Painting::gpu, {}},
        ChoiceCase{"NodeThisUserCannotOpen", {}, {{"renderD128", false, "i915", ""}}, Painting::cpu, both},
        ChoiceCase{"SoftwareOnlyNode", {}, {{"renderD128", true, "vgem", ""}}, Painting::cpu, both},
        ChoiceCase{"VirtualGpuWithout3d", {}, {{"renderD128", true, "virtio_gpu", "0100000000"}}, Painting::cpu, both},
        ChoiceCase{"VirtualGpuWith3d", {}, {{"renderD128", true, "virtio_gpu", "1100000000"}}, Painting::gpu, {}},
        ChoiceCase{"OneUsableNodeOfTwo", {}, {{"renderD128", true, "vgem", ""}, gpu_node}, Painting::gpu, {}},
        ChoiceCase{"MesaToldToRenderInSoftware", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {gpu_node}, Painting::cpu, both},
        ChoiceCase{"MesaToldToUseLlvmpipe", {{"GALLIUM_DRIVER", "llvmpipe"}}, {gpu_node}, Painting::cpu, both},
        ChoiceCase{"MesaSoftwareSwitchedOff", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {gpu_node}, Painting::gpu, {}},
        ChoiceCase{"ForcedCpuWithAGpu", {{"FIGURARIUM_RENDERING", "cpu"}}, {gpu_node}, Painting::cpu, both},
        ChoiceCase{"ForcedGpuWithoutOne", {{"FIGURARIUM_RENDERING", "gpu"}}, {}, Painting::gpu, {}},
        ChoiceCase{"AutoAsUnset", {{"FIGURARIUM_RENDERING", "auto"}}, {}, Painting::cpu, both},
        ChoiceCase{"UnknownValueWarnsAndChoosesByMachine", {{"FIGURARIUM_RENDERING", "fast"}}, {}, Painting::cpu, both,
                   true},
        ChoiceCase{"UsersCpuVariableKept", {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, {}, Painting::cpu,
                   {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
        ChoiceCase{"UsersCompositingVariableKept", {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}}, {}, Painting::cpu,
                   {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}}},
        ChoiceCase{"UsersVariablesKeptWhenForced",
                   {{"FIGURARIUM_RENDERING", "cpu"},
                    {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"},
                    {"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}},
                   {gpu_node}, Painting::cpu, {}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(RenderNodes, AreFoundWithTheirDriverAndWhetherTheyOpen) {
    TempFolder root;
    // A fake device tree with the same layout as /dev/dri and /sys/class/drm.
    const std::string dev = root.path() + "/dev/dri", sys = root.path() + "/sys/class/drm";
    // card0 is not a render node, so it must not be listed.
    write_text(dev + "/card0", "");
    write_text(dev + "/renderD128", "");
    // A folder cannot be opened for writing: it stands for a node this user may not open.
    fs::create_directories(dev + "/renderD129");
    // The driver links below point into these folders, and the driver is read from the link's
    // target name.
    write_text(root.path() + "/sys/bus/virtio/drivers/virtio_gpu/.keep", "");
    write_text(root.path() + "/sys/bus/pci/drivers/i915/.keep", "");
    fs::create_directories(sys + "/renderD128/device");
    fs::create_directories(sys + "/renderD129/device");
    fs::create_symlink(root.path() + "/sys/bus/virtio/drivers/virtio_gpu", sys + "/renderD128/device/driver");
    // "01" followed by 62 zeros and a newline. A virtio_gpu node with these features is expected
    // not to render on the GPU.
    write_text(sys + "/renderD128/device/features", std::string("01") + std::string(62, '0') + "\n");
    fs::create_symlink(root.path() + "/sys/bus/pci/drivers/i915", sys + "/renderD129/device/driver");

    const std::vector<RenderNode> nodes = find_render_nodes(dev, sys);
    // Only the two render nodes are found, in name order.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, "renderD128");
    EXPECT_TRUE(nodes[0].openable);
    EXPECT_EQ(nodes[0].driver, "virtio_gpu");
    EXPECT_EQ(nodes[0].virtio_features.substr(0, 2), "01");
    EXPECT_FALSE(node_renders_on_gpu(nodes[0]));
    EXPECT_EQ(nodes[1].name, "renderD129");
    // renderD129 is a folder, so opening it for writing fails and it counts as not openable.
    EXPECT_FALSE(nodes[1].openable);
    EXPECT_EQ(nodes[1].driver, "i915");
    EXPECT_FALSE(node_renders_on_gpu(nodes[1]));

    // A missing device folder gives an empty list rather than an error.
    EXPECT_TRUE(find_render_nodes(root.path() + "/missing", sys).empty());
}

}  // namespace
}  // namespace fig

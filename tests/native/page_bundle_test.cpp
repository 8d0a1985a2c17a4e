// Which bundle a host answers for the page's main.js: only one made from this page folder and
// newer than every module it holds; anything else leaves the loose modules in charge.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host/page_bundle.h"
#include "support/temp_library.h"

namespace fig {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_text;

// Each case names a test instance, changes the fresh setup, and says whether the bundle must be
// served.
struct BundleCase {
    const char* name;
    // Changes the fresh setup (page folder, build folder with its bundle) before the question.
    std::function<void(const std::string& ui, const std::string& build)> change;
    bool served;
};

// Moves a file's modification time back. The setup ages the modules by 60 s and the bundle by 30
// s, so the bundle is newer than every module, and any write to a module afterwards makes that
// module newer than the bundle.
void age(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

void write_manifest(const std::string& build, const std::string& source, const std::string& inputs) {
    // "source" is the page folder, written relative to the build folder. "inputs" is passed as raw
    // JSON text, so a case can put any list there, even an empty one.
    write_text(build + "/main.bundle.json", R"({"source": ")" + source + R"(", "inputs": )" + inputs + "}");
}

class PageBundle : public ::testing::TestWithParam<BundleCase> {};

TEST_P(PageBundle, IsServedOnlyWhenMadeFromThisFolderAndNewerThanItsModules) {
    TempFolder ui_folder, build_folder;
    const std::string ui = ui_folder.path(), build = build_folder.path();
    write_text(ui + "/index.html", "<!doctype html>");
    write_text(ui + "/main.js", "import './cards.js';");
    write_text(ui + "/cards.js", "export {};");
    write_text(ui + "/lib/voice/index.js", "export {};");
    for (const char* module : {"/main.js", "/cards.js", "/lib/voice/index.js"})
        age(ui + module, 60);
    // The source is computed as a relative path, so this manifest names exactly this page folder.
    const std::string source = fs::relative(ui, build).string();
    write_manifest(build, source, R"(["main.js", "cards.js", "lib/voice/index.js"])");
    write_text(build + "/main.bundle.js", "/* bundle */");
    age(build + "/main.bundle.js", 30);

    GetParam().change(ui, build);

    // The second argument lists the folders where a bundle may be looked for. A bundle is returned
    // only when the checks under test pass.
    const auto bundle = fresh_page_bundle(ui, {ui, build});
    if (GetParam().served) {
        ASSERT_TRUE(bundle.has_value());
        // Both sides are made canonical, so two spellings of the same path still compare equal.
        EXPECT_EQ(fs::canonical(*bundle), fs::canonical(build + "/main.bundle.js"));
    } else {
        EXPECT_FALSE(bundle.has_value()) << *bundle;
    }
}

// Served only when fresh. Refused after an edit to a top-level or nested module, a removed module,
// a manifest naming another folder, an input leaving the page folder, an empty input list, an
// unreadable manifest, and a missing bundle file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageBundle,
    ::testing::Values(
        BundleCase{"Fresh", [](auto&, auto&) {}, true},
        BundleCase{"ModuleEditedAfterTheBuild",
                   [](auto& ui, auto&) { write_text(ui + "/cards.js", "export const changed = 1;"); }, false},
        BundleCase{"NestedModuleEditedAfterTheBuild",
                   [](auto& ui, auto&) { write_text(ui + "/lib/voice/index.js", "export {};"); }, false},
        BundleCase{"ModuleRemoved", [](auto& ui, auto&) { fs::remove(ui + "/cards.js"); }, false},
        BundleCase{"MadeFromAnotherPageFolder",
                   [](auto&, auto& build) {
                       // The other folder holds an aged main.js. The only reason left to refuse is
                       // that the manifest names it instead of this page folder.
                       write_text(build + "/other-ui/main.js", "export {};");
                       age(build + "/other-ui/main.js", 60);
                       write_manifest(build, "other-ui", R"(["main.js"])");
                   }, false},
        BundleCase{"ManifestLeavesThePageFolder",
                   [](auto& ui, auto& build) {
                       // Every other input is valid here, so "../outside.js" leaving the page
                       // folder is the only reason to refuse.
                       write_manifest(build, fs::relative(ui, build).string(), R"(["main.js", "../outside.js"])");
                   },
                   false},
        BundleCase{"ManifestListsNothing", [](auto& ui, auto& build) { write_manifest(build, fs::relative(ui, build).string(), "[]"); }, false},
        BundleCase{"ManifestUnreadable",
                   [](auto&, auto& build) { write_text(build + "/main.bundle.json", "{not json"); }, false},
        BundleCase{"NoBundle", [](auto&, auto& build) { fs::remove(build + "/main.bundle.js"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Installed, the bundle lies in the page folder itself, and its manifest still names the
// folder it was built from: the modules beside it decide.
TEST(PageBundleInstalled, BesideItsModulesIsServedWhateverSourceItNames) {
    // An installed bundle lies in the page folder itself. Its manifest names an absolute build
    // path that does not exist here, and it is still served, because the modules beside it decide.
    TempFolder ui_folder;
    const std::string ui = ui_folder.path();
    write_text(ui + "/index.html", "<!doctype html>");
    write_text(ui + "/main.js", "export {};");
    age(ui + "/main.js", 60);
    write_manifest(ui, "/build/machine/ui", R"(["main.js"])");
    write_text(ui + "/main.bundle.js", "/* bundle */");
    age(ui + "/main.bundle.js", 30);
    EXPECT_TRUE(fresh_page_bundle(ui, {ui}).has_value());

    write_text(ui + "/main.js", "export const changed = 1;");
    // Editing main.js after the bundle makes the bundle stale, even beside its modules.
    EXPECT_FALSE(fresh_page_bundle(ui, {ui}).has_value());
}

// The joined style sheets answer for page.css by their own manifest: a sheet edited after the
// build leaves the loose sheets in charge while the script bundle is still served.
TEST(PageBundleStyles, JoinedSheetsAreJudgedByTheirOwnManifest) {
    // Scripts and styles each have their own manifest and bundle file. The third argument of
    // fresh_page_bundle chooses which of the two is judged.
    TempFolder ui_folder, build_folder;
    const std::string ui = ui_folder.path(), build = build_folder.path();
    write_text(ui + "/index.html", "<!doctype html>");
    write_text(ui + "/main.js", "export {};");
    write_text(ui + "/page.css", "@import url(\"grid/grid.css\");");
    write_text(ui + "/grid/grid.css", ".card {}");
    for (const char* file : {"/main.js", "/page.css", "/grid/grid.css"})
        age(ui + file, 60);
    const std::string source = fs::relative(ui, build).string();
    write_manifest(build, source, R"(["main.js"])");
    write_text(build + "/main.bundle.js", "/* bundle */");
    write_text(build + "/page.bundle.json",
               R"({"source": ")" + source + R"(", "inputs": ["grid/grid.css", "page.css"]})");
    write_text(build + "/page.bundle.css", ".card {}");
    for (const char* file : {"/main.bundle.js", "/page.bundle.css"})
        age(build + file, 30);

    const auto styles = fresh_page_bundle(ui, {ui, build}, page_style_bundle);
    ASSERT_TRUE(styles.has_value());
    EXPECT_EQ(fs::canonical(*styles), fs::canonical(build + "/page.bundle.css"));

    write_text(ui + "/grid/grid.css", ".card { color: red }");
    EXPECT_FALSE(fresh_page_bundle(ui, {ui, build}, page_style_bundle).has_value());
    // The script manifest lists only main.js, so a stale style sheet does not affect the script
    // bundle.
    EXPECT_TRUE(fresh_page_bundle(ui, {ui, build}, page_script_bundle).has_value());
}

TEST(PageBundleFor, OnlyTheEntriesStandForABundle) {
    EXPECT_EQ(page_bundle_for("main.js"), &page_script_bundle);
    EXPECT_EQ(page_bundle_for("page.css"), &page_style_bundle);
    // Only the exact entry names map to a bundle. A nested main.js, the bundle outputs themselves,
    // an empty name and other page files get nullptr.
    for (const char* other : {"styles.css", "grid/main.js", "main.bundle.js", "page.bundle.css", "", "index.html"})
        EXPECT_EQ(page_bundle_for(other), nullptr) << other;
}

}  // namespace
}  // namespace fig

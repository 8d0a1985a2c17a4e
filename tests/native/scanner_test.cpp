#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/asset_url.h"
#include "common/json.h"
#include "library/scanner.h"
#include "support/temp_library.h"

using namespace fig;
using namespace fig::testing;

namespace {

class Scanner : public LibraryTest {
protected:
    Json scan() {
        const auto result = scan_structure();
        EXPECT_TRUE(result.ok());
        return Json::parse(result.value());
    }
    std::string url(const std::string& relative) { return asset_url_for_path(root() + "/" + relative); }
    void touch(const std::string& relative) { write_text(root() + "/" + relative, "x"); }
};

}  // namespace

TEST_F(Scanner, EmptyRootGivesThreeEmptyLists) {
    EXPECT_EQ(scan_structure().value(), "{\"personen\":[],\"orte\":[],\"projekte\":[]}");
}

TEST_F(Scanner, WithoutRootFails) {
    forget_root();
    EXPECT_EQ(scan_structure().error(), "No root folder set");
}

TEST_F(Scanner, ReportsACharacterWithSortedMediaAndKeysInOrder) {
    write_text(root() + "/Characters/Vicki/_meta.json", "{\"name\": \"Arko\", \"shortPrompt\": \"tall\"}");
    for (const char* file : {"Foundation/b.png", "Foundation/A.png", "Foundation/_profile.txt", "Angles/a.png",
                             "Angles/\xC3\x89" "clair.png", "Angles/B.png", "Shots/x.GIF", "Voice/take.FLAC",
                             "Voice/notes.txt", "Voice/x.png", "Other/y.png"})
        touch(std::string("Characters/Vicki/") + file);
    make_folders(root() + "/Characters/Vicki/Shots/old.png");

    const Json structure = scan();
    ASSERT_EQ(structure["personen"].size(), 1u);
    const Json& person = structure["personen"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : person.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "shortPrompt", "heroImage", "angles", "shots", "voiceFiles"}));
    EXPECT_EQ(person["name"], "Arko");
    EXPECT_EQ(person["shortPrompt"], "tall");
    EXPECT_EQ(person["heroImage"], url("Characters/Vicki/Foundation/A.png"));
    EXPECT_EQ(person["angles"], Json({url("Characters/Vicki/Angles/\xC3\x89" "clair.png"), url("Characters/Vicki/Angles/B.png"),
                                      url("Characters/Vicki/Angles/a.png")}));
    EXPECT_EQ(person["shots"], Json({url("Characters/Vicki/Shots/old.png"), url("Characters/Vicki/Shots/x.GIF")}));
    EXPECT_EQ(person["voiceFiles"], Json({url("Characters/Vicki/Voice/take.FLAC")}));
}

TEST_F(Scanner, SkipsHiddenUnderscoreAndPlainFilesAndReportsBrokenItemsByFolderName) {
    make_folders(root() + "/Characters/_drafts");
    make_folders(root() + "/Characters/.git");
    touch("Characters/readme.txt");
    write_text(root() + "/Characters/Broken/_meta.json", "{\"name\": \"X\", \"name\": \"Y\"}");
    write_text(root() + "/Characters/Nulls/_meta.json", "{\"name\": \"N\", \"shortPrompt\": null}");
    write_text(root() + "/Characters/Binary/_meta.json", std::string("\x89PNG\0\0", 6));
    make_folders(root() + "/Characters/NoMeta");

    const Json structure = scan();
    std::vector<std::string> names;
    for (const Json& person : structure["personen"]) {
        names.push_back(person["name"]);
        EXPECT_EQ(person["shortPrompt"], "");
        EXPECT_TRUE(person["heroImage"].is_null());
        EXPECT_EQ(person["angles"], Json::array());
        EXPECT_EQ(person["voiceFiles"], Json::array());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Binary", "Broken", "NoMeta", "Nulls"}));
}

TEST_F(Scanner, ProjectsReportStoredMembersAndBareVideoNames) {
    write_text(root() + "/Projects/Film/_meta.json",
               "{\"name\": \"Film\", \"personen\": [\"Ghost\", \"Ghost\"], \"orte\": [\"Moon\"]}");
    for (const char* file : {"Videos/scene1.mov", "Videos/intro.MP4", "Videos/notes.txt", "Shots/a.png"})
        touch(std::string("Projects/Film/") + file);
    make_folders(root() + "/Projects/Bare");

    const Json structure = scan();
    ASSERT_EQ(structure["projekte"].size(), 2u);
    for (const Json& project : structure["projekte"]) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : project.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"name", "personen", "orte", "shots", "videos"}));
        if (project["name"] == "Film") {
            EXPECT_EQ(project["personen"], Json({"Ghost", "Ghost"}));
            EXPECT_EQ(project["orte"], Json({"Moon"}));
            EXPECT_EQ(project["videos"], Json({"intro.MP4", "scene1.mov"}));
            EXPECT_EQ(project["shots"], Json({url("Projects/Film/Shots/a.png")}));
        } else {
            EXPECT_EQ(project["personen"], Json::array());
            EXPECT_EQ(project["videos"], Json::array());
        }
    }
}

TEST_F(Scanner, LocationsHaveNoVoiceFiles) {
    touch("Locations/Moon/Voice/a.mp3");
    touch("Locations/Moon/Foundation/a.png");
    const Json location = scan()["orte"][0];
    EXPECT_FALSE(location.contains("voiceFiles"));
    EXPECT_EQ(location["heroImage"], url("Locations/Moon/Foundation/a.png"));
}

TEST_F(Scanner, FollowsSymlinkedItemsSurvivesLoopsAndOddBytes) {
    TempFolder elsewhere;
    write_text(elsewhere / "Linked/_meta.json", "{\"name\": \"Linked\"}");
    make_folders(root() + "/Characters");
    ASSERT_EQ(::symlink((elsewhere / "Linked").c_str(), (root() + "/Characters/Linked").c_str()), 0);
    ASSERT_EQ(::symlink((root() + "/Characters/Loop").c_str(), (root() + "/Characters/Loop").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent", (root() + "/Characters/Dangling").c_str()), 0);
    make_folders(root() + "/Characters/Bad\xFFName");
    touch("Characters/Bad\xFFName/Shots/p\xFE.png");

    const Json structure = scan();
    std::vector<std::string> names;
    for (const Json& person : structure["personen"])
        names.push_back(person["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bad\xEF\xBF\xBDName", "Linked"}));
}

TEST_F(Scanner, ACategoryThatIsAFileGivesAnEmptyList) {
    touch("Characters");
    EXPECT_EQ(scan()["personen"], Json::array());
}

TEST_F(Scanner, LargeLibraryKeepsListingOrderAcrossThreads) {
    for (int index = 0; index < 300; ++index)
        write_text(root() + "/Characters/c" + std::to_string(index) + "/_meta.json",
                   "{\"name\": \"n" + std::to_string(index) + "\"}");
    std::vector<std::string> listed;
    for (const std::string& folder : list_item_folders(root() + "/Characters"))
        listed.push_back("n" + folder.substr(folder.rfind("/c") + 2));
    const Json structure = scan();
    ASSERT_EQ(structure["personen"].size(), 300u);
    for (size_t index = 0; index < listed.size(); ++index)
        EXPECT_EQ(structure["personen"][index]["name"], listed[index]);
    EXPECT_EQ(scan_structure().value(), scan_structure().value());
}

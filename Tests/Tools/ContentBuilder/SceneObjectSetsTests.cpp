// Object sets: scene objects defined once and inserted into the files that name them.
#include "Tools/ContentBuilder/Levels/SceneObjectSets.h"

#include "Tests/TestSupport/TestHelpers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nlohmann::json;

// A set with one external and two objects, shared by the tests below. The second object's name
// contains a slash, which has to survive insertion unchanged.
const char* const kTable = R"({"externals": ["shared.assets"], "objects": [
    {"name": "Table", "class": "GameObject"}, {"name": "Table/Transform", "class": "Transform"}]})";

// Lists the objects' names in file order, so that one comparison covers which objects are present
// and where they were placed. An object without a name makes at() throw.
std::vector<std::string> NamesOf(const json& objects)
{
    std::vector<std::string> names;
    for (const json& object : objects)
        names.push_back(object.at("name").get<std::string>());
    return names;
}

// One set and three files that use it differently: menu has objects and externals of its own,
// level has nothing but the insertion, and other names no set.
TEST(SceneObjectSets, AreInsertedWhereNamedAndTakenOutOfTheSources)
{
    std::vector<ContentSource> sources = {
        {"Content/Table.objects.json", "Table.objects", kTable},
        {"Content/menu.json", "menu",
         R"({"externals": ["shared.assets"], "objects": [{"name": "Camera", "class": "GameObject"}],
             "insertObjects": ["Table"]})"},
        {"Content/level.json", "level", R"({"insertObjects": ["Table"]})"},
        {"Content/other.json", "other", R"({"objects": []})"},
    };
    std::string error;
    ASSERT_TRUE(InsertSceneObjectSets(sources, error)) << error;
    // The set's own source is removed from the list, so four become three and the files after it
    // move down by one: menu is now at index 0.
    ASSERT_EQ(sources.size(), 3u);

    const json menu = json::parse(sources[0].text);
    // The key is consumed by the insertion and does not stay in the text.
    EXPECT_FALSE(menu.contains("insertObjects"));
    // The set's objects follow the file's own and keep their order within the set.
    EXPECT_EQ(NamesOf(menu.at("objects")), (std::vector<std::string>{"Camera", "Table", "Table/Transform"}));
    // An external the file lists already is not listed twice.
    EXPECT_EQ(menu.at("externals"), json({"shared.assets"}));
    const json level = json::parse(sources[1].text);
    // The file had neither "objects" nor "externals"; both are created from the set.
    EXPECT_EQ(NamesOf(level.at("objects")), (std::vector<std::string>{"Table", "Table/Transform"}));
    EXPECT_EQ(level.at("externals"), json({"shared.assets"}));
    // A file that names no set keeps its text as written.
    EXPECT_EQ(sources[2].text, R"({"objects": []})");
}

// Each case pairs one set with one file and has a fault in one of them, or in how the two combine.
// A failed call has to report the fault and change nothing.
TEST(SceneObjectSets, BadSetsAndNamesAreRefusedNamingTheFileAndLeaveTheSources)
{
    struct Case
    {
        const char* set;
        const char* file;
        const char* message;
    };
    // The last two cases use a file that inserts nothing: a set is checked even when no file names
    // it. In the case with Table/Transform both sides are valid alone, and only the shared object
    // name is at fault.
    const Case cases[] = {
        {kTable, R"({"insertObjects": ["Missing"]})", "scene.json: 'insertObjects': no object set 'Missing'"},
        {kTable, R"({"insertObjects": ["Table", "Table"]})", "the object set 'Table' is named twice"},
        {kTable, R"({"insertObjects": "Table"})", "'insertObjects' must be an array of object set names"},
        {kTable, R"({"objects": [{"name": "Table/Transform", "class": "Transform"}], "insertObjects": ["Table"]})",
         "the object 'Table/Transform' of Table.objects.json has a name the file already uses"},
        {R"({"objects": [], "fields": {}})", R"({"insertObjects": ["Table"]})",
         "Table.objects.json: unknown key 'fields'"},
        {R"({"externals": ["shared.assets"]})", R"({"insertObjects": ["Table"]})",
         "Table.objects.json: needs 'objects', an array"},
        {R"({"objects": [{"class": "GameObject"}]})", R"({"insertObjects": ["Table"]})",
         "Table.objects.json: every object needs a 'name'"},
        {R"({"objects": [], "externals": [""]})", R"({"objects": []})",
         "Table.objects.json: 'externals' must be an array of data names"},
        {"[", R"({"objects": []})", "Table.objects.json: not valid JSON"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The untouched copy to compare with after the call, which works on its sources in place.
        const std::vector<ContentSource> given = {{"Table.objects.json", "Table.objects", c.set},
                                                  {"scene.json", "scene", c.file}};
        std::vector<ContentSource> sources = given;
        std::string error;
        EXPECT_FALSE(InsertSceneObjectSets(sources, error));
        EXPECT_TRUE(Contains(error, c.message)) << error;
        // The set itself must still be in the list too, since only a successful insertion takes it
        // out.
        ASSERT_EQ(sources.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i)
            EXPECT_EQ(sources[i].text, given[i].text);
    }
    // A set given twice, under two folders.
    std::vector<ContentSource> twice = {{"a/Table.objects.json", "Table.objects", kTable},
                                        {"b/Table.objects.json", "Table.objects", kTable}};
    std::string error;
    EXPECT_FALSE(InsertSceneObjectSets(twice, error));
    EXPECT_TRUE(Contains(error, "b/Table.objects.json: the object set 'Table' is given twice")) << error;
}

TEST(SceneObjectSets, AreRecognisedByTheirSuffix)
{
    EXPECT_TRUE(IsSceneObjectSetPath("Content/SoundTable.objects.json"));
    EXPECT_TRUE(IsSceneObjectSetPath("SoundTable.objects.json"));
    // The suffix alone is not enough: a set needs a name in front of it.
    EXPECT_FALSE(IsSceneObjectSetPath("Content/.objects.json"));
    EXPECT_FALSE(IsSceneObjectSetPath("Content/level1.json"));
    // Without the dot before "objects" this is an ordinary file that happens to have that name.
    EXPECT_FALSE(IsSceneObjectSetPath("Content/objects.json"));
}
} // namespace

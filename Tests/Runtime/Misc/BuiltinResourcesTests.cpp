#include "Runtime/Misc/BuiltinResources.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Runtime/Misc/ResourceTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string NotLoaded(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}

// A fresh instance over a small built-in resource file: a few listed assets, one of them stored
// with the wrong class, and most of the list missing.
class BuiltinResourcesTest : public ResourceFileTest
{
protected:
    void SetUp() override
    {
        ResourceFileTest::SetUp();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        WriteFile("builtin", TestAssetFile({
                                 {17, kTestShaderClass, 17},
                                 {105, kTestShaderClass, 105},
                                 {10100, kTestMaterialClass, 10100},
                                 {10101, kTestTextureClass, 10101},
                                 {10102, kTestFontClass, 10102},
                                 {10103, kTestTextureClass, 10103},
                                 {10202, kTestMeshClass, 10202},
                             }));
        // As the engine start-up maps it into the player data.
        GetPersistentManager().SetPathRemap(core::string("library/mirel default resources"),
                                            GetPersistentManager().ResolveFilePath(core::string("builtin")));
    }
    void TearDown() override
    {
        GetResourceManagerBuiltins().UnloadBuiltinResources();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        ResourceFileTest::TearDown();
    }
};
} // namespace

TEST_F(BuiltinResourcesTest, RegistrationListsEveryResourceSortedWithItsPersistentId)
{
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    EXPECT_FALSE(builtins.IsRegistered());
    EXPECT_TRUE(builtins.GetEntries().empty());
    builtins.RegisterBuiltinResources();
    EXPECT_TRUE(builtins.IsRegistered());
    EXPECT_EQ(builtins.GetResourceFilePath(), core::string("Library/mirel default resources"));

    const dynamic_array<BuiltinResourceEntry>& entries = builtins.GetEntries();
    ASSERT_EQ(entries.size(), 66u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int order = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classID < entries[i].classID)) << entries[i].name;
    }
    // The three "Arial.ttf" entries stand together in class order.
    size_t arial = 0;
    while (arial < entries.size() && std::strcmp(entries[arial].name, "Arial.ttf") != 0)
        ++arial;
    ASSERT_LE(arial + 3, entries.size());
    EXPECT_EQ(entries[arial].classID, 21);
    EXPECT_EQ(entries[arial + 1].classID, 28);
    EXPECT_EQ(entries[arial + 2].classID, 128);
    EXPECT_EQ(entries[arial + 2].localIdentifier, 10102);

    // Each id is the persistent manager's for that object of the file, however the path is spelt.
    for (const BuiltinResourceEntry& entry : entries)
    {
        EXPECT_EQ(entry.instanceID, GetPersistentManager().InstanceIDForPathObject(
                                        core::string("library/mirel default resources"), entry.localIdentifier));
    }
}

TEST_F(BuiltinResourcesTest, LookupsNeedTheExactNameAndClass)
{
    GetResourceManagerBuiltins().RegisterBuiltinResources();
    struct Case
    {
        ClassID classID;
        const char* name;
        int32_t value; // -1: null with the error line
    };
    const Case cases[] = {
        {128, "Arial.ttf", 10102},
        {21, "Arial.ttf", 10100},
        {28, "Arial.ttf", 10103},
        {48, "Arial.ttf", -1},
        // Names are compared case-sensitively.
        {128, "arial.ttf", -1},
        {48, "Internal-ErrorShader.shader", 17},
        {43, "Cube.fbx", 10202},
        // The entry's class must match exactly; a base class of it is not enough.
        {27, "Arial.ttf", -1},
        // Listed but stored as a texture.
        {48, "Font.shader", -1},
        // Listed but absent from the file.
        {48, "Camera-DepthNormalTexture.shader", -1},
        {48, "No-Such.shader", -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Object* object = GetResourceManagerBuiltins().GetBuiltinResource(c.classID, c.name);
        EXPECT_EQ(ValueOf(object), c.value) << c.classID << " " << c.name;
        if (c.value < 0)
            EXPECT_NE(log.Text().find(NotLoaded(c.name)), std::string::npos) << c.name << ": " << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.name;
    }

    // Loaded once: the same object every time after.
    Object* font = GetResourceManagerBuiltins().GetBuiltinResource(128, "Arial.ttf");
    EXPECT_EQ(GetResourceManagerBuiltins().GetBuiltinResource(128, "Arial.ttf"), font);
    // The shader stored as a texture was loaded, and then refused for its class.
    EXPECT_EQ(LoadedAssetValues(), (std::vector<int32_t>{10102, 10100, 10103, 17, 10202, 10101}));
}

TEST_F(BuiltinResourcesTest, BeforeRegistrationOnlyTheEarlyNamesAreLookedUp)
{
    struct Case
    {
        const char* name;
        bool logged;
    };
    const Case cases[] = {
        {"Internal-Halo.shader", true}, {"Internal-GUITexture.shader", true}, {"Soft.psd", true},
        {"UI/UI-Default.shader", true}, {"UI/UI-DefaultFont.shader", true},   {"Normal-Diffuse.shader", true},
        {"Arial.ttf", false},           {"Internal-ErrorShader.shader", false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(GetResourceManagerBuiltins().GetBuiltinResource(48, c.name), nullptr) << c.name;
        // The early names find no entry yet and say so; the others are refused in silence.
        EXPECT_EQ(log.Text().find(NotLoaded(c.name)) != std::string::npos, c.logged) << c.name << ": " << log.Text();
    }
    EXPECT_TRUE(LoadedAssetValues().empty());

    GetResourceManagerBuiltins().RegisterBuiltinResources();
    EXPECT_EQ(ValueOf(GetResourceManagerBuiltins().GetBuiltinResource(48, "Internal-Halo.shader")), 105);
}

TEST_F(BuiltinResourcesTest, UnloadDestroysTheLoadedObjectsAndEmptiesTheList)
{
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    builtins.RegisterBuiltinResources();
    Object* font = builtins.GetBuiltinResource(128, "Arial.ttf");
    Object* shader = builtins.GetBuiltinResource(48, "Internal-ErrorShader.shader");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(shader, nullptr);
    const InstanceID fontID = font->GetInstanceID();
    const InstanceID shaderID = shader->GetInstanceID();

    builtins.UnloadBuiltinResources();
    EXPECT_EQ(FindObjectInInstanceIDMap(fontID), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(shaderID), nullptr);
    EXPECT_TRUE(LiveTestAssets().empty());
    EXPECT_TRUE(builtins.GetEntries().empty());

    LogCapture log;
    EXPECT_EQ(builtins.GetBuiltinResource(128, "Arial.ttf"), nullptr);
    EXPECT_NE(log.Text().find(NotLoaded("Arial.ttf")), std::string::npos);
}

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace damaged_scene_tests
{
namespace
{
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// Two root game objects; the damaged one is found in the bytes by its name and by the distinctive
// position of its transform.
constexpr const char kDamagedName[] = "DamagedGround";
constexpr float kDamagedPosition[3] = {1234.5f, 6789.25f, -42.125f};

std::string SceneJson()
{
    return R"({"objects": [
        {"name": "DamagedGround", "class": "GameObject",
         "fields": {"m_Component": [{"first": 4, "second": "DamagedGround/T"}], "m_IsActive": true}},
        {"name": "DamagedGround/T", "class": "Transform",
         "fields": {"m_GameObject": "DamagedGround", "m_LocalPosition": {"x": 1234.5, "y": 6789.25, "z": -42.125}}},
        {"name": "Vehicle", "class": "GameObject",
         "fields": {"m_Component": [{"first": 4, "second": "Vehicle/T"}], "m_IsActive": true}},
        {"name": "Vehicle/T", "class": "Transform", "fields": {"m_GameObject": "Vehicle"}}]})";
}

size_t Find(const std::vector<uint8_t>& bytes, const void* pattern, size_t size)
{
    const auto* begin = static_cast<const uint8_t*>(pattern);
    const auto found = std::search(bytes.begin(), bytes.end(), begin, begin + size);
    return found == bytes.end() ? std::string::npos : size_t(found - bytes.begin());
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

void WriteU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Where each damaged field lies: a game object is stored as its component list (count, then class
// id and reference per entry), its layer and its name; a transform as its game object reference,
// rotation, position and scale, then its children (count first).
enum class Field
{
    ComponentCount,
    NameLength,
    ChildCount
};

size_t OffsetOf(const std::vector<uint8_t>& bytes, Field field)
{
    if (field == Field::ChildCount)
    {
        const size_t position = Find(bytes, kDamagedPosition, sizeof(kDamagedPosition));
        EXPECT_NE(position, std::string::npos);
        const size_t count = position + sizeof(kDamagedPosition) + 3 * sizeof(float);
        EXPECT_EQ(ReadU32(bytes, count), 0u);
        return count;
    }
    const size_t name = Find(bytes, kDamagedName, std::strlen(kDamagedName));
    EXPECT_NE(name, std::string::npos);
    const size_t length = name - 4;
    EXPECT_EQ(ReadU32(bytes, length), std::strlen(kDamagedName));
    if (field == Field::NameLength)
        return length;
    const size_t count = length - 4 - 16 - 4;
    EXPECT_EQ(ReadU32(bytes, count), 1u);
    return count;
}
} // namespace

// A scene with one object damaged in its stored counts loads the rest: the damaged object is
// reported and left out, and nothing that named it keeps a pointer to it.
TEST(DamagedScene, ObjectsWithHugeCountsAreLeftOutAndTheirPartnersSeeThemMissing)
{
    struct Case
    {
        Field field;
        uint32_t value;
    };
    const Case cases[] = {
        {Field::ComponentCount, 0x7FFFFFF0u}, {Field::ComponentCount, 0xFFFFFFFFu},
        {Field::NameLength, 0x7FFFFFF0u},     {Field::NameLength, 0xFFFFFFFFu},
        {Field::ChildCount, 0x7FFFFFF0u},     {Field::ChildCount, 0xFFFFFFFFu},
    };
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(scenes, nullptr);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "field " << int(c.field) << " = " << std::hex << c.value);
        TempFolder folder;
        const std::string dataName = "damaged-level" + std::to_string(index++);
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({{"level", dataName, SceneJson()}}, built, error)) << error;
        ASSERT_EQ(built.serializedFiles.size(), 1u);
        std::vector<uint8_t>& bytes = built.serializedFiles[0].bytes;
        WriteU32(bytes, OffsetOf(bytes, c.field), c.value);
        ASSERT_TRUE(WriteBuiltContent(built, folder.PathOf(""), error)) << error;
        GetPersistentManager().SetPathRemap(S(dataName), S(folder.PathOf(dataName)));

        LogCapture capture;
        SceneRecord* scene = scenes->LoadSceneBlocking(S("Assets/" + dataName + ".scene"), S(dataName), S(""),
                                                       GUIDBytes{}, -1, kSceneLoadAdditive);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
        // The undamaged object is whole; a transform whose game object was left out stays a root
        // without one.
        std::vector<std::string> roots;
        for (Transform* root = scene->GetFirstRoot(); root != nullptr; root = root->GetRootListNode().next->owner)
        {
            if (root->GetGameObjectPtr() != nullptr)
                roots.push_back(root->GetGameObject().GetName());
        }
        EXPECT_NE(std::find(roots.begin(), roots.end(), "Vehicle"), roots.end()) << capture.Text();
        // No repair reached through a pointer to the dropped object.
        EXPECT_EQ(capture.Text().find("does not reference component"), std::string::npos) << capture.Text();
        EXPECT_NE(capture.Text(), "") << "the damage is reported";

        scene->DestroyRootObjects();
        scene->DestroySceneManagers();
        scenes->RemoveScene(*scene);
        GetPersistentManager().CloseFile(S(dataName), true);
    }
}
} // namespace damaged_scene_tests

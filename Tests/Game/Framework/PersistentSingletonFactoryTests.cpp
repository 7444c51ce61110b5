#include "Game/Framework/Components/PersistentSingletonFactory.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/ActivationTestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace activation_test::persistent_singleton_factory_tests
{
namespace
{
using MirelEngine::GameObject;
using Tarnwell::PersistentObject;
using Tarnwell::PersistentSingletonFactory;

class PersistentSingletonFactoryTest : public ActivationTest
{
protected:
    // A factory of the current scene over the prefabs; it starts at the next frame.
    Ref<PersistentSingletonFactory> MakeFactory(std::initializer_list<Ref<GameObject>> prefabs)
    {
        Ref<PersistentSingletonFactory> factory = AddScript<PersistentSingletonFactory>(MakeGameObject("Managers"));
        factory->prefabs = PersistentSingletonFactory::PrefabArray::New(static_cast<int32_t>(prefabs.size()));
        int32_t i = 0;
        for (const Ref<GameObject>& prefab : prefabs)
            (*factory->prefabs)[i++] = prefab;
        return factory;
    }
    static bool IsKept(const Ref<GameObject>& object)
    {
        const auto& kept = GetRuntimeSceneManager()->GetKeptObjects();
        return std::find(kept.begin(), kept.end(), object->EngineObjectGetInstanceID()) != kept.end();
    }
    // A marker on the prefab, asking for brackets or not.
    Ref<GameObject> MakeMarkedPrefab(const char* name, bool bracketed)
    {
        Ref<GameObject> prefab = MakePrefab(name);
        AddScript<PersistentObject>(prefab)->useBracketedName = bracketed;
        return prefab;
    }
};

TEST_F(PersistentSingletonFactoryTest, APrefabBecomesOneKeptInstanceThatTheNextScenesFactoryFinds)
{
    Ref<GameObject> audio = MakePrefab("Audio");
    MakeFactory({audio});
    Frame();
    Ref<GameObject> instance = GameObject::Find(System::String::New("[Audio]"));
    ASSERT_TRUE(static_cast<bool>(instance));
    EXPECT_TRUE(instance->get_transform()->get_parent().IsNull());
    EXPECT_TRUE(IsKept(instance));
    ASSERT_TRUE(static_cast<bool>(instance->GetComponent<PersistentObject>()));
    Frame(); // the added marker starts: the name has its form already
    EXPECT_EQ(instance->get_name()->ToUTF8(), "[Audio]");

    // The scene goes with its factory; the next one brings the same factory.
    LoadNextScene();
    Frame();
    ASSERT_TRUE(static_cast<bool>(instance));
    MakeFactory({audio});
    Frame();
    EXPECT_EQ(CountNamed("[Audio]"), 1);
    EXPECT_EQ(GameObject::Find(System::String::New("[Audio]")).Get(), instance.Get());
}

TEST_F(PersistentSingletonFactoryTest, InstanceNamesFollowTheBracketsAndTheMarker)
{
    struct Case
    {
        const char* prefab;
        int marker; // -1 none, 0 plain name asked, 1 brackets asked
        const char* instance;
    };
    const Case cases[] = {
        {"Audio", -1, "[Audio]"}, {"[Net]", -1, "[Net]"}, {"Music", 0, "Music"}, {"Social", 1, "[Social]"}, {"", -1, "[]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prefab);
        Ref<GameObject> prefab = c.marker < 0 ? MakePrefab(c.prefab) : MakeMarkedPrefab(c.prefab, c.marker == 1);
        EXPECT_EQ(PersistentSingletonFactory::InstanceName(prefab)->ToUTF8(), c.instance);
    }
}

TEST_F(PersistentSingletonFactoryTest, APlainNamedInstanceIsFoundByItsPlainNameInTheNextScene)
{
    Ref<GameObject> music = MakeMarkedPrefab("Music", false);
    MakeFactory({music});
    Frames(2);
    Ref<GameObject> instance = GameObject::Find(System::String::New("Music"));
    ASSERT_TRUE(static_cast<bool>(instance));
    EXPECT_TRUE(IsKept(instance));
    EXPECT_EQ(instance->get_name()->ToUTF8(), "Music");
    LoadNextScene();
    MakeFactory({music});
    Frame();
    EXPECT_EQ(CountNamed("Music"), 1);
}

TEST_F(PersistentSingletonFactoryTest, AFactorySpawnsOnceWarnsOfEmptySlotsAndAnInactiveInstanceDoesNotCount)
{
    Ref<GameObject> audio = MakePrefab("Audio");
    Ref<GameObject> gone = MakePrefab("Gone");
    Ref<PersistentSingletonFactory> factory = MakeFactory({nullptr, gone, audio});
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(gone.Get()), false);
    TakeLog();
    Frame();
    const std::string log = TakeLog();
    // Both empty slots are reported with the factory's name, and the slot after them is made.
    size_t warnings = 0;
    for (size_t at = log.find(PersistentSingletonFactory::kEmptySlotWarning); at != std::string::npos;
         at = log.find(PersistentSingletonFactory::kEmptySlotWarning, at + 1))
    {
        EXPECT_EQ(log.compare(at + std::string(PersistentSingletonFactory::kEmptySlotWarning).size(), 8, "Managers"), 0);
        ++warnings;
    }
    EXPECT_EQ(warnings, 2u);
    Ref<GameObject> instance = GameObject::Find(System::String::New("[Audio]"));
    ASSERT_TRUE(static_cast<bool>(instance));

    // Gone, the instance is not made again by the same factory.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(instance.Get()), false);
    factory->SpawnAll();
    EXPECT_EQ(CountNamed("[Audio]"), 0);

    // A new factory makes it; a kept instance that is inactive is not found, so one more comes.
    MakeFactory({audio});
    Frame();
    ASSERT_EQ(CountNamed("[Audio]"), 1);
    GameObject::Find(System::String::New("[Audio]"))->SetActive(false);
    PersistentSingletonFactory::SpawnAllInScene(); // every factory has spawned already
    EXPECT_EQ(CountNamed("[Audio]"), 0);
    MakeFactory({audio});
    Frame();
    EXPECT_EQ(CountNamed("[Audio]"), 1);
}

} // namespace
} // namespace activation_test::persistent_singleton_factory_tests

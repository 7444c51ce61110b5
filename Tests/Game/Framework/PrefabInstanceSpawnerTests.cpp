/*
 * Runs a PrefabInstanceSpawner through its three modes and through a missing prefab, and checks
 * how many copies exist, where they go and what becomes of the spawner. The helper builds the
 * spawner on an inactive host, so a test decides with SetActive when spawning starts. Frame then
 * lets the start step and deferred destruction happen, so checks placed before and after it see
 * different states.
 */
#include "Game/Framework/Injection/PrefabInstanceSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/PoolTestScripts.h"

#include <gtest/gtest.h>

namespace pool_test
{
namespace
{
using MirelEngine::GameObject;
using MirelEngine::Transform;
using Tarnwell::PrefabInstanceSpawner;

class PrefabInstanceSpawnerTest : public PoolTest
{
protected:
    // A spawner on an inactive object, set up before it wakes; the caller activates it.
    Ref<PrefabInstanceSpawner> MakeSpawner(int32_t mode, const Ref<GameObject>& prefab, const char* instanceName = "")
    {
        Ref<GameObject> host = MakeGameObject("Host");
        host->SetActive(false);
        Ref<PrefabInstanceSpawner> spawner = AddScript<PrefabInstanceSpawner>(host);
        spawner->mode = mode;
        spawner->prefab = prefab;
        spawner->instanceName = System::String::New(instanceName);
        return spawner;
    }
    // Counts the children that are themselves switched on. A disabled spawner's copy is handed
    // back only at the next frame, so a plain child count could still include it before then.
    // activeSelf ignores the host's own state, so the count also holds under an inactive host.
    static int32_t Copies(const Ref<PrefabInstanceSpawner>& spawner)
    {
        Ref<Transform> host = spawner->get_transform();
        int32_t active = 0;
        for (int32_t i = 0; i < host->get_childCount(); ++i)
            active += host->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return active;
    }
};

TEST_F(PrefabInstanceSpawnerTest, WhileEnabledModeKeepsExactlyOneCopyAndReturnsItOnDisable)
{
    Ref<GameObject> prefab = MakeRecorded("Lantern");
    // Poolable on the prefab is what sends its copies back to a pool instead of destroying them;
    // the Torch test below leaves it out.
    Ref<Tarnwell::Poolable> poolable = AddScript<Tarnwell::Poolable>(prefab);
    Ref<PrefabInstanceSpawner> spawner = MakeSpawner(PrefabInstanceSpawner::kSpawnWhileEnabled, prefab);
    spawner->get_gameObject()->SetActive(true);
    EXPECT_EQ(Copies(spawner), 1);
    Ref<GameObject> first = spawner->get_Instance();
    EXPECT_EQ(first->get_name()->ToUTF8(), "Lantern");

    for (int i = 0; i < 2; ++i)
    {
        spawner->set_enabled(false);
        EXPECT_EQ(Copies(spawner), 0);
        EXPECT_TRUE(spawner->get_Instance().IsNull());
        Frame(); // the deferred destroy returns the copy
        EXPECT_TRUE(first->get_transform()->get_parent() == Tarnwell::Poolable::GetPoolParent(poolable));
        spawner->set_enabled(true);
        EXPECT_EQ(Copies(spawner), 1);
        EXPECT_TRUE(spawner->get_Instance() == first); // back from its pool
    }
}

TEST_F(PrefabInstanceSpawnerTest, WhileEnabledModeDestroysAPlainCopyWhenItsObjectIsDeactivated)
{
    Ref<GameObject> prefab = MakeRecorded("Torch");
    Ref<PrefabInstanceSpawner> spawner = MakeSpawner(PrefabInstanceSpawner::kSpawnWhileEnabled, prefab);
    Ref<GameObject> host = spawner->get_gameObject();
    host->SetActive(true);
    Ref<GameObject> first = spawner->get_Instance();
    ASSERT_TRUE(static_cast<bool>(first));
    // Clears what the activation logged, so the empty log below speaks for the deactivation and
    // destroy alone.
    TakeLog();
    host->SetActive(false);
    Frame();
    // The reference itself was not reset, but the engine object behind it is gone, and the bool
    // test reports that.
    EXPECT_FALSE(static_cast<bool>(first));
    EXPECT_EQ(host->get_transform()->get_childCount(), 0);
    EXPECT_EQ(TakeLog(), "");
    host->SetActive(true);
    EXPECT_EQ(Copies(spawner), 1);
}

TEST_F(PrefabInstanceSpawnerTest, OnEnableModeMakesOneCopyAndRemovesTheSpawnerAtStart)
{
    Ref<GameObject> prefab = MakeRecorded("Flag");
    Ref<PrefabInstanceSpawner> spawner = MakeSpawner(PrefabInstanceSpawner::kSpawnOnEnableOnce, prefab, "Banner");
    Ref<GameObject> host = spawner->get_gameObject();
    host->SetActive(true);
    Frame();
    Frame();
    EXPECT_FALSE(static_cast<bool>(spawner));
    ASSERT_EQ(host->get_transform()->get_childCount(), 1);
    EXPECT_EQ(host->get_transform()->GetChild(0)->get_name()->ToUTF8(), "Banner");

    Ref<PrefabInstanceSpawner> onAwake = MakeSpawner(PrefabInstanceSpawner::kSpawnOnAwake, prefab);
    onAwake->get_gameObject()->SetActive(true);
    // Checked before any frame has run: in this mode the copy is made during activation, and the
    // spawner is gone after the following frame.
    EXPECT_EQ(Copies(onAwake), 1);
    Frame();
    EXPECT_FALSE(static_cast<bool>(onAwake));
}

TEST_F(PrefabInstanceSpawnerTest, ASpawnerWithoutAPrefabDisablesItselfAtStart)
{
    Ref<PrefabInstanceSpawner> spawner = MakeSpawner(PrefabInstanceSpawner::kSpawnOnEnableOnce, nullptr);
    spawner->get_gameObject()->SetActive(true);
    Frame();
    // Unlike the one-shot spawners above, this one survives its start, and the enabled check needs
    // it alive.
    ASSERT_TRUE(static_cast<bool>(spawner));
    EXPECT_FALSE(spawner->get_enabled());
    EXPECT_EQ(spawner->get_transform()->get_childCount(), 0);
}
} // namespace
} // namespace pool_test

#include "Game/Framework/FrameworkNames.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/PoolTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace pool_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Quaternion;
using MirelEngine::Transform;
using MirelEngine::Vector3;
using Tarnwell::ObjectSpawner;
using Tarnwell::PoolableObject;

class ObjectSpawnerTest : public PoolTest
{
protected:
    Ref<PoolableObject> MakePrefab(const char* name)
    {
        Ref<GameObject> prefab = MakeRecorded(name);
        Ref<PoolableObject> component = AddScript<PoolableObject>(prefab);
        Frame(); // the prefab's own Start
        TakeHeard();
        return component;
    }
    static Ref<ObjectSpawner::PrefabPool> PoolOf(const Ref<PoolableObject>& prefab)
    {
        return ObjectSpawner::GetPool(prefab);
    }
    static Ref<System::String> Text(const char* text) { return System::String::New(text); }
};

TEST_F(ObjectSpawnerTest, AFullPoolHandsOutUnpooledCopiesThatDespawnWithoutAWarning)
{
    Ref<PoolableObject> prefab = MakePrefab("Drop");
    prefab->get_transform()->set_position(Vector3{5.0f, 0.0f, 0.0f});
    for (int i = 0; i < 10; ++i)
        ObjectSpawner::Spawn(prefab->get_gameObject(), Vector3{1.0f, 0.0f, 0.0f}, MirelEngine::QuaternionIdentity());
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 10);

    Ref<GameObject> eleventh =
        ObjectSpawner::Spawn(prefab->get_gameObject(), Vector3{2.0f, 0.0f, 0.0f}, MirelEngine::QuaternionIdentity());
    Ref<GameObject> twelfth = ObjectSpawner::Spawn(prefab->get_gameObject());
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 10);
    EXPECT_EQ(eleventh->get_transform()->get_position().x, 2.0f);
    // The form without a position puts the unpooled copy at the origin, not at the prefab.
    EXPECT_EQ(twelfth->get_transform()->get_position().x, 0.0f);
    TakeLog();
    ObjectSpawner::Despawn(eleventh);
    Frame();
    EXPECT_FALSE(static_cast<bool>(eleventh));
    EXPECT_EQ(TakeLog().find(Tarnwell::FrameworkNames::kSpawnerDespawnWarningPrefix), std::string::npos);
    // The other one's component went at the end of the frame; its object lives on untold.
    EXPECT_TRUE(static_cast<bool>(twelfth));
    EXPECT_FALSE(static_cast<bool>(twelfth->GetComponent<PoolableObject>()));
    EXPECT_EQ(TakeHeard().find("destroyed"), std::string::npos);
}

TEST_F(ObjectSpawnerTest, ASpawnAfterADespawnReusesTheObjectPlacedAnewAndReplaysItsStart)
{
    Ref<PoolableObject> prefab = MakePrefab("Puff");
    prefab->sendsPoolStateMessages = true;
    prefab->get_transform()->set_localScale(Vector3{3.0f, 3.0f, 3.0f});
    Ref<GameObject> first = ObjectSpawner::Spawn(prefab->get_gameObject());
    first->set_name(Text("puff"));
    first->get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    Frame(); // the engine's Start
    EXPECT_EQ(TakeHeard(), "Puff(Clone) Awake, Puff(Clone) created, puff Start");

    ObjectSpawner::Despawn(first);
    EXPECT_FALSE(first->get_activeSelf());
    EXPECT_TRUE(first->get_transform()->get_parent() == PoolOf(prefab)->get_ParkingParent());
    EXPECT_EQ(TakeHeard(), "puff OnDestroy, puff deactivated");

    Ref<GameObject> second =
        ObjectSpawner::Spawn(prefab->get_gameObject(), Vector3{0.0f, 4.0f, 0.0f}, MirelEngine::QuaternionIdentity());
    EXPECT_TRUE(second == first);
    EXPECT_TRUE(second->get_activeSelf());
    EXPECT_TRUE(second->get_transform()->get_parent().IsNull());
    EXPECT_EQ(second->get_transform()->get_position().y, 4.0f);
    EXPECT_EQ(second->get_transform()->get_localScale().x, 3.0f);
    EXPECT_EQ(second->GetComponent<PoolableObject>()->get_timesUsed(), 2);
    EXPECT_EQ(TakeHeard(), "puff Awake, puff Start, puff activated");
    // Parking kept it registered and told nobody it was destroyed.
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 1);
}

TEST_F(ObjectSpawnerTest, PreloadFillsUpToTheAmountCountingInstancesInUse)
{
    Ref<PoolableObject> prefab = MakePrefab("Shard");
    prefab->preloadAmount = 5;
    ObjectSpawner::Spawn(prefab->get_gameObject());
    ObjectSpawner::Spawn(prefab->get_gameObject());
    Frame();
    ObjectSpawner::Preload(prefab->get_gameObject());
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 5);
    EXPECT_EQ(PoolOf(prefab)->ListInstances(false)->GetLength(), 2);
    EXPECT_EQ(PoolOf(prefab)->get_ParkingParent()->get_childCount(), 3);
    ObjectSpawner::Preload(prefab->get_gameObject());
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 5);
    EXPECT_FALSE(ObjectSpawner::get_IsPreloading());

    // A preloaded instance was parked before the engine ran its Start: reuse replays Awake only,
    // and the engine delivers its own Start.
    TakeHeard();
    Ref<GameObject> reused = ObjectSpawner::Spawn(prefab->get_gameObject());
    EXPECT_EQ(TakeHeard(), "Shard(Clone) Awake");
    Frame();
    EXPECT_EQ(TakeHeard(), "Shard(Clone) Start");
    EXPECT_EQ(reused->GetComponent<PoolableObject>()->get_timesUsed(), 2);

    Ref<GameObject> plain = MakeGameObject("Plain");
    TakeLog();
    ObjectSpawner::Preload(plain);
    EXPECT_NE(TakeLog().find(Tarnwell::FrameworkNames::kSpawnerPreloadWarningPrefix), std::string::npos);
}

TEST_F(ObjectSpawnerTest, DespawningAPlainParentParksItsPooledChildAndDestroysTheRest)
{
    Ref<PoolableObject> prefab = MakePrefab("Nut");
    Ref<GameObject> nut = ObjectSpawner::Spawn(prefab->get_gameObject());
    Ref<GameObject> parent = MakeGameObject("Frame");
    Ref<GameObject> plainChild = MakeGameObject("Plate", parent);
    nut->get_transform()->SetParent(plainChild->get_transform(), true);

    ObjectSpawner::Despawn(parent);
    Frame();
    EXPECT_FALSE(static_cast<bool>(parent));
    EXPECT_FALSE(static_cast<bool>(plainChild));
    ASSERT_TRUE(static_cast<bool>(nut));
    EXPECT_TRUE(nut->GetComponent<PoolableObject>()->get_isParked());
    EXPECT_TRUE(nut->get_transform()->get_parent() == PoolOf(prefab)->get_ParkingParent());

    // A component that no pool made: a warning, then the object goes.
    Ref<GameObject> stray = MakeGameObject("Stray");
    AddScript<PoolableObject>(stray);
    TakeLog();
    ObjectSpawner::Despawn(stray);
    EXPECT_NE(TakeLog().find(Tarnwell::FrameworkNames::kSpawnerDespawnWarningPrefix), std::string::npos);
    Frame();
    EXPECT_FALSE(static_cast<bool>(stray));
}

TEST_F(ObjectSpawnerTest, ParkingANestedPooledObjectReturnsTheInnerOneFirstAndTellsChildrenBeforeParents)
{
    Ref<PoolableObject> outerPrefab = MakePrefab("Outer");
    Ref<PoolableObject> innerPrefab = MakePrefab("Inner");
    Ref<GameObject> outer = ObjectSpawner::Spawn(outerPrefab->get_gameObject());
    Ref<GameObject> inner = ObjectSpawner::Spawn(innerPrefab->get_gameObject());
    outer->set_name(Text("outer"));
    inner->set_name(Text("inner"));
    Ref<GameObject> limb = MakeRecorded("limb", outer);
    inner->get_transform()->SetParent(limb->get_transform(), true);
    TakeHeard();

    ObjectSpawner::Despawn(outer);
    EXPECT_EQ(TakeHeard(), "inner OnDestroy, limb OnDestroy, outer OnDestroy");
    EXPECT_TRUE(inner->get_transform()->get_parent() == PoolOf(innerPrefab)->get_ParkingParent());
    EXPECT_TRUE(limb->get_transform()->get_parent() == outer->get_transform());
    EXPECT_TRUE(outer->GetComponent<PoolableObject>()->get_isParked());
    EXPECT_TRUE(inner->GetComponent<PoolableObject>()->get_isParked());

    // ParkAllOfMyPrefab parks what is in use and counts it.
    Ref<GameObject> again = ObjectSpawner::Spawn(innerPrefab->get_gameObject());
    ObjectSpawner::Spawn(innerPrefab->get_gameObject());
    EXPECT_EQ(again->GetComponent<PoolableObject>()->ParkAllOfMyPrefab(), 2);
    EXPECT_EQ(again->GetComponent<PoolableObject>()->ListAllOfMyPrefab(true)->GetLength(), 2);
    EXPECT_EQ(again->GetComponent<PoolableObject>()->ListAllOfMyPrefab(false)->GetLength(), 0);
}

TEST_F(ObjectSpawnerTest, AParkedInstanceThatDiesIsForgottenAndItsHierarchyToldWhateverTheReplaySetting)
{
    for (const bool replays : {true, false})
    {
        SCOPED_TRACE(replays);
        Ref<PoolableObject> prefab = MakePrefab("Chip");
        prefab->replaysLifecycleMessages = replays;
        Ref<GameObject> chip = ObjectSpawner::Spawn(prefab->get_gameObject());
        MakeRecorded("chip part", chip);
        ObjectSpawner::Despawn(chip);
        ASSERT_EQ(PoolOf(prefab)->get_InstanceCount(), 1);
        TakeHeard();

        // What a scene change does to a pool that does not survive it.
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(
                                                  PoolOf(prefab)->get_ParkingParent()->get_gameObject().Get()),
                                              false);
        EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 0);
        const std::string heard = TakeHeard();
        EXPECT_NE(heard.find("Chip(Clone) destroyed"), std::string::npos) << heard;
        EXPECT_NE(heard.find("chip part destroyed"), std::string::npos) << heard;
        // The next use makes a new parking object.
        ObjectSpawner::Despawn(ObjectSpawner::Spawn(prefab->get_gameObject()));
        EXPECT_TRUE(static_cast<bool>(PoolOf(prefab)->get_ParkingParent()));
    }
}

TEST_F(ObjectSpawnerTest, EntriesWhoseObjectsDiedUnnoticedNoLongerCountTowardCapacityOrPreload)
{
    // Copies of an inactive prefab never wake, so their destroy handler never runs when they die.
    Ref<PoolableObject> prefab = MakePrefab("Dust");
    prefab->get_gameObject()->SetActive(false);
    prefab->capacity = 3;
    prefab->preloadAmount = 3;
    ObjectSpawner::Preload(prefab->get_gameObject());
    ASSERT_EQ(PoolOf(prefab)->get_InstanceCount(), 3);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(
                                              PoolOf(prefab)->get_ParkingParent()->get_gameObject().Get()),
                                          false);

    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 0);
    ObjectSpawner::Preload(prefab->get_gameObject());
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 3);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(
                                              PoolOf(prefab)->get_ParkingParent()->get_gameObject().Get()),
                                          false);
    Ref<GameObject> spawned = ObjectSpawner::Spawn(prefab->get_gameObject());
    EXPECT_TRUE(static_cast<bool>(spawned->GetComponent<PoolableObject>())); // pooled, not an unpooled copy
    EXPECT_EQ(PoolOf(prefab)->get_InstanceCount(), 1);
}

// A template's pool lives as long as its marker: a scene loaded again brings the same template
// object with a new marker, and that one gets a pool of its own instead of the dead marker's.
TEST_F(ObjectSpawnerTest, ATemplateWhoseMarkerWasReplacedSpawnsFromANewPool)
{
    Ref<PoolableObject> first = MakePrefab("Chime");
    Ref<GameObject> prefab = first->get_gameObject();
    ObjectSpawner::Spawn(prefab);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(first.Get()), false);
    Ref<PoolableObject> second = AddScript<PoolableObject>(prefab);
    Frame();
    TakeHeard();

    Ref<GameObject> copy = ObjectSpawner::Spawn(prefab, Vector3{1.0f, 0.0f, 0.0f}, MirelEngine::QuaternionIdentity());
    ASSERT_TRUE(static_cast<bool>(copy));
    EXPECT_EQ(PoolOf(second)->get_InstanceCount(), 1);
}

TEST_F(ObjectSpawnerTest, NullPrefabsAndInstancesRaiseNullReference)
{
    EXPECT_THROW(ObjectSpawner::Spawn(Ref<GameObject>()), SR::ManagedException);
    EXPECT_THROW(ObjectSpawner::Despawn(Ref<GameObject>()), SR::ManagedException);
    EXPECT_THROW(ObjectSpawner::Preload(Ref<GameObject>()), SR::ManagedException);
}
} // namespace
} // namespace pool_test

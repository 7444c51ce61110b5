/*
 * Exercises the Poolable pool from spawn to return: which object a spawn hands out, where a
 * returned one is parked, which messages it hears and which instance goes when the pool is full.
 * Prefabs carry a Recorder, so engine and pool messages end up in one shared list whose order the
 * tests compare. A parked instance is an inactive child of its prefab's pool object, and each
 * return raises its generation number. Deferred destroys and PoolableRef depend on that number to
 * tell one use of an object from the next. Engine destruction may wait for the end of the frame,
 * so tests that check it call Frame first.
 */
#include "Game/Framework/FrameworkNames.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Objects/PoolableRef.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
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
using Tarnwell::Poolable;
using Tarnwell::PoolableRef;

// Shortens the steps shared by the tests: make a prefab, spawn from it, and find the pool object
// its instances are parked under.
class PoolableTest : public PoolTest
{
protected:
    // A prefab with a Poolable and a Recorder; no prewarming unless asked.
    Ref<Poolable> MakePrefab(const char* name, int32_t prewarm = 0)
    {
        Ref<GameObject> prefab = MakeRecorded(name);
        Ref<Poolable> poolable = AddScript<Poolable>(prefab);
        poolable->prewarmCount = prewarm;
        // Drops the messages of the prefab itself, such as its own Awake, so that later checks
        // hear only what the instances receive.
        TakeHeard();
        return poolable;
    }
    static Ref<GameObject> Spawn(const Ref<Poolable>& prefab)
    {
        return Poolable::Instantiate(prefab->get_gameObject());
    }
    static Ref<Transform> PoolOf(const Ref<Poolable>& prefab) { return Poolable::GetPoolParent(prefab); }
    static Ref<System::String> Text(const char* text) { return System::String::New(text); }
};

TEST_F(PoolableTest, WithThePoolingSwitchOffCopiesAndDestroysPlainly)
{
    Ref<Poolable> prefab = MakePrefab("Crate");
    // The copy keeps its Poolable component but is not marked as pooled, so the later Destroy
    // removes it outright and does not park it.
    Tarnwell::FrameworkSwitches::set_PoolingEnabled(false);
    Ref<GameObject> copy = Spawn(prefab);
    Ref<Poolable> copied = copy->GetComponent<Poolable>();
    EXPECT_TRUE(static_cast<bool>(copied));
    EXPECT_FALSE(Poolable::IsPooledInstance(copied));
    Poolable::Destroy(copy);
    // No frame has passed, so the plain copy was destroyed immediately.
    EXPECT_FALSE(static_cast<bool>(copy));
    Tarnwell::FrameworkSwitches::set_PoolingEnabled(true);
    EXPECT_TRUE(Poolable::GetSceneRoot() == nullptr); // no pool object was made
}

TEST_F(PoolableTest, ADisabledPoolableGivesPlainCopiesWithoutOne)
{
    Ref<Poolable> prefab = MakePrefab("Crate");
    prefab->set_enabled(false);
    Ref<GameObject> copy = Spawn(prefab);
    // The component is already gone when Instantiate returns, while the copy is active and keeps
    // its other scripts.
    EXPECT_FALSE(static_cast<bool>(copy->GetComponent<Poolable>()));
    EXPECT_TRUE(copy->get_activeSelf());
    EXPECT_TRUE(static_cast<bool>(copy->GetComponent<Recorder>()));
}

TEST_F(PoolableTest, ANullPrefabRaisesArgumentNull)
{
    try
    {
        Poolable::Instantiate(Ref<GameObject>());
        ADD_FAILURE() << "no failure";
    }
    catch (const SR::ManagedException& raised)
    {
        // Asserted, not just expected, because the next line reads through the pointer.
        ASSERT_NE(raised.As<System::ArgumentNullException>(), nullptr);
        EXPECT_EQ(raised.As<System::ArgumentNullException>()->get_ParamName()->ToUTF8(), "prefab");
    }
}

TEST_F(PoolableTest, DestroyingAPlainParentReturnsItsPooledChildrenDeepestFirstAndDestroysTheParentAtOnce)
{
    Ref<Poolable> prefab = MakePrefab("Wheel");
    Ref<GameObject> shallow = Spawn(prefab);
    Ref<GameObject> deep = Spawn(prefab);
    shallow->set_name(Text("shallow"));
    deep->set_name(Text("deep"));
    Ref<GameObject> parent = MakeGameObject("Car");
    Ref<GameObject> axle = MakeGameObject("Axle", parent);
    // Builds two depths under one plain parent: "shallow" is a direct child of Car, "deep" sits
    // one level lower under Axle.
    shallow->get_transform()->SetParent(parent->get_transform(), true);
    deep->get_transform()->SetParent(axle->get_transform(), true);
    TakeHeard();

    Poolable::Destroy(parent);

    EXPECT_FALSE(static_cast<bool>(parent));
    // These OnDestroy notes are messages the pool sends on a return, not real destruction: both
    // objects are still alive below. There is no "despawn" note because sendSpawnMessages was not
    // turned on for this prefab.
    EXPECT_EQ(TakeHeard(), "deep OnDestroy, shallow OnDestroy");
    Ref<Transform> pool = PoolOf(prefab);
    ASSERT_EQ(pool->get_childCount(), 2);
    // The order in the pool follows the order of return, so the deeper one comes first.
    EXPECT_TRUE(pool->GetChild(0)->get_gameObject() == deep);
    EXPECT_TRUE(pool->GetChild(1)->get_gameObject() == shallow);
    EXPECT_FALSE(deep->get_activeSelf());
    EXPECT_FALSE(shallow->get_activeInHierarchy());
}

TEST_F(PoolableTest, AtMaxPooledAReturnDestroysTheNewestOfTheParkedAndTheReturning)
{
    // Instances are made in order 0, 1, 2 (serials ascending); two are returned, then the third.
    struct Case
    {
        int order[3];
        int victim;
    };
    // The victim is instance 2 in every case, because age decides and not the order of return. In
    // {2, 1, 0}, instances 2 and 1 are parked when 0 comes back; 2 is the newest of the three, so
    // 1 and 0 remain.
    const Case cases[] = {
        {{0, 1, 2}, 2}, // the returning one is the newest: it goes and is not parked
        {{2, 1, 0}, 2}, // a parked one is the newest: it goes, the returning one is parked
        {{0, 2, 1}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.order[0] << c.order[1] << c.order[2]);
        // A new prefab for each case brings its own pool, so nothing parked by an earlier case
        // counts towards the limit of 2.
        Ref<Poolable> prefab = MakePrefab("Bolt");
        prefab->maxPooled = 2;
        Ref<GameObject> made[3] = {Spawn(prefab), Spawn(prefab), Spawn(prefab)};
        for (int i : c.order)
            Poolable::Destroy(made[i]);
        Frame(); // the victim's destruction is the engine's deferred one
        Ref<Transform> pool = PoolOf(prefab);
        EXPECT_EQ(pool->get_childCount(), 2);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(static_cast<bool>(made[i]), i != c.victim) << i;
            if (made[i])
            {
                EXPECT_TRUE(made[i]->get_transform()->get_parent() == pool) << i;
            }
        }
    }
}

TEST_F(PoolableTest, AParkedInstanceChosenForDestructionLeavesThePoolAtOnce)
{
    Ref<Poolable> prefab = MakePrefab("Bolt");
    prefab->maxPooled = 1;
    Ref<GameObject> older = Spawn(prefab);
    Ref<GameObject> newer = Spawn(prefab);
    Ref<Transform> pool = PoolOf(prefab);
    Poolable::Destroy(newer);
    // The parked one is the newest: it is doomed, the returning one takes its place.
    Poolable::Destroy(older);
    EXPECT_EQ(pool->get_childCount(), 1);
    // The doomed instance still exists until the end of the frame, but it has already been moved
    // out from under the pool object. Left there, it would count towards the limit and could be
    // handed out again.
    EXPECT_FALSE(newer->get_transform()->get_parent() == pool);

    // Two spawns in the same frame: the parked one, then a fresh copy, never the doomed one.
    Ref<GameObject> first = Spawn(prefab);
    Ref<GameObject> second = Spawn(prefab);
    EXPECT_TRUE(first == older);
    // Handing out the doomed object here would look right at first, and it would then vanish at
    // the end of the frame. That is why both spawns are checked again after Frame.
    EXPECT_FALSE(second == newer);
    Ref<GameObject> holder = MakeGameObject("Holder");
    first->get_transform()->SetParent(holder->get_transform(), true);
    second->get_transform()->SetParent(holder->get_transform(), true);
    Frame();
    EXPECT_FALSE(static_cast<bool>(newer));
    ASSERT_TRUE(static_cast<bool>(first));
    ASSERT_TRUE(static_cast<bool>(second));
    EXPECT_EQ(holder->get_transform()->get_childCount(), 2);
    EXPECT_TRUE(second->get_activeSelf());

    // Returns past the limit in one frame keep the pool at the limit.
    Poolable::Destroy(first);
    Poolable::Destroy(second);
    EXPECT_EQ(pool->get_childCount(), 1);
}

TEST_F(PoolableTest, AForeignChildUnderThePoolObjectIsSkippedWithOneWarning)
{
    Ref<Poolable> prefab = MakePrefab("Bolt");
    // The two strays count as children and put the pool over its limit of 1, yet neither can be
    // chosen for destruction because it has no Poolable.
    prefab->maxPooled = 1;
    Ref<GameObject> older = Spawn(prefab);
    Ref<GameObject> newer = Spawn(prefab);
    Ref<Transform> pool = PoolOf(prefab);
    Ref<GameObject> stray = SR::New<GameObject>(Text("Stray"));
    stray->get_transform()->SetParent(pool, true);
    Ref<GameObject> stray2 = SR::New<GameObject>(Text("Stray2"));
    stray2->get_transform()->SetParent(pool, true);
    TakeLog();

    Poolable::Destroy(older);
    EXPECT_EQ(pool->get_childCount(), 2); // only foreign children: the returning one is the newest Poolable

    const std::string log = TakeLog();
    const std::string warning = Tarnwell::FrameworkNames::kForeignPoolChildWarning;
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    // Searching again from just after the first match finds nothing: one warning covers both
    // strays.
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << log;
    Frame();
    EXPECT_FALSE(static_cast<bool>(older));
    // The strays are left alone, and so is the other instance, which was still in use.
    EXPECT_TRUE(static_cast<bool>(stray));
    EXPECT_TRUE(static_cast<bool>(newer));
}

TEST_F(PoolableTest, ReuseReplaysAwakeOnlyToInstancesThatWokeAndSendsTheFirstSpawnMessageToTheOthers)
{
    Ref<Poolable> prefab = MakePrefab("Spark", 1);
    // Spawn and despawn messages are sent only when this is on; the tests that leave it off hear
    // just the replayed engine messages.
    prefab->sendSpawnMessages = true;
    // Preload fills the pool up to the prewarm count of 1 without activating the copy, which
    // leaves an instance that has never woken.
    Poolable::Preload(prefab->get_gameObject());
    Ref<Transform> pool = PoolOf(prefab);
    ASSERT_EQ(pool->get_childCount(), 1);
    Ref<GameObject> prewarmed = pool->GetChild(0)->get_gameObject();
    prewarmed->set_name(Text("spark"));
    EXPECT_EQ(TakeHeard(), ""); // never active: not even the engine's Awake

    // First reuse of a copy that never woke: the first-spawn message, no replayed Awake; the
    // engine's own Awake comes with the activation.
    Ref<GameObject> first = Spawn(prefab);
    EXPECT_TRUE(first == prewarmed);
    // Both pool messages come before Awake, so on a first reuse a handler runs before the object's
    // own Awake. No Start is noted because no frame runs in this test.
    EXPECT_EQ(TakeHeard(), "spark first-spawn, spark spawn, spark Awake");

    // Returning twice without a spawn in between tells the instance once.
    Poolable::Destroy(first);
    Poolable::Destroy(first);
    // Two calls but one pair of notes: the second Destroy finds the object already parked and does
    // nothing more.
    EXPECT_EQ(TakeHeard(), "spark OnDestroy, spark despawn");

    const Vector3 where{1.0f, 2.0f, 3.0f};
    // A quarter turn about the y axis, 0.7071 being both the sine and the cosine of 45 degrees.
    const Quaternion turned{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    Ref<GameObject> second = Poolable::Instantiate(prefab->get_gameObject(), where, turned);
    EXPECT_TRUE(second == prewarmed);
    // The engine wakes a component only once, so this Awake is the pool's replay. It now comes
    // before the spawn message, the reverse of the first reuse.
    EXPECT_EQ(TakeHeard(), "spark Awake, spark spawn");
    EXPECT_TRUE(second->get_activeInHierarchy());
    const Vector3 at = second->get_transform()->get_position();
    const Quaternion rotation = second->get_transform()->get_rotation();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    EXPECT_NEAR(rotation.y, turned.y, 1e-5f);
    EXPECT_NEAR(rotation.w, turned.w, 1e-5f);
}

TEST_F(PoolableTest, AnInactivePrefabGivesInactiveInstancesAndStaysInactive)
{
    Ref<Poolable> prefab = MakePrefab("Ghost");
    prefab->get_gameObject()->SetActive(false);
    Ref<GameObject> fresh = Spawn(prefab);
    EXPECT_FALSE(fresh->get_activeSelf());
    Poolable::Destroy(fresh);
    Ref<GameObject> reused = Spawn(prefab);
    // Reuse follows the prefab's active state too: the same object comes back and is still
    // inactive.
    EXPECT_TRUE(reused == fresh);
    EXPECT_FALSE(reused->get_activeSelf());
    EXPECT_FALSE(prefab->get_gameObject()->get_activeSelf());
}

TEST_F(PoolableTest, AHandlerThatReturnsItsOwnObjectDuringADestroyIsNotReturnedTwice)
{
    Ref<Poolable> prefab = MakePrefab("Returner");
    prefab->sendSpawnMessages = true;
    // This script calls Destroy on its own object from the despawn message, so the pool is entered
    // again while it is still returning that object.
    AddScript<SelfReturner>(prefab->get_gameObject());
    Ref<GameObject> a = Spawn(prefab);
    Ref<GameObject> b = Spawn(prefab);
    Ref<GameObject> parent = MakeGameObject("Holder");
    a->get_transform()->SetParent(parent->get_transform(), true);
    b->get_transform()->SetParent(parent->get_transform(), true);
    const int32_t generationA = a->GetComponent<Poolable>()->get_generation();
    const int32_t generationB = b->GetComponent<Poolable>()->get_generation();

    Poolable::Destroy(parent);

    // The generation counts returns, so a rise of exactly 1 shows that the nested call did not
    // return the object a second time.
    EXPECT_EQ(a->GetComponent<Poolable>()->get_generation(), generationA + 1);
    EXPECT_EQ(b->GetComponent<Poolable>()->get_generation(), generationB + 1);
    EXPECT_EQ(PoolOf(prefab)->get_childCount(), 2);
}

TEST_F(PoolableTest, DestroyDeferredDeactivatesAtOnceAndReturnsWhenTheQueueRuns)
{
    Ref<Poolable> prefab = MakePrefab("Flare");
    Ref<GameObject> flare = Spawn(prefab);
    Poolable::DestroyDeferred(flare);
    // The object disappears from play at once, although it is not yet parked under the pool.
    EXPECT_FALSE(flare->get_activeSelf());
    EXPECT_TRUE(flare->get_transform()->get_parent().IsNull());
    // Runs the queued calls directly, so the test does not have to wait for a frame.
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_TRUE(flare->get_transform()->get_parent() == PoolOf(prefab));
}

TEST_F(PoolableTest, ADeferredDestroyEndsOnlyTheUseItWasAskedFor)
{
    Ref<Poolable> prefab = MakePrefab("Flare");
    Ref<GameObject> flare = Spawn(prefab);
    Poolable::DestroyDeferred(flare);
    // Returned by another path and spawned again before the queue runs.
    Poolable::Destroy(flare);
    Ref<GameObject> again = Spawn(prefab);
    ASSERT_TRUE(again == flare);
    const int32_t generation = again->GetComponent<Poolable>()->get_generation();
    Ref<GameObject> holder = MakeGameObject("Holder");
    again->get_transform()->SetParent(holder->get_transform(), true);

    Tarnwell::DeferredCallQueue::Drain();
    // Still active, still under its holder and with the same generation: the stale call neither
    // parked the object nor ended its new use.
    EXPECT_TRUE(again->get_activeSelf());
    EXPECT_TRUE(again->get_transform()->get_parent() == holder->get_transform());
    EXPECT_EQ(again->GetComponent<Poolable>()->get_generation(), generation);

    // A plain copy is still destroyed when the queue runs.
    Tarnwell::FrameworkSwitches::set_PoolingEnabled(false);
    Ref<GameObject> plain = Spawn(prefab);
    // Pooling is on again before the deferred destroy is queued, so it is the copy being a plain
    // one, and not the switch, that makes it destroyed.
    Tarnwell::FrameworkSwitches::set_PoolingEnabled(true);
    Poolable::DestroyDeferred(plain);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_FALSE(static_cast<bool>(plain));
}

TEST_F(PoolableTest, APoolableRefLapsesOnceItsObjectIsReturnedAndSpawnedAgain)
{
    Ref<Poolable> prefab = MakePrefab("Target");
    Ref<GameObject> object = Spawn(prefab);
    Ref<Recorder> recorder = object->GetComponent<Recorder>();
    // Assigning a component stores the reference together with the current generation of the
    // Poolable on its object.
    PoolableRef<Recorder> held = recorder;
    EXPECT_TRUE(held.Get() == recorder);
    EXPECT_TRUE(held == recorder);
    const int32_t hash = held.GetHashCode();
    EXPECT_EQ(hash, recorder->EngineObjectGetInstanceID() ^ held.generation);

    Poolable::Destroy(object);
    // The return alone already changes the generation, before the object is spawned again.
    EXPECT_NE(object->GetComponent<Poolable>()->get_generation(), held.generation);
    Ref<GameObject> again = Spawn(prefab);
    ASSERT_TRUE(again == object);
    EXPECT_TRUE(held.Get().IsNull());
    EXPECT_TRUE(held.Get().IsNull()); // for good: reading does not refresh it
    // A lapsed reference compares as null, and no longer as the component it was made from,
    // although that component is alive and is the same object.
    EXPECT_FALSE(held.Equals(Ref<System::Object>(recorder.Get())));
    EXPECT_TRUE(held.Equals(nullptr));
    // The hash comes from the stored id and generation and not from whether the reference is still
    // valid, so it stays the same after the reference lapses.
    EXPECT_EQ(held.GetHashCode(), hash); // the stored reference is unchanged

    // Without a Poolable it is a plain engine reference; from a dead one it is null.
    Ref<GameObject> plain = MakeRecorded("Plain");
    // With no Poolable there is no generation to compare, so this reference ends only when the
    // object is destroyed.
    PoolableRef<Recorder> plainRef = plain->GetComponent<Recorder>();
    EXPECT_TRUE(plainRef.Get() == plain->GetComponent<Recorder>());
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(plain.Get()), false);
    EXPECT_TRUE(plainRef.Get().IsNull());
    PoolableRef<Recorder> none = Ref<Recorder>();
    EXPECT_TRUE(none.Get().IsNull());
    // A reference made from null has no id to hash and raises, unlike the lapsed one above.
    EXPECT_THROW(none.GetHashCode(), SR::ManagedException);
}
} // namespace
} // namespace pool_test

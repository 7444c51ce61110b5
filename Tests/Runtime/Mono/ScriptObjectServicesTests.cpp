/*
 * Exercises the script-facing object services against live test objects: destroying, searching,
 * messaging, creating scriptable objects, counting thread attachments and binding animation curves
 * to script fields. Most tests build game objects through the fixture, add scripts that record
 * their calls, run one service and compare the recorded list. That list, the log and the
 * receivers' static switches are shared state, so tests empty the list or log before the step they
 * judge. The thread tests use plain threads with a mutex and condition variable, because the
 * attachment count belongs to the calling thread. The binding tests install a binder or module for
 * their duration and take it out again before it goes out of scope.
 */
#include "Runtime/Mono/ScriptObjectServices.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveBinding.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using Strings = std::vector<std::string>;

class ScriptObjectServicesTest : public ScriptComponentTest
{
protected:
    // Call order becomes sibling order, and the broadcast tests depend on it: a child made first
    // is visited first.
    GameObject& MakeChild(GameObject& parent, const char* name)
    {
        GameObject& child = MakeGameObject(name);
        child.GetTransform().SetParent(&parent.GetTransform(), false);
        return child;
    }
    // Receivers record a message as its name, a space and this id, so an expected list says which
    // component was called as well as what was sent.
    static std::string Id(const MonoBehaviour* behaviour) { return std::to_string(behaviour->GetInstanceID()); }
};

// A zero delay takes effect in two stages: scripts on the object and its direct children are
// disabled inside the call, while the objects themselves stay until the next frame.
TEST_F(ScriptObjectServicesTest, DestroyWithoutDelayDisablesTheObjectAndItsDirectChildrenAtOnce)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeChild(root, "Child");
    GameObject& grandchild = MakeChild(child, "Grandchild");
    MonoBehaviour* rootScript = AddScript<LifeCycle>(root);
    MonoBehaviour* childScript = AddScript<LifeCycle>(child);
    MonoBehaviour* grandchildScript = AddScript<LifeCycle>(grandchild);
    const InstanceID rootID = root.GetInstanceID();
    // Drops whatever adding the scripts recorded, so the later list holds only calls caused by the
    // destroy.
    TakeCalls();

    DestroyObjectFromScript(rootID, 0.0f);
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    // Disabling goes one level deep. The grandchild keeps its enabled flag, which is why two
    // OnDisable calls are expected from three scripts.
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_EQ(TakeCalls(), (Strings{"OnDisable", "OnDisable"}));
    // The id still resolves here, so script code that runs later in the same frame can still find
    // the object.
    EXPECT_NE(FindObjectInInstanceIDMap(rootID), nullptr);

    Frame();
    EXPECT_EQ(FindObjectInInstanceIDMap(rootID), nullptr);
}

TEST_F(ScriptObjectServicesTest, DestroyWithADelayDisablesNothingAndWaits)
{
    GameObject& root = MakeGameObject("Root");
    MonoBehaviour* script = AddScript<LifeCycle>(root);
    const InstanceID rootID = root.GetInstanceID();
    DestroyObjectFromScript(rootID, 2.0f);
    EXPECT_TRUE(script->GetEnabled());
    // The two loops bracket the delay of 2: after 15 frames the object must exist, after 25 it
    // must be gone. That holds while one Frame advances time by roughly 0.08 to 0.13, so changing
    // the fixture's step means changing these counts.
    for (int frame = 0; frame < 15; ++frame)
        Frame();
    EXPECT_NE(FindObjectInInstanceIDMap(rootID), nullptr);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ(FindObjectInInstanceIDMap(rootID), nullptr);

    // An unknown id does nothing.
    DestroyObjectFromScript(0, 0.0f);
    // Zero also shows that the earlier delayed destroy left the queue once it had run.
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
}

TEST_F(ScriptObjectServicesTest, FindingInSceneModeLeavesOutAssetsAndInactiveGameObjectsInIdOrder)
{
    GameObject& active = MakeGameObject("Active");
    GameObject& inactive = MakeGameObject("Inactive");
    inactive.SetActive(false);
    Object* asset = ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // Persistence is what makes this object count as an asset. The other text asset stays
    // non-persistent and is therefore found in scene mode, although it has no game object.
    asset->SetIsPersistent(true);
    Object* loose = ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);

    // Runs the search for the engine's base object class and returns the ids in result order. A
    // null array gives an empty list.
    auto found = [](int32_t mode) {
        ScriptingArray* array = FindAllObjectsOfType(ScriptingClassGetTypeObject(EngineObject::StaticClass()), mode);
        std::vector<InstanceID> ids;
        for (int32_t i = 0; array != nullptr && i < GetScriptingArrayLength(array); ++i)
            ids.push_back(ScriptingObjectGetInstanceId(ScriptingArrayGetObject(array, i)));
        return ids;
    };
    auto has = [](const std::vector<InstanceID>& ids, const Object& object) {
        return std::find(ids.begin(), ids.end(), object.GetInstanceID()) != ids.end();
    };
    const std::vector<InstanceID> scene = found(kFindObjectsSceneOnly);
    EXPECT_TRUE(has(scene, active));
    EXPECT_TRUE(has(scene, active.GetTransform()));
    EXPECT_TRUE(has(scene, *loose));
    EXPECT_FALSE(has(scene, inactive));
    EXPECT_FALSE(has(scene, *asset));
    // Sorted ids make the result order independent of how the search walks its objects.
    EXPECT_TRUE(std::is_sorted(scene.begin(), scene.end()));

    const std::vector<InstanceID> all = found(kFindObjectsAll);
    EXPECT_TRUE(has(all, inactive));
    EXPECT_TRUE(has(all, *asset));

    // Empties the log first, so the message checked below can only come from the call with the
    // null type.
    TakeLog();
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsAll), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "FindAllObjectsOfType: Invalid Type"));
    // A valid class outside the engine object hierarchy is refused like a null type, but with a
    // message that names the class.
    EXPECT_EQ(FindAllObjectsOfType(ScriptingClassGetTypeObject(SetupCoroutine::StaticClass()), kFindObjectsAll), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "FindAllObjectsOfType: The type has to be derived from MirelEngine.Object. Type is "
                                    "SetupCoroutine."));

    // These two came straight from ProduceObject and belong to no game object, so the test
    // destroys them itself.
    DestroySingleObject(asset);
    DestroySingleObject(loose);
}

TEST_F(ScriptObjectServicesTest, SendMessageReachesDisabledScriptsAndStopsWhenTheGameObjectGoes)
{
    GameObject& target = MakeGameObject("Target");
    MonoBehaviour* first = AddScript<Receiver>(target);
    MonoBehaviour* second = AddScript<Receiver>(target);
    // The enabled flag does not filter messages: the disabled first script is still called, and
    // before the second.
    first->SetEnabled(false);
    EXPECT_TRUE(SendScriptMessage(target, "Ping", nullptr));
    EXPECT_EQ(TakeCalls(), (Strings{"Ping " + Id(first), "Ping " + Id(second)}));
    // The result says whether a receiver was found, so an unknown message name gives false.
    EXPECT_FALSE(SendScriptMessage(target, "Missing", nullptr));

    // Makes the Ping handler destroy the object with this id. The first receiver thereby removes
    // the game object that the send is still working through.
    Receiver::s_DestroyOnPing = target.GetInstanceID();
    EXPECT_TRUE(SendScriptMessage(target, "Ping", nullptr));
    // Only the number of calls is compared, since the scripts whose ids would be needed went away
    // with the target. One call means the second receiver was not reached.
    EXPECT_EQ(TakeCalls().size(), 1u);

    GameObject& asleep = MakeGameObject("Asleep");
    AddScript<Receiver>(asleep);
    // Unlike a disabled script, an inactive game object receives nothing, and the send reports
    // false.
    asleep.SetActive(false);
    EXPECT_FALSE(SendScriptMessage(asleep, "Ping", nullptr));
}

TEST_F(ScriptObjectServicesTest, BroadcastReachesTheRemainingChildrenWhenOneIsDestroyed)
{
    GameObject& root = MakeGameObject("Root");
    // Must be made before Kept: the walk then has to step over the destroyed child to reach the
    // living one.
    GameObject& doomed = MakeChild(root, "Doomed");
    GameObject& kept = MakeChild(root, "Kept");
    MonoBehaviour* rootScript = AddScript<Receiver>(root);
    AddScript<Receiver>(doomed);
    MonoBehaviour* keptScript = AddScript<Receiver>(kept);
    // The root's receiver destroys the first child before the walk reaches it.
    Receiver::s_DestroyOnPing = doomed.GetInstanceID();
    EXPECT_TRUE(BroadcastScriptMessage(root, "Ping", nullptr));
    EXPECT_EQ(TakeCalls(), (Strings{"Ping " + Id(rootScript), "Ping " + Id(keptScript)}));
}

TEST_F(ScriptObjectServicesTest, ABroadcastFromAReceiverRunsWholeInsideTheOuterOne)
{
    // The tree is Root with children A and B, and Deep below A. The walk goes depth first, so the
    // scripts are collected in the same order: 0 Root, 1 A, 2 Deep, 3 B.
    GameObject& root = MakeGameObject("Root");
    GameObject& a = MakeChild(root, "A");
    GameObject& deep = MakeChild(a, "Deep");
    GameObject& b = MakeChild(root, "B");
    std::vector<MonoBehaviour*> scripts;
    for (GameObject* gameObject : {&root, &a, &deep, &b})
        scripts.push_back(AddScript<Receiver>(*gameObject));
    // Halfway down the outer walk, with the children of two levels waiting.
    Receiver::s_EchoOnPingAt = scripts[1]->GetInstanceID();
    // When A's script gets its Ping, it broadcasts Echo from the root, which starts a second walk
    // over the same tree while the first is unfinished.
    Receiver::s_EchoFrom = root.GetInstanceID();
    EXPECT_TRUE(BroadcastScriptMessage(root, "Ping", nullptr));
    // The expected order is Ping 0, Ping 1, then Echo 0 to 3, then Ping 2 and Ping 3. If the inner
    // walk disturbed the outer one's waiting children, the last two would be missing, repeated or
    // out of place.
    Strings expected = {"Ping " + Id(scripts[0]), "Ping " + Id(scripts[1])};
    for (MonoBehaviour* script : scripts)
        expected.push_back("Echo " + Id(script));
    expected.push_back("Ping " + Id(scripts[2]));
    expected.push_back("Ping " + Id(scripts[3]));
    EXPECT_EQ(TakeCalls(), expected);

    // And again, from a clean start: nothing of the first walk is left over.
    EXPECT_TRUE(BroadcastScriptMessage(a, "Ping", nullptr));
    // A's script is pinged again but no Echo follows, so the echo request set above counts for a
    // single Ping.
    EXPECT_EQ(TakeCalls(), (Strings{"Ping " + Id(scripts[1]), "Ping " + Id(scripts[2])}));
}

TEST_F(ScriptObjectServicesTest, MessageNamesAreFoundPerClassEvenPastTheRememberedOnes)
{
    GameObject& both = MakeGameObject("Both");
    AddScript<LifeCycle>(both);
    MonoBehaviour* receiver = AddScript<Receiver>(both);
    // This object has only the class without a Ping method. Sending the same name to both objects
    // shows that a method found for one class is not used for another.
    GameObject& lifeOnly = MakeGameObject("LifeOnly");
    AddScript<LifeCycle>(lifeOnly);
    TakeCalls();

    // The first round looks the names up and the second repeats them, so found and not-found
    // answers must both stay the same when asked again.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(SendScriptMessage(both, "Ping", nullptr));
        EXPECT_EQ(TakeCalls(), (Strings{"Ping " + Id(receiver)}));
        EXPECT_FALSE(SendScriptMessage(lifeOnly, "Ping", nullptr));
    }
    // More names than a class remembers: the later ones are searched every time, and still found.
    for (size_t i = 0; i <= MonoScriptCache::kMaxNamedMethods; ++i)
        EXPECT_FALSE(SendScriptMessage(both, ("Missing" + std::to_string(i)).c_str(), nullptr));
    // By now kMaxNamedMethods + 1 distinct missing names have been asked for, on top of Ping, so
    // Echo arrives when there is no room left to remember it.
    EXPECT_TRUE(SendScriptMessage(both, "Echo", nullptr));
    EXPECT_EQ(TakeCalls(), (Strings{"Echo " + Id(receiver)}));
}

TEST_F(ScriptObjectServicesTest, UpwardsStopsAtAParentThatAReceiverDestroyed)
{
    GameObject& top = MakeGameObject("Top");
    GameObject& middle = MakeChild(top, "Middle");
    GameObject& bottom = MakeChild(middle, "Bottom");
    MonoBehaviour* topScript = AddScript<Receiver>(top);
    MonoBehaviour* middleScript = AddScript<Receiver>(middle);
    MonoBehaviour* bottomScript = AddScript<Receiver>(bottom);
    EXPECT_TRUE(SendScriptMessageUpwards(bottom, "Ping", nullptr));
    // Upwards means the starting object first, then its parents one by one up to the root.
    EXPECT_EQ(TakeCalls(), (Strings{"Ping " + Id(bottomScript), "Ping " + Id(middleScript), "Ping " + Id(topScript)}));

    // The middle receiver destroys the top, and with it the whole chain.
    const InstanceID topID = top.GetInstanceID();
    // Built before the send, because the middle script is destroyed during it and its id could not
    // be read afterwards.
    const std::string middleCall = "Ping " + Id(middleScript);
    // No script on the way up has a Tick method, so the result is false and nothing is recorded
    // before the next check.
    EXPECT_TRUE(SendScriptMessageUpwards(middle, "Tick", nullptr) == false);
    Receiver::s_DestroyOnPing = topID;
    EXPECT_TRUE(SendScriptMessageUpwards(middle, "Ping", nullptr));
    // Destroying the top takes the middle with it while the middle's own handler is running. The
    // walk must notice that the parent is gone and end after this one call.
    EXPECT_EQ(TakeCalls(), (Strings{middleCall}));
    EXPECT_EQ(FindObjectInInstanceIDMap(topID), nullptr);
}

TEST_F(ScriptObjectServicesTest, ScriptableObjectsAreCreatedAndWokenBySelf)
{
    TakeLog();
    // Awake and OnEnable have already run when this returns, so the caller gets an object that is
    // ready for use.
    ManagedObject* created = CreateScriptableObjectFromType(ScriptingClassGetTypeObject(Settings::StaticClass()), true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"Settings.Awake", "Settings.OnEnable"}));
    EXPECT_FALSE(Contains(TakeLog(), "must be instantiated"));
    auto* native = static_cast<MonoBehaviour*>(ScriptingObjectGetNativePointer(created));
    ASSERT_NE(native, nullptr);
    // The native side is a MonoBehaviour as well. This script type and the missing game object are
    // what set it apart from a component.
    EXPECT_EQ(native->GetScriptType(), kScriptTypeScriptableObjectDerived);
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    DestroyObjectHighLevel(native);

    // Made with new, it logs and still gets its native object.
    auto* direct = Mirel::ScriptRuntime::New<ScriptComponentTests::PlainSettings>();
    EXPECT_TRUE(Contains(TakeLog(), "Game.PlainSettings must be instantiated using the ScriptableObject.CreateInstance "
                                    "method instead of new PlainSettings."));
    auto* directNative = static_cast<MonoBehaviour*>(ScriptingObjectGetNativePointer(direct));
    ASSERT_NE(directNative, nullptr);
    // Drops the calls from the direct construction so they do not stay in the shared list.
    TakeCalls();
    DestroyObjectHighLevel(directNative);
}

TEST_F(ScriptObjectServicesTest, ComponentsAreFoundByEngineOrScriptTypeName)
{
    GameObject& target = MakeGameObject("Target");
    MonoBehaviour* script = AddScript<Receiver>(target);
    // An engine type name gives the wrapper of the native component, while a script's full name
    // gives the script instance itself.
    EXPECT_EQ(GetComponentByTypeName(target, "Transform"), ObjectToScriptingObject(&target.GetTransform()));
    EXPECT_EQ(GetComponentByTypeName(target, "Game.Receiver"), script->GetInstance());
    EXPECT_EQ(GetComponentByTypeName(target, "Nothing"), nullptr);
    EXPECT_EQ(GetComponentByTypeName(target, ""), nullptr);
}

TEST_F(ScriptObjectServicesTest, TrackedWrappersAreMadeOnceWhileHeld)
{
    TrackedWrapperHolder holder;
    EXPECT_EQ(GetOrCreateTrackedWrapper(nullptr, Receiver::StaticClass()), nullptr);
    // The first call creates the wrapper and leaves a handle in the holder. The second call must
    // return that same wrapper instead of making another.
    ManagedObject* wrapper = GetOrCreateTrackedWrapper(&holder, SetupCoroutine::StaticClass());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetOrCreateTrackedWrapper(&holder, SetupCoroutine::StaticClass()), wrapper);
    // Reads the pointer stored 16 bytes into the wrapper, which must lead back to its holder. The
    // offset is fixed here, so it has to follow any change to the wrapper's layout.
    EXPECT_EQ(*reinterpret_cast<TrackedWrapperHolder**>(reinterpret_cast<char*>(wrapper) + 16), &holder);
    // The handle is what holds the wrapper, and the holder is a plain local, so the test frees the
    // handle itself.
    ScriptingGCHandleFree(holder.handle);
}

// Threads that attach and hold their entries until released.
class AttachedThreads
{
public:
    // Starts the threads and waits until each has tried; the count of those that got an entry.
    int Start(int count)
    {
        // Call Start once per object: the tried count is not reset, so the wait below would not
        // match a second batch.
        for (int i = 0; i < count; ++i)
        {
            m_Threads.emplace_back([this] {
                // Attaching happens outside the lock, so the threads really compete for entries.
                // Only the counting is serialized.
                const bool attached = ScriptingThreadAttachCounted(ScriptingGetDomain()) != nullptr;
                std::unique_lock<std::mutex> lock(m_Mutex);
                ++m_Tried;
                m_Attached += attached ? 1 : 0;
                m_Changed.notify_all();
                // Waiting gives up the mutex, so the other threads can count themselves while this
                // one keeps its entry.
                m_Changed.wait(lock, [this] { return m_Release; });
                lock.unlock();
                // A thread that got no entry has nothing to give back, so it skips the detach.
                if (attached)
                {
                    EXPECT_TRUE(ScriptingThreadDetachCounted());
                }
            });
        }
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Waits on the tried count and not on the attached one, because some threads may be
        // refused and the wait would then not end.
        m_Changed.wait(lock, [&] { return m_Tried == count; });
        return m_Attached;
    }
    // Releases the threads and joins them, so the entries they held are free once the destructor
    // returns.
    ~AttachedThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex, so a thread cannot test the flag, miss the notification and
            // then sleep on.
            m_Release = true;
        }
        m_Changed.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Tried = 0;
    int m_Attached = 0;
    bool m_Release = false;
    // Touched only by the code that starts and destroys the object, not by the threads, so it
    // needs no lock.
    std::vector<std::thread> m_Threads;
};

TEST(ScriptThreadAttachment, AThreadThatAttachesAgainKeepsItsOwnEntry)
{
    // One thread holds entry 0 while this one takes entry 1; once entry 0 is free again, this
    // thread's second attach must count on its own entry, so three more threads fit.
    std::thread self([] {
        // The optional lets the first holder be ended in mid-test: reset joins its thread, so its
        // entry is certainly free before the next attach.
        std::optional<AttachedThreads> first(std::in_place);
        ASSERT_EQ(first->Start(1), 1);
        ASSERT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
        first.reset();
        ASSERT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
        {
            AttachedThreads others;
            // With four entries, this thread's one plus three makes a full table. Had the second
            // attach taken the freed entry as well, only two of the three would fit.
            EXPECT_EQ(others.Start(3), 3);
            AttachedThreads late;
            // The table is full while the three others are still alive, so one more thread gets
            // nothing.
            EXPECT_EQ(late.Start(1), 0);
        }
        // Two attaches need two detaches, and a third has nothing left to undo.
        EXPECT_TRUE(ScriptingThreadDetachCounted());
        EXPECT_TRUE(ScriptingThreadDetachCounted());
        EXPECT_FALSE(ScriptingThreadDetachCounted());
    });
    self.join();
}

TEST(ScriptThreadAttachment, AFifthThreadGetsNothingWhileFourHoldEntries)
{
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
    {
        // The lambda captures the locals by reference, so the threads must be joined before this
        // test returns.
        holders.emplace_back([&] {
            EXPECT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
            // Twice attached, once detached: still holds the entry.
            EXPECT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
            EXPECT_TRUE(ScriptingThreadDetachCounted());
            std::unique_lock<std::mutex> lock(mutex);
            ++attached;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            EXPECT_TRUE(ScriptingThreadDetachCounted());
            EXPECT_FALSE(ScriptingThreadDetachCounted());
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The fifth thread may start only when the four entries are certainly taken, otherwise it
        // could win one of them.
        changed.wait(lock, [&] { return attached == 4; });
    }
    std::thread fifth([] { EXPECT_EQ(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr); });
    fifth.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    // Once the holders have detached, a new thread can attach again, so entries are reusable.
    std::thread later([] {
        EXPECT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
        EXPECT_TRUE(ScriptingThreadDetachCounted());
    });
    later.join();
}

// Takes the animation module's place and keeps the last registration. The pair of -1 means nothing
// has been registered yet.
class RecordingAnimation final : public IAnimation
{
public:
    void RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding) override
    {
        registered = {classID, bindingIndex};
        this->binding = binding;
    }
    std::pair<int32_t, int32_t> registered{-1, -1};
    IAnimationBinding* binding = nullptr;
};

TEST(MonoBehaviourPropertyBinding, RegistersWithTheAnimationModuleOnlyWhenThereIsOne)
{
    // Clears a binding that an earlier test may have left, so the null check below depends only on
    // the missing module.
    UnregisterMonoBehaviourPropertyBinding();
    RegisterMonoBehaviourPropertyBinding();
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);

    RecordingAnimation animation;
    SetAnimationModule(&animation);
    RegisterMonoBehaviourPropertyBinding();
    // The class id and binding index are written as plain numbers, so a change to either one fails
    // here.
    EXPECT_EQ(animation.registered, (std::pair<int32_t, int32_t>{114, 24}));
    EXPECT_EQ(animation.binding, GetMonoBehaviourPropertyBinding());
    EXPECT_NE(animation.binding, nullptr);
    UnregisterMonoBehaviourPropertyBinding();
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
    // The module is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    SetAnimationModule(nullptr);
}

TEST(MonoBehaviourPropertyBinding, MapsCurveValuesToTheEnabledState)
{
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject,
                                                                kCreateObjectDefault));
    const MonoBehaviourPropertyBinding binding;
    BoundProperty bound;
    bound.targetObject = behaviour;
    struct Case
    {
        float value;
        bool enabled;
    };
    // The sign does not matter, only the size, and being non-zero is not enough: 0.5 and -0.5
    // enable, 0.001 and -0.001 disable.
    for (const Case& c : {Case{0.5f, true}, Case{0.001f, false}, Case{-0.5f, true}, Case{-0.001f, false}})
    {
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        // Reading gives the state and not the written number: after writing 0.5 the value read is
        // 1.
        EXPECT_EQ(binding.GetFloatValue(bound), c.enabled ? 1.0f : 0.0f);
    }
    GenericBinding generated;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, generated));
    // The flag cannot be bound as a reference, and the next case shows that the attribute name
    // must match in full, not just at its start.
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, generated));
    EXPECT_FALSE(binding.GenerateBinding("m_EnabledX", false, generated));
    // An arbitrary value that BindValue must carry over into the bound property.
    generated.attribute = 7;
    BoundProperty rebound;
    EXPECT_EQ(binding.BindValue(*behaviour, generated, rebound), 100001);
    EXPECT_EQ(rebound.targetObject, behaviour);
    EXPECT_EQ(rebound.attribute, 7u);
    DestroySingleObject(behaviour);
}

// Script fields bound by the path and attribute texts a clip stores, through the binding registry
// with the script side installed.
class ScriptFieldBindingTest : public ScriptObjectServicesTest
{
protected:
    void SetUp() override
    {
        ScriptObjectServicesTest::SetUp();
        // Remembers the binder in place so TearDown can put it back. The fixture's own SetUp has
        // to run before the script asset is made.
        m_Previous = GetScriptFieldBinder();
        SetScriptFieldBinder(&m_Binder);
        m_Script = CreateMonoScriptForClass(ScriptComponentTests::Animated::StaticClass());
        ASSERT_NE(m_Script, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no asset to
        // destroy.
        if (m_Script != nullptr)
            DestroySingleObject(m_Script);
        // The installed binder is a member of this fixture, so leaving it in place would leave a
        // dangling pointer behind.
        SetScriptFieldBinder(m_Previous);
        ScriptObjectServicesTest::TearDown();
    }

    // Binds the attribute of the test's script below the root.
    int32_t Bind(GameObject& root, const char* path, const char* attribute, bool reference, BoundProperty& out)
    {
        GenericBindingRegistry& registry = GetGenericBindingRegistry();
        GenericBinding binding;
        // Turns the texts into a GenericBinding. The script asset's id goes in too, so the binding
        // names one script class and not just any script component.
        registry.GenerateGenericBinding(path, MonoBehaviour::kClassID, m_Script->GetInstanceID(), attribute, reference,
                                        binding);
        Transform* target = FindTransformForPath(root.GetTransform(), binding.path);
        // A path that leads nowhere gives -1, the same result the tests expect from the registry
        // when a binding fails.
        if (target == nullptr)
            return -1;
        return reference ? registry.BindObjectReferenceBinding(binding, *target, out)
                         : registry.BindGenericBinding(binding, *target, out);
    }

    // The cast is unchecked, so pass only components whose script class is Animated.
    static ScriptComponentTests::Animated& Fields(MonoBehaviour& behaviour)
    {
        return *static_cast<ScriptComponentTests::Animated*>(behaviour.GetInstance());
    }

    ScriptFieldBinder m_Binder;
    const IScriptFieldBinder* m_Previous = nullptr;
    MonoScript* m_Script = nullptr; // the asset of the script class Animated
};

TEST_F(ScriptFieldBindingTest, FloatAndBoolFieldsAreWrittenAndTheScriptHearsOfItOncePerRun)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeChild(root, "Body");
    MonoBehaviour* script = AddScript<ScriptComponentTests::Animated>(child);
    ASSERT_NE(script, nullptr);
    TakeCalls();

    BoundProperty bound[2];
    EXPECT_EQ(Bind(root, "Body", "m_Speed", false, bound[0]), kBindingValueTypeFloat);
    EXPECT_EQ(Bind(root, "Body", "m_On", false, bound[1]), kBindingValueTypeBoolean);
    EXPECT_EQ(bound[0].targetObject, script);
    // Read through the binding before any write, so this is the field's initial value.
    EXPECT_FLOAT_EQ(GetBoundFloat(bound[0]), 1.0f);

    const float values[2] = {2.5f, 1.0f};
    WriteBoundFloats(bound, values, 2);
    EXPECT_FLOAT_EQ(Fields(*script).m_Speed, 2.5f);
    EXPECT_TRUE(Fields(*script).m_On);
    // Two fields changed in one run, yet there is a single call, because both belong to the same
    // script.
    EXPECT_EQ(TakeCalls(), (Strings{"Applied"}));
    // Unchanged values call nothing.
    WriteBoundFloats(bound, values, 2);
    EXPECT_EQ(TakeCalls(), Strings{});
}

TEST_F(ScriptFieldBindingTest, ReferenceFieldsBindOnlyAsReferenceCurvesAndTakeObjectsOfTheirClass)
{
    GameObject& root = MakeGameObject("Root");
    MonoBehaviour* script = AddScript<ScriptComponentTests::Animated>(root);
    ASSERT_NE(script, nullptr);
    GameObject& other = MakeGameObject("Other");

    BoundProperty bound;
    EXPECT_EQ(Bind(root, "", "m_Target", false, bound), -1);
    // A failed bind must leave no target, so a caller that ignores the result has nothing to write
    // through.
    EXPECT_EQ(bound.target, nullptr);
    EXPECT_EQ(Bind(root, "", "m_Speed", true, bound), -1);
    // A reference to a script component is no engine object the curve could name.
    EXPECT_EQ(Bind(root, "", "m_Peer", true, bound), -1);
    // For a reference field the result is the class id of the objects it accepts, here Transform.
    ASSERT_EQ(Bind(root, "", "m_Target", true, bound), Transform::kClassID);

    const InstanceID transformID = other.GetTransform().GetInstanceID();
    // The result reports a change: the first write of the id gives true, and the same id again
    // gives false.
    EXPECT_TRUE(SetBoundObjectReference(bound, transformID));
    EXPECT_FALSE(SetBoundObjectReference(bound, transformID));
    EXPECT_EQ(GetBoundObjectReference(bound), transformID);
    ASSERT_FALSE(Fields(*script).m_Target.IsNull());
    // An object of another class leaves the field as it was; 0 clears it.
    EXPECT_FALSE(SetBoundObjectReference(bound, other.GetInstanceID()));
    EXPECT_EQ(GetBoundObjectReference(bound), transformID);
    EXPECT_TRUE(SetBoundObjectReference(bound, 0));
    EXPECT_EQ(GetBoundObjectReference(bound), 0);
}

TEST_F(ScriptFieldBindingTest, TheBindingsScriptPicksTheComponent)
{
    GameObject& root = MakeGameObject("Root");
    // Added before Animated, so taking the first script component found would pick the wrong one.
    MonoBehaviour* receiver = AddScript<ScriptComponentTests::Receiver>(root);
    MonoBehaviour* script = AddScript<ScriptComponentTests::Animated>(root);
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(script, nullptr);

    // The enabled flag served by the script components' own binding goes to the named script's.
    static MonoBehaviourPropertyBinding enabled;
    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    // The registry is handed the address and this test does not take it back, so the binding is
    // static and outlives the test.
    registry.RegisterCustomBinding(MonoBehaviour::kClassID, kMonoBehaviourBindingIndex, &enabled);
    BoundProperty bound;
    EXPECT_EQ(Bind(root, "", "m_Enabled", false, bound), kBindingValueTypeBoolean);
    EXPECT_EQ(bound.targetObject, script);

    EXPECT_EQ(Bind(root, "", "m_Speed", false, bound), kBindingValueTypeFloat);
    EXPECT_EQ(bound.targetObject, script);
    // A script id that names no script asset binds nothing.
    GenericBinding binding;
    // Passes the game object's id where a script asset's id belongs. The bound property still
    // holds the earlier target, so the null check below shows that a failed bind clears it.
    registry.GenerateGenericBinding("", MonoBehaviour::kClassID, root.GetInstanceID(), "m_Speed", false, binding);
    EXPECT_EQ(registry.BindGenericBinding(binding, root.GetTransform(), bound), -1);
    EXPECT_EQ(bound.targetObject, nullptr);
}


TEST_F(ScriptFieldBindingTest, ALegacyClipWritesTheScriptsFieldsFoundInItsTypeTree)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeChild(root, "Body");
    MonoBehaviour* script = AddScript<ScriptComponentTests::Animated>(child);
    ASSERT_NE(script, nullptr);
    // The component sits on the root while the script is on the child, so the curves have to reach
    // it through the path Body.
    auto* animation = static_cast<Animation*>(AddComponent(root, Animation::kClassID));
    ASSERT_NE(animation, nullptr);
    auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    clip->SetName("fields");
    clip->SetLegacy(true);

    struct Case
    {
        const char* attribute;
        float value;
        uint32_t type;
    };
    // Fields of the script instance by name, and the component's own enabled flag; a reference
    // field has no place a float could go, and a name that is no field binds nothing.
    const Case cases[] = {
        {"m_Speed", 2.5f, kLegacyCurveFloat},
        {"m_On", 1.0f, kLegacyCurveBool},
        {"m_Enabled", 0.0f, kLegacyCurveBool},
        {"m_Target", 1.0f, kLegacyCurveUnbound},
        {"m_NoSuchField", 1.0f, kLegacyCurveUnbound},
    };
    for (const Case& c : cases)
    {
        FloatCurve curve;
        curve.path = "Body";
        curve.classID = MonoBehaviour::kClassID;
        curve.script = PPtr<MonoScriptReferenceType>(m_Script->GetInstanceID());
        curve.attribute = c.attribute;
        // Both keys carry the same value, so the result does not depend on the time at which the
        // clip is sampled.
        curve.curve.AddKey(AnimationCurve::Keyframe(0.0f, c.value));
        curve.curve.AddKey(AnimationCurve::Keyframe(1.0f, c.value));
        clip->GetFloatCurves().push_back(curve);
    }
    // Runs after the curves are in place and before the clip is handed to the component.
    clip->InitializeAfterLoad(0);
    animation->SetClips(Animation::Clips{PPtr<AnimationClip>(clip->GetInstanceID())});
    animation->SetClip(clip->GetInstanceID());
    ASSERT_TRUE(animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    // Writes the curve values at once, so the fields can be checked without running a frame.
    animation->Sample();

    const dynamic_array<LegacyCurveTarget>& bound = animation->GetBoundCurves();
    // Unbound curves keep their slot, so the bound list has the same length and order as the cases
    // and the two can be compared by index.
    ASSERT_EQ(bound.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].attribute);
        EXPECT_EQ(LegacyCurveTypeCode(bound[i].typeWord), cases[i].type);
        EXPECT_EQ(bound[i].targetObject, cases[i].type == kLegacyCurveUnbound ? nullptr : script);
    }
    EXPECT_FLOAT_EQ(Fields(*script).m_Speed, 2.5f);
    EXPECT_TRUE(Fields(*script).m_On);
    // The unbound reference curve had the value 1 and still left the field null, while the zero on
    // m_Enabled switched the component off.
    EXPECT_TRUE(Fields(*script).m_Target.IsNull());
    EXPECT_FALSE(script->GetEnabled());
    DestroySingleObject(clip);
}

} // namespace

/*
 * Reaches the engine's internal calls for behaviours, coroutines and scriptable objects by their
 * full managed names and checks what a script would see: results, raised exceptions, log text and
 * script callbacks. Call gives a typed function pointer for a name, and the managed twin of a
 * native script is passed as the receiver. Raised turns an exception into a pair of type and
 * message that compares with Exception's. TakeCalls and TakeLog hand over what was recorded since
 * they were last asked, so a test empties them just before the step it wants to observe.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using internal_call_testing::String;
using internal_call_testing::TypeOf;

using BehaviourBindings = ScriptComponentTest;

// The enumerator a coroutine method returns, without starting it.
ManagedObject* Enumerator(MonoBehaviour& behaviour, const char* method)
{
    ManagedObject* exception = nullptr;
    // Called like an ordinary method, a coroutine method only builds and returns its enumerator;
    // no step runs until something starts it.
    ManagedObject* enumerator = behaviour.CallMethodWithArgument(behaviour.FindMethod(method), nullptr, &exception);
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value. The caller still gets the enumerator after a failure here.
    EXPECT_EQ(exception, nullptr);
    return enumerator;
}
} // namespace

TEST_F(BehaviourBindings, EnabledFlagAndRegistration)
{
    // Flags cross this boundary as int32_t, so the answers are compared with 1 and 0, not with
    // bool.
    auto* getEnabled = Call<int32_t(ManagedObject*)>("MirelEngine.Behaviour::get_enabled");
    auto* setEnabled = Call<void(ManagedObject*, int32_t)>("MirelEngine.Behaviour::set_enabled");
    auto* activeAndEnabled = Call<int32_t(ManagedObject*)>("MirelEngine.Behaviour::get_isActiveAndEnabled");
    GameObject& gameObject = MakeGameObject();
    ManagedObject* twin = AddScript<LifeCycle>(gameObject)->GetInstance();
    // Drops the calls made while the script was added, so that the list at the end starts with the
    // first set_enabled.
    TakeCalls();

    EXPECT_EQ(getEnabled(twin), 1);
    EXPECT_EQ(activeAndEnabled(twin), 1);
    setEnabled(twin, 0);
    EXPECT_EQ(getEnabled(twin), 0);
    EXPECT_EQ(activeAndEnabled(twin), 0);
    // Any nonzero value enables: 7 goes in and 1 is read back.
    setEnabled(twin, 7);
    EXPECT_EQ(getEnabled(twin), 1);
    gameObject.SetActive(false);
    // Deactivating the game object leaves the script's own flag at 1. Only the combined answer,
    // active and enabled, falls to 0.
    EXPECT_EQ(getEnabled(twin), 1);
    EXPECT_EQ(activeAndEnabled(twin), 0);
    // One callback for each change: disabled by 0, enabled by 7, and disabled again by the game
    // object's deactivation, although the flag itself did not change then.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({"OnDisable", "OnEnable", "OnDisable"}));
}

TEST_F(BehaviourBindings, DelayedCallsByName)
{
    auto* invoke = Call<void(ManagedObject*, ManagedString*, float)>("MirelEngine.MonoBehaviour::Invoke");
    auto* invokeRepeating =
        Call<void(ManagedObject*, ManagedString*, float, float)>("MirelEngine.MonoBehaviour::InvokeRepeating");
    auto* cancel = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.MonoBehaviour::CancelInvoke");
    auto* cancelAll = Call<void(ManagedObject*)>("MirelEngine.MonoBehaviour::Internal_CancelInvokeAll");
    auto* isInvoking = Call<int32_t(ManagedObject*, ManagedString*)>("MirelEngine.MonoBehaviour::IsInvoking");
    auto* isInvokingAll = Call<int32_t(ManagedObject*)>("MirelEngine.MonoBehaviour::Internal_IsInvokingAll");
    GameObject& gameObject = MakeGameObject();
    ManagedObject* twin = AddScript<Waiter>(gameObject)->GetInstance();

    // 0.000005 is above zero but below the limit of 0.00001, so it is refused, and the next check
    // shows that nothing was scheduled.
    EXPECT_EQ(Raised([&] { invokeRepeating(twin, String("Tick"), 0.0f, 0.000005f); }),
              Exception("MirelException", "Invoke repeat rate has to be larger than 0.00001F)"));
    EXPECT_EQ(isInvokingAll(twin), 0);
    // Zero passes the check that refused 0.000005. No frame runs before the cancel below, so Tick
    // is still pending when it is asked for, even with no delay.
    invokeRepeating(twin, String("Tick"), 0.0f, 0.0f);
    // A second pending call, there to show that cancelling Tick by name leaves other names alone.
    invoke(twin, String("Ping"), 5.0f);
    EXPECT_EQ(isInvoking(twin, String("Tick")), 1);
    // A null name matches nothing; it does not mean any name, although two calls are pending here.
    EXPECT_EQ(isInvoking(twin, nullptr), 0);
    cancel(twin, String("Tick"));
    EXPECT_EQ(isInvoking(twin, String("Tick")), 0);
    EXPECT_EQ(isInvokingAll(twin), 1);
    cancelAll(twin);
    EXPECT_EQ(isInvokingAll(twin), 0);

    // Calls fall due at 0.05, 0.25 and 0.45 seconds, so ten frames have to cover at least 0.45
    // seconds for three of them. The count is a lower bound because the frame length decides how
    // many more fit in.
    invokeRepeating(twin, String("Tick"), 0.05f, 0.2f);
    TakeCalls();
    for (int i = 0; i < 10; ++i)
        Frame();
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_GE(std::count(calls.begin(), calls.end(), "Tick"), 3);
}

TEST_F(BehaviourBindings, CoroutineChecksInTheirOrder)
{
    auto* startAuto = Call<ManagedObject*(ManagedObject*, ManagedObject*)>("MirelEngine.MonoBehaviour::StartCoroutine_Auto");
    auto* start =
        Call<ManagedObject*(ManagedObject*, ManagedString*, ManagedObject*)>("MirelEngine.MonoBehaviour::StartCoroutine");
    auto* stopByEnumerator =
        Call<void(ManagedObject*, ManagedObject*)>("MirelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto");
    auto* stopByCoroutine = Call<void(ManagedObject*, ManagedObject*)>("MirelEngine.MonoBehaviour::StopCoroutine_Auto");
    auto* stopByName = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.MonoBehaviour::StopCoroutine");
    GameObject& gameObject = MakeGameObject("Runner");
    MonoBehaviour* waiter = AddScript<Waiter>(gameObject);
    ManagedObject* twin = waiter->GetInstance();
    // A live engine object that is not a MonoBehaviour, used as the wrong kind of receiver.
    ManagedObject* transform = ObjectToScriptingObject(&gameObject.GetTransform());
    ManagedObject* enumerator = Enumerator(*waiter, "WaitLong");
    // Created directly and never started, so this managed Coroutine has no native record behind
    // it.
    ManagedObject* bareCoroutine = ScriptingObjectNew(ScriptComponentTests::Coroutine::StaticClass());

    // These two differ only in their message: "(null)" for a missing argument or coroutine record,
    // an empty one for a missing receiver. Comparing the type alone could not tell which check had
    // refused the call.
    const auto kNull = Exception("NullReferenceException", "(null)");
    const auto kNoReceiver = Exception("NullReferenceException", "");
    const auto kStartRefused = Exception("ArgumentException", "Coroutines can only be started from a MonoBehaviour");
    const auto kStopRefused = Exception("ArgumentException", "Coroutines can only be stopped on a MonoBehaviour");
    struct Case
    {
        const char* name;
        // Stored and not called at once, so that the call happens inside Raised, which catches the
        // exception. The lambdas capture the test's locals by reference and must not outlive it.
        std::function<void()> call;
        std::pair<std::string, std::string> raised;
    };
    // The first entry fixes the order: with both arguments null, the enumerator is reported and
    // not the receiver. With a valid enumerator the null receiver is found next, and the wrong
    // kind of receiver has its own ArgumentException.
    const Case cases[] = {
        {"start null enumerator, null receiver", [&] { startAuto(nullptr, nullptr); }, kNull},
        {"start null receiver", [&] { startAuto(nullptr, enumerator); }, kNoReceiver},
        {"start on a transform", [&] { startAuto(transform, enumerator); }, kStartRefused},
        {"start by null name", [&] { start(twin, nullptr, nullptr); }, kNull},
        {"start by name on a transform", [&] { start(transform, String("WaitLong"), nullptr); }, kStartRefused},
        {"stop enumerator on a transform", [&] { stopByEnumerator(transform, enumerator); }, kStopRefused},
        {"stop coroutine without record", [&] { stopByCoroutine(twin, bareCoroutine); }, kNull},
        {"stop by name on nothing", [&] { stopByName(nullptr, String("WaitLong")); }, kNoReceiver},
    };
    for (const Case& c : cases)
    {
        // Adds the entry's name to a failure message, since all entries share the one assertion
        // below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(c.call), c.raised);
    }

    // The same enumerator that the refused starts were given, now with a proper receiver. The list
    // head is checked before the stop, so that an empty list afterwards is the stop's doing.
    ManagedObject* coroutine = startAuto(twin, enumerator);
    ASSERT_NE(coroutine, nullptr);
    ASSERT_NE(waiter->GetCoroutineListHead(), nullptr);
    stopByCoroutine(twin, coroutine);
    EXPECT_EQ(waiter->GetCoroutineListHead(), nullptr);
    ASSERT_NE(start(twin, String("WaitLong"), nullptr), nullptr);
    stopByName(twin, String("WaitLong"));
    EXPECT_EQ(waiter->GetCoroutineListHead(), nullptr);

    // An inactive game object starts nothing and says so.
    gameObject.SetActive(false);
    TakeLog();
    // The refusal is a null result and a log line, not an exception as for the bad receivers
    // above.
    EXPECT_EQ(startAuto(twin, Enumerator(*waiter, "WaitLong")), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "Coroutine couldn't be started because the the game object 'Runner' is inactive!"));
}

TEST_F(BehaviourBindings, ReleasingACoroutineClearsItsRecord)
{
    auto* startAuto = Call<ManagedObject*(ManagedObject*, ManagedObject*)>("MirelEngine.MonoBehaviour::StartCoroutine_Auto");
    auto* release = Call<void(ManagedObject*)>("MirelEngine.Coroutine::ReleaseCoroutine");
    auto* stopAll = Call<void(ManagedObject*)>("MirelEngine.MonoBehaviour::StopAllCoroutines");
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* waiter = AddScript<Waiter>(gameObject);
    ManagedObject* coroutine = startAuto(waiter->GetInstance(), Enumerator(*waiter, "WaitLong"));
    // The record has to exist first, or the null after the release would prove nothing.
    ASSERT_NE(CoroutineFromManaged(coroutine), nullptr);

    release(coroutine);
    EXPECT_EQ(CoroutineFromManaged(coroutine), nullptr);
    // The handle no longer leads to a record, so a second release has nothing to give up. Null is
    // accepted as well.
    release(coroutine);
    release(nullptr);
    // The running record is untouched by its handle's release and goes when it is stopped.
    ASSERT_NE(waiter->GetCoroutineListHead(), nullptr);
    stopAll(waiter->GetInstance());
    EXPECT_EQ(waiter->GetCoroutineListHead(), nullptr);
}

TEST_F(BehaviourBindings, ScriptableObjectsByConstructorNameAndType)
{
    auto* fromConstructor = Call<void(ManagedObject*)>("MirelEngine.ScriptableObject::Internal_CreateScriptableObject");
    auto* byName = Call<ManagedObject*(ManagedString*)>("MirelEngine.ScriptableObject::CreateInstance");
    auto* byType = Call<ManagedObject*(ManagedObject*)>("MirelEngine.ScriptableObject::CreateInstanceFromType");

    // Made with new: told off, and still given its native object.
    ManagedObject* made = ScriptingObjectNew(ScriptComponentTests::PlainSettings::StaticClass());
    // Empties the log so that the text checked next comes from the constructor call alone.
    TakeLog();
    fromConstructor(made);
    EXPECT_TRUE(Contains(TakeLog(), "Game.PlainSettings must be instantiated using the ScriptableObject.CreateInstance "
                                    "method instead of new PlainSettings."));
    auto* native = static_cast<Object*>(ScriptingObjectGetNativePointer(made));
    ASSERT_NE(native, nullptr);
    // A second call on the bound object changes nothing.
    fromConstructor(made);
    EXPECT_EQ(TakeLog(), "");
    // Native objects made here are destroyed by the test itself, each through the native pointer
    // of its managed twin.
    DestroySingleObject(native);

    ManagedObject* created = byType(TypeOf(Settings::StaticClass()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TakeLog(), "");
    // Both callbacks have run by the time the creating call returns, without a frame in between.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({"Settings.Awake", "Settings.OnEnable"}));
    DestroySingleObject(static_cast<Object*>(ScriptingObjectGetNativePointer(created)));
    // A null type gives null and raises nothing.
    EXPECT_EQ(byType(nullptr), nullptr);

    EXPECT_EQ(byName(String("Missing")), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "Instance of Missing couldn't be created because there is no script with that name."));

    // By class name through the script manager's scripts: quiet too.
    auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Creating by class name looks through the global script manager, so one is installed for this
    // part and needs a script for the class.
    SetGlobalManager(kManagerMonoManager, manager);
    MonoScript* script = CreateMonoScriptForClass(Settings::StaticClass());
    ASSERT_NE(script, nullptr);
    // Starts the record afresh, so that the two callbacks below belong to the instance made by
    // name.
    TakeCalls();
    ManagedObject* named = byName(String("Settings"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(named), Settings::StaticClass());
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({"Settings.Awake", "Settings.OnEnable"}));
    DestroySingleObject(static_cast<Object*>(ScriptingObjectGetNativePointer(named)));
    DestroySingleObject(script);
    // Torn down in reverse: the instance, its script, then the manager. The global is cleared
    // before the manager is destroyed, so it never points to a dead object.
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(manager);
}

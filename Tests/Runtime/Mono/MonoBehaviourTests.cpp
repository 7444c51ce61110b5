/*
 * Takes script components through adding, enabling, frames, messages and destruction, and compares
 * the calls their scripts record with the expected order. Frame records a "|" and then runs the
 * per-frame passes, so a list shows which calls fell between frames and which inside one.
 * TakeCalls and TakeLog return what has gathered and empty it, so a test drains them before the
 * step it wants to measure. Some scripts are steered by static flags, which a test must reset
 * because they outlive it.
 */
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Strings = std::vector<std::string>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MonoBehaviourTest : public ScriptComponentTest
{
};

// Finds an instance method by name in the script's class or its bases, giving the record that
// CallMethodWithArgument takes.
MethodRecord* Method(MonoBehaviour& behaviour, const char* name)
{
    return FindMethodInClassHierarchy(behaviour.GetClass(), name, kFindMethodInstanceOnly);
}

TEST_F(MonoBehaviourTest, AddedToAnActiveGameObjectItWakesThenEnablesAndStartsAtTheNextPass)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    ASSERT_NE(behaviour, nullptr);
    // Adding the script runs both calls at once, before any frame; only Start is left for later.
    EXPECT_EQ(TakeCalls(), (Strings{"Awake", "OnEnable"}));
    EXPECT_TRUE(behaviour->IsAddedToManager());

    Frame();
    Frame();
    // The start call is due at once: the frame-start pass runs it before the first Update.
    EXPECT_EQ(TakeCalls(), (Strings{"|", "Start", "Update", "|", "Update"}));
}

// A behaviour with "OnRenderImage" on a game object with a camera becomes one of the camera's final
// image filters when enabled, which calls the script, and leaves the camera when disabled.
TEST_F(MonoBehaviourTest, AnImageEffectScriptBecomesItsCamerasFilterWhileEnabled)
{
    GameObject& gameObject = MakeGameObject();
    // The camera is added before the script, which places the script third, at index 2, and gives
    // it a camera to register with.
    ASSERT_NE(AddComponentByName(gameObject, "Camera"), nullptr);
    Camera& camera = *gameObject.QueryComponent<Camera>();
    MonoBehaviour* behaviour = AddScript<ImageEffect>(gameObject);
    ASSERT_NE(behaviour, nullptr);
    // Kept as a reference so that the last check sees the live lists after disabling. The single
    // filter below is a copy.
    const ImageFilters& filters = camera.GetImageFilters();
    ASSERT_EQ(filters.finalFilters.size(), 1u);
    EXPECT_TRUE(filters.opaqueFilters.empty());
    const ImageFilter filter = filters.finalFilters[0];
    EXPECT_EQ(filter.target, behaviour);
    EXPECT_EQ(filter.componentIndex, 2) << "after the transform and the camera";
    TakeCalls();
    // Calls the registered function directly, so the path into the script is tested without
    // rendering anything.
    filter.function(filter.target, nullptr, nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"OnRenderImage"}));

    behaviour->SetEnabled(false);
    EXPECT_TRUE(filters.IsEmpty());
}

TEST_F(MonoBehaviourTest, AnUpdateBeforeTheStartPassStartsItOnce)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    TakeCalls();
    // An update that arrives ahead of the frame-start pass has to run Start itself first. The
    // frame that follows then shows only Update, since the pending start must not run a second
    // time.
    behaviour->Update();
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"Start", "Update", "|", "Update"}));
}

TEST_F(MonoBehaviourTest, AddedDisabledItOnlyWakes)
{
    GameObject& gameObject = MakeGameObject();
    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The component is built by hand because it must be disabled before it gets its class and
    // wakes. AddScript hands back a component that has already been woken and enabled.
    behaviour->SetEnabled(false);
    gameObject.AddComponentInternal(*behaviour);
    behaviour->SetScriptClass(LifeCycle::StaticClass());
    behaviour->InitializeAfterLoad(4);
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"Awake", "|"}));
    EXPECT_FALSE(behaviour->IsAddedToManager());

    // Enabled later it is not woken again, and starts once.
    behaviour->SetEnabled(true);
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"OnEnable", "|", "Start", "Update"}));
}

TEST_F(MonoBehaviourTest, AnAwakeThatThrowsLeavesItDisabledWithoutOnEnable)
{
    LifeCycle::s_ThrowInAwake = true;
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    // The flag is static, so it is cleared straight after the add; left set, it would make later
    // scripts throw in Awake as well.
    LifeCycle::s_ThrowInAwake = false;
    ASSERT_NE(behaviour, nullptr);
    Frame();
    const Strings calls = TakeCalls();
    // Counts the two forbidden calls instead of comparing the whole list, so what else gets
    // recorded does not matter here.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnEnable"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Update"), 0);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_TRUE(Contains(TakeLog(), "awake failed"));
}

// The steady road of the per-frame calls, with its own exception handler: each exception is
// logged, the other components still update, and the managed stack is back at its depth.
TEST_F(MonoBehaviourTest, AnUpdateThatThrowsIsLoggedAndTheOthersStillUpdate)
{
    MonoBehaviour* first = AddScript<LifeCycle>(MakeGameObject());
    AddScript<LifeCycle>(MakeGameObject());
    // The passes after the first walk what the one before found.
    Frame();
    Frame();
    TakeCalls();
    TakeLog();
    // An exception leaves script code without the normal returns. Comparing the depth before and
    // after shows that the frames it passed through were taken off the stack.
    const int depth = Mirel::ScriptRuntime::t_ManagedStack.depth;
    LifeCycle::s_ThrowInUpdate = true;
    Frame();
    LifeCycle::s_ThrowInUpdate = false;
    const Strings calls = TakeCalls();
    // The flag is shared, so both scripts throw. Two recorded updates and two log entries show
    // that the first exception did not end the pass.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Update"), 2);
    const std::string log = TakeLog();
    const size_t once = log.find("update failed");
    ASSERT_NE(once, std::string::npos);
    // Searches from one character past the first hit, so the same entry cannot be found twice.
    EXPECT_NE(log.find("update failed", once + 1), std::string::npos);
    EXPECT_EQ(Mirel::ScriptRuntime::t_ManagedStack.depth, depth);
    EXPECT_TRUE(first->GetEnabled());
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"|", "Update", "Update"}));
}

// Steady passes call the script from the update node; what the node holds must follow the
// component: one destroyed by an earlier member's Update is not called, and a component whose
// script is bound again updates its new instance.
TEST_F(MonoBehaviourTest, SteadyPassesFollowDestructionAndRebinding)
{
    AddScript<LifeCycle>(MakeGameObject());
    MonoBehaviour* second = AddScript<LifeCycle>(MakeGameObject());
    AddScript<LifeCycle>(MakeGameObject());
    Frame();
    Frame();
    TakeCalls();
    // The first script's Update destroys the second component in the middle of the pass. The list
    // reads: first Update, the second's OnDisable and OnDestroy, then the third's Update. A call
    // to the destroyed one would add another Update.
    LifeCycle::s_DestroyInUpdate = second->GetInstanceID();
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"|", "Update", "OnDisable", "OnDestroy", "Update"}));
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"|", "Update", "Update"}));

    MonoBehaviour* spinner = AddScript<ScriptComponentTests::Spinner>(MakeGameObject());
    Frame();
    Frame();
    auto* before = static_cast<ScriptComponentTests::Spinner*>(spinner->GetInstance());
    const float angle = before->m_Angle;
    // Binding the same class again creates a fresh instance. The old one must keep its angle
    // through the next frame, while the new one moves by a single update.
    spinner->SetScriptClass(ScriptComponentTests::Spinner::StaticClass());
    auto* after = static_cast<ScriptComponentTests::Spinner*>(spinner->GetInstance());
    ASSERT_NE(after, before);
    Frame();
    EXPECT_EQ(before->m_Angle, angle);
    EXPECT_EQ(after->m_Angle, 1.0f);
}

TEST_F(MonoBehaviourTest, DisablingBeforeTheStartCallCancelsItAndStartStillRunsOnce)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    behaviour->SetEnabled(false);
    // Disabling withdraws the pending start call, so nothing is left scheduled. Enabling again
    // schedules it anew, and the first frame runs it. The second disable and enable come after
    // Start has run and must not bring it back.
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    behaviour->SetEnabled(true);
    Frame();
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"Awake", "OnEnable", "OnDisable", "OnEnable", "|", "Start", "Update", "OnDisable",
                                    "OnEnable", "|", "Update"}));
}

TEST_F(MonoBehaviourTest, WithoutAScriptItLogsTheMissingScriptAndGetsNoCalls)
{
    GameObject& gameObject = MakeGameObject("Orphan");
    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The component joins its game object before the script is set, so that the message can name
    // 'Orphan'.
    gameObject.AddComponentInternal(*behaviour);
    behaviour->SetScript(0);
    EXPECT_TRUE(Contains(TakeLog(), "The referenced script on this Behaviour (Game Object 'Orphan') is missing!"));
    behaviour->InitializeAfterLoad(4);
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{"|"}));
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetMessageInterestBits(), 0u);
}

TEST_F(MonoBehaviourTest, DestructionCallsOnDisableAndOnDestroyOnce)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    TakeCalls();
    // Fetched before the destruction because the component cannot be asked afterwards. The managed
    // object outlives its native half and must no longer point to it.
    ManagedObject* twin = behaviour->GetInstance();
    DestroyObjectHighLevel(behaviour);
    EXPECT_EQ(TakeCalls(), (Strings{"OnDisable", "OnDestroy"}));
    EXPECT_EQ(ScriptingObjectGetNativePointer(twin), nullptr);
}

TEST_F(MonoBehaviourTest, WillDestroyTwiceLogsTheDestroyImmediateErrorOnce)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<LifeCycle>(gameObject);
    TakeCalls();
    TakeLog();
    // Calls the teardown step directly, twice, without disabling first, which is why no OnDisable
    // appears. The second call must log the error and not run OnDestroy again.
    behaviour->WillDestroyComponent();
    behaviour->WillDestroyComponent();
    EXPECT_EQ(TakeCalls(), (Strings{"OnDestroy"}));
    EXPECT_EQ(CountOf(TakeLog(), "DestroyImmediate should not be called on the same game object when destroying a "
                                 "MonoBehaviour"),
              1u);
}

TEST_F(MonoBehaviourTest, ArgumentsAreConvertedToTheParameterOrPassedByName)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<Receiver>(gameObject);
    const ScriptingCoreClasses& core = ScriptingGetCoreClasses();
    const float single = 2.75f;
    const double negative = -3.9;
    const int32_t integer = 7;
    struct Case
    {
        const char* method;
        ManagedObject* argument;
        const char* expected;
    };
    // Fractions are cut toward zero: 2.75 becomes 2 and -3.9 becomes -3, where rounding down would
    // give -4. An integer is widened for a float parameter.
    const Case cases[] = {
        {"TakeInt", ScriptingObjectBox(core.single, &single), "TakeInt 2"},
        {"TakeInt", ScriptingObjectBox(core.doubleClass, &negative), "TakeInt -3"},
        {"TakeInt", ScriptingObjectBox(core.int32, &integer), "TakeInt 7"},
        {"TakeFloat", ScriptingObjectBox(core.int32, &integer), "TakeFloat 7.000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Starts as null for each case, so an exception from one case cannot be mistaken for one
        // from the next.
        ManagedObject* exception = nullptr;
        behaviour->CallMethodWithArgument(Method(*behaviour, c.method), c.argument, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(TakeCalls(), (Strings{c.expected}));
    }
    // Text for a number goes to the script side's call by name, which finds no method taking it.
    ManagedObject* exception = nullptr;
    behaviour->CallMethodWithArgument(Method(*behaviour, "TakeInt"), ScriptingStringNew("text"), &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingObjectGetClass(exception)->name, "MissingMethodException");
    EXPECT_EQ(TakeCalls(), Strings{});
}

TEST_F(MonoBehaviourTest, AMethodOfOtherArityIsNotCalled)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<Receiver>(gameObject);
    TakeLog();
    const int32_t value = 1;
    ManagedObject* exception = nullptr;
    behaviour->CallMethodWithArgument(Method(*behaviour, "TakeTwo"),
                                      ScriptingObjectBox(ScriptingGetCoreClasses().int32, &value), &exception);
    // A null argument counts as passing no parameters, so a method that takes one is refused. Both
    // mismatches are logged and neither method runs.
    behaviour->CallMethodWithArgument(Method(*behaviour, "TakeInt"), nullptr, &exception);
    EXPECT_EQ(TakeCalls(), Strings{});
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "Failed to call function TakeTwo of class Game.Receiver\nCalling function TakeTwo with 1 "
                              "parameter but the function requires 2."));
    EXPECT_TRUE(Contains(log, "Calling function TakeInt with no parameters but the function requires 1."));
}

TEST(SaturatingTruncateToInt32, SaturatesAndGivesZeroForNaN)
{
    struct Case
    {
        double value;
        int32_t expected;
    };
    // Converting an out-of-range or NaN double to an integer is undefined in C++, so these inputs
    // need answers of their own. 2147483647.5 is above the largest int32_t yet truncates to
    // exactly that value, which tests the edge of the range.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e20, std::numeric_limits<int32_t>::max()},
        {-1e20, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {2147483647.5, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaturatingTruncateToInt32(c.value), c.expected) << c.value;
}

TEST_F(MonoBehaviourTest, WithoutAGUIModuleOnGUIIsReportedAndNotCalled)
{
    IIMGUIBehaviourCalls* module = GetIMGUIBehaviourCalls();
    // Removes the module only while the script is added, which is when the report is written. The
    // saved pointer is put back before the check, so later tests find the module in place even if
    // this one fails.
    SetIMGUIBehaviourCalls(nullptr);
    GameObject& gameObject = MakeGameObject();
    TakeLog();
    AddScript<UsesGUI>(gameObject);
    SetIMGUIBehaviourCalls(module);
    EXPECT_TRUE(Contains(TakeLog(), "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                                    "stripped.\n"));
}

// With the module, a behaviour with OnGUI joins the GUI list and runs for every pass of its
// display: a repaint calls it once, with its own control ids.
TEST_F(MonoBehaviourTest, WithTheGUIModuleOnGUIRunsInTheGUIPasses)
{
    // This suite's engine starts no modules; the test starts and stops this one.
    const bool ownModule = GetGUIManager() == nullptr;
    // Remembers whether this test created the module, so that at the end it destroys only its own
    // and leaves an existing one running.
    if (ownModule)
        CreateIMGUIModule();
    GameObject& gameObject = MakeGameObject();
    // The counter is static and may hold calls from earlier, so it is reset before the script is
    // added.
    UsesGUI::s_Calls = 0;
    MonoBehaviour* behaviour = AddScript<UsesGUI>(gameObject);
    GetGUIManager()->Repaint(0);
    // A layout pass and the repaint itself.
    EXPECT_EQ(UsesGUI::s_Calls, 2);
    // The script belongs to display 0, so a repaint of display 1 leaves the count at 2. After the
    // component is destroyed a repaint of display 0 must leave it there as well, which shows that
    // it has left the GUI list.
    GetGUIManager()->Repaint(1);
    EXPECT_EQ(UsesGUI::s_Calls, 2);
    DestroyObjectHighLevel(behaviour);
    GetGUIManager()->Repaint(0);
    EXPECT_EQ(UsesGUI::s_Calls, 2);
    if (ownModule)
        DestroyIMGUIModule();
}

TEST_F(MonoBehaviourTest, EngineMessagesReachScriptsThatHaveTheMethodAndSkipDisabledOnesWhenAsked)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<Receiver>(gameObject);
    gameObject.SendMessage(kOnBecameVisible);
    gameObject.SendMessage(kOnWillRenderObject);
    EXPECT_EQ(TakeCalls(), (Strings{"OnBecameVisible", "OnWillRenderObject"}));
    EXPECT_TRUE(gameObject.WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnApplicationQuit));
    EXPECT_EQ(behaviour->GetMessageInterestBits(), 16u);

    // The two messages treat a disabled script differently: OnBecameVisible still reaches it,
    // while OnWillRenderObject is skipped.
    behaviour->SetEnabled(false);
    gameObject.SendMessage(kOnBecameVisible);
    gameObject.SendMessage(kOnWillRenderObject);
    EXPECT_EQ(TakeCalls(), (Strings{"OnBecameVisible"}));
}

TEST_F(MonoBehaviourTest, AScriptObjectArgumentMustBeOfTheParametersClass)
{
    GameObject& gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddScript<Receiver>(gameObject);
    MessagePayload matching;
    matching.parameterClassId = kMessageParamScriptObject;
    // The script's own instance serves as the argument. The recorded text carries its instance id,
    // which shows that the very same object arrived.
    matching.scriptObject = behaviour->GetInstance();
    gameObject.SendMessage(kOnControllerColliderHit, matching);
    EXPECT_EQ(TakeCalls(), (Strings{"Hit " + std::to_string(behaviour->GetInstanceID())}));

    TakeLog();
    // Copies the payload so that only the object differs. A string is not a Receiver, so the call
    // is refused and the log names both the expected and the actual class.
    MessagePayload other = matching;
    other.scriptObject = ScriptingStringNew("not a receiver");
    gameObject.SendMessage(kOnControllerColliderHit, other);
    EXPECT_EQ(TakeCalls(), Strings{});
    EXPECT_TRUE(Contains(TakeLog(),
                         "OnControllerColliderHit couldn't be called because the expected parameter Receiver "
                         "doesn't match String."));
}

TEST_F(MonoBehaviourTest, NamesComeFromTheGameObjectOrTheOwnName)
{
    GameObject& gameObject = MakeGameObject("Named");
    MonoBehaviour* behaviour = AddScript<Receiver>(gameObject);
    // An attached component answers with its game object's name. One read without a game object,
    // as in the load tests, answers with its own stored name.
    EXPECT_STREQ(behaviour->GetName(), "Named");
    EXPECT_EQ(behaviour->GetScriptClassDisplayName(), "Game.Receiver");
}

} // namespace

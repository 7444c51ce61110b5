/*
 * Checks that script-side calls on animations, states, clips, events and animators reach the
 * native components, and that clip events reach script handlers. The fixture builds one game
 * object and holds both its script wrappers, called twins, and the native component, so a test can
 * act on one side and read the result on the other. Event handlers append a line to a shared call
 * log, which the tests compare in order with the expected lines. That log must be emptied between
 * deliveries, and clips must be initialized after their event list changes. Failures are read in
 * two ways: raised script exceptions become a pair of class name and message, and reported errors
 * are searched for in captured log text.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Animation/AnimationEvent.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace legacy_animation_script_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Strings = std::vector<std::string>;

// One log shared by the handlers and the tests. Handlers are created by the script runtime and
// have no link to the fixture, so they write here; SetUp and TearDown both empty it so that
// entries don't leak from one test into the next.
Strings& Calls()
{
    static Strings calls;
    return calls;
}

} // namespace
namespace LegacyEventScripts
{
// Ajar is 7 to match the intParameter the tests put into their events, so an enum argument built
// from that integer is logged as "OnMode 7". Zero would not show whether the value was passed on.
enum class DoorMode : int32_t
{
    Shut = 0,
    Ajar = 7,
};
MIREL_ENUM(DoorMode, "Game", "DoorMode")
MIREL_ENUM_VALUES(DoorMode, {"Shut", DoorMode::Shut}, {"Ajar", DoorMode::Ajar})
} // namespace LegacyEventScripts
namespace
{
using LegacyEventScripts::DoorMode;

// Receives the clip events of the legacy animation on its game object.
class EventListener : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(EventListener, MirelEngine::MonoBehaviour, "Game", "EventListener")
    void OnStep() { Calls().push_back("OnStep"); }
    // std::to_string prints a float with six decimals, so 1.5 is logged as "OnValue 1.500000" and
    // expectations must spell it that way.
    void OnValue(float value) { Calls().push_back("OnValue " + std::to_string(value)); }
    void OnCount(int32_t value) { Calls().push_back("OnCount " + std::to_string(value)); }
    void OnText(Ref<System::String> text) { Calls().push_back("OnText " + ScriptingStringToUTF8(text.Get())); }
    // Two parameters are more than an event can fill. The entry exists so that a call made by
    // mistake would show up in the log comparison.
    void OnTwo(float, int32_t) { Calls().push_back("OnTwo"); }
    // Reads the event's fields while it is being delivered, which is when the origin flag and the
    // playing state are expected to be set. A script-made event has neither.
    void OnEvent(Ref<MirelEngine::AnimationEvent> event)
    {
        Calls().push_back("OnEvent " + ScriptingStringToUTF8(event->get_functionName().Get()) + " " +
                          std::to_string(event->get_floatParameter()) + " " + std::to_string(event->get_intParameter()) +
                          " " + ScriptingStringToUTF8(event->get_data().Get()) +
                          (event->get_isFiredByLegacy() ? " legacy" : " other") +
                          (event->get_animationState().IsNull() ? " no state" : " with state"));
    }
    // No event value converts to a vector, so this handler is expected to be refused. An
    // "OnPosition" entry without the "second" prefix would mean it was called anyway.
    void OnPosition(MirelEngine::Vector3) { Calls().push_back("OnPosition"); }
    void OnMode(DoorMode mode) { Calls().push_back("OnMode " + std::to_string(int32_t(mode))); }
    // Null and a real transform are logged differently, because a null reference is a valid
    // argument here while an object of another type is refused.
    void OnTarget(Ref<MirelEngine::Transform> target) { Calls().push_back(target.IsNull() ? "OnTarget null" : "OnTarget transform"); }
    // Even the root object type is refused as a parameter: it would accept anything, yet it names
    // none of the kinds an event can supply.
    void OnAnything(Ref<System::Object>) { Calls().push_back("OnAnything"); }
    // Tries to end the game object that plays the event at once.
    void OnLeave()
    {
        // Logged before the destruction attempt, so the entry shows that the handler ran whatever
        // the attempt does.
        Calls().push_back("OnLeave");
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(get_gameObject().Get()), false);
    }
    // Events name their handler by string, so the names listed here must equal the functionName
    // strings used in the tests. Renaming a handler means changing both.
    MIREL_METHOD(OnPosition)
    MIREL_METHOD(OnMode)
    MIREL_METHOD(OnTarget)
    MIREL_METHOD(OnAnything)
    MIREL_METHOD(OnLeave)
    MIREL_METHOD(OnStep)
    MIREL_METHOD(OnValue)
    MIREL_METHOD(OnCount)
    MIREL_METHOD(OnText)
    MIREL_METHOD(OnTwo)
    MIREL_METHOD(OnEvent)
};

// A second script on the same game object: it hears what the first leaves undone.
class SecondListener : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SecondListener, MirelEngine::MonoBehaviour, "Game", "SecondListener")
    void OnLeave() { Calls().push_back("second OnLeave"); }
    // Same name as the first script's handler but without a parameter, so one event can be refused
    // by one script and accepted by the other. This shows that a refusal does not end the
    // delivery.
    void OnPosition() { Calls().push_back("second OnPosition"); }
    void OnStep() { Calls().push_back("second OnStep"); }
    MIREL_METHOD(OnLeave)
    MIREL_METHOD(OnPosition)
    MIREL_METHOD(OnStep)
};

// Callback given to the runtime together with the assembly name. A script type used with TypeOf or
// as a handler parameter in these tests has to be registered here or in the script API itself.
void RegisterLegacyAnimationTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterEnum<DoorMode>(image);
    SR::RegisterClass<EventListener>(image);
    SR::RegisterClass<SecondListener>(image);
}

class AnimationScriptApiLegacyTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A function-local static runs the lambda once per process, so a repeated suite does not
        // register the assembly a second time. Registration comes before opening because opening
        // looks the assembly up by the same name.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPILegacyAnimationTests.dll", &RegisterLegacyAnimationTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPILegacyAnimationTests.dll") != nullptr;
        }();
        // A failed open is kept in the static and fails the suite setup on each later run as well,
        // since the lambda is not tried again.
        ASSERT_TRUE(opened);
    }
    void SetUp() override
    {
        m_Object = &CreateGameObjectFromScript("Door");
        // The ID is kept beside the pointer because a test may end the object; TearDown can look
        // up an ID, but must not follow a dangling pointer.
        m_ObjectInstanceID = m_Object->GetInstanceID();
        m_Twin = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(m_Object));
        // The component is added through the script API and then fetched natively below, so both
        // members refer to the same component.
        m_Animation = SR::RefCast<MirelEngine::Animation>(m_Twin->AddComponent(SR::TypeOf<MirelEngine::Animation>()));
        ASSERT_FALSE(m_Animation.IsNull());
        m_Native = m_Object->QueryComponent<::Animation>();
        ASSERT_NE(m_Native, nullptr);
        // Cleared last, so that anything logged while the object was being built is dropped before
        // the test body starts.
        Calls().clear();
    }
    void TearDown() override
    {
        // The script references are let go before their native objects are destroyed.
        m_Animation = nullptr;
        m_Twin = nullptr;
        // Looking up by ID makes this a no-op for an object the test has already destroyed. The
        // clips below get the same treatment, as one test destroys its "gone" clip itself.
        if (::Object* object = FindObjectInInstanceIDMap(m_ObjectInstanceID))
            DestroyObjectHighLevel(object);
        for (InstanceID id : m_Clips)
        {
            if (::Object* clip = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(clip);
        }
        Calls().clear();
    }
    // Creates a legacy clip without curves and returns a reference that stays valid until TearDown
    // or the test destroys the clip. The fixture owns the cleanup through m_Clips.
    AnimationClip& MakeClip(const char* name, float length)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(true);
        // The clip gets its length from this nameless event: placed at 2.0, it makes the state
        // report a length of 2.0. It must be added before InitializeAfterLoad, which takes the
        // events into account.
        AnimationEvent end;
        end.time = length;
        clip->GetEvents().push_back(end);
        clip->InitializeAfterLoad(0);
        m_Clips.push_back(clip->GetInstanceID());
        return *clip;
    }
    // Wraps the native clip for calls that take a script argument. The clip must still be alive,
    // since the reference is bound to the native object.
    Ref<MirelEngine::AnimationClip> TwinOf(AnimationClip& clip)
    {
        return Ref<MirelEngine::AnimationClip>::FromObject(ObjectToScriptingObject(&clip));
    }

    ::GameObject* m_Object = nullptr;
    InstanceID m_ObjectInstanceID = 0;
    Ref<MirelEngine::GameObject> m_Twin;
    Ref<MirelEngine::Animation> m_Animation;
    ::Animation* m_Native = nullptr;
    // IDs rather than pointers, for the same reason as m_ObjectInstanceID: a clip may be gone
    // before TearDown reaches it.
    std::vector<InstanceID> m_Clips;
};

// Runs the call and turns a script exception into its class name and message. Other C++ exceptions
// pass through to the test framework. When nothing is raised, the placeholder text cannot equal a
// class name, so a comparison fails with a readable message.
template <class Function>
std::pair<std::string, std::string> Raised(Function call)
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& e)
    {
        System::Exception* exception = e.GetException();
        return {exception->GetRuntimeClass()->name, ScriptingStringToUTF8(exception->_message.Get())};
    }
    return {"<nothing raised>", ""};
}
} // namespace

TEST_F(AnimationScriptApiLegacyTest, ScriptsPlayAddAndReachStatesByNameAndIndex)
{
    AnimationClip& open = MakeClip("open", 2.0f);
    AnimationClip& shut = MakeClip("shut", 1.0f);
    m_Animation->AddClip(TwinOf(open), System::String::New("open"));
    m_Animation->AddClip(TwinOf(shut), System::String::New("shut"));
    // The two-argument form adds the clip itself.
    ASSERT_EQ(m_Native->GetClips().size(), 2u);
    // The same instance ID shows that the animation holds this clip and not a copy of it.
    EXPECT_EQ(m_Native->GetClips()[0].GetInstanceID(), open.GetInstanceID());
    // Adding clips does not pick a default one, so Play without a name has nothing to start and
    // returns false. After set_clip the same call succeeds.
    EXPECT_FALSE(m_Animation->Play());
    m_Animation->set_clip(TwinOf(shut));
    EXPECT_EQ(m_Animation->get_clip()->EngineObjectGetInstanceID(), shut.GetInstanceID());
    EXPECT_TRUE(m_Animation->Play());
    EXPECT_TRUE(m_Native->GetState("shut")->IsEnabled());
    m_Animation->set_playAutomatically(false);
    EXPECT_FALSE(m_Native->GetPlayAutomatically());

    EXPECT_EQ(m_Animation->GetStateCount(), 2);
    Ref<MirelEngine::AnimationState> state = m_Animation->get_Item(System::String::New("open"));
    ASSERT_FALSE(state.IsNull());
    // One twin per state.
    EXPECT_EQ(m_Animation->get_Item(System::String::New("open")).Get(), state.Get());
    EXPECT_EQ(state->get_length(), 2.0f);
    // Normalized time is a fraction of the length: 0.25 of 2.0 gives a time of 0.5. These values
    // are exact in binary, so plain equality is enough.
    state->set_normalizedTime(0.25f);
    EXPECT_EQ(state->get_time(), 0.5f);
    state->set_layer(3);
    EXPECT_EQ(m_Native->GetState("open")->GetLayer(), 3);
    EXPECT_EQ(state->get_clip()->EngineObjectGetInstanceID(), open.GetInstanceID());
    EXPECT_TRUE(m_Animation->get_Item(System::String::New("missing")).IsNull());

    // With two states the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside on
    // each side.
    for (int32_t index : {-1, 2})
    {
        const auto raised = Raised([&] { m_Animation->GetStateAtIndex(index); });
        EXPECT_EQ(raised.second, "Animation State out of bounds!") << index;
    }
    EXPECT_FALSE(m_Animation->GetStateAtIndex(1).IsNull());

    // The clips by state name, the clip's wrap mode, and the states in index order.
    shut.SetWrapMode(2);
    EXPECT_EQ(m_Animation->GetClip(System::String::New("shut"))->get_wrapMode(), 2);
    EXPECT_TRUE(m_Animation->GetClip(System::String::New("missing")).IsNull());
    Ref<System::Collections::IEnumerator> states = m_Animation->GetEnumerator();
    // Raw pointers are enough because the walk is checked by identity: the first entry must be the
    // very twin get_Item returned for "open", the clip added first.
    std::vector<System::Object*> walked;
    while (states->MoveNext())
        walked.push_back(states->get_Current().Get());
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_EQ(walked[0], state.Get());
    // Reset puts the enumerator before the first state, so MoveNext is needed again before
    // get_Current can be read.
    states->Reset();
    ASSERT_TRUE(states->MoveNext());
    EXPECT_EQ(states->get_Current().Get(), state.Get());

    // A state that is gone leaves its twin raising.
    m_Animation->RemoveClip(System::String::New("open"));
    // The script reference still exists after its state was removed; it is the native state behind
    // it that is missing, so the failure comes as an exception with a message.
    const auto raised = Raised([&] { state->set_time(1.0f); });
    EXPECT_EQ(raised, (std::pair<std::string, std::string>{"NullReferenceException", "GetRef"}));
    // "shut" was started by Play above and is unaffected by removing "open", so Stop is what
    // disables it.
    m_Animation->Stop();
    EXPECT_FALSE(m_Native->GetState("shut")->IsEnabled());
}

TEST_F(AnimationScriptApiLegacyTest, ClipEventsCallTheScriptsOfTheGameObjectWithTheirArgument)
{
    m_Twin->AddComponent(SR::TypeOf<EventListener>());
    AnimationClip& clip = MakeClip("events", 1.0f);
    // Drops the nameless end event from MakeClip, leaving just the events listed below.
    clip.GetEvents().clear();
    const std::pair<const char*, float> events[] = {
        {"OnStep", 0.1f}, {"OnValue", 0.2f}, {"OnCount", 0.3f}, {"OnText", 0.4f}, {"OnEvent", 0.45f},
        {"OnTwo", 0.5f},  {"Missing", 0.6f},
    };
    for (const auto& [name, time] : events)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        // Each event carries all three values, so the handler's parameter type alone decides what
        // arrives: 1.5 for a float, 7 for an int and "ajar" for a string.
        event.floatParameter = 1.5f;
        event.intParameter = 7;
        event.data = "ajar";
        clip.GetEvents().push_back(event);
    }
    // MakeClip already initialized the clip with its old event list; this second call makes it
    // take in the new one before it is added and played.
    clip.InitializeAfterLoad(0);
    m_Native->AddClip(&clip, "events", INT32_MIN, INT32_MAX, false);
    m_Native->SetClip(clip.GetInstanceID());
    ASSERT_TRUE(m_Native->PlayDefaultAnimation(::Animation::kStopSameLayer));
    LogCapture capture;
    // The first update starts playback at time zero. The second goes to 0.9, past every event from
    // 0.1 to 0.6, so a single step has to fire them all in time order.
    m_Native->UpdateAnimation(0.0);
    m_Native->UpdateAnimation(0.9);
    // OnTwo is refused and Missing has no handler, so neither leaves an entry, and neither keeps
    // the other events from arriving.
    EXPECT_EQ(Calls(), (Strings{"OnStep", "OnValue 1.500000", "OnCount 7", "OnText ajar",
                                "OnEvent OnEvent 1.500000 7 ajar legacy with state"}));
    EXPECT_NE(capture.Text().find("Failed to call AnimationEvent OnTwo of class Game.EventListener.\nThe function must "
                                  "have either 0 or 1 parameters"),
              std::string::npos)
        << capture.Text();
}

TEST_F(AnimationScriptApiLegacyTest, AScriptMadeEventIsFiredByNeitherSystem)
{
    Ref<MirelEngine::AnimationEvent> event = SR::New<MirelEngine::AnimationEvent>();
    // A new event starts with empty strings, not null ones. Null has to be set explicitly, as done
    // further down to make GetHashCode raise.
    EXPECT_EQ(ScriptingStringToUTF8(event->get_functionName().Get()), "");
    EXPECT_EQ(ScriptingStringToUTF8(event->get_data().Get()), "");
    EXPECT_FALSE(event->get_isFiredByLegacy());
    EXPECT_FALSE(event->get_isFiredByAnimator());
    // The capture must exist before the getter runs, because asking for the state of an event no
    // animation fired returns null and also writes to the log.
    LogCapture capture;
    EXPECT_TRUE(event->get_animationState().IsNull());
    EXPECT_NE(capture.Text().find("AnimationEvent was not fired by Animation component"), std::string::npos)
        << capture.Text();
    // Written as data and read as stringParameter: both names reach one stored string.
    event->set_data(System::String::New("x"));
    EXPECT_EQ(ScriptingStringToUTF8(event->get_stringParameter().Get()), "x");
    event->set_functionName(nullptr);
    const auto raised = Raised([&] { event->GetHashCode(); });
    EXPECT_EQ(raised.first, "NullReferenceException");

    // IsName accepts a match with either hash, so the short name "Run" and the full path
    // "Base.Run" both succeed, while "Walk" matches neither.
    MirelEngine::AnimatorStateInfo info{};
    info.m_Name = MirelEngine::Animator::StringToHash(System::String::New("Run"));
    info.m_Path = MirelEngine::Animator::StringToHash(System::String::New("Base.Run"));
    EXPECT_TRUE(info.IsName(System::String::New("Run")));
    EXPECT_TRUE(info.IsName(System::String::New("Base.Run")));
    EXPECT_FALSE(info.IsName(System::String::New("Walk")));
}

// One event at a time through the delivery every component shares: the argument by the parameter's
// type, a parameter no event value fits reported by name and class and not called (the next
// script still hears its own), nothing for an inactive game object, and no immediate destruction
// inside a handler.
TEST_F(AnimationScriptApiLegacyTest, EventArgumentsFollowTheParametersType)
{
    // The order of adding matters: the expected logs list the first script's entry before the
    // second's.
    m_Twin->AddComponent(SR::TypeOf<EventListener>());
    m_Twin->AddComponent(SR::TypeOf<SecondListener>());
    ::GameObject& other = CreateGameObjectFromScript("Hinge");
    const InstanceID otherID = other.GetInstanceID();
    // One delivery: the handler name, the ID of the object passed as reference with 0 for none,
    // the exact log expected, and the start of the error text, or null when no failure may be
    // reported.
    struct Case
    {
        const char* function;
        InstanceID object;
        Strings calls;
        const char* error;
    };
    // The three OnTarget rows differ in the object alone. No object is passed as null and
    // accepted, a transform fits the parameter, and a game object is refused because it is not a
    // transform, even though it owns one.
    const Case cases[] = {
        {"OnMode", 0, {"OnMode 7"}, nullptr},
        {"OnTarget", 0, {"OnTarget null"}, nullptr},
        {"OnTarget", other.GetTransformPtr()->GetInstanceID(), {"OnTarget transform"}, nullptr},
        {"OnTarget", otherID, {}, "Failed to call AnimationEvent OnTarget of class Game.EventListener."},
        {"OnPosition", 0, {"second OnPosition"}, "Failed to call AnimationEvent OnPosition of class Game.EventListener."},
        {"OnAnything", 0, {}, "Failed to call AnimationEvent OnAnything of class Game.EventListener."},
        {"OnStep", 0, {"OnStep", "second OnStep"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        // Emptied for each row, as otherwise entries from earlier rows would break the exact
        // comparison. The capture below is made anew per row for the same reason.
        Calls().clear();
        AnimationEvent event;
        event.functionName = c.function;
        event.intParameter = 7;
        event.objectReferenceParameter = PPtr<Object>(c.object);
        LogCapture capture;
        // True is expected even where no script ends up being called, as in the OnAnything row.
        // The result therefore does not tell whether a handler accepted the argument; the call log
        // does.
        EXPECT_TRUE(FireAnimationEvent(event, *m_Native, nullptr, nullptr, nullptr));
        EXPECT_EQ(Calls(), c.calls);
        if (c.error != nullptr)
        {
            EXPECT_NE(capture.Text().find(std::string(c.error) +
                                          "\nThe function must have either 0 or 1 parameters and the parameter can only "
                                          "be: string, float, int, enum, Object and AnimationEvent."),
                      std::string::npos)
                << capture.Text();
        }
        else
            EXPECT_EQ(capture.Text().find("Failed to call AnimationEvent"), std::string::npos) << capture.Text();
    }
    // This object is not tracked by the fixture, so the test destroys it itself.
    DestroyObjectHighLevel(&other);

    // An inactive game object hears nothing.
    m_Object->Deactivate(0);
    Calls().clear();
    AnimationEvent step;
    step.functionName = "OnStep";
    // Here the result is false, unlike for a refused argument, because the event is not delivered
    // at all.
    EXPECT_FALSE(FireAnimationEvent(step, *m_Native, nullptr, nullptr, nullptr));
    EXPECT_TRUE(Calls().empty());
    // The object must be active again, or the OnLeave event below would reach no script.
    m_Object->Activate();

    // Immediate destruction is refused inside the handler and allowed again after it.
    Calls().clear();
    AnimationEvent leave;
    leave.functionName = "OnLeave";
    LogCapture capture;
    EXPECT_TRUE(FireAnimationEvent(leave, *m_Native, nullptr, nullptr, nullptr));
    // The ban must be lifted once delivery returns; if it stayed on, later immediate destruction
    // elsewhere would be refused too.
    EXPECT_FALSE(IsImmediateDestructionDisabled());
    EXPECT_NE(capture.Text().find("Destroying GameObjects immediately is not permitted"), std::string::npos)
        << capture.Text();
    // The second script still runs after the first one's refused attempt, and the lookup below
    // confirms that the object kept its ID and address.
    EXPECT_EQ(Calls(), (Strings{"OnLeave", "second OnLeave"}));
    EXPECT_EQ(FindObjectInInstanceIDMap(m_ObjectInstanceID), m_Object);
}

// The state reads back the time scripts and playback give it, and carries the weight, speed and
// wrap mode scripts set to the state the component plays.
TEST_F(AnimationScriptApiLegacyTest, AStateReadsItsTimeAndCarriesItsWeight)
{
    AnimationClip& swing = MakeClip("swing", 4.0f);
    m_Animation->AddClip(TwinOf(swing), System::String::New("swing"));
    m_Animation->set_clip(TwinOf(swing));
    ASSERT_TRUE(m_Animation->Play());
    Ref<MirelEngine::AnimationState> state = m_Animation->get_Item(System::String::New("swing"));
    ASSERT_FALSE(state.IsNull());
    ::AnimationState* native = m_Native->GetState("swing");
    ASSERT_NE(native, nullptr);

    state->set_weight(0.4f);
    state->set_speed(2.0f);
    state->set_wrapMode(2);
    EXPECT_EQ(native->GetWeight(), 0.4f);
    EXPECT_EQ(native->GetSpeed(), 2.0f);
    EXPECT_EQ(native->GetWrapMode(), 2);
    // The starting time for the playback check below. Together with the speed of 2 and the length
    // of 4, it keeps the result well inside the clip, so the wrap mode has no effect on it.
    state->set_time(1.25f);
    EXPECT_EQ(state->get_time(), 1.25f);
    // Playback moves the time the state reads, at its speed.
    m_Native->UpdateAnimation(0.0);
    m_Native->UpdateAnimation(0.5);
    // Half a second at speed 2 adds 1.0 to 1.25, giving 2.25. The first update at 0.0 must add
    // nothing.
    EXPECT_FLOAT_EQ(state->get_time(), 2.25f);
    EXPECT_EQ(state->get_length(), 4.0f);
    state->set_enabled(false);
    EXPECT_FALSE(native->IsEnabled());
}

// Handles of one state are one handle; compared with null, a handle is equal exactly when its
// state is gone; anything that is not such a handle counts as null.
TEST_F(AnimationScriptApiLegacyTest, StateHandlesCompareByTheirStateAndAsNullOnceItIsGone)
{
    using MirelEngine::TrackedNativeReference;
    AnimationClip& open = MakeClip("open", 1.0f);
    AnimationClip& shut = MakeClip("shut", 1.0f);
    m_Animation->AddClip(TwinOf(open), System::String::New("open"));
    m_Animation->AddClip(TwinOf(shut), System::String::New("shut"));
    // Converted to the base handle type that the comparison functions take. "open" was added
    // first, so index 0 must lead to the same state as its name.
    Ref<TrackedNativeReference> first(m_Animation->get_Item(System::String::New("open")).Get());
    Ref<TrackedNativeReference> again(m_Animation->GetStateAtIndex(0).Get());
    Ref<TrackedNativeReference> other(m_Animation->get_Item(System::String::New("shut")).Get());
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceEquals(first, again));
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceNotEquals(first, other));
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceIsAlive(first));
    EXPECT_FALSE(MirelEngine::TrackedNativeReferenceEquals(first, nullptr));
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceEquals(nullptr, nullptr));
    EXPECT_FALSE(first->Equals(other.Get()));
    // The animation is not a state handle and so counts as null, and a live handle is not equal to
    // null. The same call gives true once the state is removed.
    EXPECT_FALSE(first->Equals(m_Animation.Get()));
    const auto address = reinterpret_cast<uintptr_t>(first->GetNativePointer());
    // The hash folds the upper half of the address into the lower: 0x00007F1200001000 gives
    // 0x00001000 ^ 0x00007F12 = 0x00006F12. Widening to 64 bits first keeps the shift by 32
    // defined where pointers have 32 bits.
    EXPECT_EQ(first->GetHashCode(), int32_t(uint32_t(address) ^ uint32_t(uint64_t(address) >> 32)));

    m_Animation->RemoveClip(TwinOf(open));
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceEquals(first, nullptr));
    EXPECT_FALSE(MirelEngine::TrackedNativeReferenceIsAlive(first));
    // A gone handle equals a non-handle, which counts as null.
    EXPECT_TRUE(first->Equals(m_Animation.Get()));
    EXPECT_TRUE(MirelEngine::TrackedNativeReferenceIsAlive(other));
    EXPECT_TRUE(m_Animation->GetClip(System::String::New("open")).IsNull());
}

// Every animation call through a receiver whose native is gone raises before it touches
// anything: engine objects without a message, a state's twin with "GetRef".
TEST_F(AnimationScriptApiLegacyTest, EveryCallOnAGoneReceiverRaises)
{
    using Pair = std::pair<std::string, std::string>;
    // This clip stays alive and serves as the argument in the calls below, so an exception there
    // comes from the receiver and not from a bad argument.
    AnimationClip& open = MakeClip("open", 2.0f);
    AnimationClip& gone = MakeClip("gone", 1.0f);
    m_Animation->AddClip(TwinOf(open), System::String::New("open"));
    m_Animation->AddClip(TwinOf(gone), System::String::New("gone"));
    // The state and clip references must be taken while their natives exist. Removing the clip
    // then ends the state, and destroying it ends the clip itself.
    Ref<MirelEngine::AnimationState> state = m_Animation->get_Item(System::String::New("gone"));
    Ref<MirelEngine::AnimationClip> clipTwin = TwinOf(gone);
    m_Animation->RemoveClip(clipTwin);
    DestroyObjectHighLevel(&gone);

    ::GameObject& other = CreateGameObjectFromScript("Other");
    Ref<MirelEngine::GameObject> otherTwin = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&other));
    Ref<MirelEngine::Animation> animation =
        SR::RefCast<MirelEngine::Animation>(otherTwin->AddComponent(SR::TypeOf<MirelEngine::Animation>()));
    Ref<MirelEngine::Animator> animator =
        SR::RefCast<MirelEngine::Animator>(otherTwin->AddComponent(SR::TypeOf<MirelEngine::Animator>()));
    // Destroying the game object takes both components with it, leaving the animation and animator
    // references without a native.
    DestroyObjectHighLevel(&other);

    const Pair plain{"NullReferenceException", ""};
    const Pair getRef{"NullReferenceException", "GetRef"};
    auto text = [](const char* value) { return System::String::New(value); };
    // A label for failure output, the call to make, and the exception it must raise. The closures
    // capture locals by reference, so they have to run inside this test.
    struct Case
    {
        const char* call;
        std::function<void()> run;
        Pair raised;
    };
    const Case cases[] = {
        {"AnimationClip::get_wrapMode", [&] { clipTwin->get_wrapMode(); }, plain},
        {"Animation::get_clip", [&] { animation->get_clip(); }, plain},
        {"Animation::set_clip", [&] { animation->set_clip(TwinOf(open)); }, plain},
        {"Animation::get_playAutomatically", [&] { animation->get_playAutomatically(); }, plain},
        {"Animation::set_playAutomatically", [&] { animation->set_playAutomatically(true); }, plain},
        {"Animation::INTERNAL_CALL_Stop", [&] { animation->Stop(); }, plain},
        {"Animation::INTERNAL_CALL_Sample", [&] { animation->Sample(); }, plain},
        {"Animation::AddClip", [&] { animation->AddClip(TwinOf(open), text("open"), 0, 10, true); }, plain},
        {"Animation::RemoveClip", [&] { animation->RemoveClip(TwinOf(open)); }, plain},
        {"Animation::RemoveClip2", [&] { animation->RemoveClip(text("open")); }, plain},
        {"Animation::PlayDefaultAnimation", [&] { animation->Play(4); }, plain},
        {"Animation::GetState", [&] { animation->get_Item(text("open")); }, plain},
        {"Animation::GetStateAtIndex", [&] { animation->GetStateAtIndex(0); }, plain},
        {"Animation::GetStateCount", [&] { animation->GetStateCount(); }, plain},
        {"AnimationState::set_enabled", [&] { state->set_enabled(true); }, getRef},
        {"AnimationState::set_weight", [&] { state->set_weight(1.0f); }, getRef},
        {"AnimationState::set_wrapMode", [&] { state->set_wrapMode(2); }, getRef},
        {"AnimationState::get_time", [&] { state->get_time(); }, getRef},
        {"AnimationState::set_time", [&] { state->set_time(1.0f); }, getRef},
        {"AnimationState::set_normalizedTime", [&] { state->set_normalizedTime(0.5f); }, getRef},
        {"AnimationState::set_speed", [&] { state->set_speed(2.0f); }, getRef},
        {"AnimationState::get_length", [&] { state->get_length(); }, getRef},
        {"AnimationState::set_layer", [&] { state->set_layer(1); }, getRef},
        {"AnimationState::get_clip", [&] { state->get_clip(); }, getRef},
        {"Animator::GetCurrentAnimatorStateInfo", [&] { animator->GetCurrentAnimatorStateInfo(0); }, plain},
        {"Animator::Play", [&] { animator->Play(7, 0, 0.0f); }, plain},
        {"Animator::get_runtimeAnimatorController", [&] { animator->get_runtimeAnimatorController(); }, plain},
        {"Animator::SetFloatString", [&] { animator->SetFloat(text("a"), 1.0f); }, plain},
        {"Animator::SetIntegerString", [&] { animator->SetInteger(text("a"), 1); }, plain},
        {"Animator::SetTriggerString", [&] { animator->SetTrigger(text("a")); }, plain},
        {"Animator::ResetTriggerString", [&] { animator->ResetTrigger(text("a")); }, plain},
    };
    // A call that returns normally yields the placeholder pair from Raised, so a missing check
    // shows up under that call's label.
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.run), c.raised) << c.call;

    // A null clip argument raises too and leaves the live animation's clips and states as they were.
    const size_t clips = m_Native->GetClips().size();
    EXPECT_EQ(Raised([&] { m_Animation->AddClip(nullptr, text("none"), 0, 10, true); }), plain);
    EXPECT_EQ(Raised([&] { m_Animation->RemoveClip(Ref<MirelEngine::AnimationClip>()); }), plain);
    EXPECT_EQ(m_Native->GetClips().size(), clips);
    // "open" is the one state left, as "gone" was removed at the start.
    EXPECT_EQ(m_Animation->GetStateCount(), 1);
    // Hashing needs no receiver, and a null name gives 0 instead of raising.
    EXPECT_EQ(MirelEngine::Animator::StringToHash(nullptr), 0);
}

// The animator calls that reach parameters, state queries and the controller reference.
TEST_F(AnimationScriptApiLegacyTest, AnimatorCallsReachTheNativeAnimator)
{
    Ref<MirelEngine::Animator> animator =
        SR::RefCast<MirelEngine::Animator>(m_Twin->AddComponent(SR::TypeOf<MirelEngine::Animator>()));
    auto* native = m_Object->QueryComponent<::Animator>();
    ASSERT_NE(native, nullptr);
    // The native hash takes an explicit length, unlike the script version, which takes a string
    // object. Parameters are registered under the hash, and scripts then reach them by name.
    auto hash = [](const char* name) { return ::Animator::StringToHash(name, std::strlen(name)); };
    native->AddParameter(hash("gear"), ::Animator::kParameterInt, 0.0f);
    native->AddParameter(hash("angle"), ::Animator::kParameterFloat, 1.0f);

    struct Case
    {
        const char* name;
        bool reported;
    };
    // An int parameter takes the value quietly; another type or a missing name is reported.
    const Case cases[] = {{"gear", false}, {"angle", true}, {"missing", true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        animator->SetInteger(System::String::New(c.name), 3);
        // Any captured print counts as a report, so the accepted case must leave the log
        // completely empty.
        EXPECT_EQ(!log.Prints().empty(), c.reported) << c.name;
        if (c.reported)
        {
            EXPECT_NE(log.Text().find(c.name), std::string::npos) << log.Text();
        }
    }
    // Starts at 0 so that the 1.0 read back must come from the animator. It also shows that the
    // refused SetInteger did not write its 3 into the float parameter.
    float angle = 0.0f;
    ASSERT_TRUE(native->GetFloat(hash("angle"), angle));
    EXPECT_EQ(angle, 1.0f);

    // Without a controller: no controller reference and an all-zero state record on every layer.
    EXPECT_TRUE(animator->get_runtimeAnimatorController().IsNull());
    // A negative index, the first layer and a high index all give the same zero record instead of
    // an exception, in contrast to GetStateAtIndex on the animation.
    for (int32_t layer : {-1, 0, 5})
    {
        const MirelEngine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(layer);
        const MirelEngine::AnimatorStateInfo zero{};
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0) << layer;
    }
}
} // namespace legacy_animation_script_tests

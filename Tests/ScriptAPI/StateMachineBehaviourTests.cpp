/*
 * Checks how native animation code reaches the hooks of script state machine behaviours, from
 * picking a class's hook methods to calling them with an animator, state data and a playable.
 * Small script classes declared here note the hooks they run in one shared list, which the tests
 * compare with expected strings. The fixture puts these classes into a script assembly once, then
 * starts the animation scripting module before a test and stops it afterwards. The first two tests
 * cover the lookup of hooks and the arguments they get; the last two follow the playable's script
 * twin through disposal, release and destruction of its native node.
 */
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/AnimationScripting.h"
#include "ScriptAPI/Animation/StateMachineBehaviour.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Runtime/Animation/StoredControllerSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace state_machine_behaviour_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using MirelEngine::AnimatorStateInfo;
using ScriptAnimator = MirelEngine::Animator;
using ScriptPlayable = MirelEngine::Experimental::Director::AnimatorControllerPlayable;
using Strings = std::vector<std::string>;
using script_api_test::Raised;

// The runtime invokes the hooks on objects it makes itself, so they have no way to the fixture; a
// function static gives both sides the same list. Entries stay in call order and pile up until
// someone clears them.
Strings& Calls()
{
    static Strings calls;
    return calls;
}

// Tells whether the animator was null, not which animator it was. A live animator and the rest "77
// 2 playable" give "OnStateExit animator 77 2 playable".
std::string Describe(const char* hook, const Ref<ScriptAnimator>& animator, const std::string& rest)
{
    return std::string(hook) + (animator.IsNull() ? " no animator " : " animator ") + rest;
}

// Both forms of the hooks, one of them throwing.
class DoorOpener : public MirelEngine::StateMachineBehaviour
{
    MIREL_CLASS(DoorOpener, MirelEngine::StateMachineBehaviour, "Game", "DoorOpener")
    void OnStateEnter(Ref<ScriptAnimator> animator, AnimatorStateInfo info, int32_t layer) override
    {
        // std::to_string prints six decimals for a floating-point value, so a normalized time of
        // 0.5 has to be expected as "0.500000".
        Calls().push_back(Describe("OnStateEnter", animator,
                                   std::to_string(info.m_FullPath) + " " + std::to_string(info.m_Name) + " " +
                                       std::to_string(info.m_NormalizedTime) + " " + std::to_string(layer)));
    }
    void OnStateExit(Ref<ScriptAnimator> animator, AnimatorStateInfo info, int32_t layer, Ref<ScriptPlayable> playable) override
    {
        Calls().push_back(Describe("OnStateExit", animator,
                                   std::to_string(info.m_FullPath) + " " + std::to_string(layer) +
                                       (playable.IsNull() ? " no playable" : " playable")));
    }
    void OnStateUpdate(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t) override
    {
        // Noted before raising, so the list proves that the hook was entered even though its call
        // is reported as failed.
        Calls().push_back("OnStateUpdate throws");
        SR::Raise<System::InvalidOperationException>("the door is stuck");
    }
    void OnStateMachineEnter(Ref<ScriptAnimator> animator, int32_t hash) override
    {
        Calls().push_back(Describe("OnStateMachineEnter", animator, std::to_string(hash)));
    }
    // The playable is accepted but left out of the entry, so the expected text ends with the hash
    // in both machine hooks.
    void OnStateMachineExit(Ref<ScriptAnimator> animator, int32_t hash, Ref<ScriptPlayable>) override
    {
        Calls().push_back(Describe("OnStateMachineExit", animator, std::to_string(hash)));
    }
    // Several hooks exist in a three- and a four-parameter form under one name, so each
    // registration spells out the signature it means.
    MIREL_METHOD_SIG(OnStateEnter, void (DoorOpener::*)(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t))
    MIREL_METHOD_SIG(OnStateExit, void (DoorOpener::*)(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t, Ref<ScriptPlayable>))
    MIREL_METHOD_SIG(OnStateUpdate, void (DoorOpener::*)(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t))
    MIREL_METHOD_SIG(OnStateMachineEnter, void (DoorOpener::*)(Ref<ScriptAnimator>, int32_t))
    MIREL_METHOD_SIG(OnStateMachineExit, void (DoorOpener::*)(Ref<ScriptAnimator>, int32_t, Ref<ScriptPlayable>))
};

// Hooks of other shapes: a long form whose last parameter is not the playable, a short form of two
// parameters, and one of two parameters that its message cannot fill.
class OddHooks : public MirelEngine::StateMachineBehaviour
{
    MIREL_CLASS(OddHooks, MirelEngine::StateMachineBehaviour, "Game", "OddHooks")
    using MirelEngine::StateMachineBehaviour::OnStateEnter;
    using MirelEngine::StateMachineBehaviour::OnStateExit;
    using MirelEngine::StateMachineBehaviour::OnStateUpdate;
    // These three are new overloads, not overrides. Declaring them would hide the base's functions
    // of the same names, which the using declarations above keep visible. This one is refused when
    // the class's record is built, because an Animator stands where the playable belongs.
    void OnStateEnter(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t, Ref<ScriptAnimator>) { Calls().push_back("odd enter"); }
    // Two parameters are taken as declared, so this hook is called with the animator and the state
    // information, and the layer is dropped.
    void OnStateExit(Ref<ScriptAnimator> animator, AnimatorStateInfo info)
    {
        Calls().push_back(Describe("OnStateExit short", animator, std::to_string(info.m_FullPath)));
    }
    // Passes the lookup because its parameter count is not checked against types there, but fails
    // at the call: the message has no String to give.
    void OnStateUpdate(Ref<ScriptAnimator>, Ref<System::String>) { Calls().push_back("odd update"); }
    MIREL_METHOD_SIG(OnStateEnter, void (OddHooks::*)(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t, Ref<ScriptAnimator>))
    MIREL_METHOD_SIG(OnStateExit, void (OddHooks::*)(Ref<ScriptAnimator>, AnimatorStateInfo))
    MIREL_METHOD_SIG(OnStateUpdate, void (OddHooks::*)(Ref<ScriptAnimator>, Ref<System::String>))
};

// A long-form enter hook that keeps the playable it is handed and reads its inputs through it.
ScriptPlayable*& Received()
{
    // Null means that no hook has stored a playable since the last reset, or that the hook was
    // handed none.
    static ScriptPlayable* received = nullptr;
    return received;
}

class PlayableReader : public MirelEngine::StateMachineBehaviour
{
    MIREL_CLASS(PlayableReader, MirelEngine::StateMachineBehaviour, "Game", "PlayableReader")
    void OnStateEnter(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t, Ref<ScriptPlayable> playable) override
    {
        // Stored before the liveness test, so a test can look at the very object the hook got,
        // whatever state it is in.
        Received() = playable.Get();
        // Liveness is asked first because get_inputCount raises on a playable that has lost its
        // node. A node with two inputs gives the entry "inputs 2".
        Calls().push_back(MirelEngine::Experimental::Director::PlayableIsAlive(playable)
                              ? "inputs " + std::to_string(playable->get_inputCount())
                              : "no playable");
    }
    MIREL_METHOD_SIG(OnStateEnter,
                     void (PlayableReader::*)(Ref<ScriptAnimator>, AnimatorStateInfo, int32_t, Ref<ScriptPlayable>))
};

// Declares no hooks at all, so its record shows that the base's empty ones are not counted. The
// attribute is what makes IsPerAnimatorBehaviour answer false for it.
class SharedCounter : public MirelEngine::StateMachineBehaviour
{
    MIREL_CLASS(SharedCounter, MirelEngine::StateMachineBehaviour, "Game", "SharedCounter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::SharedBetweenAnimatorsAttribute)
};

// Handed to the runtime by SetUpTestSuite as the callback that fills the assembly's image. A
// further script class for these tests needs its line here.
void RegisterStateMachineTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<DoorOpener>(image);
    SR::RegisterClass<OddHooks>(image);
    SR::RegisterClass<PlayableReader>(image);
    SR::RegisterClass<SharedCounter>(image);
}

class StateMachineBehaviourTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static initializer runs once per process, so a repeated suite setup does not
        // register the same assembly name twice. The stored result is still asserted each time.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIStateMachineTests.dll", &RegisterStateMachineTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIStateMachineTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
    void SetUp() override
    {
        // A new registry for each test holds nothing but this module's callbacks. Registration
        // must come before the run, which can reach only callbacks already entered.
        m_Module = std::make_unique<RuntimeCallbackRegistry>();
        RegisterAnimationScriptingModule(*m_Module);
        m_Module->RunInitializeCallbacks();
        Calls().clear();
    }
    void TearDown() override
    {
        // The module stops first, so the objects below are destroyed with the behaviour scripting
        // already uninstalled.
        m_Module->RunCleanupCallbacks();
        for (InstanceID id : m_Made)
        {
            // Looking the id up again, instead of keeping a pointer, copes with objects that are
            // already gone: the map gives null and the entry is skipped.
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
        Calls().clear();
    }
    // Makes the behaviour from the script side and finds its native half through the instance id
    // both share. T must be one of the registered script classes; the cast to MonoBehaviour has no
    // run-time check. The fixture destroys the object, so callers must not.
    template <class T>
    MonoBehaviour& MakeBehaviour()
    {
        Ref<T> made = MirelEngine::ScriptableObject::CreateInstance<T>();
        EXPECT_FALSE(made.IsNull());
        auto* native = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(made->EngineObjectGetInstanceID()));
        EXPECT_NE(native, nullptr);
        m_Made.push_back(native->GetInstanceID());
        return *native;
    }

    // Replaced in each SetUp; its cleanup callbacks run in TearDown, so a test that stops the
    // module itself has to start it again.
    std::unique_ptr<RuntimeCallbackRegistry> m_Module;
    // Ids of the objects TearDown destroys. Objects made outside MakeBehaviour must be added by
    // hand or destroyed by the test.
    std::vector<InstanceID> m_Made;
};
} // namespace

// While the animation module runs, a class's hooks are its own declarations that fit their
// message: the behaviour base's empty hooks are none, a state hook of three or four parameters
// must take the animator, the state information, the layer and the playable, and one of another
// count is taken as declared. After the module stopped, records built later hold none.
TEST_F(StateMachineBehaviourTest, TheModuleEntersTheHooksThatFitTheirMessages)
{
    SR::RuntimeClass* door = DoorOpener::StaticClass();
    struct Case
    {
        SR::RuntimeClass* klass;
        // Flags stand in the order of kStateMachineBehaviourMessages: flag i belongs to the
        // record's slot kScriptFirstAnimationSlot + i.
        bool expected[kStateMachineBehaviourMessageCount];
    };
    // DoorOpener's two false flags are messages it declares no hook for. OddHooks declares three
    // hooks but keeps two, as its four-parameter OnStateEnter does not fit.
    const Case cases[] = {
        {door, {true, true, true, false, false, true, true}},
        {OddHooks::StaticClass(), {false, true, true, false, false, false, false}},
        {SharedCounter::StaticClass(), {false, false, false, false, false, false, false}},
    };
    // Has to exist before the records are acquired, since the refusal of the unfit hook is logged
    // during that work.
    LogCapture log;
    for (const Case& c : cases)
    {
        MonoScriptCache* record = AcquireScriptCache(c.klass, false, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->isStateMachineBehaviour);
        for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        {
            SCOPED_TRACE(std::string(c.klass->name) + " " + kStateMachineBehaviourMessages[i]);
            const SR::MethodRecord* hook = record->GetMethod(kScriptFirstAnimationSlot + i);
            EXPECT_EQ(hook != nullptr, c.expected[i]);
            if (hook != nullptr)
            {
                EXPECT_STREQ(hook->name, kStateMachineBehaviourMessages[i]);
                // The hook must belong to the class itself; a method inherited from the behaviour
                // base would carry the base's class here.
                EXPECT_EQ(hook->klass, c.klass);
            }
        }
        // Gives the record up: the check after the module stops needs one built anew, not this one
        // with its hooks filled in.
        record->Release();
    }
    EXPECT_NE(log.Text().find("The function parameters have to be of type: Animator and AnimatorStateInfo and Int32 and "
                              "AnimatorControllerPlayable."),
              std::string::npos)
        << log.Text();

    m_Module->RunCleanupCallbacks();
    EXPECT_EQ(GetStateMachineBehaviourScripting(), nullptr);
    MonoScriptCache* later = AcquireScriptCache(door, false, nullptr);
    ASSERT_NE(later, nullptr);
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        EXPECT_EQ(later->GetMethod(kScriptFirstAnimationSlot + i), nullptr);
    later->Release();
    // Started again because TearDown runs the cleanup callbacks once more, and they need a
    // matching initialization.
    m_Module->RunInitializeCallbacks();
}

// The installed scripting copies unshared behaviours, calls each hook with the animator's twin, the
// state information, the layer and (in the long form) the playable, contains a hook's exception,
// hands a short form the arguments it declares, and never calls a hook whose parameters its
// message cannot fill.
TEST_F(StateMachineBehaviourTest, HooksReceiveTheirMessagesArguments)
{
    IStateMachineBehaviourScripting* scripting = GetStateMachineBehaviourScripting();
    ASSERT_NE(scripting, nullptr);
    MonoBehaviour& door = MakeBehaviour<DoorOpener>();
    MonoBehaviour& odd = MakeBehaviour<OddHooks>();
    MonoBehaviour& shared = MakeBehaviour<SharedCounter>();
    EXPECT_TRUE(scripting->IsPerAnimatorBehaviour(door));
    EXPECT_FALSE(scripting->IsPerAnimatorBehaviour(shared));

    Object* copy = scripting->CloneBehaviour(door);
    ASSERT_NE(copy, nullptr);
    // The clone did not come through MakeBehaviour, so its id is entered by hand for TearDown.
    m_Made.push_back(copy->GetInstanceID());
    auto* clone = static_cast<MonoBehaviour*>(copy);
    EXPECT_EQ(clone->GetClass(), DoorOpener::StaticClass());
    EXPECT_NE(std::string(copy->GetName()).find("(Clone)"), std::string::npos) << copy->GetName();
    EXPECT_TRUE(scripting->IsBehaviourReady(*copy));
    clone->SetEnabled(false);
    EXPECT_FALSE(scripting->IsBehaviourReady(*copy));
    // Readiness follows the enabled flag, and the clone receives the messages below, so it is
    // switched on again.
    clone->SetEnabled(true);

    ::GameObject& animated = CreateGameObjectFromScript("Animated");
    m_Made.push_back(animated.GetInstanceID());
    // A plain Transform stands for an object that is no state machine behaviour; it must be turned
    // down, not treated as one to copy.
    EXPECT_FALSE(scripting->IsPerAnimatorBehaviour(*animated.GetTransformPtr()));
    Ref<MirelEngine::GameObject> twin = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&animated));
    // The animator is added through the script object and then fetched natively, because the
    // invoke calls take the native object while the hook sees its script twin.
    ASSERT_FALSE(SR::RefCast<ScriptAnimator>(twin->AddComponent(SR::TypeOf<ScriptAnimator>())).IsNull());
    Object* animator = animated.QueryComponent<::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(GetPlayableConnectionPool(), nullptr);
    veltrin::memory::VeltrinAllocator nodes{kMemAnimation};
    AnimatorControllerPlayable* playable = CreateAnimationPlayable<AnimatorControllerPlayable>(nodes);
    ::AnimatorStateInfo native;
    // Path 77, name 5, time 0.5 and layer 2 all differ, so a mix-up of two arguments would show in
    // the recorded text.
    native.fullPathHash = 77;
    native.nameHash = 5;
    native.normalizedTime = 0.5f;

    struct Case
    {
        MonoBehaviour* behaviour;
        int32_t message;
        bool withPlayable;
        // The expected result of InvokeStateMessage. It is false both for a hook that raises and
        // for one whose parameters cannot be filled; the calls tell them apart, with one entry for
        // the first and none for the second.
        bool ran;
        Strings calls;
    };
    const Case cases[] = {
        {clone, kOnStateEnter, false, true, {"OnStateEnter animator 77 5 0.500000 2"}},
        {clone, kOnStateExit, true, true, {"OnStateExit animator 77 2 playable"}},
        {clone, kOnStateUpdate, false, false, {"OnStateUpdate throws"}},
        {&odd, kOnStateExit, false, true, {"OnStateExit short animator 77"}},
        {&odd, kOnStateUpdate, false, false, {}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Calls().clear();
        int32_t count = -1;
        // The message number is first turned into the index of its slot in the class's record. A
        // method is found even for the OddHooks update hook, whose misfit comes out only at the
        // call below.
        void* method = scripting->FindMessageMethod(*c.behaviour, GetStateMachineBehaviourCacheIndex(c.message), count);
        ASSERT_NE(method, nullptr);
        const bool ran =
            scripting->InvokeStateMessage(method, *c.behaviour, animator, native, 2, c.withPlayable ? playable : nullptr);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(Calls(), c.calls);
    }
    EXPECT_NE(log.Text().find("the door is stuck"), std::string::npos) << log.Text();
    // The log names the class with its namespace, "Game", as given in its MIREL_CLASS line.
    EXPECT_NE(log.Text().find("OnStateUpdate of class Game.OddHooks cannot take the arguments of its message"),
              std::string::npos)
        << log.Text();

    // The machine's hooks take its path hash.
    const struct
    {
        int32_t message;
        bool withPlayable;
        const char* call;
    } machineCases[] = {
        {kOnStateMachineEnter, false, "OnStateMachineEnter animator 1234"},
        {kOnStateMachineExit, true, "OnStateMachineExit animator 1234"},
    };
    for (const auto& c : machineCases)
    {
        Calls().clear();
        int32_t count = -1;
        void* method = scripting->FindMessageMethod(*copy, GetStateMachineBehaviourCacheIndex(c.message), count);
        ASSERT_NE(method, nullptr);
        // Machine messages have a call of their own, which takes the hash 1234 in place of the
        // state information and the layer.
        EXPECT_TRUE(scripting->InvokeStateMachineMessage(method, *copy, animator, 1234, c.withPlayable ? playable : nullptr));
        EXPECT_EQ(Calls(), Strings{c.call});
    }
    // The node is not in m_Made, so the test destroys it, with the same allocator it was created
    // from.
    playable->DestroyTree(nodes);
}

// The long form's playable is the controller node's twin: made on the first message, the same
// object on the next, its calls reaching the node. Disposing of it lets go of the node only: the
// node lives on and the next message brings a new twin. The node's release (an animator's rebind)
// and its destruction leave the twin equal to null, its calls raising.
TEST_F(StateMachineBehaviourTest, TheLongFormsPlayableIsTheControllerNodesTwin)
{
    namespace D = MirelEngine::Experimental::Director;
    IStateMachineBehaviourScripting* scripting = GetStateMachineBehaviourScripting();
    ASSERT_NE(scripting, nullptr);
    MonoBehaviour& reader = MakeBehaviour<PlayableReader>();
    ASSERT_NE(GetPlayableConnectionPool(), nullptr);
    veltrin::memory::VeltrinAllocator nodes{kMemAnimation};
    AnimatorControllerPlayable* node = CreateAnimationPlayable<AnimatorControllerPlayable>(nodes);
    ASSERT_NE(node, nullptr);
    // Each call adds one input with nothing connected. The resulting count of 2 is what the hook
    // must read back, which shows that its playable reaches this very node.
    node->SetInputConnection(nullptr, -1);
    node->SetInputConnection(nullptr, -1);
    ASSERT_EQ(node->GetInputCount(), 2);

    int32_t count = -1;
    void* method = scripting->FindMessageMethod(reader, GetStateMachineBehaviourCacheIndex(kOnStateEnter), count);
    ASSERT_NE(method, nullptr);
    // The parameter count of the hook found, here the four of PlayableReader's long form.
    EXPECT_EQ(count, 4);
    const ::AnimatorStateInfo state;
    // Sends one enter message and returns the playable the hook got. Received is reset first, so a
    // hook that did not run yields null rather than the twin of an earlier message. The null
    // animator does no harm because this hook ignores it.
    const auto enter = [&]() -> Ref<ScriptPlayable> {
        Received() = nullptr;
        EXPECT_TRUE(scripting->InvokeStateMessage(method, reader, nullptr, state, 0, node));
        return Received();
    };

    Ref<ScriptPlayable> twin = enter();
    ASSERT_FALSE(twin.IsNull());
    EXPECT_EQ(enter().Get(), twin.Get());
    EXPECT_EQ(Calls(), (Strings{"inputs 2", "inputs 2"}));
    EXPECT_EQ(twin->get_inputCount(), node->GetInputCount());
    EXPECT_EQ(twin->get_outputCount(), node->GetOutputCount());

    twin->Dispose();
    // The Ref still points to a script object; PlayableEquals counts a twin without a node as
    // null, which a check of the pointer would not show.
    EXPECT_TRUE(D::PlayableEquals(twin, nullptr));
    // Nothing was queued for the director to release.
    ASSERT_NE(GetDirectorManager(), nullptr);
    // Runs the director's stage so that a release wrongly queued by Dispose would take effect now;
    // without it the node checks below could pass too early.
    GetDirectorManager()->ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(ResolvePlayableHandle(node->GetHandle()), node);
    EXPECT_EQ(node->GetInputCount(), 2);
    Ref<ScriptPlayable> next = enter();
    ASSERT_FALSE(next.IsNull());
    EXPECT_NE(next.Get(), twin.Get());
    EXPECT_TRUE(D::PlayableIsAlive(next));
    EXPECT_EQ(next->get_inputCount(), 2);

    // Cuts the twin off but leaves the node usable, so the next message can go through the same
    // node and bring a third twin.
    node->ReleaseResources();
    EXPECT_TRUE(D::PlayableEquals(next, nullptr));
    EXPECT_EQ(Raised([&] { next->get_inputCount(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    Ref<ScriptPlayable> last = enter();
    ASSERT_FALSE(last.IsNull());
    EXPECT_NE(last.Get(), next.Get());

    // The node pointer is invalid from here on, so the remaining checks use the script twins
    // alone.
    node->DestroyTree(nodes);
    EXPECT_TRUE(D::PlayableEquals(last, nullptr));
    EXPECT_EQ(Raised([&] { last->get_inputCount(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    // A released twin's own release touches nothing.
    last->Dispose();
    // The first twin was let go by its own Dispose, not by the node, and still raises in the same
    // way.
    EXPECT_EQ(Raised([&] { twin->get_time(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
}

// On an animator playing a controller, the entered state's long-form hook gets the controller
// node's twin, the same on the next message. The script disposing of it leaves the animator
// playing: the node stays, the next message still comes with a new twin. Destroying the animator
// leaves the twin equal to null, its calls raising.
TEST_F(StateMachineBehaviourTest, AnAnimatorsHooksGetItsControllerPlayableUntilTheAnimatorGoes)
{
    namespace D = MirelEngine::Experimental::Director;
    MonoBehaviour& reader = MakeBehaviour<PlayableReader>();
    veltrin::memory::ChainedAllocator allocator;
    StoredController stored;
    stored.m_Controller = animationbaker::BuildController(allocator);
    const veltrin::animation::StateMachineConstant& machine = *stored.m_Controller->m_StateMachineArray[0];
    // State 1 is the one entered and state 0 the one left, so the machine needs at least two.
    ASSERT_GE(machine.m_StateConstantCount, 2u);
    const uint32_t entered = machine.m_StateConstantArray[1]->m_FullPathID;
    stored.m_Behaviours = {StateMachineBehaviourReference(reader.GetInstanceID())};
    // Ties the entered state to the reader: its full path id leads to a range over the single
    // index entry, whose value 0 picks the sole element of m_Behaviours.
    const std::pair<StateKey, StateRange> range{StateKey{entered, 0}, StateRange{0, 1}};
    // The address of one pair and the address after it form a valid range of one element.
    stored.m_Description.m_StateMachineBehaviourRanges.assign(&range, &range + 1);
    stored.m_Description.m_StateMachineBehaviourIndices = {0};
    auto* controller =
        static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(controller, nullptr);
    LoadStoredController(stored, *controller, allocator);

    ::GameObject& animated = CreateGameObjectFromScript("Animated");
    Ref<MirelEngine::GameObject> owner = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&animated));
    ASSERT_FALSE(SR::RefCast<ScriptAnimator>(owner->AddComponent(SR::TypeOf<ScriptAnimator>())).IsNull());
    auto* animator = animated.QueryComponent<::Animator>();
    ASSERT_NE(animator, nullptr);
    animator->SetRuntimeAnimatorController(controller);
    // Comes after the controller is set; the asserts that follow make sure it left bindings and a
    // controller node with behaviours to send messages to.
    animator->Prepare();
    ASSERT_TRUE(animator->HasBindings());
    AnimatorControllerPlayable* node = animator->GetControllerPlayable();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->HasBehaviours());
    // The node is added only when the list is empty, so it cannot stand there twice.
    if (animator->GetControllerPlayables().empty())
        animator->GetControllerPlayables().push_back(node);
    // Both references point into the node's own data and die with the animator, so enter must not
    // be called after the animated object is destroyed.
    veltrin::animation::StateMachineOutput& output = *node->GetControllerWorkspace()->m_StateMachineOutputs[0];
    veltrin::animation::StateMachineMemory& memory = *node->GetControllerMemory()->m_StateMachineMemory[0];
    const auto enter = [&]() -> Ref<ScriptPlayable> {
        Received() = nullptr;
        // Sets up by hand a change from state 0, marked as leaving, to state 1, marked as
        // entering. The fields are written before every send, so each message starts from the same
        // state whatever the last one left behind.
        memory.m_ExitStateIndex = 0;
        memory.m_CurrentStateIndex = 1;
        output.m_CurrentStateEventMode = veltrin::animation::kStateEventModeLeaving;
        output.m_NextStateEventMode = veltrin::animation::kStateEventModeEntering;
        EXPECT_TRUE(SendStateMachineBehaviourMessages(*animator, kOnStateEnter));
        return Received();
    };

    Ref<ScriptPlayable> twin = enter();
    ASSERT_FALSE(twin.IsNull());
    EXPECT_EQ(enter().Get(), twin.Get());
    // The count comes from the node because the built controller, not this test, decides how many
    // inputs there are.
    const std::string inputs = "inputs " + std::to_string(node->GetInputCount());
    EXPECT_EQ(Calls(), (Strings{inputs, inputs}));

    twin->Dispose();
    ASSERT_NE(GetDirectorManager(), nullptr);
    GetDirectorManager()->ProcessStage(kStageAfterUpdate);
    EXPECT_TRUE(D::PlayableEquals(twin, nullptr));
    EXPECT_EQ(animator->GetControllerPlayable(), node);
    EXPECT_TRUE(animator->HasBindings());
    Ref<ScriptPlayable> next = enter();
    ASSERT_FALSE(next.IsNull());
    EXPECT_NE(next.Get(), twin.Get());
    EXPECT_EQ(next->get_inputCount(), node->GetInputCount());

    // Destroyed here and therefore never put into m_Made; the twin held in next has to outlive the
    // animator for the checks below.
    DestroyObjectHighLevel(&animated);
    EXPECT_TRUE(D::PlayableEquals(next, nullptr));
    EXPECT_EQ(Raised([&] { next->get_inputCount(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    // The controller goes last, after the animator that was playing it.
    DestroySingleObject(controller);
}
} // namespace state_machine_behaviour_tests

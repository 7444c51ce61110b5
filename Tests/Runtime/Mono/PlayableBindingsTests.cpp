/*
 * Tests the script calls on playables, the nodes of a graph run by the director manager, through a
 * small managed holder class whose pointer field carries a handle. The fixture registers the class
 * and the calls once, then makes a director for each test and destroys it after the playables are
 * released. The tests follow a handle from creation to staleness, connect and disconnect ports,
 * and check what a holder without a playable raises. Each holder is kept alive by a GC handle from
 * its creation until TearDown.
 */
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Mono/InternalCalls/Animation/PlayableBindings.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace playable_bindings_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

// The managed playable: its pointer field comes first.
class PlayableHolder : public System::Object
{
    // No field may be declared ahead of m_Ptr: the pointer holder functions find the handle by its
    // position, not by its name.
    MIREL_CLASS(PlayableHolder, System::Object, "MirelEngine", "TestPlayableHolder")
    MIREL_FIELD(System::IntPtr, m_Ptr);
};

// These names carry no parameter list, unlike a full signature. The joined string is a temporary
// that lasts to the end of its full expression, long enough for the lookup.
const std::string kPrefix = "MirelEngine.Experimental.Director.Playable::";
// What a receiver call raises when its handle leads to no playable, whether the field is null or
// the handle is stale.
const auto kGetRef = Exception("NullReferenceException", "GetRef");

class PlayableBindings : public testing::Test
{
protected:
    // The order matters: the runtime must exist before a class can be registered in its core
    // image, and the calls must be registered before they are looked up. The static local keeps
    // registration to once per process, while the director is new for each test.
    void SetUp() override
    {
        BridgeTests::EnsureBridgeTestRuntime();
        static const bool registered = [] {
            SR::RegisterClass<PlayableHolder>(SR::RuntimeApiGetCoreImage());
            RegisterPlayableBindings();
            return true;
        }();
        (void)registered;
        CreateDirectorManager();
        m_Instantiate = Call<void(ManagedObject*)>((kPrefix + "InstantiateEnginePlayable").c_str());
        m_Release = Call<void(ManagedObject*)>((kPrefix + "ReleaseEnginePlayable").c_str());
    }
    void TearDown() override
    {
        // The target is read before its handle is freed, and the director goes last, since
        // released playables are destroyed by it. A holder that a test has already released has a
        // null field, for which another release does nothing.
        for (ScriptingGCHandle handle : m_Holders)
        {
            m_Release(ScriptingGCHandleGetTarget(handle));
            ScriptingGCHandleFree(handle);
        }
        DestroyDirectorManager();
    }
    ManagedObject* NewPlayable(bool instantiate = true)
    {
        ManagedObject* holder = ScriptingObjectNew(PlayableHolder::StaticClass());
        // The tests keep only raw pointers, so this handle is what stops a collection from taking
        // the holder. It is made before the native playable is created, which covers that call as
        // well.
        m_Holders.push_back(ScriptingGCHandleNew(holder));
        if (instantiate)
            m_Instantiate(holder);
        return holder;
    }

    void (*m_Instantiate)(ManagedObject*) = nullptr;
    void (*m_Release)(ManagedObject*) = nullptr;
    std::vector<ScriptingGCHandle> m_Holders;
};
} // namespace

TEST_F(PlayableBindings, ScriptsKnowPlayablesByAVersionedHandleNotAnAddress)
{
    auto* uniqueId = Call<intptr_t(ManagedObject*)>((kPrefix + "GetUniqueIDInternal").c_str());
    ManagedObject* twin = NewPlayable();
    // The field holds the handle's bits in pointer form. It must go through ResolvePlayableHandle
    // and cannot be dereferenced.
    const uintptr_t field = reinterpret_cast<uintptr_t>(GetPointerHolderField(twin));
    Playable* playable = ResolvePlayableHandle(PlayableHandle(field));
    ASSERT_NE(playable, nullptr);
    EXPECT_EQ(playable->GetManagedTwin(), twin);
    EXPECT_EQ(uintptr_t(uniqueId(twin)), field);
    EXPECT_NE(field, reinterpret_cast<uintptr_t>(playable));

    // Released: the twin forgets it, and the director destroys it at its next stage.
    m_Release(twin);
    EXPECT_EQ(GetPointerHolderField(twin), nullptr);
    // Release only queues the destruction, so the stage has to run before the old handle can be
    // expected to resolve to null.
    GetDirectorManager()->ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(ResolvePlayableHandle(PlayableHandle(field)), nullptr);
    // A stale handle written back into a twin reaches nothing.
    SetPointerHolderField(twin, reinterpret_cast<void*>(field));
    EXPECT_EQ(Raised([&] { uniqueId(twin); }), kGetRef);
    // Cleared again so that TearDown's release meets an empty field rather than the stale handle.
    SetPointerHolderField(twin, nullptr);
}

TEST_F(PlayableBindings, ConnectWeightAndPortsThroughTheCalls)
{
    auto* connect = Call<int32_t(ManagedObject*, ManagedObject*, int32_t, int32_t)>((kPrefix + "ConnectInternal").c_str());
    auto* disconnect = Call<void(ManagedObject*, int32_t)>((kPrefix + "DisconnectInternal").c_str());
    auto* inputCount = Call<int32_t(ManagedObject*)>((kPrefix + "get_inputCount").c_str());
    auto* outputCount = Call<int32_t(ManagedObject*)>((kPrefix + "get_outputCount").c_str());
    auto* getInput = Call<ManagedObject*(ManagedObject*, int32_t)>((kPrefix + "GetInput").c_str());
    auto* getOutput = Call<ManagedObject*(ManagedObject*, int32_t)>((kPrefix + "GetOutput").c_str());
    auto* setWeight = Call<int32_t(ManagedObject*, int32_t, float)>((kPrefix + "SetInputWeightInternal").c_str());
    auto* getWeight = Call<float(ManagedObject*, int32_t)>((kPrefix + "GetInputWeightInternal").c_str());
    auto* getInputs = Call<ScriptingArray*(ManagedObject*)>((kPrefix + "GetInputs").c_str());
    auto* setState = Call<void(ManagedObject*, int32_t)>((kPrefix + "set_state").c_str());
    auto* getState = Call<int32_t(ManagedObject*)>((kPrefix + "get_state").c_str());
    auto* clear = Call<void(ManagedObject*)>((kPrefix + "ClearInputs").c_str());

    ManagedObject* root = NewPlayable();
    ManagedObject* input = NewPlayable();
    ManagedObject* other = NewPlayable();
    EXPECT_EQ(inputCount(root), 0);
    EXPECT_EQ(outputCount(root), 1);
    EXPECT_EQ(getOutput(root, 0), nullptr);
    // The arguments are source, target, output port and input port, and -1 lets the call choose
    // the port. Here the source's output 0 is joined to a first input on the root.
    EXPECT_TRUE(connect(input, root, -1, -1));
    EXPECT_EQ(getInput(root, 0), input);
    EXPECT_EQ(getOutput(input, 0), root);
    {
        LogCapture log;
        // Naming output 0 explicitly fails because it already leads to the root, and the reason is
        // logged rather than raised.
        EXPECT_FALSE(connect(input, other, 0, -1));
        EXPECT_NE(log.Text().find("Cannot connect output 0, it is already connected"), std::string::npos);
        // And the reverse would close a cycle.
        EXPECT_FALSE(connect(root, input, -1, -1));
        // The refused connection has not left an empty input port behind.
        EXPECT_EQ(inputCount(input), 0);
    }
    // The call reports success for a negative weight, yet the weight reads 1 afterwards. A port
    // that does not exist reads as -1 instead of raising.
    EXPECT_TRUE(setWeight(root, 0, -0.5f));
    EXPECT_EQ(getWeight(root, 0), 1.0f);
    EXPECT_EQ(getWeight(root, 99), -1.0f);
    ScriptingArray* inputs = getInputs(root);
    ASSERT_EQ(GetScriptingArrayLength(inputs), 1);
    EXPECT_EQ(ScriptingArrayGetObject(inputs, 0), input);
    // The state is set on the root and read from its input, so it has to travel down the
    // connection.
    setState(root, 0);
    EXPECT_EQ(getState(input), 0);
    // A null target or a released one connects and disconnects nothing, without a receiver check.
    disconnect(nullptr, 0);
    EXPECT_TRUE(connect(nullptr, other, -1, -1));
    // Ports into a results list, empty ones as null.
    ManagedObject* second = NewPlayable();
    // Input 0 is still taken, so the second playable lands on input 1. Disconnecting input 0 then
    // empties that port without removing it or moving the other one down.
    EXPECT_TRUE(connect(second, root, -1, -1));
    disconnect(root, 0);
    EXPECT_EQ(getInput(root, 0), nullptr);
    auto* fill = Call<void(ManagedObject*, ManagedObject*)>((kPrefix + "GetInputsInternal").c_str());
    // Filled beforehand with three stale entries, so the call must both overwrite them and shrink
    // the list to the two ports.
    auto* list = SR::New<System::Collections::Generic::List<SR::Ref<System::Object>>>();
    list->Add(SR::Ref<System::Object>(static_cast<System::Object*>(root)));
    list->Add(SR::Ref<System::Object>(static_cast<System::Object*>(root)));
    list->Add(SR::Ref<System::Object>(static_cast<System::Object*>(root)));
    fill(root, list);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0).Get(), nullptr);
    EXPECT_EQ(list->get_Item(1).Get(), second);
    // Clearing takes the output ports along with the inputs: the root began with one output and
    // ends with none.
    clear(root);
    EXPECT_EQ(inputCount(root), 0);
    EXPECT_EQ(outputCount(root), 0);
}

TEST_F(PlayableBindings, EveryReceiverCallOfAMissingPlayableRaisesGetRef)
{
    using Caller = std::function<void(ManagedObject*)>;
    // Each entry looks its call up with its own signature and passes ordinary arguments, so the
    // missing playable is the only cause for an exception.
    const std::vector<std::pair<std::string, Caller>> calls = {
        {"GetUniqueIDInternal", [](ManagedObject* p) { Call<intptr_t(ManagedObject*)>((kPrefix + "GetUniqueIDInternal").c_str())(p); }},
        {"SetInputWeightInternal", [](ManagedObject* p) { Call<int32_t(ManagedObject*, int32_t, float)>((kPrefix + "SetInputWeightInternal").c_str())(p, 0, 1.0f); }},
        {"GetInputWeightInternal", [](ManagedObject* p) { Call<float(ManagedObject*, int32_t)>((kPrefix + "GetInputWeightInternal").c_str())(p, 0); }},
        {"get_time", [](ManagedObject* p) { Call<double(ManagedObject*)>((kPrefix + "get_time").c_str())(p); }},
        {"set_time", [](ManagedObject* p) { Call<void(ManagedObject*, double)>((kPrefix + "set_time").c_str())(p, 1.0); }},
        {"get_state", [](ManagedObject* p) { Call<int32_t(ManagedObject*)>((kPrefix + "get_state").c_str())(p); }},
        {"set_state", [](ManagedObject* p) { Call<void(ManagedObject*, int32_t)>((kPrefix + "set_state").c_str())(p, 1); }},
        {"get_inputCount", [](ManagedObject* p) { Call<int32_t(ManagedObject*)>((kPrefix + "get_inputCount").c_str())(p); }},
        {"get_outputCount", [](ManagedObject* p) { Call<int32_t(ManagedObject*)>((kPrefix + "get_outputCount").c_str())(p); }},
        {"GetInput", [](ManagedObject* p) { Call<ManagedObject*(ManagedObject*, int32_t)>((kPrefix + "GetInput").c_str())(p, 0); }},
        {"GetOutput", [](ManagedObject* p) { Call<ManagedObject*(ManagedObject*, int32_t)>((kPrefix + "GetOutput").c_str())(p, 0); }},
        {"GetInputs", [](ManagedObject* p) { Call<ScriptingArray*(ManagedObject*)>((kPrefix + "GetInputs").c_str())(p); }},
        {"GetOutputs", [](ManagedObject* p) { Call<ScriptingArray*(ManagedObject*)>((kPrefix + "GetOutputs").c_str())(p); }},
        {"ClearInputs", [](ManagedObject* p) { Call<void(ManagedObject*)>((kPrefix + "ClearInputs").c_str())(p); }},
    };
    // The holder was never instantiated, so its pointer field is still null.
    ManagedObject* neverMade = NewPlayable(false);
    for (const auto& entry : calls)
    {
        SCOPED_TRACE(entry.first);
        const Caller& call = entry.second;
        EXPECT_EQ(Raised([&] { call(neverMade); }), kGetRef);
    }
    // Releasing one that was never made does nothing; the id counter needs no receiver.
    m_Release(neverMade);
    EXPECT_GT(Call<int32_t()>((kPrefix + "GenerateUniqueId").c_str())(), 0);

    // The results list is checked before the receiver.
    for (const char* name : {"GetInputsInternal", "GetOutputsInternal"})
    {
        auto* fill = Call<void(ManagedObject*, ManagedObject*)>((kPrefix + name).c_str());
        EXPECT_EQ(Raised([&] { fill(neverMade, nullptr); }),
                  Exception("ArgumentException", "The results list cannot be null"));
        // The second argument is not a list at all, only something other than null. That is
        // enough, because the receiver check raises before the list is used.
        EXPECT_EQ(Raised([&] { fill(neverMade, neverMade); }), kGetRef);
    }
}
} // namespace playable_bindings_tests

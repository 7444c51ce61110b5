/*
 * Runs script playables through connecting, port access, release and hook dispatch, and checks the
 * answers against the native nodes behind them. A test gets its playables from the fixture's Make,
 * which also remembers them; TearDown disposes them and then runs the director's after-update
 * stage, where released nodes are destroyed. NativeOf crosses from a script object to its node
 * through the stored handle. The recording class and the tests share one process-wide list of hook
 * calls, emptied before each test, so the order of calls can be compared as plain strings.
 */
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Animation/Director/Playable.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace playable_script_api_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace D = MirelEngine::Experimental::Director;
using script_api_test::Raised;
using SR::Ref;
using Strings = std::vector<std::string>;

// The hooks run on script objects that know nothing of the fixture, so they write to this
// function-local static, which the tests read back.
Strings& Hooks()
{
    static Strings hooks;
    return hooks;
}

// Overrides every hook and writes down what the director handed it.
class RecordingMixer : public D::Playable
{
    MIREL_CLASS(RecordingMixer, D::Playable, "Game", "RecordingMixer")
    void PrepareFrame(D::FrameData info) override
    {
        // std::to_string prints a floating value with six decimals, so frame 7 at time 2.0 is
        // written as "prepare 7 2.000000". Expected strings must use that form.
        Hooks().push_back("prepare " + std::to_string(info.get_frameId()) + " " + std::to_string(info.get_time()));
    }
    void ProcessFrame(D::FrameData info, Ref<System::Object> playerData) override
    {
        Hooks().push_back("process " + std::to_string(info.get_timeScale()) +
                          (playerData.IsNull() ? " none" : " data"));
    }
    void OnSetTime(float localTime) override { Hooks().push_back("time " + std::to_string(localTime)); }
    void OnSetPlayState(D::PlayState state) override { Hooks().push_back("state " + std::to_string(int(state))); }
    // The overrides are listed here as well as declared. QuietPlayable lists none, and its node is
    // expected to report a callbacks index of -1.
    MIREL_METHOD(PrepareFrame)
    MIREL_METHOD(ProcessFrame)
    MIREL_METHOD(OnSetTime)
    MIREL_METHOD(OnSetPlayState)
};

// Overrides nothing: the director remembers it as having no hooks.
class QuietPlayable : public D::Playable
{
    MIREL_CLASS(QuietPlayable, D::Playable, "Game", "QuietPlayable")
};

// Passed by address to RuntimeApiRegisterAssembly; a new test class has to be added here too.
void RegisterPlayableTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<RecordingMixer>(image);
    SR::RegisterClass<QuietPlayable>(image);
}

::Playable* NativeOf(D::Playable* playable)
{
    // The script object keeps its handle in a pointer-shaped field, so the bits are turned back
    // into an integer before the handle is resolved. The playable itself must not be null, as it
    // is dereferenced here.
    return ResolvePlayableHandle(PlayableHandle(reinterpret_cast<uintptr_t>(playable->m_Ptr.value)));
}

class PlayableScriptApiTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static initialiser runs once per process, so the assembly is not registered a second
        // time when the suite is set up again, as with repeated runs.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIPlayableTests.dll", &RegisterPlayableTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIPlayableTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so tests use the director
        // without checking it again.
        ASSERT_NE(GetDirectorManager(), nullptr);
        Hooks().clear();
    }
    void TearDown() override
    {
        // A test may already have disposed some of these; a second Dispose does nothing.
        for (const Ref<D::Playable>& playable : m_Made)
            playable->Dispose();
        m_Made.clear();
        // Dispose alone leaves the native nodes to this stage. Without it they would still be
        // waiting when the next test starts.
        GetDirectorManager()->ProcessStage(kStageAfterUpdate);
    }
    // T must derive from D::Playable, because the reference is also stored as one for TearDown.
    template <class T = D::Playable>
    Ref<T> Make()
    {
        Ref<T> playable = SR::New<T>();
        m_Made.push_back(Ref<D::Playable>(playable.Get()));
        return playable;
    }

    Mirel::ScriptRuntime::TracedVector<Ref<D::Playable>> m_Made;
};

const auto kNullReference = std::string("NullReferenceException");
const auto kIndexOutOfRange = std::string("IndexOutOfRangeException");
} // namespace

TEST_F(PlayableScriptApiTest, TwoConnectedPlayablesReportTheirPorts)
{
    // A new playable starts with no inputs and one output. Each Connect with an open target port
    // appends an input, so the mixer's count goes from 0 to 2 while its output count stays at 1.
    Ref<D::Playable> mixer = Make();
    Ref<D::Playable> clip = Make();
    Ref<D::Playable> second = Make();
    EXPECT_EQ(mixer->get_inputCount(), 0);
    EXPECT_EQ(clip->get_outputCount(), 1);
    EXPECT_TRUE(D::Playable::Connect(clip, mixer));
    // The source's output 0 exists, though it has no inputs.
    EXPECT_TRUE(D::Playable::Connect(second, mixer, 0, -1));

    EXPECT_EQ(mixer->get_inputCount(), 2);
    EXPECT_TRUE(D::PlayableEquals(mixer->GetInput(0), clip));
    EXPECT_TRUE(D::PlayableEquals(mixer->GetInput(1), second));
    EXPECT_TRUE(D::PlayableEquals(clip->GetOutput(0), mixer));
    Ref<D::Playable::PlayableArray> inputs = mixer->GetInputs();
    ASSERT_EQ(inputs->GetLength(), 2);
    // Comparing the raw pointers demands the very same script object, which is stricter than
    // PlayableEquals.
    EXPECT_EQ((*inputs)[0].Get(), clip.Get());
    // An unconnected output still takes a slot: the array has length 1 and its entry is null.
    EXPECT_EQ(mixer->GetOutputs()->GetLength(), 1);
    EXPECT_TRUE(mixer->GetOutputs()->operator[](0).IsNull());
    auto list = SR::New<D::Playable::PlayableList>();
    // The mixer is put in first to show that the list is replaced, not appended to: the count is 1
    // after GetOutputs, not 2, and 2 after GetInputs, not 3.
    list->Add(mixer);
    clip->GetOutputs(Ref<D::Playable::PlayableList>(list));
    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_EQ(list->get_Item(0).Get(), mixer.Get());
    mixer->GetInputs(Ref<D::Playable::PlayableList>(list));
    EXPECT_EQ(list->get_Count(), 2);

    // Out of range and empty ports answer null, never raise.
    for (int32_t port : {-1, 2, 99})
    {
        EXPECT_TRUE(mixer->GetInput(port).IsNull()) << port;
        EXPECT_TRUE(mixer->GetOutput(port).IsNull()) << port;
    }
    mixer->SetInputWeight(1, 0.25f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.25f);
    // A negative weight is ignored without an exception, so the earlier 0.25 stays.
    mixer->SetInputWeight(1, -2.0f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.25f);
    mixer->set_state(D::PlayState::Paused);
    EXPECT_EQ(mixer->get_state(), D::PlayState::Paused);

    // Disconnect empties both ends of the link but keeps the input slot, so the second playable
    // stays at index 1. ClearInputs below removes the slots themselves.
    D::Playable::Disconnect(mixer, 0);
    EXPECT_TRUE(mixer->GetInput(0).IsNull());
    EXPECT_TRUE(clip->GetOutput(0).IsNull());
    EXPECT_TRUE(D::PlayableEquals(mixer->GetInput(1), second));
    mixer->ClearInputs();
    EXPECT_EQ(mixer->get_inputCount(), 0);
}

// For Connect, -1 means any port, while Disconnect and the weight calls treat it as out of range.
// With one input connected, index 1 is the first bad one.
TEST_F(PlayableScriptApiTest, PortsAreCheckedBeforeAnyNativeCall)
{
    Ref<D::Playable> mixer = Make();
    Ref<D::Playable> clip = Make();
    ASSERT_TRUE(D::Playable::Connect(clip, mixer));
    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::string exception;
        // Each fragment must occur in the message; an empty list checks the exception type alone.
        Strings inMessage;
    };
    const Case cases[] = {
        {"weight at -1", [&] { mixer->SetInputWeight(-1, 0.5f); }, kIndexOutOfRange, {}},
        {"weight at the count", [&] { mixer->SetInputWeight(1, 0.5f); }, kIndexOutOfRange, {"1", "1 inputs"}},
        {"read weight past the end", [&] { mixer->GetInputWeight(5); }, kIndexOutOfRange, {"5", "1 inputs"}},
        {"disconnect any", [&] { D::Playable::Disconnect(mixer, -1); }, kIndexOutOfRange, {}},
        {"disconnect past the end", [&] { D::Playable::Disconnect(mixer, 1); }, kIndexOutOfRange, {"1"}},
        {"source output past the end",
         [&] { D::Playable::Connect(clip, mixer, 1, -1); },
         kIndexOutOfRange,
         {"1 outputs"}},
        {"target input past the end", [&] { D::Playable::Connect(clip, mixer, -1, 3); }, kIndexOutOfRange, {"3"}},
        {"negative source port", [&] { D::Playable::Connect(clip, mixer, -2, -1); }, kIndexOutOfRange, {}},
        {"null source", [&] { D::Playable::Connect(nullptr, mixer); }, kNullReference, {"'source'"}},
        {"null target reference", [&] { D::Playable::Connect(clip, nullptr); }, kNullReference, {}},
        {"null disconnect target", [&] { D::Playable::Disconnect(nullptr, 0); }, kNullReference, {"'target'"}},
        {"null results list", [&] { mixer->GetInputs(Ref<D::Playable::PlayableList>()); }, kNullReference, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Raised gives the exception's type name first and its message second.
        const auto raised = Raised(c.call);
        EXPECT_EQ(raised.first, c.exception) << raised.second;
        for (const std::string& part : c.inMessage)
            EXPECT_NE(raised.second.find(part), std::string::npos) << raised.second;
    }
    // Nothing refused reached the node.
    EXPECT_EQ(mixer->get_inputCount(), 1);
    // 1.0 is the weight the connection started with, as no accepted call has set it.
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_TRUE(D::PlayableEquals(mixer->GetInput(0), clip));
}

// A released handle answers as null and raises from its bound members; the playables it was
// connected to never hand it out again.
TEST_F(PlayableScriptApiTest, AReleasedPlayableAnswersAsInvalid)
{
    Ref<D::Playable> mixer = Make();
    Ref<D::Playable> clip = Make();
    Ref<D::Playable> other = Make();
    EXPECT_TRUE(D::PlayableIsAlive(clip));
    EXPECT_FALSE(D::PlayableEquals(clip, other));
    EXPECT_FALSE(clip->Equals(SR::New<System::Object>()));
    ASSERT_TRUE(D::Playable::Connect(clip, mixer));
    ::Playable* nativeMixer = NativeOf(mixer.Get());
    // Taken before the release, since the hash must stay the same afterwards; otherwise an object
    // already filed under it could no longer be found.
    const int32_t hash = clip->GetHashCode();

    clip->Dispose();
    other->Dispose();
    EXPECT_FALSE(D::PlayableIsAlive(clip));
    EXPECT_TRUE(D::PlayableEquals(clip, nullptr));
    // Both handles are released by now, and two released playables count as equal although they
    // were different nodes before.
    EXPECT_TRUE(D::PlayableEquals(clip, other));
    EXPECT_TRUE(clip->Equals(nullptr));
    EXPECT_FALSE(D::PlayableEquals(clip, mixer));
    EXPECT_EQ(clip->GetHashCode(), hash);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"time", [&] { clip->get_time(); }},
        {"state", [&] { clip->set_state(D::PlayState::Playing); }},
        {"inputCount", [&] { clip->get_inputCount(); }},
        {"GetOutput", [&] { clip->GetOutput(0); }},
        {"GetInputs", [&] { clip->GetInputs(); }},
        {"weight", [&] { clip->SetInputWeight(0, 1.0f); }},
        {"as a source", [&] { D::Playable::Connect(clip, mixer); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Raised(call).first, kNullReference) << name;
    // Disposing twice, and the finaliser after it, do nothing more.
    clip->Dispose();

    // Once the director destroyed the node, the mixer's input is empty rather than a dangling node.
    GetDirectorManager()->ProcessStage(kStageAfterUpdate);
    // This has to hold before the raw pointer is used again: the stage just run destroys nodes,
    // and the mixer's must not be among them.
    ASSERT_EQ(NativeOf(mixer.Get()), nativeMixer);
    EXPECT_EQ(nativeMixer->GetInput(0), nullptr);
    EXPECT_TRUE(mixer->GetInput(0).IsNull());
    Ref<D::Playable::PlayableArray> inputs = mixer->GetInputs();
    // The mixer keeps its input slot after the source is gone, so the array has one null entry
    // rather than none.
    ASSERT_EQ(inputs->GetLength(), 1);
    EXPECT_TRUE((*inputs)[0].IsNull());
    // A released target takes nothing through the "any" ports.
    EXPECT_TRUE(D::Playable::Connect(mixer, other));
}

TEST_F(PlayableScriptApiTest, APlayableMadeWithoutItsNodeIsNullUntilInstantiated)
{
    // Passing false creates the script object without a native node. It is not made through Make,
    // so TearDown does not dispose it.
    Ref<D::Playable> bare = SR::New<D::Playable>(false);
    Ref<D::Playable> made = Make();
    EXPECT_TRUE(D::PlayableEquals(bare, nullptr));
    EXPECT_NE(bare->GetHashCode(), made->GetHashCode());
    EXPECT_GT(made->GetHashCode(), bare->GetHashCode());
    // The pair compares type and message together; here the whole message is "GetRef".
    EXPECT_EQ(Raised([&] { bare->get_outputCount(); }), std::make_pair(kNullReference, std::string("GetRef")));
}

TEST_F(PlayableScriptApiTest, TheDirectorCallsTheHooksAScriptClassOverrides)
{
    Ref<RecordingMixer> mixer = Make<RecordingMixer>();
    Ref<QuietPlayable> quiet = Make<QuietPlayable>();
    ::Playable* native = NativeOf(mixer.Get());
    ASSERT_NE(native, nullptr);
    // The index tells whether a script class has hooks: -1 for the class without overrides, above
    // 0 for the recording one.
    EXPECT_EQ(NativeOf(quiet.Get())->GetScriptCallbacksIndex(), -1);
    EXPECT_GT(native->GetScriptCallbacksIndex(), 0);

    mixer->set_time(1.5);
    mixer->set_state(D::PlayState::Paused);
    PlayableFrameData frame;
    frame.frameId = 7;
    frame.time = 2.0;
    frame.timeScale = 0.5f;
    native->PrepareFrame(frame);
    // The null player data is what makes the recorded line end in "none".
    native->ProcessFrame(0, frame, nullptr, nullptr);
    // This class has no hook for the time, so the call must add nothing to the list compared next.
    quiet->set_time(3.0);
    // The setters called from script and the frame calls made on the native node land in one list,
    // in call order. Paused has the value 0, hence "state 0".
    EXPECT_EQ(Hooks(), (Strings{"time 1.500000", "state 0", "prepare 7 2.000000", "process 0.500000 none"}));
}
} // namespace playable_script_api_tests

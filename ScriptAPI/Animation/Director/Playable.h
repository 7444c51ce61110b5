#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.Experimental.Director.Playable: the script handle on one node of the director's
// graphs. It makes the native node at construction (unless asked not to) and releases it by
// Dispose or its finaliser; connections, ports and weights are checked here before any native call.
// The director calls the four hooks a script class overrides. A released handle compares equal to
// null, and every bound member raises NullReferenceException ("GetRef") on it. Main thread.
//
//   class Mixer : public MirelEngine::Experimental::Director::Playable
//   {
//       MIREL_CLASS(Mixer, Playable, "Game", "Mixer")
//       void PrepareFrame(FrameData info) override;
//       MIREL_METHOD(PrepareFrame)   // the director finds the overridden hooks by name
//   };
namespace MirelEngine::Experimental::Director
{

// Passed to and from the native node unchanged.
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};
MIREL_ENUM(PlayState, "MirelEngine.Experimental.Director", "PlayState")
MIREL_ENUM_VALUES(PlayState, {"Paused", PlayState::Paused}, {"Playing", PlayState::Playing})

// The clock of the graph a hook runs for, as the director hands it over.
struct FrameData
{
    MIREL_VALUE_TYPE(FrameData, "MirelEngine.Experimental.Director", "FrameData")
    MIREL_FIELD_F(uint32_t, m_FrameID, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(double, m_Time, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
    MIREL_FIELD_F(double, m_LastTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
    MIREL_FIELD_F(float, m_TimeScale, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    uint32_t get_frameId() const { return m_FrameID; }
    double get_time() const { return m_Time; }
    double get_lastTime() const { return m_LastTime; }
    double get_deltaTime() const { return m_Time - m_LastTime; }
    float get_timeScale() const { return m_TimeScale; }
    MIREL_METHOD(get_frameId)
    MIREL_METHOD(get_time)
    MIREL_METHOD(get_lastTime)
    MIREL_METHOD(get_deltaTime)
    MIREL_METHOD(get_timeScale)
};
static_assert(sizeof(FrameData) == 32, "the director's frame record");

class Playable : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Playable, System::Object, "MirelEngine.Experimental.Director", "Playable")

    using PlayableArray = System::TypeArrayOf<Playable>;
    using PlayableList = System::Collections::Generic::List<Ref<Playable>>;

    // -1 stands for any port where a member accepts it.
    static constexpr int32_t kAnyPort = -1;

    Playable();
    explicit Playable(bool createNativePlayable);
    // Releases the native node, then always the base finaliser.
    void Finalize() override;

    // Releases the native node now; the finaliser is not run afterwards.
    void Dispose();

    // Both ports -1: the source's next output into a new input of the target.
    static bool Connect(Ref<Playable> source, Ref<Playable> target);
    // Refuses a null or released source (NullReferenceException) and a port out of range
    // (IndexOutOfRangeException) before the native call; returns what the native connect answers.
    static bool Connect(Ref<Playable> source, Ref<Playable> target, int32_t sourceOutputPort, int32_t targetInputPort);
    // Refuses a null or released target and an input port out of range, -1 included.
    static void Disconnect(Ref<Playable> target, int32_t inputPort);

    // The input port must exist (-1 is refused); a negative weight leaves the weight as it was.
    void SetInputWeight(int32_t inputIndex, float weight);
    float GetInputWeight(int32_t inputIndex);

    double get_time() { return s_GetTime(this); }
    void set_time(double value) { s_SetTime(this, value); }
    PlayState get_state() { return PlayState(s_GetState(this)); }
    void set_state(PlayState value) { s_SetState(this, int32_t(value)); }
    int32_t get_inputCount() { return s_GetInputCount(this); }
    int32_t get_outputCount() { return s_GetOutputCount(this); }
    // Null for a port out of range or an empty one.
    Ref<Playable> GetInput(int32_t inputPort) { return Ref<Playable>::FromObject(s_GetInput(this, inputPort)); }
    Ref<Playable> GetOutput(int32_t outputPort) { return Ref<Playable>::FromObject(s_GetOutput(this, outputPort)); }
    // New arrays of the ports' playables in port order, null for empty ports.
    Ref<PlayableArray> GetInputs() { return Ref<PlayableArray>::FromObject(s_GetInputs(this)); }
    Ref<PlayableArray> GetOutputs() { return Ref<PlayableArray>::FromObject(s_GetOutputs(this)); }
    // The same into the caller's list, which is cleared first; a null list raises
    // NullReferenceException before any native call.
    void GetInputs(Ref<PlayableList> results);
    void GetOutputs(Ref<PlayableList> results);
    void ClearInputs() { s_ClearInputs(this); }

    // The director's hooks, called when a script class overrides them.
    virtual void PrepareFrame(FrameData /*info*/) {}
    virtual void ProcessFrame(FrameData /*info*/, Ref<System::Object> /*playerData*/) {}
    virtual void OnSetTime(float /*localTime*/) {}
    virtual void OnSetPlayState(PlayState /*newState*/) {}

    // Null-like handles (a null reference or a handle without a node) equal each other; two live
    // handles are equal when they hold the same node.
    static bool Compare(Playable* a, Playable* b);
    // Anything that is not a Playable counts as null.
    bool Equals(System::Object* other) override;
    // The unique id given at construction, which stays after the release.
    int32_t GetHashCode() override { return m_UniqueId; }
    bool HasNativePlayable() const { return m_Ptr.value != nullptr; }

    MIREL_METHOD(Dispose)
    MIREL_METHOD_SIG(Connect, bool (*)(Ref<Playable>, Ref<Playable>))
    MIREL_METHOD_SIG(Connect, bool (*)(Ref<Playable>, Ref<Playable>, int32_t, int32_t))
    MIREL_METHOD(Disconnect)
    MIREL_METHOD(SetInputWeight)
    MIREL_METHOD(GetInputWeight)
    MIREL_METHOD(get_time)
    MIREL_METHOD(set_time)
    MIREL_METHOD(get_state)
    MIREL_METHOD(set_state)
    MIREL_METHOD(get_inputCount)
    MIREL_METHOD(get_outputCount)
    MIREL_METHOD(GetInput)
    MIREL_METHOD(GetOutput)
    MIREL_METHOD_SIG(GetInputs, Ref<PlayableArray> (Playable::*)())
    MIREL_METHOD_SIG(GetOutputs, Ref<PlayableArray> (Playable::*)())
    MIREL_METHOD_SIG(GetInputs, void (Playable::*)(Ref<PlayableList>))
    MIREL_METHOD_SIG(GetOutputs, void (Playable::*)(Ref<PlayableList>))
    MIREL_METHOD(ClearInputs)
    MIREL_METHOD(PrepareFrame)
    MIREL_METHOD(ProcessFrame)
    MIREL_METHOD(OnSetTime)
    MIREL_METHOD(OnSetPlayState)

    // The native node's handle; null before creation and after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_UniqueId, Mirel::ScriptRuntime::kFieldPrivate) = 0;

protected:
    // Raises NullReferenceException naming the parameter when the playable compares equal to null.
    static void RequireNotNull(Playable* playable, const char* parameterName);
    // -1 passes when any port is accepted; otherwise the index must be one of this playable's
    // inputs, or IndexOutOfRangeException is raised.
    void CheckInputPort(int32_t index, bool acceptAny);
    // The same against the outputs, for the source of a connection.
    void CheckOutputPort(int32_t index, bool acceptAny);

private:
    void DisposeInternal();
    static bool IsNullLike(const Playable* playable) { return playable == nullptr || !playable->HasNativePlayable(); }

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_GenerateUniqueId, int32_t(), "MirelEngine.Experimental.Director.Playable::GenerateUniqueId()");
    MIREL_BOUND_MEMBER(s_InstantiateEnginePlayable, void(O*),
                       "MirelEngine.Experimental.Director.Playable::InstantiateEnginePlayable()");
    MIREL_BOUND_MEMBER(s_ReleaseEnginePlayable, void(O*),
                       "MirelEngine.Experimental.Director.Playable::ReleaseEnginePlayable()");
    MIREL_BOUND_MEMBER(s_GetUniqueIDInternal, intptr_t(O*),
                       "MirelEngine.Experimental.Director.Playable::GetUniqueIDInternal()");
    MIREL_BOUND_MEMBER(s_ConnectInternal, int32_t(O*, O*, int32_t, int32_t),
                       "MirelEngine.Experimental.Director.Playable::ConnectInternal(MirelEngine.Experimental.Director."
                       "Playable,MirelEngine.Experimental.Director.Playable,System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_DisconnectInternal, void(O*, int32_t),
                       "MirelEngine.Experimental.Director.Playable::DisconnectInternal(MirelEngine.Experimental."
                       "Director.Playable,System.Int32)");
    MIREL_BOUND_MEMBER(
        s_SetInputWeightInternal, int32_t(O*, int32_t, float),
        "MirelEngine.Experimental.Director.Playable::SetInputWeightInternal(System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_GetInputWeightInternal, float(O*, int32_t),
                       "MirelEngine.Experimental.Director.Playable::GetInputWeightInternal(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetTime, double(O*), "MirelEngine.Experimental.Director.Playable::get_time()");
    MIREL_BOUND_MEMBER(s_SetTime, void(O*, double),
                       "MirelEngine.Experimental.Director.Playable::set_time(System.Double)");
    MIREL_BOUND_MEMBER(s_GetState, int32_t(O*), "MirelEngine.Experimental.Director.Playable::get_state()");
    MIREL_BOUND_MEMBER(s_SetState, void(O*, int32_t),
                       "MirelEngine.Experimental.Director.Playable::set_state(MirelEngine.Experimental.Director."
                       "PlayState)");
    MIREL_BOUND_MEMBER(s_GetInput, O*(O*, int32_t),
                       "MirelEngine.Experimental.Director.Playable::GetInput(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetInputs, System::Array*(O*), "MirelEngine.Experimental.Director.Playable::GetInputs()");
    MIREL_BOUND_MEMBER(s_GetOutput, O*(O*, int32_t),
                       "MirelEngine.Experimental.Director.Playable::GetOutput(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetOutputs, System::Array*(O*), "MirelEngine.Experimental.Director.Playable::GetOutputs()");
    MIREL_BOUND_MEMBER(s_GetInputCount, int32_t(O*), "MirelEngine.Experimental.Director.Playable::get_inputCount()");
    MIREL_BOUND_MEMBER(s_GetOutputCount, int32_t(O*), "MirelEngine.Experimental.Director.Playable::get_outputCount()");
    MIREL_BOUND_MEMBER(s_ClearInputs, void(O*), "MirelEngine.Experimental.Director.Playable::ClearInputs()");
    MIREL_BOUND_MEMBER(s_GetInputsInternal, void(O*, O*),
                       "MirelEngine.Experimental.Director.Playable::GetInputsInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetOutputsInternal, void(O*, O*),
                       "MirelEngine.Experimental.Director.Playable::GetOutputsInternal(System.Object)");
};

// The equality operators and the bool conversion of playable references.
inline bool PlayableEquals(Ref<Playable> a, Ref<Playable> b)
{
    return Playable::Compare(a.Get(), b.Get());
}
inline bool PlayableNotEquals(Ref<Playable> a, Ref<Playable> b)
{
    return !PlayableEquals(a, b);
}
inline bool PlayableIsAlive(Ref<Playable> playable)
{
    return PlayableNotEquals(playable, nullptr);
}

} // namespace MirelEngine::Experimental::Director

#pragma once

#include "Kits/Gestures/Finger.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/RaycastHit.h"

// The gesture kit's base record of one gesture: where and when it started and where it is, the
// fingers that make it and the cluster it follows, what lay under its start and lies under it now,
// its recognition state and its phase. Recognisers own their gestures in a pool, create and update
// them; the rest of the game reads them. Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

class GestureRecognizer;

enum class GestureRecognitionState : int32_t
{
    Ready = 0,
    Started = 1,
    InProgress = 2,
    Failed = 3,
    Ended = 4,
};
MIREL_ENUM(GestureRecognitionState, "Kits.Gestures", "GestureRecognitionState")
MIREL_ENUM_VALUES(GestureRecognitionState, {"Ready", GestureRecognitionState::Ready},
                  {"Started", GestureRecognitionState::Started}, {"InProgress", GestureRecognitionState::InProgress},
                  {"Failed", GestureRecognitionState::Failed}, {"Ended", GestureRecognitionState::Ended})

enum class ContinuousGesturePhase : int32_t
{
    None = 0,
    Started = 1,
    Updated = 2,
    Ended = 3,
};
MIREL_ENUM(ContinuousGesturePhase, "Kits.Gestures", "ContinuousGesturePhase")
MIREL_ENUM_VALUES(ContinuousGesturePhase, {"None", ContinuousGesturePhase::None},
                  {"Started", ContinuousGesturePhase::Started}, {"Updated", ContinuousGesturePhase::Updated},
                  {"Ended", ContinuousGesturePhase::Ended})

class Gesture;
using GestureStateChangedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Gesture>)>;

class Gesture : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Gesture, System::Object, "Kits.Gestures", "Gesture")
    // The ids of the fingers, as the game's older readers take them.
    using FingerIdList = System::Collections::Generic::List<int32_t>;
    using FingerList = Kits::Gestures::FingerList;

    // The recognition states the game tests.
    static constexpr int32_t kStateStarted = 1;
    static constexpr int32_t kStateFailed = 3;
    static constexpr int32_t kStateEnded = 4;

    // No start or current position yet, no fingers, Ready.
    Gesture()
    {
        startPosition = MirelEngine::Vector2{0.0f, 0.0f};
        position = MirelEngine::Vector2{0.0f, 0.0f};
        fingers = FingerIdList::New();
        fingerList = FingerList::New();
    }

    MIREL_FIELD(MirelEngine::Vector2, startPosition);
    MIREL_FIELD(MirelEngine::Vector2, position);
    // The ids of the fingers that make the gesture, kept beside the finger records.
    MIREL_FIELD(Ref<FingerIdList>, fingers);
    // A GestureRecognitionState value.
    MIREL_FIELD(int32_t, state) = 0;
    // Read as a flag: non-zero while the state was just entered.
    MIREL_FIELD(int32_t, stateChanged) = 0;
    MIREL_FIELD(int32_t, phase) = 0;
    // The finger cluster followed; 0 for none.
    MIREL_FIELD(int32_t, clusterId) = 0;
    // The owning GestureRecognizer.
    MIREL_FIELD(Ref<MirelEngine::MonoBehaviour>, recognizer);
    MIREL_FIELD(float, startTime) = 0.0f;
    MIREL_FIELD(int32_t, previousState) = 0;
    MIREL_FIELD(Ref<FingerList>, fingerList);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, startSelection);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, selection);
    MIREL_FIELD(MirelEngine::RaycastHit, hit){};
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<Gesture>)>, stateChangedEvent, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Phase() { return phase; }
    MIREL_METHOD(get_Phase)

    GestureRecognitionState get_State() const { return static_cast<GestureRecognitionState>(state); }
    // A new value is stored after the old one goes to PreviousState, then StateChanged is raised;
    // the current value changes nothing.
    void set_State(GestureRecognitionState value);
    GestureRecognitionState get_PreviousState() const { return static_cast<GestureRecognitionState>(previousState); }
    void set_PreviousState(GestureRecognitionState value) { previousState = static_cast<int32_t>(value); }
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)
    MIREL_METHOD(get_PreviousState)
    MIREL_METHOD(set_PreviousState)

    int32_t get_ClusterId() const { return clusterId; }
    void set_ClusterId(int32_t value) { clusterId = value; }
    Ref<GestureRecognizer> get_Recognizer() const;
    void set_Recognizer(Ref<GestureRecognizer> value);
    float get_StartTime() const { return startTime; }
    void set_StartTime(float value) { startTime = value; }
    MirelEngine::Vector2 get_StartPosition() const { return startPosition; }
    void set_StartPosition(MirelEngine::Vector2 value) { startPosition = value; }
    MirelEngine::Vector2 get_Position() const { return position; }
    void set_Position(MirelEngine::Vector2 value) { position = value; }
    Ref<FingerList> get_Fingers() const { return fingerList; }
    void set_Fingers(Ref<FingerList> value) { fingerList = value; }
    Ref<MirelEngine::GameObject> get_StartSelection() const { return startSelection; }
    void set_StartSelection(Ref<MirelEngine::GameObject> value) { startSelection = value; }
    Ref<MirelEngine::GameObject> get_Selection() const { return selection; }
    void set_Selection(Ref<MirelEngine::GameObject> value) { selection = value; }
    MirelEngine::RaycastHit get_Hit() const { return hit; }
    void set_Hit(MirelEngine::RaycastHit value) { hit = value; }
    // Seconds since the gesture began.
    float get_ElapsedTime() const;
    MIREL_METHOD(get_ClusterId)
    MIREL_METHOD(set_ClusterId)
    MIREL_METHOD(get_StartTime)
    MIREL_METHOD(set_StartTime)
    MIREL_METHOD(get_StartPosition)
    MIREL_METHOD(set_StartPosition)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)
    MIREL_METHOD(get_Fingers)
    MIREL_METHOD(set_Fingers)
    MIREL_METHOD(get_StartSelection)
    MIREL_METHOD(set_StartSelection)
    MIREL_METHOD(get_Selection)
    MIREL_METHOD(set_Selection)
    MIREL_METHOD(get_Hit)
    MIREL_METHOD(set_Hit)
    MIREL_METHOD(get_ElapsedTime)

    void add_StateChanged(Ref<GestureStateChangedHandler> handler) { stateChangedEvent += handler.Get(); }
    void remove_StateChanged(Ref<GestureStateChangedHandler> handler) { stateChangedEvent -= handler.Get(); }
    MIREL_METHOD(add_StateChanged)
    MIREL_METHOD(remove_StateChanged)

protected:
    // The phase a state shows; the plain gesture shows none of its own.
    virtual int32_t PhaseOfState(GestureRecognitionState) { return phase; }
};

// A gesture that lasts over many frames: its phase follows the state (started, updated, ended).
class ContinuousGesture : public Gesture
{
    MIREL_CLASS(ContinuousGesture, Gesture, "Kits.Gestures", "ContinuousGesture")

    static ContinuousGesturePhase PhaseOf(GestureRecognitionState state);
    ContinuousGesturePhase get_ContinuousPhase() const { return PhaseOf(get_State()); }
    MIREL_METHOD(get_ContinuousPhase)

protected:
    int32_t PhaseOfState(GestureRecognitionState state) override { return static_cast<int32_t>(PhaseOf(state)); }
};

// The base of the gestures that are recognized once (tap, swipe, long press).
class DiscreteGesture : public Gesture
{
    MIREL_CLASS(DiscreteGesture, Gesture, "Kits.Gestures", "DiscreteGesture")
};

} // namespace Kits::Gestures

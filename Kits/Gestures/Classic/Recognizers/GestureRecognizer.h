#pragma once

#include "Kits/Gestures/Classic/GestureComponent.h"

// What every classic recognizer shares: the state machine and when a finished recognizer returns
// to Ready, the default begin and fail rules with the grace period in which further fingers may
// still land, the game's optional begin predicate and the touch filter that gives a per-finger
// recognizer its one finger. Subclasses say how many fingers they need, what beginning does and
// how a gesture in progress goes on. Main thread only.
namespace ClassicGestures
{

enum class RecognizerState : int32_t
{
    Ready = 0,
    InProgress = 1,
    Failed = 2,
    Recognized = 3,
};
MIREL_ENUM(RecognizerState, "ClassicGestures", "RecognizerState")
MIREL_ENUM_VALUES(RecognizerState, {"Ready", RecognizerState::Ready}, {"InProgress", RecognizerState::InProgress},
                  {"Failed", RecognizerState::Failed}, {"Recognized", RecognizerState::Recognized})

enum class RecognizerResetMode : int32_t
{
    // At the next update after the gesture finished.
    Immediate = 0,
    // When the last finger of the recognizer's list lifts.
    EndOfTouchSequence = 1,
    // When the next touch sequence starts.
    NextTouchSequence = 2,
};
MIREL_ENUM(RecognizerResetMode, "ClassicGestures", "RecognizerResetMode")
MIREL_ENUM_VALUES(RecognizerResetMode, {"Immediate", RecognizerResetMode::Immediate},
                  {"EndOfTouchSequence", RecognizerResetMode::EndOfTouchSequence},
                  {"NextTouchSequence", RecognizerResetMode::NextTouchSequence})

class GestureRecognizer;

// Asked before a gesture may begin; a combined predicate answers with its last handler's result.
using CanBeginPredicate = Mirel::ScriptRuntime::Delegate<bool(Ref<GestureRecognizer>, Ref<IFingerList>)>;

// Narrows the fingers a recognizer sees.
class ITouchFilter
{
    MIREL_INTERFACE(ITouchFilter, "ClassicGestures", "ITouchFilter")
    virtual Ref<IFingerList> FilterTouches(Ref<IFingerList> touches) = 0;
    MIREL_METHOD(FilterTouches)

protected:
    ~ITouchFilter() = default;
};

class GestureRecognizer : public GestureComponent
{
    MIREL_CLASS(GestureRecognizer, GestureComponent, "ClassicGestures", "GestureRecognizer")

    using StateChangedHandler = SourceEventHandler<GestureRecognizer>;

    // How long after the oldest finger went down more fingers may still land, seconds.
    static constexpr float kLandingGraceSeconds = 0.25f;

    MIREL_FIELD_F(RecognizerState, previousState, Mirel::ScriptRuntime::kFieldPrivate) = RecognizerState::Ready;
    MIREL_FIELD_F(RecognizerState, state, Mirel::ScriptRuntime::kFieldPrivate) = RecognizerState::Ready;
    MIREL_FIELD(RecognizerResetMode, resetMode) = RecognizerResetMode::NextTouchSequence;
    // Fingers in the filtered list at the previous update.
    MIREL_FIELD_F(int32_t, lastTouchCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<CanBeginPredicate>, canBeginDelegate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ITouchFilter>, touchFilter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<GestureRecognizer>, OnStateChanged, Mirel::ScriptRuntime::kFieldPrivate);

    RecognizerState get_State() const { return state; }
    RecognizerState get_PreviousState() const { return previousState; }
    bool get_IsActive() const { return state == RecognizerState::InProgress; }
    // No event and no change of the previous state when the state is already newState.
    void SetState(RecognizerState newState);
    Ref<CanBeginPredicate> get_CanBeginDelegate() const { return canBeginDelegate; }
    void set_CanBeginDelegate(Ref<CanBeginPredicate> value) { canBeginDelegate = value; }
    Ref<ITouchFilter> get_TouchFilter() const { return touchFilter; }
    void set_TouchFilter(Ref<ITouchFilter> value) { touchFilter = value; }
    void add_OnStateChanged(Ref<StateChangedHandler> handler) { OnStateChanged += handler.Get(); }
    void remove_OnStateChanged(Ref<StateChangedHandler> handler) { OnStateChanged -= handler.Get(); }
    MIREL_METHOD(get_State)
    MIREL_METHOD(get_PreviousState)
    MIREL_METHOD(get_IsActive)
    MIREL_METHOD(SetState)
    MIREL_METHOD(get_CanBeginDelegate)
    MIREL_METHOD(set_CanBeginDelegate)
    MIREL_METHOD(get_TouchFilter)
    MIREL_METHOD(set_TouchFilter)
    MIREL_METHOD(add_OnStateChanged)
    MIREL_METHOD(remove_OnStateChanged)

    // Back to Ready.
    virtual void Reset();
    virtual void OnTouchSequenceStarted();
    virtual void OnTouchSequenceEnded();
    virtual RecognizerState UpdateReady(Ref<IFingerList> touches);
    virtual bool ShouldFailFromReady(Ref<IFingerList> touches);
    virtual bool CanBegin(Ref<IFingerList> touches);
    virtual bool CheckCanBeginDelegate(Ref<IFingerList> touches);
    virtual int32_t get_RequiredFingerCount() = 0;
    virtual void OnBegin(Ref<IFingerList> touches) = 0;
    virtual RecognizerState OnRecognize(Ref<IFingerList> touches) = 0;
    MIREL_METHOD(Reset)
    MIREL_METHOD(OnTouchSequenceStarted)
    MIREL_METHOD(OnTouchSequenceEnded)
    MIREL_METHOD(UpdateReady)
    MIREL_METHOD(ShouldFailFromReady)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(CheckCanBeginDelegate)
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)

    // The start hook, then Reset.
    void Start() override;
    // One step of the state machine on the filtered list.
    void ProcessTouches(Ref<IFingerList> touches) override;

    // The touches as the filter lets them through; all of them without a filter.
    Ref<IFingerList> FilteredTouches(Ref<IFingerList> touches);

    // Whether the oldest finger of the list went down less than the grace period ago; false for an
    // empty list.
    static bool FingersStillLanding(Ref<IFingerList> touches);
    MIREL_METHOD(FingersStillLanding)
};

} // namespace ClassicGestures

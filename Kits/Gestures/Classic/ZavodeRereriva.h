#pragma once

#include "Kits/Gestures/Classic/Finger.h"
#include "Kits/Gestures/Classic/FingerList.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "Kits/Gestures/Classic/SwipeDirection.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"

// The classic gesture kit's input source and centre: an abstract component whose concrete
// subclasses say, per finger slot, which phase the finger is in and where. Once a frame it brings
// every finger up to date, keeps the list of fingers that are down, fires the fingers' down and up
// events in index order and then announces OnFingersUpdated, on which every detector and recognizer
// does its work. The first enabled instance is the singleton; nothing clears it, and a destroyed
// one counts as none. Main thread only.
namespace ClassicGestures
{

class ZavodeRereriva : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZavodeRereriva, MirelEngine::MonoBehaviour, "ClassicGestures", "ZavodeRereriva")
    using FingerArray = Mirel::ScriptRuntime::ManagedArray<Ref<Finger>>;

    ZavodeRereriva() { touches = FingerList::New(); }

    MIREL_FIELD_F(Ref<FingerArray>, fingers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, touches, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_STATIC_FIELD_F(Ref<ZavodeRereriva>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, OnFingersUpdated, Mirel::ScriptRuntime::kFieldPrivate);

    // The registered singleton, or null (also once the registered one is destroyed).
    static Ref<ZavodeRereriva> get_Instance();
    // The instance's fingers that are down this pass; NullReferenceException without an instance.
    static Ref<FingerList> get_Touches();
    // The instance's finger at index: ArgumentOutOfRangeException outside the array,
    // NullReferenceException without an instance or fingers.
    static Ref<Finger> GetFinger(int32_t index);
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(get_Touches)
    MIREL_METHOD(GetFinger)

    static void add_OnFingersUpdated(Ref<FingersUpdatedEventHandler> handler) { OnFingersUpdated += handler.Get(); }
    static void remove_OnFingersUpdated(Ref<FingersUpdatedEventHandler> handler) { OnFingersUpdated -= handler.Get(); }
    MIREL_METHOD(add_OnFingersUpdated)
    MIREL_METHOD(remove_OnFingersUpdated)

    // The gesture and finger events: add puts the handler last, remove takes out its last match,
    // and Raise calls the handlers in order (nothing without handlers). Handlers of another
    // delegate type do not compile.
#define CLASSIC_GESTURE_EVENT_MEMBERS(Name, Handler, Parameters, Arguments)                                  \
    MIREL_STATIC_FIELD_F(EventOf<Handler>, Name, Mirel::ScriptRuntime::kFieldPrivate);                       \
    static void add_##Name(Ref<Handler> handler) { Name += handler.Get(); }                                  \
    static void remove_##Name(Ref<Handler> handler) { Name -= handler.Get(); }                               \
    MIREL_METHOD(add_##Name)                                                                                 \
    MIREL_METHOD(remove_##Name)                                                                              \
    static void Raise##Name Parameters { Name.Raise Arguments; }
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_EVENT_MEMBERS)
#undef CLASSIC_GESTURE_EVENT_MEMBERS

    // --- Engine messages; subclasses call the base version first ---
    virtual void OnEnable();
    virtual void Start();
    virtual void Update();

    // --- The input source ---
    // How many finger slots the source serves.
    virtual int32_t get_MaxFingers() = 0;
    virtual FingerPhase GetPhase(Ref<Finger> finger) = 0;
    virtual MirelEngine::Vector2 GetPosition(Ref<Finger> finger) = 0;
    // Whether the finger update must run once more this frame (buffered input to replay).
    virtual bool RepeatUpdate() { return false; }
    MIREL_METHOD(get_MaxFingers)
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(RepeatUpdate)

    // --- Direction and angle tests of the recognizers ---
    // Right, Left, Up, Down in that order of testing: the first axis whose dot product with the
    // direction's x and y reaches clamp01(1 - tolerance); the direction is not normalised here.
    static SwipeDirection GetSwipeDirection(MirelEngine::Vector3 direction, float tolerance);
    // False for a null or empty array, and as soon as one finger is not Moved.
    static bool AllFingersMoving(Ref<FingerArray> fingers);
    // The dot product of the two fingers' normalised deltas is below the threshold.
    static bool FingersMovingInOppositeDirections(Ref<Finger> a, Ref<Finger> b, float threshold);
    // Radians, positive counter-clockwise.
    static float SignedAngle(MirelEngine::Vector2 from, MirelEngine::Vector2 to);
    MIREL_METHOD(GetSwipeDirection)
    MIREL_METHOD(AllFingersMoving)
    MIREL_METHOD(FingersMovingInOppositeDirections)
    MIREL_METHOD(SignedAngle)

protected:
    void InitFingers(int32_t count);
    // One pass: every finger's new state, then the down and up events in index order.
    void UpdateFingers();
};

} // namespace ClassicGestures

#pragma once

#include "Kits/Gestures/Finger.h"
#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/FingerEvent.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/InputProvider.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

// The gesture kit's one singleton: it installs the input provider the platform calls for, keeps
// one Finger per provider slot and brings them up to date once a frame, holds the registry of the
// enabled recognizers and the two global events every gesture and finger event passes through,
// and offers the small utilities the recognizers share. Main thread only.
namespace Kits::Gestures
{
class GestureRecognizer;

// Asked before a finger may begin: true lets it.
using GlobalTouchFilter = Mirel::ScriptRuntime::Delegate<bool(int32_t, MirelEngine::Vector2)>;
using GestureEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Gesture>)>;
using FingerEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<FingerEvent>)>;

// Handed to the provider-selection message; a receiver may replace the template.
class InputProviderEvent : public System::Object
{
    MIREL_CLASS(InputProviderEvent, System::Object, "Kits.Gestures", "InputProviderEvent")
    MIREL_FIELD(Ref<InputProvider>, inputProviderPrefab);
};

class ZavodeRereriva : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZavodeRereriva, MirelEngine::MonoBehaviour, "Kits.Gestures", "ZavodeRereriva")
    using FingerArray = Mirel::ScriptRuntime::ManagedArray<Ref<Finger>>;
    using NodeArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Transform>>;
    // The enabled GestureRecognizer components.
    using RecognizerList = System::Collections::Generic::List<Ref<MirelEngine::MonoBehaviour>>;
    using DirectionTable = Mirel::ScriptRuntime::ManagedArray<SwipeDirection>;

    // The message the singleton's object receives before a provider is installed.
    static constexpr const char* kProviderSelectionMessage = "OnSelectInputProvider";
    // The platform values that choose the touch provider.
    static constexpr int32_t kTouchPlatformA = 8;
    static constexpr int32_t kTouchPlatformB = 11;

    // No fingers until a provider is installed.
    ZavodeRereriva()
    {
        fingers = FingerArray::New(0);
        touches = FingerList::New();
    }

    MIREL_FIELD(bool, makePersistent) = true;
    MIREL_FIELD(Ref<InputProvider>, mouseInputProvider);
    MIREL_FIELD(Ref<InputProvider>, touchInputProvider);
    MIREL_FIELD(Ref<FingerClusterManager>, defaultClusterManager);
    MIREL_FIELD_F(Ref<InputProvider>, inputProvider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerArray>, fingers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, touches, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GlobalTouchFilter>, globalTouchFilter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NodeArray>, fingerNodes, Mirel::ScriptRuntime::kFieldPrivate);
    // Finger updates so far: readers of the fingers that keep their own per-frame state key it
    // to this, not to the engine's frame, so the engine's update order cannot leave them behind.
    MIREL_FIELD_F(int32_t, fingerUpdateCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    MIREL_STATIC_FIELD_F(Ref<RecognizerList>, gestureRecognizers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ZavodeRereriva>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DirectionTable>, swipeDirectionTable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<Gesture>)>, OnGestureEvent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerEvent>)>, OnFingerEvent, Mirel::ScriptRuntime::kFieldPrivate);

    // --- The singleton's state, for callers that checked Instance first ---
    static Ref<ZavodeRereriva> get_Instance();
    // The slot's record; none outside 0 .. MaxFingers - 1 or without fingers.
    static Ref<Finger> GetFinger(int32_t index);
    static Ref<IFingerList> get_Touches();
    static Ref<RecognizerList> get_RegisteredGestureRecognizers();
    static void Register(Ref<GestureRecognizer> recognizer);
    static void Unregister(Ref<GestureRecognizer> recognizer);
    static Ref<FingerClusterManager> get_DefaultClusterManager();
    // The kit's one pixel distance scale, kept by GestureScale: the singleton forwards to it.
    static float get_PixelDistanceScale();
    static void set_PixelDistanceScale(float value);
    // pixels times the scale.
    static float GetAdjustedPixelDistance(float pixels);
    static Ref<GlobalTouchFilter> get_GlobalTouchFilter();
    static void set_GlobalTouchFilter(Ref<GlobalTouchFilter> value);
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(GetFinger)
    MIREL_METHOD(get_Touches)
    MIREL_METHOD(get_RegisteredGestureRecognizers)
    MIREL_METHOD(get_DefaultClusterManager)
    MIREL_METHOD(get_PixelDistanceScale)
    MIREL_METHOD(set_PixelDistanceScale)
    MIREL_METHOD(GetAdjustedPixelDistance)
    MIREL_METHOD(get_GlobalTouchFilter)
    MIREL_METHOD(set_GlobalTouchFilter)

    // --- The two global events ---
    static void add_OnGestureEvent(Ref<GestureEventHandler> handler) { OnGestureEvent += handler.Get(); }
    static void remove_OnGestureEvent(Ref<GestureEventHandler> handler) { OnGestureEvent -= handler.Get(); }
    static void add_OnFingerEvent(Ref<FingerEventHandler> handler) { OnFingerEvent += handler.Get(); }
    static void remove_OnFingerEvent(Ref<FingerEventHandler> handler) { OnFingerEvent -= handler.Get(); }
    static void FireEvent(Ref<Gesture> gesture);
    static void FireEvent(Ref<FingerEvent> fingerEvent);
    MIREL_METHOD(add_OnGestureEvent)
    MIREL_METHOD(remove_OnGestureEvent)
    MIREL_METHOD(add_OnFingerEvent)
    MIREL_METHOD(remove_OnFingerEvent)
    MIREL_METHOD_SIG(FireEvent, void (*)(Ref<Gesture>))

    // --- Shared utilities ---
    // The eight-sector direction of the vector; 0 outside the tolerance (0 .. 1) of every axis.
    static SwipeDirection GetSwipeDirection(MirelEngine::Vector2 direction, float tolerance);
    static SwipeDirection GetSwipeDirection(MirelEngine::Vector2 direction) { return GetSwipeDirection(direction, 1.0f); }
    static bool AllFingersMoving(Ref<FingerArray> fingers);
    static bool AllFingersMoving(Ref<Finger> a, Ref<Finger> b) { return a->get_IsMoving() && b->get_IsMoving(); }
    static bool FingersMovedInOppositeDirections(Ref<Finger> a, Ref<Finger> b, float minDot);
    // Radians, counter-clockwise positive.
    static float SignedAngle(MirelEngine::Vector2 from, MirelEngine::Vector2 to);
    static float NormalizeAngle360(float degrees);
    static Ref<MirelEngine::Transform> CreateNode(Ref<System::String> name, Ref<MirelEngine::Transform> parent);
    MIREL_METHOD_SIG(GetSwipeDirection, SwipeDirection (*)(MirelEngine::Vector2, float))
    MIREL_METHOD_SIG(AllFingersMoving, bool (*)(Ref<FingerArray>))
    MIREL_METHOD(FingersMovedInOppositeDirections)
    MIREL_METHOD(SignedAngle)
    MIREL_METHOD(NormalizeAngle360)
    MIREL_METHOD(CreateNode)

    // --- The instance ---
    // The installed provider's slot count; 0 without one.
    int32_t get_MaxFingers();
    int32_t get_FingerUpdateCount() const { return fingerUpdateCount; }
    Ref<InputProvider> get_InputProvider() { return inputProvider; }
    // Replaces any installed provider by a copy of the template under this object, and makes new
    // finger records for its slots. A missing template logs an error and changes nothing.
    void InstallInputProvider(Ref<InputProvider> providerTemplate);
    void CreateFingerNodes();
    bool ShouldProcessTouch(int32_t fingerIndex, MirelEngine::Vector2 position);
    MIREL_METHOD(get_MaxFingers)
    MIREL_METHOD(get_FingerUpdateCount)
    MIREL_METHOD(get_InputProvider)
    MIREL_METHOD(InstallInputProvider)
    MIREL_METHOD(CreateFingerNodes)
    MIREL_METHOD(ShouldProcessTouch)

    void Awake();
    void Start();
    void OnEnable();
    void Update();

private:
    void CheckInit();
    void Init();
    void InitInputProvider();
    void InitFingers(int32_t count);
    void UpdateFingers();
    static Ref<RecognizerList> Registry();
};

} // namespace Kits::Gestures

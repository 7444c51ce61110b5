#pragma once

#include "Kits/Gestures/Classic/DefaultGestures.h"
#include "Kits/Gestures/Classic/Fingers/Finger.h"
#include "Kits/Gestures/Classic/Fingers/FingerList.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "Kits/Gestures/Classic/GestureSettings.h"
#include "Kits/Gestures/Classic/Recognizers/SwipeDirection.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

// The classic gesture kit's input source and centre: an abstract component whose concrete
// subclasses say, per finger slot, which phase the finger is in and where. Once a frame it brings
// every finger up to date, keeps the list of fingers that are down, fires the fingers' down and up
// events in index order and then announces OnFingersUpdated, on which every detector and recognizer
// does its work. The first enabled instance is the singleton; nothing clears it, and a destroyed
// one counts as none. At set-up it makes the default detectors and recognizers, one set per finger
// under a node of the finger's and one global set, and bridges their events to its static events.
// Recognizer copies are placed under those nodes by AddRecognizer, and PickComponent finds a
// component under a screen point through the screen raycaster. Main thread only.
namespace ClassicGestures
{

class ZavodeRereriva : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZavodeRereriva, MirelEngine::MonoBehaviour, "ClassicGestures", "ZavodeRereriva")
    using FingerArray = Mirel::ScriptRuntime::ManagedArray<Ref<Finger>>;
    using NodeArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Transform>>;

    // The child that carries the global default gestures.
    static constexpr const char* kGlobalNodeName = "Global Gestures";

    ZavodeRereriva()
    {
        touches = FingerList::New();
        settings = Mirel::ScriptRuntime::New<GestureSettings>();
    }

    MIREL_FIELD_F(Ref<FingerArray>, fingers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, touches, Mirel::ScriptRuntime::kFieldPrivate);
    // The templates of the default gestures; without them the components keep their own defaults.
    MIREL_FIELD(Ref<GestureDefaults>, defaults);
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, globalNode, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NodeArray>, fingerNodes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<GestureSettings>, settings);
    MIREL_FIELD_F(Ref<ClassicGestures::DefaultGestures>, defaultGestures, Mirel::ScriptRuntime::kFieldPrivate);
    // What PickObject casts through; none picks nothing.
    MIREL_FIELD(Ref<Kits::Gestures::ScreenRaycaster>, raycaster);

    MIREL_STATIC_FIELD_F(Ref<ZavodeRereriva>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, OnFingersUpdated, Mirel::ScriptRuntime::kFieldPrivate);

    // The registered singleton, or null (also once the registered one is destroyed).
    static Ref<ZavodeRereriva> get_Instance();
    // The instance's fingers that are down this pass; NullReferenceException without an instance.
    static Ref<FingerList> get_Touches();
    // The instance's finger at index: ArgumentOutOfRangeException outside the array,
    // NullReferenceException without an instance or fingers.
    static Ref<Finger> GetFinger(int32_t index);
    // The instance's default gestures; NullReferenceException without an instance.
    static Ref<ClassicGestures::DefaultGestures> get_DefaultGestures();
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(get_Touches)
    MIREL_METHOD(GetFinger)
    MIREL_METHOD(get_DefaultGestures)

    // --- The default gestures ---
    // The finger of a recognizer whose touch filter is a SingleFingerList, else null.
    static Ref<Finger> GetRecognizerFinger(Ref<GestureRecognizer> recognizer);
    // A new game object of that name under the parent; its transform.
    static Ref<MirelEngine::Transform> CreateNode(Ref<System::String> name, Ref<MirelEngine::Transform> parent);
    MIREL_METHOD(GetRecognizerFinger)
    MIREL_METHOD(CreateNode)
    // A component of the template's class (or T without a template) under the global node or the
    // finger's node, enabled, starting with the template's settings.
    template <class T>
    Ref<T> CreateGlobalComponent(Ref<T> templateComponent)
    {
        return Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(
            CreateComponentUnder(globalNode, Ref<MirelEngine::Component>(templateComponent.Get()), T::StaticClass()).Get()));
    }
    template <class T>
    Ref<T> CreateFingerComponent(Ref<Finger> finger, Ref<T> templateComponent)
    {
        return Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(
            CreateComponentUnder((*fingerNodes)[finger->get_Index()], Ref<MirelEngine::Component>(templateComponent.Get()),
                                 T::StaticClass())
                .Get()));
    }

    // --- Placing recognizer copies and picking under a point ---
    // A copy of the template under the global node.
    template <class T>
    Ref<T> AddRecognizer(Ref<T> recognizerTemplate)
    {
        return AddRecognizerUnder<T>(recognizerTemplate, globalNode);
    }
    // A copy of the template under the finger's node: IndexOutOfRangeException for a finger
    // outside the nodes.
    template <class T>
    Ref<T> AddRecognizerForFinger(Ref<Finger> finger, Ref<T> recognizerTemplate)
    {
        return AddRecognizerUnder<T>(recognizerTemplate, (*fingerNodes)[finger->get_Index()]);
    }
    // A copy of the template's object under the parent, named exactly as the template (without
    // the engine's copy suffix). NullReferenceException for a null template or a copy that is
    // not a T.
    template <class T>
    Ref<T> AddRecognizerUnder(Ref<T> recognizerTemplate, Ref<MirelEngine::Transform> parent)
    {
        Ref<MirelEngine::Object> copy = CopyOf(Ref<MirelEngine::Object>(recognizerTemplate.Get()));
        Ref<T> recognizer = Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(copy.GetObject()));
        recognizer->get_gameObject()->set_name(recognizerTemplate->get_name());
        recognizer->get_transform()->set_parent(parent);
        return recognizer;
    }
    // The T of the object under the screen point, or none (also without a live raycaster).
    template <class T>
    Ref<T> PickComponent(double x, double y)
    {
        Ref<MirelEngine::GameObject> picked = PickObject(x, y);
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(picked.Get())))
            return nullptr;
        return picked->template GetComponent<T>();
    }
    // The object whose collider the raycaster finds under the screen point; none without a live
    // raycaster or on a miss.
    Ref<MirelEngine::GameObject> PickObject(double x, double y);
    MIREL_METHOD(PickObject)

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
    // Rebuilds the nodes and the default gestures; the previous run's nodes go with their
    // components.
    void InitDefaultGestures();
    // False once a set-up error stopped the set-up.
    bool InitGlobalGestures();
    bool InitZavodeRereriva(Ref<Finger> finger);
    // One pass: every finger's new state, then the down and up events in index order.
    void UpdateFingers();

private:
    // The engine's copy of the original; NullReferenceException for none.
    static Ref<MirelEngine::Object> CopyOf(Ref<MirelEngine::Object> original);
    Ref<MirelEngine::Component> CreateComponentUnder(Ref<MirelEngine::Transform> node,
                                                     Ref<MirelEngine::Component> templateComponent,
                                                     Mirel::ScriptRuntime::RuntimeClass* fallbackClass);

    // The per-finger bridge: made anew for every finger, bound to this source.
    void FingerDownBridge(Ref<Finger> finger);
    void FingerUpBridge(Ref<Finger> finger);
    void StationaryBeginBridge(Ref<FingerEventDetector> detector);
    void StationaryBridge(Ref<FingerEventDetector> detector);
    void StationaryEndBridge(Ref<FingerEventDetector> detector);
    void MoveBeginBridge(Ref<FingerEventDetector> detector);
    void MoveBridge(Ref<FingerEventDetector> detector);
    void MoveEndBridge(Ref<FingerEventDetector> detector);
    void FingerLongPressBridge(Ref<LongPressGestureRecognizer> recognizer);
    void FingerDragBeginBridge(Ref<DragGestureRecognizer> recognizer);
    void FingerDragMoveBridge(Ref<DragGestureRecognizer> recognizer);
    void FingerDragEndBridge(Ref<DragGestureRecognizer> recognizer);
    void FingerTapBridge(Ref<TapGestureRecognizer> recognizer);
    void FingerSwipeBridge(Ref<SwipeGestureRecognizer> recognizer);

public:
    static_assert(__COUNTER__ - kMirelCounterBase < Mirel::ScriptRuntime::kMaxDeclaredMembers,
                  "more members than the class registration reads");
};

} // namespace ClassicGestures

#pragma once

#include "Kits/Gestures/Classic/Input/TouchScreenGestures.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The classic kit's input from the external contact source (TouchInputBridge) when it is
// available, else from the touch screen: the source's finger and pointer events are queued per
// finger and presented one per finger per pass, with further passes in the same frame until the
// queues are empty (RepeatUpdate). ExternalPointerMouseGestures adds the mouse while neither
// touches nor queued events are present. Main thread only.
namespace ClassicGestures
{

// One queued event of the external source: phase 1 began, 2 moved, 3 ended.
class ExternalPointerEvent : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ExternalPointerEvent, System::Object, "ClassicGestures", "ExternalPointerEvent")
    ExternalPointerEvent() = default;
    static Ref<ExternalPointerEvent> New(int32_t phase, MirelEngine::Vector2 position);

    MIREL_FIELD(int32_t, phase) = 0;
    MIREL_FIELD(MirelEngine::Vector2, position){0.0f, 0.0f};
};

class ExternalPointerGestures : public TouchScreenGestures
{
    MIREL_CLASS(ExternalPointerGestures, TouchScreenGestures, "ClassicGestures", "ExternalPointerGestures")
    // First in, first out; the newest is the last, for merging.
    using EventQueue = System::Collections::Generic::List<Ref<ExternalPointerEvent>>;
    using QueueArray = Mirel::ScriptRuntime::ManagedArray<Ref<EventQueue>>;

    static constexpr int32_t kQueueCount = 8;
    static constexpr const char* kSourceAvailable = "External pointer input is available.";
    static constexpr const char* kSourceUnavailable =
        "External pointer input is not available; using the touch screen.";

    MIREL_FIELD_F(Ref<QueueArray>, fingerQueues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<EventQueue>, pointerQueue, Mirel::ScriptRuntime::kFieldPrivate);
    // Read by the game: whether input comes from the external source (as Awake left it).
    MIREL_FIELD(bool, useExternalPointer) = true;
    MIREL_FIELD(bool, mergeMoves) = true;

    void Awake();
    void Start() override;
    void OnEnable() override;
    void OnDisable();
    FingerPhase GetPhase(Ref<Finger> finger) override;
    MirelEngine::Vector2 GetPosition(Ref<Finger> finger) override;
    bool RepeatUpdate() override;
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(RepeatUpdate)

    void OnPointerEvent(int32_t phase, MirelEngine::Vector2 position, float value);
    // An index outside 0 to 7 is the source's error: IndexOutOfRangeException.
    void OnTouchEvent(int32_t phase, int32_t index, MirelEngine::Vector2 position);
    bool TryMerge(Ref<EventQueue> queue, int32_t phase, MirelEngine::Vector2 position);
    // The pointer's queue for finger 0 while it holds events, else the finger's own.
    Ref<EventQueue> GetQueue(int32_t index);
    bool HasExternalEvents();
    MIREL_METHOD(OnPointerEvent)
    MIREL_METHOD(OnTouchEvent)
    MIREL_METHOD(TryMerge)
    MIREL_METHOD(GetQueue)
    MIREL_METHOD(HasExternalEvents)

protected:
    // The external rule, or the touch screen's when the source is not used.
    FingerPhase ExternalPhaseOf(Ref<Finger> finger);
    MirelEngine::Vector2 ExternalPositionOf(Ref<Finger> finger);
};

class ExternalPointerMouseGestures : public ExternalPointerGestures
{
    MIREL_CLASS(ExternalPointerMouseGestures, ExternalPointerGestures, "ClassicGestures",
                "ExternalPointerMouseGestures")

    // Touches were present at the previous phase query.
    MIREL_FIELD_F(bool, touchesSeen, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool HasTouches();
    FingerPhase GetPhase(Ref<Finger> finger) override;
    MirelEngine::Vector2 GetPosition(Ref<Finger> finger) override;
    MIREL_METHOD(HasTouches)
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)
};

} // namespace ClassicGestures

#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The bridge through which a contact source outside the engine's touch table would feed eight
// finger slots and one pointer into the classic gesture kit (ExternalPointerGestures). Nothing
// feeds it on this platform: every refresh leaves it inactive, so the kit falls back to the touch
// screen. What it does own is the translation of a raw contact phase into a consistent down,
// moved, up sequence. All static, set up on first use; main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

// One translated contact event: kind 1 down, 2 moved, 3 up (other kinds pass through unchanged).
class InputEvent : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InputEvent, System::Object, "ClassicGestures", "InputEvent")
    InputEvent() = default;
    static Ref<InputEvent> New(int32_t kind, float x, float y);

    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(MirelEngine::Vector2, position){0.0f, 0.0f};
};

using BridgeFingerEventHandler =
    Mirel::ScriptRuntime::Delegate<void(int32_t kind, int32_t finger, MirelEngine::Vector2 position)>;
using BridgePointerEventHandler =
    Mirel::ScriptRuntime::Delegate<void(int32_t kind, MirelEngine::Vector2 position, float value)>;

class TouchInputBridge final : public System::Object
{
    MIREL_CLASS(TouchInputBridge, System::Object, "ClassicGestures", "TouchInputBridge")
    using BoolArray = Mirel::ScriptRuntime::ManagedArray<bool>;
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using EventList = System::Collections::Generic::List<Ref<InputEvent>>;

    static constexpr int32_t kFingerSlots = 8;
    static constexpr int32_t kSourceCount = 3;
    static constexpr int32_t kDown = 1;
    static constexpr int32_t kMoved = 2;
    static constexpr int32_t kUp = 3;

    // -1 until the first use; every refresh sets 0. Only 1 would count as active.
    MIREL_STATIC_FIELD_F(int32_t, mode, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // Enable flags 0 to 2: false, false, true.
    MIREL_STATIC_FIELD_F(Ref<BoolArray>, sourceEnabled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<BoolArray>, fingerDown, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, pointerPresent, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The events of the last translation, in order.
    MIREL_STATIC_FIELD_F(Ref<EventList>, pendingEvents, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(MirelEngine::Vector2, pointerPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_STATIC_FIELD_F(Ref<PositionArray>, fingerPosition, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t, int32_t, MirelEngine::Vector2)>, FingerEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t, MirelEngine::Vector2, float)>, PointerEvent,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // Log inconsistent phase sequences; log every raised event.
    MIREL_STATIC_FIELD_F(bool, logTranslation, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_STATIC_FIELD_F(bool, logEvents, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Mode 0 (inactive); whether source 0 or 1 is enabled.
    static bool Refresh();
    static bool IsActive();
    // Index 0 to 2, else IndexOutOfRangeException. The setter refreshes only on a change.
    static bool GetSourceEnabled(int32_t index);
    static void SetSourceEnabled(int32_t index, bool value);
    static bool get_logTranslation();
    static void set_logTranslation(bool value);
    static bool get_logEvents();
    static void set_logEvents(bool value);
    // Slot 0 to 7, else IndexOutOfRangeException.
    static bool IsFingerDown(int32_t slot);
    static MirelEngine::Vector2 GetFingerPosition(int32_t slot);
    static bool PointerPresent();
    static MirelEngine::Vector2 GetPointerPosition();
    static void ResetPointer();
    // 1 for a present pointer plus each finger slot that is down.
    static int32_t ContactCount();
    // Replaces the pending events with the consistent sequence for a contact that reports phase at
    // (x, y), having been at (previousX, previousY); down is the contact's down flag, updated.
    static void TranslatePhase(bool& down, int32_t phase, float x, float y, float previousX, float previousY);
    static void RaiseFingerEvent(Ref<InputEvent> event, int32_t finger);
    static void RaisePointerEvent(Ref<InputEvent> event, float value);
    // A handler of another delegate type does not compile.
    static void add_FingerEvent(Ref<BridgeFingerEventHandler> handler);
    static void remove_FingerEvent(Ref<BridgeFingerEventHandler> handler);
    static void add_PointerEvent(Ref<BridgePointerEventHandler> handler);
    static void remove_PointerEvent(Ref<BridgePointerEventHandler> handler);
    MIREL_METHOD(Refresh)
    MIREL_METHOD(IsActive)
    MIREL_METHOD(GetSourceEnabled)
    MIREL_METHOD(SetSourceEnabled)
    MIREL_METHOD(get_logTranslation)
    MIREL_METHOD(set_logTranslation)
    MIREL_METHOD(get_logEvents)
    MIREL_METHOD(set_logEvents)
    MIREL_METHOD(IsFingerDown)
    MIREL_METHOD(GetFingerPosition)
    MIREL_METHOD(PointerPresent)
    MIREL_METHOD(GetPointerPosition)
    MIREL_METHOD(ResetPointer)
    MIREL_METHOD(ContactCount)
    MIREL_METHOD(TranslatePhase)
    MIREL_METHOD(RaiseFingerEvent)
    MIREL_METHOD(RaisePointerEvent)
    MIREL_METHOD(add_FingerEvent)
    MIREL_METHOD(remove_FingerEvent)
    MIREL_METHOD(add_PointerEvent)
    MIREL_METHOD(remove_PointerEvent)

    // Sets up the initial state and refreshes once, on first use (tests call it again after
    // putting the statics back).
    static void EnsureInitialised();
};

} // namespace ClassicGestures

#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// One finger slot of the classic gesture kit: its phase, where it went down and when, where it is
// and how far it has come. The input source (ZavodeRereriva) owns the fingers for its whole life and
// is the only caller of UpdatePhase and PostUpdate; detectors and recognizers only read them.
// Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

enum class FingerPhase : int32_t
{
    None = 0,
    Began = 1,
    Moved = 2,
    Stationary = 3,
    Ended = 4,
};
MIREL_ENUM(FingerPhase, "ClassicGestures", "FingerPhase")
MIREL_ENUM_VALUES(FingerPhase, {"None", FingerPhase::None}, {"Began", FingerPhase::Began},
                  {"Moved", FingerPhase::Moved}, {"Stationary", FingerPhase::Stationary},
                  {"Ended", FingerPhase::Ended})

// The name of a phase as the repair warnings print it.
const char* FingerPhaseName(FingerPhase phase);

class Finger;
using FingerEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Finger>)>;

class Finger : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Finger, System::Object, "ClassicGestures", "Finger")

    // The word before the index in the string form and in the name of the finger's node.
    static constexpr const char* kFingerWord = "Finger";

    Finger() = default;
    static Ref<Finger> New(int32_t index);

    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, wasDown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, isDown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(FingerPhase, phase, Mirel::ScriptRuntime::kFieldPrivate) = FingerPhase::None;
    MIREL_FIELD_F(MirelEngine::Vector2, startPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, position, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, previousPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, deltaPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(float, distanceFromStart, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<Finger>)>, OnDown, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<Finger>)>, OnUp, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Index() const { return index; }
    bool get_WasDown() const { return wasDown; }
    bool get_IsDown() const { return isDown; }
    float get_StartTime() const { return startTime; }
    FingerPhase get_Phase() const { return phase; }
    MirelEngine::Vector2 get_StartPosition() const { return startPosition; }
    MirelEngine::Vector2 get_Position() const { return position; }
    MirelEngine::Vector2 get_PreviousPosition() const { return previousPosition; }
    MirelEngine::Vector2 get_DeltaPosition() const { return deltaPosition; }
    float get_DistanceFromStart() const { return distanceFromStart; }
    MIREL_METHOD(get_Index)
    MIREL_METHOD(get_WasDown)
    MIREL_METHOD(get_IsDown)
    MIREL_METHOD(get_StartTime)
    MIREL_METHOD(get_Phase)
    MIREL_METHOD(get_StartPosition)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(get_PreviousPosition)
    MIREL_METHOD(get_DeltaPosition)
    MIREL_METHOD(get_DistanceFromStart)

    void add_OnDown(Ref<FingerEventHandler> handler) { OnDown += handler.Get(); }
    void remove_OnDown(Ref<FingerEventHandler> handler) { OnDown -= handler.Get(); }
    void add_OnUp(Ref<FingerEventHandler> handler) { OnUp += handler.Get(); }
    void remove_OnUp(Ref<FingerEventHandler> handler) { OnUp -= handler.Get(); }
    MIREL_METHOD(add_OnDown)
    MIREL_METHOD(remove_OnDown)
    MIREL_METHOD(add_OnUp)
    MIREL_METHOD(remove_OnUp)

    // "Finger" and the decimal index.
    Ref<System::String> ToString() override;
    MIREL_METHOD(ToString)

    // Applies the input source's report for this pass, repairing an inconsistent one with a warning
    // (a move without a begin begins, a vanished finger ends, a repeated begin or end is dropped).
    void UpdatePhase(FingerPhase newPhase, MirelEngine::Vector2 pos);
    // Raises OnDown or OnUp when the down state changed since the last PostUpdate.
    void PostUpdate();
    MIREL_METHOD(UpdatePhase)
    MIREL_METHOD(PostUpdate)
};

} // namespace ClassicGestures

#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector2.h"

// The base of the continuous recognizers that follow each of their fingers: one start position and
// one current position per required finger, in screen pixels, allocated at Start. Indexes outside
// the arrays are the caller's error (IndexOutOfRangeException). Main thread only.
namespace ClassicGestures
{

using Vector2Array = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;

class MultiFingerGestureRecognizer : public GestureRecognizer
{
    MIREL_CLASS(MultiFingerGestureRecognizer, GestureRecognizer, "ClassicGestures", "MultiFingerGestureRecognizer")

    MIREL_FIELD_F(Ref<Vector2Array>, StartPositions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Vector2Array>, Positions, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Vector2Array> get_StartPositions() const { return StartPositions; }
    void set_StartPositions(Ref<Vector2Array> value) { StartPositions = value; }
    Ref<Vector2Array> get_Positions() const { return Positions; }
    void set_Positions(Ref<Vector2Array> value) { Positions = value; }
    int32_t get_FingerCount() { return get_RequiredFingerCount(); }
    MirelEngine::Vector2 GetPosition(int32_t index) const { return (*Positions)[index]; }
    MirelEngine::Vector2 GetStartPosition(int32_t index) const { return (*StartPositions)[index]; }
    // Both arrays replaced by new zeroed arrays of count elements.
    void AllocatePositions(int32_t count);
    MIREL_METHOD(get_StartPositions)
    MIREL_METHOD(set_StartPositions)
    MIREL_METHOD(get_Positions)
    MIREL_METHOD(set_Positions)
    MIREL_METHOD(get_FingerCount)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(GetStartPosition)
    MIREL_METHOD(AllocatePositions)

    // The recognizer's start (start hook, then Reset), then the arrays for the required fingers.
    void Start() override;

protected:
    // Every finger of the two in phase Moved.
    static bool BothMoving(const Ref<Finger>& f0, const Ref<Finger>& f1);
    // The two fingers' start and current positions into the arrays.
    void StoreFingerPositions(const Ref<Finger>& f0, const Ref<Finger>& f1);
};

} // namespace ClassicGestures

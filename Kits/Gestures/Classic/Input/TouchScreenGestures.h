#pragma once

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Input/Touch.h"

// The classic kit's input from the touch screen: finger i is the engine's touch with finger id i,
// wherever that touch stands in the frame's touch array; ids outside 0 .. maxFingers - 1 are not
// tracked. TouchScreenMouseGestures adds the mouse while no touch is present. Main thread only.
namespace ClassicGestures
{

class TouchScreenGestures : public ZavodeRereriva
{
    MIREL_CLASS(TouchScreenGestures, ZavodeRereriva, "ClassicGestures", "TouchScreenGestures")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    MIREL_FIELD(int32_t, maxFingers) = 5;
    MIREL_FIELD_F(MirelEngine::Touch, emptyTouch, Mirel::ScriptRuntime::kFieldPrivate){};
    // Per finger: its touch's slot in the engine's touch array, or -1.
    MIREL_FIELD_F(Ref<IndexArray>, fingerToTouch, Mirel::ScriptRuntime::kFieldPrivate);

    void Start() override;
    void Update() override;
    int32_t get_MaxFingers() override { return maxFingers; }
    FingerPhase GetPhase(Ref<Finger> finger) override;
    MirelEngine::Vector2 GetPosition(Ref<Finger> finger) override;
    MIREL_METHOD(get_MaxFingers)
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)

    bool HasTouch(Ref<Finger> finger);
    // The all-zero record for a finger without a touch.
    MirelEngine::Touch GetTouch(Ref<Finger> finger);
    void UpdateFingerToTouchMap();
    MIREL_METHOD(HasTouch)
    MIREL_METHOD(GetTouch)
    MIREL_METHOD(UpdateFingerToTouchMap)

protected:
    // The touch rule: None without a touch, else the touch's phase (Canceled ends).
    FingerPhase TouchPhaseOf(Ref<Finger> finger);
};

class TouchScreenMouseGestures : public TouchScreenGestures
{
    MIREL_CLASS(TouchScreenMouseGestures, TouchScreenGestures, "ClassicGestures", "TouchScreenMouseGestures")

    FingerPhase GetPhase(Ref<Finger> finger) override;
    MirelEngine::Vector2 GetPosition(Ref<Finger> finger) override;
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)
};

} // namespace ClassicGestures

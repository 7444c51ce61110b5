#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Math/Vector2.h"

// Where the gesture kit reads raw input: a fixed number of finger slots, each asked once a frame
// whether it is down and where. The touch provider reads the engine's touches; the mouse provider
// reads the mouse buttons and fakes a two-finger pinch or twist from the scroll axis and keys.
// Positions in screen pixels, origin bottom-left. Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

class InputProvider : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(InputProvider, MirelEngine::MonoBehaviour, "Kits.Gestures", "InputProvider")

    virtual int32_t get_MaxFingers() = 0;
    // A slot outside 0 .. MaxFingers - 1 is not down.
    virtual void GetInputState(int32_t fingerIndex, bool& down, MirelEngine::Vector2& position) = 0;
    MIREL_METHOD(get_MaxFingers)
};

class MouseInputProvider : public InputProvider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MouseInputProvider, InputProvider, "Kits.Gestures", "MouseInputProvider")
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;

    // The input axis the scroll wheel drives.
    static constexpr const char* kScrollAxis = "Mouse ScrollWheel";
    // Emulated fingers never come closer than this, pixels.
    static constexpr float kMinPinchDistance = 5.0f;

    MouseInputProvider();

    MIREL_FIELD(int32_t, maxButtons) = 3;
    MIREL_FIELD(Ref<System::String>, pinchAxis);
    MIREL_FIELD(float, pinchAxisScale) = 100.0f;
    MIREL_FIELD(float, pinchResetTimeDelay) = 0.15f;
    MIREL_FIELD(float, initialPinchDistance) = 150.0f;
    MIREL_FIELD(Ref<System::String>, twistAxis);
    MIREL_FIELD(float, twistAxisScale) = 100.0f;
    // Left ctrl; 0 turns twist emulation off.
    MIREL_FIELD(int32_t, twistKey) = 306;
    MIREL_FIELD(float, twistResetTimeDelay) = 0.15f;
    // Left shift: twist and pinch together.
    MIREL_FIELD(int32_t, twistAndPinchKey) = 304;
    MIREL_FIELD_F(MirelEngine::Vector2, pivot, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(Ref<PositionArray>, emulatedPositions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, pinching, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, pinchResetTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, pinchDistance, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(bool, twisting, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, twistAngle, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, twistResetTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    int32_t get_MaxFingers() override { return maxButtons; }
    void GetInputState(int32_t fingerIndex, bool& down, MirelEngine::Vector2& position) override;
    MIREL_METHOD(get_MaxFingers)

    void Start();
    void Update();
};

class TouchInputProvider : public InputProvider
{
    MIREL_CLASS(TouchInputProvider, InputProvider, "Kits.Gestures", "TouchInputProvider")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    MIREL_FIELD(int32_t, maxTouches) = 5;
    MIREL_FIELD(int32_t, fingerIdOffset) = 0;
    MIREL_FIELD_F(MirelEngine::Touch, nullTouch, Mirel::ScriptRuntime::kFieldPrivate){};
    // Per slot, the position of its touch in this frame's touch list, or -1.
    MIREL_FIELD_F(Ref<IndexArray>, fingerToTouch, Mirel::ScriptRuntime::kFieldPrivate);
    // The engine frame the map was made for; -1 before the first.
    MIREL_FIELD_F(int32_t, mappedFrame, Mirel::ScriptRuntime::kFieldPrivate) = -1;

    int32_t get_MaxFingers() override { return maxTouches; }
    void GetInputState(int32_t fingerIndex, bool& down, MirelEngine::Vector2& position) override;
    MIREL_METHOD(get_MaxFingers)

    // False for a slot outside the map and before Start.
    bool HasTouch(int32_t slot);
    MirelEngine::Touch GetTouch(int32_t slot);
    MIREL_METHOD(HasTouch)
    MIREL_METHOD(GetTouch)

    void Start();
    void Update();

private:
    // Slot to index in the engine's touch list, made once a frame on the first use.
    void MapTouches();
};

} // namespace Kits::Gestures

#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"

// A position moved by a drag that keeps gliding once the drag ends and slows down exponentially:
// the camera modes feed it their pan, tick it once a frame and place the camera at its position.
// It runs on the engine's unscaled frame time, so it glides while the game's time scale is 0.
// A plain object, owned by its mode; main thread only.
namespace Game
{

class DragInertia final : public System::Object
{
    MIREL_CLASS(DragInertia, System::Object, "Game", "DragInertia")

    // Glide speeds below this many units per second stop on their axis.
    static constexpr float kStopSpeed = 1.0f;
    // The measured velocity follows the instant one at this rate per second.
    static constexpr float kVelocityBlendRate = 10.0f;

    MIREL_FIELD(MirelEngine::Vector2, position) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, lastPosition) = MirelEngine::Vector2{0.0f, 0.0f};
    // The fraction of the velocity lost per second, as the base of an exponential decay.
    MIREL_FIELD(float, damping) = 0.95f;
    // Units per second.
    MIREL_FIELD(MirelEngine::Vector2, velocity) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(bool, dragging) = false;

    MirelEngine::Vector2 GetPosition() const { return position; }
    // Moves without recording a movement.
    void SetPosition(MirelEngine::Vector2 value)
    {
        position = value;
        lastPosition = value;
    }
    void BeginDrag()
    {
        velocity = MirelEngine::Vector2{0.0f, 0.0f};
        dragging = true;
    }
    void Move(MirelEngine::Vector2 delta) { position = position + delta; }
    // The velocity measured so far stays, and the glide starts.
    void EndDrag() { dragging = false; }
    // While dragging measures the velocity, otherwise glides; true when the position changed in
    // this tick. A frame without time (the first one, a paused clock) measures and glides nothing,
    // since its instant velocity would be infinite.
    bool Tick();
    // The same with the frame time given.
    bool TickBy(float dt);
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(SetPosition)
    MIREL_METHOD(BeginDrag)
    MIREL_METHOD(Move)
    MIREL_METHOD(EndDrag)
    MIREL_METHOD(Tick)
    MIREL_METHOD(TickBy)
};

} // namespace Game

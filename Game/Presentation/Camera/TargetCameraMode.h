#pragma once

#include "Game/Presentation/Camera/CameraMode.h"
#include "ScriptAPI/Core/GameObject.h"

// The camera while paused: it frames the first active object of its target type (the vehicle in
// the levels) from the zoom distance along the captured view direction, and keeps that object
// while it stays active. Panning does nothing. Main thread only.
namespace Game
{

class TargetCameraMode : public CameraMode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TargetCameraMode, CameraMode, "Game", "TargetCameraMode")
    TargetCameraMode() {}

    static constexpr const char* kUnknownTargetType = "The target camera's target type names no class: ";

    // The component type whose objects are framed, as the runtime names a type ("Game.VehicleBody,
    // MirelGame").
    MIREL_FIELD(Ref<System::String>, targetType);
    // The initial zoom.
    MIREL_FIELD(float, viewSize) = 25.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, cachedTarget);
    // The unknown type is reported once.
    MIREL_FIELD_F(bool, unknownTypeReported, Mirel::ScriptRuntime::kFieldPrivate) = false;

    float InitialZoom() override { return viewSize; }
    void MoveBy(MirelEngine::Vector2) override {}
    // Nothing moves while no object of the type is active.
    void ApplyCamera() override;
    MirelEngine::Vector2 FocusOffset() override { return MirelEngine::Vector2{0.0f, 0.0f}; }
    MIREL_METHOD(InitialZoom)
    MIREL_METHOD(MoveBy)
    MIREL_METHOD(ApplyCamera)
    MIREL_METHOD(FocusOffset)

    // The kept target while it exists and is active in the hierarchy; otherwise the game object of
    // the first component of the target type, in the engine's order, that is active; or none.
    Ref<MirelEngine::GameObject> FindTarget();
    MIREL_METHOD(FindTarget)
};

} // namespace Game

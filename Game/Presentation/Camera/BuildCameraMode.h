#pragma once

#include "Game/Presentation/Camera/CameraMode.h"

// The camera while building: it looks at one grid point, its drag inertia's position, from the
// zoom distance along the captured view direction, and panning moves that point. It starts where
// the camera looks at set-up (the focus, not the camera's own grid position, so that a tilted
// camera keeps its view). Main thread only.
namespace Game
{

class BuildCameraMode : public CameraMode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildCameraMode, CameraMode, "Game", "BuildCameraMode")
    BuildCameraMode() {}

    // The camera's zoom at set-up.
    float InitialZoom() override { return viewHelper->Zoom(); }
    void MoveBy(MirelEngine::Vector2 gridDelta) override { momentum->Move(gridDelta); }
    // Rotation := the view rotation; position := the momentum point in the world, backed off along
    // the view direction by the zoom distance.
    void ApplyCamera() override;
    MirelEngine::Vector2 FocusOffset() override { return MirelEngine::Vector2{0.0f, 0.0f}; }
    MIREL_METHOD(InitialZoom)
    MIREL_METHOD(MoveBy)
    MIREL_METHOD(ApplyCamera)
    MIREL_METHOD(FocusOffset)

    void OnModeInjected() override { momentum->SetPosition(viewHelper->FocusGrid()); }
    MIREL_METHOD(OnModeInjected)
};

} // namespace Game

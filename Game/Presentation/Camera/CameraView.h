#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The scene camera's rig, on the camera's own object: the camera, the view direction and rotation
// it had at set-up, and where it looks on the building plane (the world plane z = 0). The zoom
// value is half the distance from the camera to that focus point, the distance in grid units. The
// camera modes place the camera through it; moving the focus or the camera tells the change
// listeners. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CameraView : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CameraView, Tarnwell::InjectableBehaviour, "Game", "CameraView")
    CameraView() {}

    // Taken once injected: the camera of this object, its transform, and that transform's forward
    // axis and rotation.
    MIREL_FIELD(Ref<MirelEngine::Camera>, camera);
    MIREL_FIELD(Ref<MirelEngine::Transform>, cameraTransform);
    MIREL_FIELD(MirelEngine::Vector3, viewDirection);
    MIREL_FIELD(MirelEngine::Quaternion, viewRotation);

    MirelEngine::Vector3 get_viewDirection() const { return viewDirection; }
    void set_viewDirection(MirelEngine::Vector3 value) { viewDirection = value; }
    MirelEngine::Quaternion get_viewRotation() const { return viewRotation; }
    void set_viewRotation(MirelEngine::Quaternion value) { viewRotation = value; }
    MIREL_METHOD(get_viewDirection)
    MIREL_METHOD(set_viewDirection)
    MIREL_METHOD(get_viewRotation)
    MIREL_METHOD(set_viewRotation)

    // Where the view direction, drawn from this object's position p, meets z = 0:
    // p - viewDirection * (p.z / viewDirection.z).
    MirelEngine::Vector3 FocusPoint();
    // |FocusPoint - p|.
    float FocusDistance();
    // Half of FocusDistance: the camera's zoom value.
    float Zoom() { return FocusDistance() * 0.5f; }
    // The grid point of this object's position.
    MirelEngine::Vector2 GetGridPosition();
    // The grid point of FocusPoint.
    MirelEngine::Vector2 FocusGrid();
    MIREL_METHOD(FocusPoint)
    MIREL_METHOD(FocusDistance)
    MIREL_METHOD(Zoom)
    MIREL_METHOD(GetGridPosition)
    MIREL_METHOD(FocusGrid)

    // The camera transform's position; setting it tells the change listeners.
    MirelEngine::Vector3 get_CameraPosition();
    void set_CameraPosition(MirelEngine::Vector3 value);
    // Read from the camera: degrees, and the viewport in screen pixels.
    float FieldOfView();
    MirelEngine::Rect PixelRect();
    MIREL_METHOD(get_CameraPosition)
    MIREL_METHOD(set_CameraPosition)
    MIREL_METHOD(FieldOfView)
    MIREL_METHOD(PixelRect)

    // Moves this object along the view direction's plane so that target, on z = 0, becomes the
    // focus at the same height: p := target + viewDirection * (p.z / viewDirection.z); then tells
    // the change listeners.
    void SetFocus(MirelEngine::Vector3 target);
    void SetFocusGrid(MirelEngine::Vector2 grid);
    MIREL_METHOD(SetFocus)
    MIREL_METHOD(SetFocusGrid)

    // Declares nothing; once injected, takes the camera and its view.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void CaptureView();
    MIREL_METHOD(CaptureView)
};

} // namespace Game

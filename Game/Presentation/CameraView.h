#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The scene camera's rig, on the camera's own object: the camera, the view direction and rotation
// it had at set-up, and where it looks on the building plane (the world plane z = 0). The zoom
// value is half the distance from the camera to that focus point, the distance in grid units.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CameraView : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CameraView, Tarnwell::InjectableBehaviour, "Game", "CameraView")
    CameraView() : InjectableBehaviour() {}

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
    MIREL_METHOD(FocusPoint)
    MIREL_METHOD(FocusDistance)
    MIREL_METHOD(Zoom)
    MIREL_METHOD(GetGridPosition)

    // Declares nothing; once injected, takes the camera and its view.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void CaptureView();
    MIREL_METHOD(CaptureView)
};

} // namespace Game

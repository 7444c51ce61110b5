#pragma once

// The golden lit frame's scene as the camera suites set it up from engine objects: the render
// settings' flat ambient and the camera's place, and the view the evaluation takes of them.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GoldenLitFrame.h"

namespace golden_lit
{
// The ambient set and the camera placed, with its field of view, far plane and solid clear. The
// view answered holds the camera's eye and own projection and the constant term of the ambient
// probe; the light's direction and colour are the caller's to add.
inline View SetUpScene(RenderSettings& settings, Transform& eye, Camera& camera)
{
    settings.SetAmbientLight(ColorRGBAf(kAmbientColor[0], kAmbientColor[1], kAmbientColor[2], 1.0f));
    eye.SetPosition(kCameraPosition);
    eye.SetRotation(EulerToQuaternion(kCameraEuler));
    camera.SetFieldOfView(kFieldOfView);
    camera.SetFarClipPlane(kFarClip);
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(kBackground[0], kBackground[1], kBackground[2], 1.0f));

    const SphericalHarmonicsL2& probe = settings.GetAmbientProbe();
    View view;
    view.origin = eye.GetPosition();
    view.rotation = eye.GetRotation();
    view.projectionX = camera.GetProjectionMatrix().Get(0, 0);
    view.projectionY = camera.GetProjectionMatrix().Get(1, 1);
    view.ambient = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};
    return view;
}
} // namespace golden_lit

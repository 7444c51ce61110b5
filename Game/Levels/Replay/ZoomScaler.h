#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/Presentation/Camera/CameraZoomRange.h"
#include "ScriptAPI/Math/Vector3.h"

// Grows its object as the camera zooms out: the scale goes from the captured scale times the
// zoomed-in factor at the near end of the camera's zoom range to that plus the factors' difference
// on every axis at the far end. Follows every change of the camera view and its zoom range; does
// nothing while either is missing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ZoomScaler : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZoomScaler, Tarnwell::InjectableBehaviour, "Game", "ZoomScaler")
    ZoomScaler() : InjectableBehaviour() {}

    MIREL_FIELD_F(float, zoomedInScale, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Scale to use if zoomed in, camera is close.">) = 1.0f;
    MIREL_FIELD_F(float, zoomedOutScale, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Scale to use if zoomed out, camera is far away.">) = 2.5f;
    MIREL_FIELD_F(MirelEngine::Vector3, baseScale, Mirel::ScriptRuntime::kFieldPrivate) = {1.0f, 1.0f, 1.0f};
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, ownTransform, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CameraView>, cameraView, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ICameraZoomRange>, cameraController, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game

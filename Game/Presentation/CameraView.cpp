/*
 * Records the camera's transform, forward axis and rotation once, then intersects that stored
 * direction with the plane z = 0 to find the focus point and its distance. The focus methods need
 * a captured or assigned direction first.
 */
#include "Game/Presentation/CameraView.h"

#include "Game/Bridge/GridMath.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> CameraViewStart(Ref<CameraView> view)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    view->CaptureView();
}
} // namespace

void CameraView::CaptureView()
{
    camera = GetComponent<ME::Camera>();
    cameraTransform = camera ? camera->get_transform() : get_transform();
    viewDirection = cameraTransform->TransformDirection(ME::Vector3{0.0f, 0.0f, 1.0f});
    viewRotation = cameraTransform->get_rotation();
}

ME::Vector3 CameraView::FocusPoint()
{
    const ME::Vector3 position = get_transform()->get_position();
    // Needs a viewDirection.z other than 0. From (0, 0, -10) along (0, 0.6, 0.8) the factor is
    // -12.5, which gives (0, 7.5, 0), a distance of 12.5.
    return position - viewDirection * (position.z / viewDirection.z);
}

float CameraView::FocusDistance()
{
    return (FocusPoint() - get_transform()->get_position()).Vector3Magnitude();
}

ME::Vector2 CameraView::GetGridPosition()
{
    return GridMath::WorldToGrid(get_transform()->get_position());
}

Ref<Tarnwell::DependencySet> CameraView::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&CameraViewStart>(Ref<CameraView>(this)).GetObject());
}

} // namespace Game

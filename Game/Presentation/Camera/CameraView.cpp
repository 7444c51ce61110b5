/*
 * Converts between the camera's position and the point it looks at on the plane z = 0, in world or
 * grid coordinates. CaptureView runs from the set-up routine and fills the camera, transform and
 * view fields that the other methods read, so it has to come first. Moves go through SetFocus or
 * set_CameraPosition, and both end by notifying the listeners.
 */
#include "Game/Presentation/Camera/CameraView.h"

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
    // Without a camera component the view still comes from this object's own transform, but
    // FieldOfView and PixelRect need the camera.
    cameraTransform = camera ? camera->get_transform() : get_transform();
    viewDirection = cameraTransform->TransformDirection(ME::Vector3{0.0f, 0.0f, 1.0f});
    viewRotation = cameraTransform->get_rotation();
}

ME::Vector3 CameraView::FocusPoint()
{
    const ME::Vector3 position = get_transform()->get_position();
    // Position (0, 0, -10) with direction (0, 0.6, 0.8) gives a factor of -12.5 and the focus (0,
    // 7.5, 0). The direction's z must not be 0.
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

ME::Vector2 CameraView::FocusGrid()
{
    return GridMath::WorldToGrid(FocusPoint());
}

ME::Vector3 CameraView::get_CameraPosition()
{
    return cameraTransform->get_position();
}

void CameraView::set_CameraPosition(ME::Vector3 value)
{
    cameraTransform->set_position(value);
    NotifyChanged();
}

float CameraView::FieldOfView()
{
    return camera->get_fieldOfView();
}

ME::Rect CameraView::PixelRect()
{
    return camera->get_pixelRect();
}

void CameraView::SetFocus(ME::Vector3 target)
{
    Ref<ME::Transform> own = get_transform();
    const ME::Vector3 position = own->get_position();
    // The inverse of FocusPoint: for a target with z = 0 the added term's z is position.z, so the
    // distance to the plane stays.
    own->set_position(target + viewDirection * (position.z / viewDirection.z));
    NotifyChanged();
}

void CameraView::SetFocusGrid(ME::Vector2 grid)
{
    SetFocus(GridMath::GridToWorld(grid));
}

Ref<Tarnwell::DependencySet> CameraView::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&CameraViewStart>(Ref<CameraView>(this)).GetObject());
}

} // namespace Game

/*
 * Shared behaviour of the camera modes: turns pans, zooms and inertia into a camera placement that
 * stays within a region. Pans go through RestrictDelta to the mode's MoveBy, while Update lets the
 * inertia advance, has the mode place the camera, and then corrects that placement. The effective
 * region is derived from the camera as it stands, so it has to be recomputed after each placement
 * and before anything is clamped to it.
 */
#include "Game/Presentation/Camera/CameraMode.h"

#include "Game/Bridge/GridMath.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;

namespace
{
Ref<System::Collections::IEnumerator> CameraModeStart(Ref<CameraMode> mode)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    // The rest waits for the camera rig, because a mode's InitialZoom and OnModeInjected may read
    // viewHelper.
    co_yield Behaviour::AsRoutineStep(Behaviour::Inject<CameraView>(Ref<Behaviour>(mode.Get()), mode->viewHelper));
    mode->zoom = mode->InitialZoom();
    mode->OnModeInjected();
}
} // namespace

CameraMode::CameraMode()
{
    // Created before injection, since OnModeInjected may already set its position.
    momentum = SR::New<DragInertia>();
}

void CameraMode::OnModeInjected() {}

Ref<Tarnwell::DependencySet> CameraMode::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&CameraModeStart>(Ref<CameraMode>(this)).GetObject());
}

// --- ICameraMode ---

void CameraMode::Move(Vector2 gridDelta)
{
    MoveBy(RestrictDelta(gridDelta));
}

Vector2 CameraMode::RestrictDelta(Vector2 gridDelta)
{
    if (!limitToRegion)
        return gridDelta;
    const Vector2 focus = viewHelper->FocusGrid();
    // With a right edge at 40 and the focus at 38, a delta of 5 becomes 2. A focus already outside
    // gets a delta that brings it back, even for a zero pan.
    return ClampToEffectiveRegion(focus + gridDelta) - focus;
}

void CameraMode::Zoom(float delta)
{
    zoom += delta;
    if (limitToRegion)
        zoom = ClampZoom(zoom);
    // Must precede the recomputation, which reads the zoom from the camera's position and not from
    // the field.
    ApplyCamera();
    RecomputeEffectiveRegion();
}

void CameraMode::StopMomentum()
{
    momentum->velocity = Vector2{0.0f, 0.0f};
}

Vector2 CameraMode::BeginDrag()
{
    momentum->BeginDrag();
    return Vector2{0.0f, 0.0f};
}

void CameraMode::EndDrag()
{
    momentum->EndDrag();
}

// --- The region ---

Vector2 CameraMode::ClampToEffectiveRegion(Vector2 gridPoint)
{
    Vector2 clamped{ME::MathfClamp(gridPoint.x, effectiveRegion.RectGetXMin(), effectiveRegion.RectGetXMax()),
                    ME::MathfClamp(gridPoint.y, effectiveRegion.RectGetYMin(), effectiveRegion.RectGetYMax())};
    // Applied last, so focusBounds wins where the two areas do not overlap.
    if (holdsFocus)
        clamped = Vector2{ME::MathfClamp(clamped.x, focusBounds.RectGetXMin(), focusBounds.RectGetXMax()),
                          ME::MathfClamp(clamped.y, focusBounds.RectGetYMin(), focusBounds.RectGetYMax())};
    return clamped;
}

float CameraMode::ClampZoom(float value)
{
    return ME::MathfClamp(value, zoomMin, zoomMax);
}

void CameraMode::RecomputeEffectiveRegion()
{
    ME::Rect effective = region;
    const float t = std::tan(viewHelper->FieldOfView() * kDegreesToRadians * 0.5f);
    const ME::Rect pixels = viewHelper->PixelRect();
    const float tx = pixels.RectGetHeight() > 0.0f ? t * pixels.RectGetWidth() / pixels.RectGetHeight() : 0.0f;
    // For example, with t = 1, a zoom of 35 gives d = 10 and a region from 0 to 100 on y shrinks
    // to 10 to 90. At a zoom of 85 both edges would cross, so they meet at the centre, 50.
    const float d = viewHelper->Zoom() - kRegionZoom;
    const Vector2 centre = region.RectGetCenter();
    effective.RectSetXMin(std::min(centre.x, effective.RectGetXMin() + tx * d));
    effective.RectSetXMax(std::max(centre.x, effective.RectGetXMax() - tx * d));
    effective.RectSetYMin(std::min(centre.y, effective.RectGetYMin() + t * d));
    effective.RectSetYMax(std::max(centre.y, effective.RectGetYMax() - t * d));
    effectiveRegion = effective;
}

void CameraMode::ConstrainToRegion()
{
    const Vector2 probe = momentum->GetPosition() + FocusOffset();
    const Vector2 clamped = ClampToEffectiveRegion(probe);
    // Each axis is tested alone, so a glide that hits one border carries on along it.
    if (!ME::MathfApproximately(probe.x, clamped.x))
        momentum->velocity.x = 0.0f;
    if (!ME::MathfApproximately(probe.y, clamped.y))
        momentum->velocity.y = 0.0f;

    viewHelper->SetFocusGrid(ClampToEffectiveRegion(viewHelper->FocusGrid()));

    const ME::Vector3 focus = viewHelper->FocusPoint();
    // Measured after the focus was moved. A distance of 130 is a zoom of 65; with a limit of 60
    // the camera ends up 120 from the focus.
    const float distance = (focus - viewHelper->get_CameraPosition()).Vector3Magnitude();
    const float clampedZoom = ClampZoom(distance * 0.5f);
    viewHelper->set_CameraPosition(focus - viewHelper->viewDirection * (clampedZoom * 2.0f));
}

void CameraMode::Update()
{
    // The modes share one camera, so an inactive one must not place it.
    if (!isActive || !get_enabled())
        return;
    momentum->Tick();
    ApplyCamera();
    RecomputeEffectiveRegion();
    if (limitToRegion)
        ConstrainToRegion();
}

} // namespace Game

/*
 * Moves an object along a loft layer in two variants. Both step distance and alpha through
 * Advance, ask the layer for a surface position and direction, and then set their own transform.
 * The first takes a ready frame from the layer and can ease its rotation, while the smooth one
 * derives its directions from neighbouring surface points and turns at once. The lateUpdate flag
 * selects which of the two frame callbacks does the walking, so a walker advances once per frame.
 */
#include "Kits/Splines/OnLoft/DavoWalkLoft.h"

#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kHelpAddress = "https://mirel.example/kits/splines/help?page=";
constexpr int32_t kWalkLoftHelpPage = 2121;
constexpr int32_t kWalkLoftSmoothHelpPage = 2122;

void OpenHelp(int32_t page)
{
    const std::string address = std::string(kHelpAddress) + std::to_string(page);
    ME::Application::OpenURL(System::String::New(address.c_str()));
}

bool Alive(const Ref<LoftObject>& loft)
{
    return ME::IsAlive(Ref<ME::Object>(loft.Get()));
}

// The walk's common step: distance and alpha from each other, advanced by the speed. False on a
// path of no length, where every alpha would be a division by zero: the walker then stays put.
bool Advance(bool animate, float speed, int32_t mode, float& distance, float& alpha, float length)
{
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(length > 0.0f))
        return false;
    if (animate)
    {
        distance += speed * ME::Time::get_deltaTime();
        // floor wraps in both directions. On a length of 10, a distance of 10.5 becomes 0.5, and
        // with negative speed -0.5 becomes 9.5.
        distance -= std::floor(distance / length) * length;
        alpha = distance / length;
    }
    // Mode 1 treats distance as the setting and derives alpha; other modes do the reverse. After
    // an animated step the two already agree. Without animation nothing wraps here, so distance 12
    // on a length of 10 gives alpha 1.2.
    if (mode == 1)
        alpha = distance / length;
    else
        distance = alpha * length;
    return true;
}

// A tiltAmount of 0 follows the surface and 1 replaces that with the fixed tilt angles. rotate is
// multiplied on the right, so it turns about the resulting local axes.
ME::Quaternion TargetRotation(ME::Vector3 forward, ME::Vector3 up, ME::Vector3 tilt, float tiltAmount,
                              ME::Vector3 rotate)
{
    const ME::Quaternion look = ME::QuaternionLookRotationUp(forward, up);
    return ME::Quaternion::Lerp(look, ME::QuaternionEulerVector(tilt), tiltAmount) * ME::QuaternionEulerVector(rotate);
}
} // namespace

void DavoWalkLoft::Help()
{
    OpenHelp(kWalkLoftHelpPage);
}

void DavoWalkLoft::Update()
{
    if (!lateUpdate)
        Walk();
}

void DavoWalkLoft::LateUpdate()
{
    if (lateUpdate)
        Walk();
}

// Does nothing without a live surface, a layer or a path length, leaving the transform as it was.
void DavoWalkLoft::Walk()
{
    if (!Alive(surface) || layer < 0)
        return;
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(surface, layer);
    if (!Advance(animate, speed, mode, distance, alpha, OnLoft::PathCurveLength(lay)))
        return;
    ME::Vector3 point, up, across, forward;
    ME::Vector3 p = lay->SurfaceFrame(surface, point, up, across, forward, crossAlpha, alpha, delta);
    // p is still in the layer's space here, so the lift is subject to the layer's scale.
    p = p + up * upOffset;
    const ME::Quaternion target = TargetRotation(forward, up, tilt, tiltAmount, rotate);
    Ref<ME::Transform> self = get_transform();
    // The first walk snaps to the target, since easing from the initial rotation would show a
    // visible swing. A rotSpeed of 0 snaps each time; otherwise a frame covers part of the
    // remaining turn, for example a tenth with 0.02 s and a speed of 5.
    if (initRotation || rotSpeed == 0.0f)
    {
        initRotation = false;
        self->set_rotation(target);
    }
    else
        self->set_rotation(ME::Quaternion::Slerp(self->get_rotation(), target, ME::Time::get_deltaTime() * rotSpeed));
    self->set_position(lay->get_transform()->TransformPoint(p));
}

// Measured from the walker's current distance; a negative offset looks behind.
ME::Vector3 DavoWalkLoft::GetLocalPointAhead(float offset, float across)
{
    return LocalPoint(distance + offset, across);
}

ME::Vector3 DavoWalkLoft::GetLocalPointAt(float pathDistance, float across)
{
    return LocalPoint(pathDistance, across);
}

// The point is converted to the walker's own space, so the result changes as the walker moves. On
// failure it returns zero, which in that space is the walker's own position.
ME::Vector3 DavoWalkLoft::LocalPoint(float along, float across)
{
    if (!Alive(surface) || layer < 0)
        return ME::Vector3{};
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(surface, layer);
    const float length = OnLoft::PathCurveLength(lay);
    if (!(length > 0.0f))
        return ME::Vector3{};
    ME::Vector3 point, up, acrossDir, forward;
    ME::Vector3 p = lay->SurfaceFrame(surface, point, up, acrossDir, forward, across, along / length, delta);
    p = p + up * upOffset;
    const ME::Vector3 world = lay->get_transform()->TransformPoint(p);
    return get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(world);
}

void DavoWalkLoftSmooth::Help()
{
    OpenHelp(kWalkLoftSmoothHelpPage);
}

void DavoWalkLoftSmooth::Update()
{
    if (!lateUpdate)
        Walk();
}

void DavoWalkLoftSmooth::LateUpdate()
{
    if (lateUpdate)
        Walk();
}

// Also checks the upper end of the layer array, so an index left over from a longer array counts
// as no layer.
bool DavoWalkLoftSmooth::HasLayer()
{
    return Alive(surface) && layer >= 0 && layer < surface->layers->GetLength();
}

// Takes directions from two extra points, delta further across and delta further along. The points
// are moved to world space first, so the directions and the lift are in world units. delta must
// not be 0, or the three points coincide and give no direction.
ME::Vector3 DavoWalkLoftSmooth::SurfacePoint(const Ref<SweptSectionLayer>& lay, float along, float across,
                                             ME::Vector3* forwardOut, ME::Vector3* upOut)
{
    Ref<ME::Transform> frame = lay->get_transform();
    const ME::Vector3 p0 = frame->TransformPoint(lay->SurfacePointAt(surface, across, along));
    const ME::Vector3 p1 = frame->TransformPoint(lay->SurfacePointAt(surface, across + delta, along));
    const ME::Vector3 p2 = frame->TransformPoint(lay->SurfacePointAt(surface, across, along + delta));
    const ME::Vector3 forward = ME::Vector3NormalizeStatic(p2 - p0);
    const ME::Vector3 acrossDir = ME::Vector3NormalizeStatic(p1 - p0);
    // Not normalised again: the rise is upOffset only where forward and across are square.
    const ME::Vector3 up = ME::Vector3Cross(forward, acrossDir);
    // Both outputs are optional; callers that need just the position pass null.
    if (forwardOut != nullptr)
        *forwardOut = forward;
    if (upOut != nullptr)
        *upOut = up;
    return p0 + up * upOffset;
}

// Unlike the other walker's position, the one returned here is already in world space, so it is
// set without a further transform.
void DavoWalkLoftSmooth::Walk()
{
    if (!HasLayer())
        return;
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(surface, layer);
    if (!Advance(animate, speed, mode, distance, alpha, OnLoft::PathCurveLength(lay)))
        return;
    ME::Vector3 forward, up;
    const ME::Vector3 p = SurfacePoint(lay, alpha, crossAlpha, &forward, &up);
    Ref<ME::Transform> self = get_transform();
    self->set_rotation(TargetRotation(forward, up, tilt, tiltAmount, rotate));
    self->set_position(p);
}

ME::Vector3 DavoWalkLoftSmooth::GetLocalPointAhead(float offset)
{
    return GetLocalPointAt(distance + offset);
}

// Uses the walker's current crossAlpha, so the point lies on the same lane as the walk.
ME::Vector3 DavoWalkLoftSmooth::GetLocalPointAt(float pathDistance)
{
    if (!Alive(surface) || layer < 0)
        return ME::Vector3{};
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(surface, layer);
    const float length = OnLoft::PathCurveLength(lay);
    if (!(length > 0.0f))
        return ME::Vector3{};
    const ME::Vector3 world = SurfacePoint(lay, pathDistance / length, crossAlpha, nullptr, nullptr);
    return get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(world);
}

// along is a fraction of the path, not a distance. The result stays in the layer's space and does
// not include upOffset.
ME::Vector3 DavoWalkLoftSmooth::GetLayerPos(float along, float across)
{
    if (!HasLayer())
        return ME::Vector3{};
    return OnLoft::PathLayerAt(surface, layer)->SurfacePointAt(surface, across, along);
}

// The same query by distance: 15 on a path of 60 asks for 0.25. A path without length returns zero
// instead of dividing by it.
ME::Vector3 DavoWalkLoftSmooth::GetLayerPosAt(float pathDistance, float across)
{
    if (!HasLayer())
        return ME::Vector3{};
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(surface, layer);
    const float length = OnLoft::PathCurveLength(lay);
    if (!(length > 0.0f))
        return ME::Vector3{};
    return lay->SurfacePointAt(surface, across, pathDistance / length);
}

} // namespace Kits::Splines

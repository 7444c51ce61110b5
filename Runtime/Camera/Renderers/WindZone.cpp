/*
 * Keeps one shared list of enabled wind zones and works out the wind they give a bounding box.
 * SetEnabled puts a zone into the list or takes it out, and ComputeWindForceAt walks the list and
 * adds up each zone's pulsed force for the current game time. Both per-zone calculations resolve
 * the transform first, and a zone without one contributes nothing. Spherical zones then add a
 * falloff and a direction toward the box, where directional ones use their forward axis.
 */
#include "Runtime/Camera/Renderers/WindZone.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
std::vector<WindZone*>& WindSourceList()
{
    // Built on first use, so a zone enabled during another unit's static initialisation still
    // finds a constructed list.
    static std::vector<WindZone*> list;
    return list;
}
} // namespace

void WindZone::SetEnabled(bool enabled)
{
    // Keeps a zone from being listed twice, and guarantees that the find below succeeds: erasing
    // end() would be undefined behaviour.
    if (enabled == m_Enabled)
        return;
    std::vector<WindZone*>& list = WindSourceList();
    if (enabled)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    m_Enabled = enabled;
}

const std::vector<WindZone*>& GetWindSources()
{
    return WindSourceList();
}

bool WindZone::GetPlacement(Vector3f& position, Vector3f& forward) const
{
    const Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    Matrix4x4f world;
    transform->GetCachedWorldMatrix(world);
    forward = Vector3f(world.Get(0, 2), world.Get(1, 2), world.Get(2, 2));
    const float length = Magnitude(forward);
    // A zone scaled to nothing along z still blows along its local +z.
    forward = length > 0.0f ? forward / length : Vector3f(0, 0, 1);
    return true;
}

float WindZone::GetAttenuation(const AABB& bounds, const Vector3f& position) const
{
    if (mode != kSpherical)
        return 1.0f;
    // Written so that a NaN, and a radius of 0, gives no wind.
    const float q = SqrDistanceToAABB(bounds, position);
    // With radius 10 and a box 5 units away, q is 25 and the factor 0.75; a box containing the
    // position has q = 0 and gets 1.
    const float a = 1.0f - q / (radius * radius);
    return a > 0.0f ? a : 0.0f;
}

namespace
{
// From the zone toward the upper middle of the box; zero when the zone sits exactly there.
Vector3f DirectionToBox(const Vector3f& position, const AABB& bounds)
{
    // With a centre at y = 2 and an extent of 2, the box spans 0 to 4 and the target lies at y =
    // 3.
    const Vector3f target(bounds.m_Center.x, bounds.m_Center.y + bounds.m_Extent.y * 0.5f, bounds.m_Center.z);
    const Vector3f offset = target - position;
    const float length = Magnitude(offset);
    return length > 0.0f ? offset / length : Vector3f(0, 0, 0);
}
} // namespace

bool WindZone::ComputeWindVector(const AABB& bounds, Vector3f& direction, float& strength) const
{
    Vector3f position, forward;
    if (!GetPlacement(position, forward))
        return false;
    if (mode == kSpherical)
    {
        if (!(GetAttenuation(bounds, position) > 0.0f))
            return false;
        direction = DirectionToBox(position, bounds);
    }
    else
    {
        direction = forward;
    }
    strength = windMain;
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    Vector3f position, forward;
    if (!GetPlacement(position, forward))
        return Vector4f();
    const Vector3f& centre = bounds.m_Center;
    // The box's x and z shift the phase, so boxes in different places do not pulse in step.
    const float phase = centre.z * 0.1f + (centre.x * 0.1f + time * 3.1415927f * windPulseFrequency);
    // A pulse magnitude of 0 leaves the factor at exactly 1, which is steady wind.
    const float pulse =
        windPulseMagnitude * ((std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f)) * 0.333f) + 1.0f;
    float scale = pulse;
    Vector3f direction = forward;
    if (mode == kSpherical)
    {
        const float a = GetAttenuation(bounds, position);
        if (!(a > 0.0f))
            return Vector4f();
        direction = DirectionToBox(position, bounds);
        scale = pulse * a;
    }
    const Vector3f force = direction * windMain;
    // When the zone sits exactly on the target point, xyz are zero but w still carries the
    // turbulence.
    return Vector4f(force.x * scale, force.y * scale, force.z * scale, windTurbulence * scale);
}

Vector4f ComputeWindForceAt(const AABB& bounds)
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return Vector4f();
    const float t = float(time->GetTimeSinceLevelLoad());
    Vector4f sum;
    for (const WindZone* zone : WindSourceList())
    {
        const Vector4f force = zone->ComputeWindForce(bounds, t);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

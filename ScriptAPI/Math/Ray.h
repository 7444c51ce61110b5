#pragma once

#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Ray: an origin and a direction that every writer keeps normalised (a direction of
// length 1e-5 or less is stored as zero); the layout of "MirelEngine.Ray&". Any thread.
namespace MirelEngine
{

struct Ray
{
    MIREL_VALUE_TYPE(Ray, "MirelEngine", "Ray")
    MIREL_FIELD_F(Vector3, m_Origin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector3, m_Direction, Mirel::ScriptRuntime::kFieldPrivate);

    Vector3 RayGetOrigin() const { return m_Origin; }
    void RaySetOrigin(const Vector3& value) { m_Origin = value; }
    Vector3 RayGetDirection() const { return m_Direction; }
    void RaySetDirection(const Vector3& value) { m_Direction = value.Vector3Normalized(); }
    Vector3 RayGetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    Ref<System::String> RayToString() const;
};
static_assert(sizeof(Ray) == 24);
MIREL_BINDING_SAME_FIELD(Ray, m_Origin, Mirel::ScriptRuntime::BindingRay, origin);
MIREL_BINDING_SAME_FIELD(Ray, m_Direction, Mirel::ScriptRuntime::BindingRay, direction);

inline Ray RayCtor(const Vector3& origin, const Vector3& direction)
{
    Ray ray;
    ray.m_Origin = origin;
    ray.m_Direction = direction.Vector3Normalized();
    return ray;
}

} // namespace MirelEngine

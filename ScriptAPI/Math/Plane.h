#pragma once

#include "ScriptAPI/Math/Ray.h"

// MirelEngine.Plane: the points p with normal . p + distance = 0; the layout of
// "MirelEngine.Plane&". Any thread.
namespace MirelEngine
{

struct Plane
{
    MIREL_VALUE_TYPE(Plane, "MirelEngine", "Plane")
    MIREL_FIELD_F(Vector3, m_Normal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Distance, Mirel::ScriptRuntime::kFieldPrivate);

    Vector3 PlaneGetNormal() const { return m_Normal; }
    float PlaneGetDistance() const { return m_Distance; }
    // The distance along the ray to the plane goes to enter, also when it is negative (the plane
    // behind the origin) and the answer false; a ray parallel to the plane gives 0 and false.
    bool PlaneRaycast(const Ray& ray, float& enter) const
    {
        const float vdot = Vector3Dot(ray.RayGetDirection(), m_Normal);
        const float ndot = -Vector3Dot(ray.RayGetOrigin(), m_Normal) - m_Distance;
        if (MathfApproximately(vdot, 0.0f))
        {
            enter = 0.0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};
static_assert(sizeof(Plane) == 16);
MIREL_BINDING_SAME_FIELD(Plane, m_Normal, Mirel::ScriptRuntime::BindingPlane, normal);
MIREL_BINDING_SAME_FIELD(Plane, m_Distance, Mirel::ScriptRuntime::BindingPlane, distance);

inline Plane PlaneCtor(const Vector3& inNormal, const Vector3& inPoint)
{
    Plane plane;
    plane.m_Normal = Vector3NormalizeStatic(inNormal);
    plane.m_Distance = -Vector3Dot(plane.m_Normal, inPoint);
    return plane;
}

} // namespace MirelEngine

#pragma once

#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// MirelEngine.RaycastHit and MirelEngine.QueryTriggerInteraction: what the physics queries report
// and whether they report triggers. The hit is the engine's own hit record, 48 bytes, with the
// managed collider in the place of the native one; every member but the texture coordinates reads
// its fields alone. Main thread, like every script.
namespace MirelEngine
{
class Transform;

// 0 follows the physics setting that says whether queries hit triggers; 1 never hits them, 2
// always does.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
MIREL_ENUM(QueryTriggerInteraction, "MirelEngine", "QueryTriggerInteraction")
MIREL_ENUM_VALUES(QueryTriggerInteraction, {"UseGlobal", QueryTriggerInteraction::UseGlobal},
                  {"Ignore", QueryTriggerInteraction::Ignore}, {"Collide", QueryTriggerInteraction::Collide})

struct RaycastHit
{
    MIREL_VALUE_TYPE(RaycastHit, "MirelEngine", "RaycastHit")
    MIREL_FIELD_F(Vector3, m_Point, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector3, m_Normal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_FaceID, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Distance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector2, m_UV, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Collider>, m_Collider, Mirel::ScriptRuntime::kFieldPrivate);

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // The hit triangle of the source mesh on a mesh collider, else -1.
    int32_t get_triangleIndex() const { return m_FaceID; }
    // (1 - (u + v), u, v) from the hit's (u, v).
    Vector3 get_barycentricCoordinate() const { return Vector3{1.0f - (m_UV.x + m_UV.y), m_UV.x, m_UV.y}; }
    // The texture coordinate of the first and of the second set at the hit; (0, 0) on anything but
    // a mesh collider's mesh with such a set.
    Vector2 get_textureCoord() const { return CalculateRaycastTexCoord(0); }
    Vector2 get_textureCoord2() const { return CalculateRaycastTexCoord(1); }
    Ref<Collider> get_collider() const { return m_Collider; }
    // Null when the collider is null or destroyed, else the collider's attached body (or null).
    Ref<Rigidbody> get_rigidbody() const;
    // The body's transform while the body is alive, else the collider's while it is alive, else null.
    Ref<Transform> get_transform() const;

    // A platform call cannot carry the record: its collider is a reference. Raises
    // MarshalDirectiveException either way.
    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);

    MIREL_BOUND_MEMBER(s_CalculateRaycastTexCoord,
                       void(Mirel::ScriptRuntime::BindingVector2*, System::Object*, const Mirel::ScriptRuntime::BindingVector2*,
                            const Mirel::ScriptRuntime::BindingVector3*, int32_t, int32_t),
                       "MirelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord(MirelEngine.Vector2&,"
                       "MirelEngine.Collider,MirelEngine.Vector2&,MirelEngine.Vector3&,System.Int32,System.Int32)");

private:
    Vector2 CalculateRaycastTexCoord(int32_t textureChannel) const;
};
static_assert(sizeof(RaycastHit) == 48);
MIREL_BINDING_SAME_SIZE(RaycastHit, Mirel::ScriptRuntime::BindingRaycastHit);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_Point, Mirel::ScriptRuntime::BindingRaycastHit, point);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_Normal, Mirel::ScriptRuntime::BindingRaycastHit, normal);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_FaceID, Mirel::ScriptRuntime::BindingRaycastHit, faceIndex);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_Distance, Mirel::ScriptRuntime::BindingRaycastHit, distance);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_UV, Mirel::ScriptRuntime::BindingRaycastHit, barycentric);
MIREL_BINDING_SAME_FIELD(RaycastHit, m_Collider, Mirel::ScriptRuntime::BindingRaycastHit, collider);

using RaycastHitArray = Mirel::ScriptRuntime::ManagedArray<RaycastHit>;

} // namespace MirelEngine

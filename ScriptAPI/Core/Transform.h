#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Transform: the script side of a game object's position, rotation, scale and place
// in the hierarchy. The native transform keeps the local values and the parent and child links and
// works out world values on demand; this class adds no managed fields, only the conversions
// (Euler angles, axes), the operations built from the bound members (translate, rotate, rotate
// around a point), the overloads' defaults and the enumeration of the children. A null or
// destroyed receiver raises NullReferenceException from the native side. Main thread, like every
// script.
namespace MirelEngine
{

// The relative-to argument of TransformTranslate, TransformRotate and TransformRotateAxisAngle.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};
MIREL_ENUM(Space, "MirelEngine", "Space")

class Transform : public Component, public System::Collections::IEnumerable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Transform, Component, "MirelEngine", "Transform")
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)
    Transform() {}

    // --- Values (world values are the native side's, worked out on each read) ---

    Vector3 get_position();
    void set_position(const Vector3& value);
    Vector3 get_localPosition();
    void set_localPosition(const Vector3& value);
    // Degrees.
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(const Vector3& value);
    Quaternion get_rotation();
    void set_rotation(const Quaternion& value);
    Quaternion get_localRotation();
    void set_localRotation(const Quaternion& value);
    Vector3 get_localScale();
    void set_localScale(const Vector3& value);
    // The world scale as far as a vector can express it.
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    // The world rotation as Euler angles in degrees, and back (through rotation).
    Vector3 TransformGetEulerAngles();
    void TransformSetEulerAngles(const Vector3& value);
    // The world rotation applied to the unit axes (1, 0, 0), (0, 1, 0) and (0, 0, 1).
    Vector3 TransformGetRight();
    Vector3 TransformGetUp();
    Vector3 TransformGetForward();

    // --- Hierarchy ---

    // Null for a root.
    Ref<Transform> get_parent();
    // Keeps the world pose, as SetParent(parent, true) does; a RectTransform first logs a warning
    // that advises SetParent with false.
    void set_parent(Ref<Transform> parent);
    // worldPositionStays false keeps the local values instead of the world pose.
    void SetParent(Ref<Transform> parent, bool worldPositionStays);
    void TransformSetParentKeepWorld(Ref<Transform> parent) { SetParent(parent, true); }
    // The topmost ancestor; the transform itself for a root.
    Ref<Transform> get_root();
    int32_t get_childCount();
    // An index below 0 or not below childCount raises MirelException "Transform child out of bounds".
    Ref<Transform> GetChild(int32_t index);
    // The children become roots and keep their world pose.
    void DetachChildren();
    void SetAsFirstSibling();
    void SetSiblingIndex(int32_t index);
    int32_t GetSiblingIndex();
    // A child by name, or a path of names joined by "/" (".." the parent, "" the transform
    // itself); inactive children are found too. Null when there is none.
    Ref<Transform> Find(Ref<System::String> name);
    Ref<Transform> TransformFindChild(Ref<System::String> name) { return Find(name); }
    // A null argument raises NullReferenceException.
    bool IsChildOf(Ref<Transform> parent);

    // --- Points, directions and turns ---

    // Local to world space, the rotation only.
    Vector3 TransformDirection(const Vector3& direction);
    Vector3 TransformPoint(const Vector3& point);
    Vector3 InverseTransformPoint(const Vector3& point);
    // Turns the forward axis towards the point; a point at the position leaves the rotation.
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp);
    void TransformLookAtDefaultUp(const Vector3& worldPosition) { LookAt(worldPosition, Vector3Up()); }
    // Turns the rotation about the world axis by the angle in radians; the position stays. An axis
    // of squared length 0.00001 or less changes nothing.
    void TransformRotateAroundInternal(const Vector3& axis, float angle);

    // Moves by the translation along the world axes (World) or the transform's own (Self; the
    // scale does not apply).
    void TransformTranslate(const Vector3& translation, Space relativeTo);
    void TransformTranslateSelf(const Vector3& translation) { TransformTranslate(translation, Space::Self); }
    // Turns by Euler angles in degrees about the own axes (Self) or the world axes.
    void TransformRotate(const Vector3& eulerAngles, Space relativeTo);
    void TransformRotateSelf(const Vector3& eulerAngles) { TransformRotate(eulerAngles, Space::Self); }
    // Turns by the angle in degrees about the axis, given in the own space (Self) or the world's.
    void TransformRotateAxisAngle(const Vector3& axis, float angle, Space relativeTo);
    void TransformRotateAxisAngleSelf(const Vector3& axis, float angle)
    {
        TransformRotateAxisAngle(axis, angle, Space::Self);
    }
    // Turns position and rotation by the angle in degrees about the world axis through the point.
    void TransformRotateAround(const Vector3& point, const Vector3& axis, float angle);

    // --- Enumeration of the children ---

    // A new enumerator over the children, before the first.
    Ref<System::Collections::IEnumerator> TransformGetEnumerator();
    Ref<System::Collections::IEnumerator> GetEnumerator() override { return TransformGetEnumerator(); }
    MIREL_METHOD(GetEnumerator)

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using Q = Mirel::ScriptRuntime::BindingQuaternion;
    using M = Mirel::ScriptRuntime::BindingMatrix4x4;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetPosition, void(O*, V3*), "MirelEngine.Transform::INTERNAL_get_position(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetPosition, void(O*, const V3*), "MirelEngine.Transform::INTERNAL_set_position(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetLocalPosition, void(O*, V3*),
                       "MirelEngine.Transform::INTERNAL_get_localPosition(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetLocalPosition, void(O*, const V3*),
                       "MirelEngine.Transform::INTERNAL_set_localPosition(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetLocalEulerAngles, void(O*, V3*),
                       "MirelEngine.Transform::INTERNAL_get_localEulerAngles(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetLocalEulerAngles, void(O*, const V3*),
                       "MirelEngine.Transform::INTERNAL_set_localEulerAngles(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetRotation, void(O*, Q*), "MirelEngine.Transform::INTERNAL_get_rotation(MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_SetRotation, void(O*, const Q*),
                       "MirelEngine.Transform::INTERNAL_set_rotation(MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_GetLocalRotation, void(O*, Q*),
                       "MirelEngine.Transform::INTERNAL_get_localRotation(MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_SetLocalRotation, void(O*, const Q*),
                       "MirelEngine.Transform::INTERNAL_set_localRotation(MirelEngine.Quaternion&)");
    MIREL_BOUND_MEMBER(s_GetLocalScale, void(O*, V3*), "MirelEngine.Transform::INTERNAL_get_localScale(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetLocalScale, void(O*, const V3*),
                       "MirelEngine.Transform::INTERNAL_set_localScale(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetLossyScale, void(O*, V3*), "MirelEngine.Transform::INTERNAL_get_lossyScale(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetWorldToLocalMatrix, void(O*, M*),
                       "MirelEngine.Transform::INTERNAL_get_worldToLocalMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_GetLocalToWorldMatrix, void(O*, M*),
                       "MirelEngine.Transform::INTERNAL_get_localToWorldMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_GetParentInternal, O*(O*), "MirelEngine.Transform::get_parentInternal()");
    MIREL_BOUND_MEMBER(s_SetParentInternal, void(O*, O*), "MirelEngine.Transform::set_parentInternal(MirelEngine.Transform)");
    MIREL_BOUND_MEMBER(s_SetParent, void(O*, O*, int32_t),
                       "MirelEngine.Transform::SetParent(MirelEngine.Transform,System.Boolean)");
    MIREL_BOUND_MEMBER(s_TransformDirection, void(O*, const V3*, V3*),
                       "MirelEngine.Transform::INTERNAL_CALL_TransformDirection(MirelEngine.Transform,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_TransformPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Transform::INTERNAL_CALL_TransformPoint(MirelEngine.Transform,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_InverseTransformPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Transform::INTERNAL_CALL_InverseTransformPoint(MirelEngine.Transform,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_LookAt, void(O*, const V3*, const V3*),
                       "MirelEngine.Transform::INTERNAL_CALL_LookAt(MirelEngine.Transform,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_RotateAroundInternal, void(O*, const V3*, float),
                       "MirelEngine.Transform::INTERNAL_CALL_RotateAroundInternal(MirelEngine.Transform,MirelEngine.Vector3&,"
                       "System.Single)");
    MIREL_BOUND_MEMBER(s_GetRoot, O*(O*), "MirelEngine.Transform::get_root()");
    MIREL_BOUND_MEMBER(s_GetChildCount, int32_t(O*), "MirelEngine.Transform::get_childCount()");
    MIREL_BOUND_MEMBER(s_GetChild, O*(O*, int32_t), "MirelEngine.Transform::GetChild(System.Int32)");
    MIREL_BOUND_MEMBER(s_DetachChildren, void(O*), "MirelEngine.Transform::DetachChildren()");
    MIREL_BOUND_MEMBER(s_SetAsFirstSibling, void(O*), "MirelEngine.Transform::SetAsFirstSibling()");
    MIREL_BOUND_MEMBER(s_SetSiblingIndex, void(O*, int32_t), "MirelEngine.Transform::SetSiblingIndex(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetSiblingIndex, int32_t(O*), "MirelEngine.Transform::GetSiblingIndex()");
    MIREL_BOUND_MEMBER(s_Find, O*(O*, System::String*), "MirelEngine.Transform::Find(System.String)");
    MIREL_BOUND_MEMBER(s_IsChildOf, int32_t(O*, O*), "MirelEngine.Transform::IsChildOf(MirelEngine.Transform)");
};

// TransformChildEnumerator: the outer transform and the current index (-1 before the first
// child). Each step reads childCount afresh, and Current reads GetChild at the index as it is
// then, so children added or removed meanwhile are seen or skipped by the count at each step.
class TransformChildEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_NESTED_CLASS(TransformChildEnumerator, System::Object, Transform, "Enumerator")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_FIELD_F(Ref<Transform>, outer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, currentIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;

    static TransformChildEnumerator* New(Ref<Transform> outer);

    bool MoveNext() override;
    Ref<System::Object> get_Current() override;
    void Reset() override { currentIndex = -1; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

} // namespace MirelEngine

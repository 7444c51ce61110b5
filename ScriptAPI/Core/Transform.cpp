/*
 * Implements the script-side transform on top of bound native calls. Simple getters pass a local
 * for the call to fill, setters pass a local copy, and hierarchy calls wrap the returned object in
 * a typed Ref. The world Euler angles, the axis directions, translation and the rotations are
 * composed here from those accessors, so one such operation makes several native calls and a later
 * step sees what an earlier one wrote. Children are enumerated by index through a small enumerator
 * object that refers back to the transform.
 */
#include "ScriptAPI/Core/Transform.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstring>

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::BindingMatrix4x4;
using Mirel::ScriptRuntime::BindingQuaternion;
using Mirel::ScriptRuntime::BindingVector3;

// Gives the untyped object returned by a hierarchy call its Transform type; get_parent, get_root,
// GetChild and Find go through it.
Ref<Transform> AsTransform(System::Object* twin)
{
    return Ref<Transform>::FromObject(twin);
}

// Exactly the class MirelEngine.RectTransform, not a class derived from it.
bool IsExactlyRectTransform(const System::Object* object)
{
    const Mirel::ScriptRuntime::RuntimeClass* klass = object->GetRuntimeClass();
    // A derived class reports its own name and so fails the first comparison; a RectTransform from
    // another namespace fails the second.
    return std::strcmp(Mirel::ScriptRuntime::RuntimeApiClassGetName(klass), "RectTransform") == 0 &&
           std::strcmp(Mirel::ScriptRuntime::RuntimeApiClassGetNamespace(klass), "MirelEngine") == 0;
}
} // namespace

// --- Values ---------------------------------------------------------------------------------------

Vector3 Transform::get_position()
{
    // The call writes its result through this address. Value-initialising it means the caller
    // never receives an indeterminate value, even if nothing is written.
    Vector3 value{};
    s_GetPosition(this, BindingOf<BindingVector3>(value));
    return value;
}

void Transform::set_position(const Vector3& value)
{
    // The parameter is a reference and may name storage that changes during the call, so the
    // address of a local copy is passed. The other setters do the same.
    const Vector3 copy = value;
    s_SetPosition(this, BindingOf<BindingVector3>(copy));
}

Vector3 Transform::get_localPosition()
{
    Vector3 value{};
    s_GetLocalPosition(this, BindingOf<BindingVector3>(value));
    return value;
}

void Transform::set_localPosition(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetLocalPosition(this, BindingOf<BindingVector3>(copy));
}

// Has its own native call, unlike the world angles, which TransformGetEulerAngles derives from the
// rotation.
Vector3 Transform::get_localEulerAngles()
{
    Vector3 value{};
    s_GetLocalEulerAngles(this, BindingOf<BindingVector3>(value));
    return value;
}

void Transform::set_localEulerAngles(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetLocalEulerAngles(this, BindingOf<BindingVector3>(copy));
}

Quaternion Transform::get_rotation()
{
    Quaternion value{};
    s_GetRotation(this, BindingOf<BindingQuaternion>(value));
    return value;
}

void Transform::set_rotation(const Quaternion& value)
{
    const Quaternion copy = value;
    s_SetRotation(this, BindingOf<BindingQuaternion>(copy));
}

Quaternion Transform::get_localRotation()
{
    Quaternion value{};
    s_GetLocalRotation(this, BindingOf<BindingQuaternion>(value));
    return value;
}

void Transform::set_localRotation(const Quaternion& value)
{
    const Quaternion copy = value;
    s_SetLocalRotation(this, BindingOf<BindingQuaternion>(copy));
}

Vector3 Transform::get_localScale()
{
    Vector3 value{};
    s_GetLocalScale(this, BindingOf<BindingVector3>(value));
    return value;
}

void Transform::set_localScale(const Vector3& value)
{
    const Vector3 copy = value;
    s_SetLocalScale(this, BindingOf<BindingVector3>(copy));
}

Vector3 Transform::get_lossyScale()
{
    Vector3 value{};
    s_GetLossyScale(this, BindingOf<BindingVector3>(value));
    return value;
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    s_GetWorldToLocalMatrix(this, BindingOf<BindingMatrix4x4>(value));
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    s_GetLocalToWorldMatrix(this, BindingOf<BindingMatrix4x4>(value));
    return value;
}

Vector3 Transform::TransformGetEulerAngles()
{
    return get_rotation().QuaternionGetEulerAngles();
}

// The angles are stored as a quaternion. A full turn added on one axis gives the same orientation,
// so TransformGetEulerAngles need not return the triple that was set.
void Transform::TransformSetEulerAngles(const Vector3& value)
{
    set_rotation(QuaternionEulerVector(value));
}

// This and the next two turn a fixed axis by the world rotation alone, so scale has no effect on
// the result's length.
Vector3 Transform::TransformGetRight()
{
    return get_rotation() * Vector3Right();
}

Vector3 Transform::TransformGetUp()
{
    return get_rotation() * Vector3Up();
}

Vector3 Transform::TransformGetForward()
{
    return get_rotation() * Vector3Forward();
}

// --- Hierarchy ------------------------------------------------------------------------------------

Ref<Transform> Transform::get_parent()
{
    return AsTransform(s_GetParentInternal(this));
}

void Transform::set_parent(Ref<Transform> parent)
{
    // The warning does not stop the change: the parent is set below in either case. SetParent,
    // which takes the choice explicitly, logs nothing here.
    if (IsExactlyRectTransform(this))
        Debug::DebugLogWarningWithContext(
            System::String::New("Parent of RectTransform is being set with parent property. Consider using the "
                                "SetParent method instead, with the worldPositionStays argument set to false. "
                                "This will retain local orientation and scale rather than world orientation "
                                "and scale, which can prevent common UI scaling issues."),
            Ref<MirelEngine::Object>(this));
    s_SetParentInternal(this, parent.Get());
}

void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays)
{
    s_SetParent(this, parent.Get(), worldPositionStays ? 1 : 0);
}

Ref<Transform> Transform::get_root()
{
    return AsTransform(s_GetRoot(this));
}

int32_t Transform::get_childCount()
{
    return s_GetChildCount(this);
}

// The index is passed on unchecked; TransformChildEnumerator keeps it within the child count
// through MoveNext.
Ref<Transform> Transform::GetChild(int32_t index)
{
    return AsTransform(s_GetChild(this, index));
}

void Transform::DetachChildren()
{
    s_DetachChildren(this);
}

void Transform::SetAsFirstSibling()
{
    s_SetAsFirstSibling(this);
}

void Transform::SetSiblingIndex(int32_t index)
{
    s_SetSiblingIndex(this, index);
}

int32_t Transform::GetSiblingIndex()
{
    return s_GetSiblingIndex(this);
}

Ref<Transform> Transform::Find(Ref<System::String> name)
{
    return AsTransform(s_Find(this, name.Get()));
}

bool Transform::IsChildOf(Ref<Transform> parent)
{
    return s_IsChildOf(this, parent.Get()) != 0;
}

// --- Points, directions and turns -----------------------------------------------------------------

Vector3 Transform::TransformDirection(const Vector3& direction)
{
    // Input and result live in separate locals, so the native side can write the result without
    // disturbing the input.
    const Vector3 in = direction;
    Vector3 result{};
    s_TransformDirection(this, BindingOf<BindingVector3>(in), BindingOf<BindingVector3>(result));
    return result;
}

Vector3 Transform::TransformPoint(const Vector3& point)
{
    const Vector3 in = point;
    Vector3 result{};
    s_TransformPoint(this, BindingOf<BindingVector3>(in), BindingOf<BindingVector3>(result));
    return result;
}

Vector3 Transform::InverseTransformPoint(const Vector3& point)
{
    const Vector3 in = point;
    Vector3 result{};
    s_InverseTransformPoint(this, BindingOf<BindingVector3>(in), BindingOf<BindingVector3>(result));
    return result;
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp)
{
    const Vector3 target = worldPosition;
    const Vector3 up = worldUp;
    s_LookAt(this, BindingOf<BindingVector3>(target), BindingOf<BindingVector3>(up));
}

// Expects the angle in radians and the axis in world space. Callers that hold degrees or an
// own-space axis convert first.
void Transform::TransformRotateAroundInternal(const Vector3& axis, float angle)
{
    const Vector3 in = axis;
    s_RotateAroundInternal(this, BindingOf<BindingVector3>(in), angle);
}

// The translation is turned as a direction, not as a point, because the position is added
// separately. From (1, 0, 0), a translation of (0, 0, 2) in world space gives (1, 0, 2); in own
// space, if the rotation turns it to (2, 0, 0), it gives (3, 0, 0).
void Transform::TransformTranslate(const Vector3& translation, Space relativeTo)
{
    const Vector3 position = get_position();
    if (relativeTo == Space::World)
        set_position(position + translation);
    else
        set_position(position + TransformDirection(translation));
}

void Transform::TransformRotate(const Vector3& eulerAngles, Space relativeTo)
{
    const Quaternion q = QuaternionEulerVector(eulerAngles);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right applies the turn in the transform's own axes; quaternion
        // products do not commute, so the order matters.
        set_localRotation(get_localRotation() * q);
        return;
    }
    // w * (inverse(w) * q * w), each factor read afresh.
    const Quaternion w = get_rotation();
    // Expresses the world turn q in the transform's own axes. For a unit w the final product
    // reduces to q * w, which is the turn applied on the world side.
    const Quaternion inner = Quaternion::Inverse(get_rotation()) * q * get_rotation();
    set_rotation(w * inner);
}

void Transform::TransformRotateAxisAngle(const Vector3& axis, float angle, Space relativeTo)
{
    // Own space: the axis goes to world space through the transform's own transform (itself).
    const Vector3 worldAxis = relativeTo == Space::Self ? TransformDirection(axis) : axis;
    // Scripts give degrees, the native call takes radians: 90 becomes about 1.5708.
    TransformRotateAroundInternal(worldAxis, angle * kDegreesToRadians);
}

void Transform::TransformRotateAround(const Vector3& point, const Vector3& axis, float angle)
{
    const Vector3 position = get_position();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the pivot and adds the pivot back. With point (1, 0, 0), position (3,
    // 0, 0) and 180 degrees about the y axis, the offset (2, 0, 0) becomes (-2, 0, 0) and the new
    // position is (-1, 0, 0).
    set_position(point + q * (position - point));
    // Turns the orientation by the same angle; without it the transform would orbit the point but
    // keep facing as before. AngleAxis above takes the angle in degrees, this call in radians.
    TransformRotateAroundInternal(axis, angle * kDegreesToRadians);
}

// --- Enumeration ----------------------------------------------------------------------------------

Ref<System::Collections::IEnumerator> Transform::TransformGetEnumerator()
{
    // Each call makes a new enumerator, so nested loops over one transform keep separate
    // positions.
    return Ref<System::Collections::IEnumerator>(TransformChildEnumerator::New(this));
}

TransformChildEnumerator* TransformChildEnumerator::New(Ref<Transform> outer)
{
    TransformChildEnumerator* enumerator = Mirel::ScriptRuntime::New<TransformChildEnumerator>();
    enumerator->outer = outer;
    // One before the first child, because MoveNext increments before it compares.
    enumerator->currentIndex = -1;
    return enumerator;
}

bool TransformChildEnumerator::MoveNext()
{
    // The count is read again on each step, so children added or removed during a loop change
    // where it ends. With two children the index goes 0, 1, 2 and the results are true, true,
    // false.
    const int32_t count = outer->get_childCount();
    return ++currentIndex < count;
}

Ref<System::Object> TransformChildEnumerator::get_Current()
{
    // Looks the child up on each access. The index is valid only after MoveNext has returned true;
    // before the first step it is still -1.
    return Ref<System::Object>(outer->GetChild(currentIndex).Get());
}

} // namespace MirelEngine

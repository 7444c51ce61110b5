/*
 * Connects the managed Transform to the native one: its values, its place in the hierarchy and a
 * few geometric helpers. Calls resolve self first, work on the native object, and hand any
 * resulting transform back as its managed twin through TwinOfTransform. Vectors, rotations and
 * matrices cross as addresses of plain floats, which is why their sizes are fixed at compile time.
 * Out-of-range child indices raise an exception, while a transform that is absent from a result
 * comes back as null.
 */
#include "Runtime/Mono/InternalCalls/Core/TransformBindings.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <string>

namespace
{
// Three, four and sixteen floats of 4 bytes make 12, 16 and 64. Padding a vector to 16 bytes, say
// for SIMD, would make the getters write past the 12 bytes a script sets aside, so the build stops
// here instead.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64,
              "scripts pass vectors, rotations and matrices as plain floats");

// Takes the address of its own parameter because the conversion expects a reference to the managed
// pointer; the address is used only within this call.
Transform* Self(ManagedObject* self)
{
    return ScriptingObjectToTransform(&self);
}

// Turns a native transform into the object scripts hold. Null passes through as null, which lets
// get_parentInternal and Find hand over their result without a test of their own.
ManagedObject* TwinOfTransform(Transform* transform)
{
    if (transform == nullptr)
        return nullptr;
    // The twin remembered on the transform is used when there is one, which spares the general
    // lookup below and gives scripts the same object again.
    if (ManagedObject* cached = static_cast<ManagedObject*>(transform->GetCachedScriptingObject()))
        return cached;
    return ObjectToScriptingObject(transform);
}

// --- Values ---

void Transform_INTERNAL_get_position(ManagedObject* self, Vector3f* value)
{
    *value = Self(self)->GetPosition();
}
void Transform_INTERNAL_set_position(ManagedObject* self, const Vector3f* value)
{
    Self(self)->SetPosition(*value);
}
void Transform_INTERNAL_get_localPosition(ManagedObject* self, Vector3f* value)
{
    *value = Self(self)->GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ManagedObject* self, const Vector3f* value)
{
    Self(self)->SetLocalPosition(*value);
}
// Getter and setter must name the same rotation order; with different orders, angles read and
// written back would turn the transform.
void Transform_INTERNAL_get_localEulerAngles(ManagedObject* self, Vector3f* value)
{
    *value = Self(self)->GetLocalEulerAngles(kRotationOrderDefault);
}
void Transform_INTERNAL_set_localEulerAngles(ManagedObject* self, const Vector3f* value)
{
    Self(self)->SetLocalEulerAngles(*value, kRotationOrderDefault);
}
void Transform_INTERNAL_get_rotation(ManagedObject* self, Quaternionf* value)
{
    *value = Self(self)->GetRotation();
}
void Transform_INTERNAL_set_rotation(ManagedObject* self, const Quaternionf* value)
{
    Self(self)->SetRotation(*value);
}
void Transform_INTERNAL_get_localRotation(ManagedObject* self, Quaternionf* value)
{
    *value = Self(self)->GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ManagedObject* self, const Quaternionf* value)
{
    Self(self)->SetLocalRotation(*value);
}
void Transform_INTERNAL_get_localScale(ManagedObject* self, Vector3f* value)
{
    *value = Self(self)->GetLocalScale();
}
void Transform_INTERNAL_set_localScale(ManagedObject* self, const Vector3f* value)
{
    Self(self)->SetLocalScale(*value);
}
void Transform_INTERNAL_get_lossyScale(ManagedObject* self, Vector3f* value)
{
    *value = Self(self)->GetLossyScale();
}
void Transform_INTERNAL_get_worldToLocalMatrix(ManagedObject* self, Matrix4x4f* value)
{
    *value = Self(self)->GetWorldToLocalMatrix();
}
void Transform_INTERNAL_get_localToWorldMatrix(ManagedObject* self, Matrix4x4f* value)
{
    // Unlike the other getters, the matrix is written straight into the caller's storage by the
    // transform instead of being returned and copied.
    Self(self)->GetCachedWorldMatrix(*value);
}

// --- Hierarchy ---

ManagedObject* Transform_get_parentInternal(ManagedObject* self)
{
    return TwinOfTransform(Self(self)->GetParent());
}

void Transform_set_parentInternal(ManagedObject* self, ManagedObject* parent)
{
    // Standing in its own statement, this resolves self before the parent is looked at.
    Transform* transform = Self(self);
    // A parent may be null here, which takes the transform out of its present parent. Assigning
    // the property keeps the world position; only Transform_SetParent offers the choice.
    transform->SetParent(ScriptingObjectToNativeOrNull<Transform>(parent), kWorldPositionStays);
}

void Transform_SetParent(ManagedObject* self, ManagedObject* parent, int32_t worldPositionStays)
{
    Transform* transform = Self(self);
    // Non-zero keeps the transform where it is in the world, so its local values have to change;
    // zero keeps the local values, so it may move in the world.
    const uint32_t options = ScriptingBoolToBool(worldPositionStays) ? kWorldPositionStays : kLocalPositionStays;
    transform->SetParent(ScriptingObjectToNativeOrNull<Transform>(parent), options);
}

ManagedObject* Transform_get_root(ManagedObject* self)
{
    return TwinOfTransform(Self(self)->GetRoot());
}

int32_t Transform_get_childCount(ManagedObject* self)
{
    return Self(self)->GetChildrenCount();
}

ManagedObject* Transform_GetChild(ManagedObject* self, int32_t index)
{
    Transform* transform = Self(self);
    // Valid indices run from 0 to count - 1: with three children, 2 passes while 3 and -1 raise. A
    // childless transform refuses every index. The raise must leave the function, as GetChild
    // below takes the index unchecked.
    if (index < 0 || index >= transform->GetChildrenCount())
        RaiseMirelException("Transform child out of bounds");
    return TwinOfTransform(&transform->GetChild(index));
}

void Transform_DetachChildren(ManagedObject* self)
{
    Transform* transform = Self(self);
    // A child whose re-parent is refused (it is being destroyed, a hierarchy is being activated)
    // stays in the list; it is stepped over rather than retried forever.
    int index = 0;
    // The count is read again on each pass because a successful detach shortens the list.
    while (index < transform->GetChildrenCount())
    {
        // After a success the next child moves into the same index, so index advances only on a
        // refusal. With children A, B, C and B refused: A leaves at 0, B stays and index becomes
        // 1, C leaves at 1, and the loop ends with one child and index 1. Advancing every time
        // would skip C's neighbours.
        if (!transform->GetChild(index).SetParent(nullptr, kWorldPositionStays))
            ++index;
    }
}

void Transform_SetAsFirstSibling(ManagedObject* self)
{
    Self(self)->SetSiblingIndex(0);
}

void Transform_SetSiblingIndex(ManagedObject* self, int32_t index)
{
    // The index is handed over without the range test that GetChild makes, so its limits are up to
    // SetSiblingIndex.
    Self(self)->SetSiblingIndex(index);
}

int32_t Transform_GetSiblingIndex(ManagedObject* self)
{
    return Self(self)->GetSiblingIndex();
}

ManagedObject* Transform_Find(ManagedObject* self, ManagedString* name)
{
    Transform* transform = Self(self);
    // The UTF-8 copy must outlive the search, since Find gets a pointer into it. As that is a C
    // string, text after an embedded zero character is not searched for.
    const std::string path = ScriptingStringToUTF8(&name);
    return TwinOfTransform(transform->Find(path.c_str(), false));
}

int32_t Transform_IsChildOf(ManagedObject* self, ManagedObject* parent)
{
    Transform* transform = Self(self);
    // IsChildOf takes a reference, so the parent goes through the same conversion as self and not
    // the one that lets null through, as the parent setters use.
    return BoolToScriptingBool(transform->IsChildOf(*ScriptingObjectToTransform(&parent)));
}

// --- Helpers ---

void Transform_INTERNAL_CALL_RotateAroundInternal(ManagedObject* self, const Vector3f* axis, float angle)
{
    Self(self)->RotateAround(*axis, angle);
}

// Turns the transform so that its local +Z axis points at a world position, with worldUp settling
// the roll where it can.
void Transform_INTERNAL_CALL_LookAt(ManagedObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = Self(self);
    // The direction is taken between world positions and left unnormalized; its length is needed
    // for the test below.
    const Vector3f forward = *worldPosition - transform->GetPosition();
    Quaternionf rotation;
    // If no rotation can be built from the direction and worldUp, the roll is given up and +Z is
    // simply swung onto the direction. For a transform at the origin, a target at (0, 5, 0) and
    // that fallback, Normalize yields (0, 1, 0) and +Z turns to +Y. The length test keeps
    // Normalize away from a near-zero vector: a target at the transform's own position then leaves
    // the rotation untouched.
    if (LookRotationToQuaternion(forward, *worldUp, &rotation))
        transform->SetRotation(rotation);
    else if (Magnitude(forward) > 0.00001f)
        transform->SetRotation(FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), Normalize(forward)));
}

void Transform_INTERNAL_CALL_TransformDirection(ManagedObject* self, const Vector3f* direction, Vector3f* result)
{
    *result = Self(self)->TransformDirection(*direction);
}

void Transform_INTERNAL_CALL_TransformPoint(ManagedObject* self, const Vector3f* point, Vector3f* result)
{
    *result = Self(self)->TransformPoint(*point);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(ManagedObject* self, const Vector3f* point, Vector3f* result)
{
    *result = Self(self)->InverseTransformPoint(*point);
}
} // namespace

// Functions that take vectors, rotations or matrices by address are registered through
// ScriptingNative; the hierarchy calls, which pass only object references, strings and integers,
// are registered directly. A new entry should follow the group its parameters put it in.
void RegisterTransformBindings()
{
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_position", ScriptingNative<&Transform_INTERNAL_get_position>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_position", ScriptingNative<&Transform_INTERNAL_set_position>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_localPosition", ScriptingNative<&Transform_INTERNAL_get_localPosition>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_localPosition", ScriptingNative<&Transform_INTERNAL_set_localPosition>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_localEulerAngles",
                         ScriptingNative<&Transform_INTERNAL_get_localEulerAngles>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_localEulerAngles",
                         ScriptingNative<&Transform_INTERNAL_set_localEulerAngles>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_rotation", ScriptingNative<&Transform_INTERNAL_get_rotation>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_rotation", ScriptingNative<&Transform_INTERNAL_set_rotation>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_localRotation", ScriptingNative<&Transform_INTERNAL_get_localRotation>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_localRotation", ScriptingNative<&Transform_INTERNAL_set_localRotation>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_localScale", ScriptingNative<&Transform_INTERNAL_get_localScale>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_set_localScale", ScriptingNative<&Transform_INTERNAL_set_localScale>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_lossyScale", ScriptingNative<&Transform_INTERNAL_get_lossyScale>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                         ScriptingNative<&Transform_INTERNAL_get_worldToLocalMatrix>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_get_localToWorldMatrix",
                         ScriptingNative<&Transform_INTERNAL_get_localToWorldMatrix>);
    RegisterInternalCall("MirelEngine.Transform::get_parentInternal", &Transform_get_parentInternal);
    RegisterInternalCall("MirelEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    RegisterInternalCall("MirelEngine.Transform::SetParent", &Transform_SetParent);
    RegisterInternalCall("MirelEngine.Transform::get_root", &Transform_get_root);
    RegisterInternalCall("MirelEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterInternalCall("MirelEngine.Transform::GetChild", &Transform_GetChild);
    RegisterInternalCall("MirelEngine.Transform::DetachChildren", &Transform_DetachChildren);
    RegisterInternalCall("MirelEngine.Transform::SetAsFirstSibling", &Transform_SetAsFirstSibling);
    RegisterInternalCall("MirelEngine.Transform::SetSiblingIndex", &Transform_SetSiblingIndex);
    RegisterInternalCall("MirelEngine.Transform::GetSiblingIndex", &Transform_GetSiblingIndex);
    RegisterInternalCall("MirelEngine.Transform::Find", &Transform_Find);
    RegisterInternalCall("MirelEngine.Transform::IsChildOf", &Transform_IsChildOf);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
                         ScriptingNative<&Transform_INTERNAL_CALL_RotateAroundInternal>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_CALL_LookAt", ScriptingNative<&Transform_INTERNAL_CALL_LookAt>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_CALL_TransformDirection",
                         ScriptingNative<&Transform_INTERNAL_CALL_TransformDirection>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_CALL_TransformPoint", ScriptingNative<&Transform_INTERNAL_CALL_TransformPoint>);
    RegisterInternalCall("MirelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                         ScriptingNative<&Transform_INTERNAL_CALL_InverseTransformPoint>);
}

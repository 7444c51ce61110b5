/*
 * Lets scripts read and steer cameras by forwarding each managed call to the native Camera behind
 * the managed object. Per-camera calls turn their managed self into a Camera through Self and use
 * the result at once, without a null test, so they rely on that conversion to deliver an object.
 * The two static queries take no self: they ask the engine for its cameras and wrap what they find
 * as managed objects. Structs cross by pointer, scalars by value. Scripts can reach none of this
 * until RegisterCameraBindings has run.
 */
#include "Runtime/Mono/InternalCalls/CameraBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>
#include <vector>

namespace
{
// The class id that both filters the objects found by id and picks the element type of the managed
// array, so the two uses have to stay the same class.
constexpr ClassID kCameraClassID = 20;

ManagedObject* Camera_get_main()
{
    return ObjectToScriptingObject(FindMainCamera());
}

// The camera manager's cameras: the on-screen ones, then the off-screen ones, each in drawing
// order; ids that no longer resolve are left out.
ScriptingArray* Camera_get_allCameras()
{
    // Only the pointers are gathered here; the list is scratch memory for this call, and the
    // managed array is built from it at the end.
    dynamic_array<Component*> cameras(kMemTempAlloc);
    // Without a manager the list stays empty, so the script gets an array of length 0 and not
    // null.
    if (const CameraManager* manager = GetCameraManagerPtr())
    {
        // The order of this list sets the order of the result. Nothing removes duplicates, so a
        // camera present in both lists would appear twice.
        for (const std::vector<InstanceID>* list : {&manager->GetOnScreenCameras(), &manager->GetOffScreenCameras()})
        {
            for (InstanceID id : *list)
            {
                Object* object = FindObjectInInstanceIDMap(id);
                // The manager hands out ids and not pointers, so each one is looked up again; the
                // class test is what makes the downcast below valid, and it lets derived classes
                // through.
                if (object != nullptr && IsDerivedFrom(*object, kCameraClassID))
                    cameras.push_back(static_cast<Camera*>(object));
            }
        }
    }
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(kCameraClassID), cameras.data(),
                                         int32_t(cameras.size()));
}

// --- Settings and conversions ---

Camera* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Camera>(&self);
}

float Camera_get_nearClipPlane(ManagedObject* self)
{
    return Self(self)->GetNearClipPlane();
}

void Camera_set_nearClipPlane(ManagedObject* self, float value)
{
    Self(self)->SetNearClipPlane(value);
}

float Camera_get_fieldOfView(ManagedObject* self)
{
    return Self(self)->GetFieldOfView();
}

void Camera_set_fieldOfView(ManagedObject* self, float degrees)
{
    Self(self)->SetFieldOfView(degrees);
}

// A struct result is written through the pointer the caller supplies, and the function itself
// returns nothing; the conversions below work the same way.
void Camera_INTERNAL_get_rect(ManagedObject* self, Rectf* result)
{
    *result = Self(self)->GetNormalizedViewportRect();
}

void Camera_INTERNAL_set_rect(ManagedObject* self, const Rectf* rect)
{
    Self(self)->SetNormalizedViewportRect(*rect);
}

// The unrounded pixels of the viewport: the normalised rect over the screen.
void Camera_INTERNAL_get_pixelRect(ManagedObject* self, Rectf* result)
{
    *result = Self(self)->GetCameraRect();
}

int32_t Camera_get_actualRenderingPath(ManagedObject* self)
{
    return Self(self)->GetActualRenderingPath();
}

void Camera_INTERNAL_CALL_WorldToScreenPoint(ManagedObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->WorldToScreenPoint(*position);
}

void Camera_INTERNAL_CALL_WorldToViewportPoint(ManagedObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->WorldToViewportPoint(*position);
}

void Camera_INTERNAL_CALL_ScreenToWorldPoint(ManagedObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ScreenToWorldPoint(*position);
}

// The position's z is not used.
void Camera_INTERNAL_CALL_ScreenPointToRay(ManagedObject* self, const Vector3f* position,
                                           Mirel::ScriptRuntime::BindingRay* result)
{
    const Ray ray = Self(self)->ScreenPointToRay(Vector2f{position->x, position->y});
    // BindingRay is a type of its own, so origin and direction are copied field by field instead
    // of assigning the Ray.
    result->origin = {ray.origin.x, ray.origin.y, ray.origin.z};
    result->direction = {ray.direction.x, ray.direction.y, ray.direction.z};
}
} // namespace

void RegisterCameraBindings()
{
    // Each string has to match the managed class and method name exactly, as the name is what ties
    // the two sides together.
    RegisterInternalCall("MirelEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("MirelEngine.Camera::get_allCameras", &Camera_get_allCameras);
    RegisterInternalCall("MirelEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    RegisterInternalCall("MirelEngine.Camera::set_nearClipPlane", &Camera_set_nearClipPlane);
    RegisterInternalCall("MirelEngine.Camera::get_fieldOfView", &Camera_get_fieldOfView);
    RegisterInternalCall("MirelEngine.Camera::set_fieldOfView", &Camera_set_fieldOfView);
    // Functions that take pointers to native structs are registered through ScriptingNative; those
    // with only object references and scalars are passed by address.
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_get_rect", ScriptingNative<&Camera_INTERNAL_get_rect>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_set_rect", ScriptingNative<&Camera_INTERNAL_set_rect>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_get_pixelRect", ScriptingNative<&Camera_INTERNAL_get_pixelRect>);
    RegisterInternalCall("MirelEngine.Camera::get_actualRenderingPath", &Camera_get_actualRenderingPath);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
                         ScriptingNative<&Camera_INTERNAL_CALL_WorldToScreenPoint>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint",
                         ScriptingNative<&Camera_INTERNAL_CALL_WorldToViewportPoint>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
                         ScriptingNative<&Camera_INTERNAL_CALL_ScreenToWorldPoint>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
                         ScriptingNative<&Camera_INTERNAL_CALL_ScreenPointToRay>);
}

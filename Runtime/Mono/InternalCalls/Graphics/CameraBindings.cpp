/*
 * Gives managed code its access to the engine's cameras. Calls without a self object find cameras
 * through the main-camera search or the camera manager; the other camera calls turn self into the
 * native Camera with one helper and forward to it, converting flags, masks and object references
 * on the way. Structs cross by pointer, and struct results are written into the caller's storage.
 * The two mouse raycasts share a ray normaliser and a layer filter, and return the object they hit
 * or null. Registration at the end ties each function to its managed name.
 */
#include "Runtime/Mono/InternalCalls/Graphics/CameraBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <cstdint>
#include <vector>

namespace
{
// Used both to check that a looked-up object is a camera and to pick the element class of the
// managed array, so it has to agree with the class registry's ID for Camera.
constexpr ClassID kCameraClassID = 20;

ManagedObject* Camera_get_main()
{
    return ObjectToScriptingObject(FindMainCamera());
}

// The camera manager's cameras: the on-screen ones, then the off-screen ones, each in drawing
// order; ids that no longer resolve are left out.
dynamic_array<Component*> CollectCameras()
{
    // Temporary memory suits this list because its three callers use it up before they return; it
    // should not be kept beyond one internal call.
    dynamic_array<Component*> cameras(kMemTempAlloc);
    // Without a camera manager the list stays empty, so the callers report zero cameras and raise
    // nothing for it.
    if (const CameraManager* manager = GetCameraManagerPtr())
    {
        // The loop runs over the addresses of the manager's two lists, which avoids copying either
        // vector.
        for (const std::vector<InstanceID>* list : {&manager->GetOnScreenCameras(), &manager->GetOffScreenCameras()})
        {
            for (InstanceID id : *list)
            {
                Object* object = FindObjectInInstanceIDMap(id);
                // An ID resolves to a plain Object, so the class check is what makes the cast to
                // Camera below valid.
                if (object != nullptr && IsDerivedFrom(*object, kCameraClassID))
                    cameras.push_back(static_cast<Camera*>(object));
            }
        }
    }
    return cameras;
}

ScriptingArray* Camera_get_allCameras()
{
    dynamic_array<Component*> cameras = CollectCameras();
    // The element class comes from the class ID and not from the first camera, so an empty list
    // still has a class for its array.
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(kCameraClassID), cameras.data(),
                                         int32_t(cameras.size()));
}

int32_t Camera_get_allCamerasCount()
{
    // Counts by building the full list instead of adding the sizes of the manager's lists, so the
    // number agrees with what the array calls deliver. With two on-screen IDs and one off-screen
    // ID, one of which no longer resolves, the answer is 2.
    return int32_t(CollectCameras().size());
}

// The cameras into the caller's array, null after them; the array must hold them all.
int32_t Camera_GetAllCameras(ScriptingArray* array)
{
    RaiseIfNullArgument(array);
    dynamic_array<Component*> cameras = CollectCameras();
    const int32_t count = int32_t(cameras.size());
    const int32_t length = GetScriptingArrayLength(array);
    // The size is checked before the first write, so an array that is too short is left untouched
    // when the exception is raised.
    if (length < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    // The loop runs over the array's length, not the camera count, so old entries do not linger.
    // With 3 cameras and an array of 5, slots 0 to 2 get cameras, slots 3 and 4 become null, and 3
    // is returned.
    for (int32_t i = 0; i < length; ++i)
        ScriptingArraySetObject(array, i, i < count ? ObjectToScriptingObject(cameras[i]) : nullptr);
    return count;
}

ManagedObject* Camera_get_current()
{
    const CameraManager* manager = GetCameraManagerPtr();
    return manager != nullptr ? ObjectToScriptingObject(manager->GetCurrentCamera()) : nullptr;
}

// --- Settings and conversions ---

Camera* Self(ManagedObject* self)
{
    // Callers dereference the result without a check of their own, so the conversion must either
    // yield a Camera or not return.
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

float Camera_get_farClipPlane(ManagedObject* self)
{
    return Self(self)->GetFarClipPlane();
}

void Camera_set_farClipPlane(ManagedObject* self, float value)
{
    Self(self)->SetFarClipPlane(value);
}

void Camera_set_renderingPath(ManagedObject* self, int32_t path)
{
    Self(self)->SetRenderingPath(path);
}

float Camera_get_orthographicSize(ManagedObject* self)
{
    return Self(self)->GetOrthographicSize();
}

void Camera_set_orthographicSize(ManagedObject* self, float value)
{
    Self(self)->SetOrthographicSize(value);
}

int32_t Camera_get_orthographic(ManagedObject* self)
{
    // Booleans cross the boundary as 32-bit integers, so the getter and the setter below go
    // through the conversion helpers instead of plain casts.
    return BoolToScriptingBool(Self(self)->GetOrthographic());
}

void Camera_set_orthographic(ManagedObject* self, int32_t value)
{
    Self(self)->SetOrthographic(ScriptingBoolToBool(value));
}

float Camera_get_depth(ManagedObject* self)
{
    return Self(self)->GetDepth();
}

float Camera_get_aspect(ManagedObject* self)
{
    return Self(self)->GetAspect();
}

void Camera_set_aspect(ManagedObject* self, float value)
{
    Self(self)->SetAspect(value);
}

int32_t Camera_get_cullingMask(ManagedObject* self)
{
    // The native mask is unsigned and the managed one signed. The casts here and in the setter
    // keep the bit pattern, so a mask with all 32 layers set reads as -1, and setting -1 selects
    // all 32.
    return int32_t(Self(self)->GetCullingMask());
}

void Camera_set_cullingMask(ManagedObject* self, int32_t mask)
{
    Self(self)->SetCullingMask(uint32_t(mask));
}

int32_t Camera_get_eventMask(ManagedObject* self)
{
    return int32_t(Self(self)->GetEventMask());
}

// The target's twin; null while the camera draws to the screen or the texture is gone.
ManagedObject* Camera_get_targetTexture(ManagedObject* self)
{
    const InstanceID texture = Self(self)->GetTargetTextureInstanceID();
    // An ID of 0 stands for no texture, so it is never looked up. A nonzero ID may still fail to
    // resolve once its texture is gone.
    return texture != 0 ? ObjectToScriptingObject(DereferenceInstanceID(texture)) : nullptr;
}

// Null (or a destroyed texture) sends the camera back to the screen.
void Camera_set_targetTexture(ManagedObject* self, ManagedObject* texture)
{
    Camera* camera = Self(self);
    // The texture goes through the OrNull conversion because null is a meaningful value for it,
    // while the camera itself is required and goes through Self.
    Object* native = ScriptingObjectToNativeOrNull<Object>(texture);
    // The camera is given the texture's instance ID, not a pointer, which is why the getter has to
    // resolve it again on each read.
    camera->SetTargetTexture(native != nullptr ? native->GetInstanceID() : 0);
}

// Width and height come from the integer pixel rect, while the managed pixelRect is read from
// GetCameraRect as floats. For a viewport that does not fall on whole pixels the two can therefore
// differ by a fraction.
int32_t Camera_get_pixelWidth(ManagedObject* self)
{
    return Self(self)->GetPixelRect().width;
}

int32_t Camera_get_pixelHeight(ManagedObject* self)
{
    return Self(self)->GetPixelRect().height;
}

int32_t Camera_get_clearFlags(ManagedObject* self)
{
    return int32_t(Self(self)->GetClearFlags());
}

void Camera_set_clearFlags(ManagedObject* self, int32_t flags)
{
    // The flags are passed on as raw bits, with no check here that they form a known combination.
    Self(self)->SetClearFlags(uint32_t(flags));
}

int32_t Camera_get_depthTextureMode(ManagedObject* self)
{
    return Self(self)->GetDepthTextureMode();
}

void Camera_set_depthTextureMode(ManagedObject* self, int32_t mode)
{
    Self(self)->SetDepthTextureMode(mode);
}

void Camera_INTERNAL_get_backgroundColor(ManagedObject* self, ColorRGBAf* result)
{
    *result = Self(self)->GetBackgroundColor();
}

void Camera_INTERNAL_set_backgroundColor(ManagedObject* self, const ColorRGBAf* color)
{
    Self(self)->SetBackgroundColor(*color);
}

void Camera_INTERNAL_set_pixelRect(ManagedObject* self, const Rectf* rect)
{
    Self(self)->SetPixelRect(*rect);
}

void Camera_INTERNAL_get_worldToCameraMatrix(ManagedObject* self, Matrix4x4f* result)
{
    *result = Self(self)->GetWorldToCameraMatrix();
}

void Camera_INTERNAL_set_worldToCameraMatrix(ManagedObject* self, const Matrix4x4f* matrix)
{
    Self(self)->SetWorldToCameraMatrix(*matrix);
}

void Camera_INTERNAL_get_projectionMatrix(ManagedObject* self, Matrix4x4f* result)
{
    *result = Self(self)->GetProjectionMatrix();
}

void Camera_INTERNAL_set_projectionMatrix(ManagedObject* self, const Matrix4x4f* matrix)
{
    Self(self)->SetProjectionMatrix(*matrix);
}

void Camera_INTERNAL_CALL_ResetProjectionMatrix(ManagedObject* self)
{
    Self(self)->ResetProjectionMatrix();
}

// The viewport as fractions of the screen; INTERNAL_get_pixelRect gives the same area in pixels.
// On an 800 by 600 screen, a rect with x 0.5, y 0, width 0.5 and height 1 covers x 400, y 0, width
// 400 and height 600.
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

// This and the four point conversions after it pass all three components on, so z takes part here,
// unlike in ScreenPointToRay.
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

void Camera_INTERNAL_CALL_ViewportToWorldPoint(ManagedObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ViewportToWorldPoint(*position);
}

void Camera_INTERNAL_CALL_ScreenToViewportPoint(ManagedObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ScreenToViewportPoint(*position);
}

// The position's z is not used.
void Camera_INTERNAL_CALL_ScreenPointToRay(ManagedObject* self, const Vector3f* position,
                                           Mirel::ScriptRuntime::BindingRay* result)
{
    // The engine's Ray and the BindingRay that managed code receives are separate types, so origin
    // and direction are copied over component by component.
    const Ray ray = Self(self)->ScreenPointToRay(Vector2f{position->x, position->y});
    result->origin = {ray.origin.x, ray.origin.y, ray.origin.z};
    result->direction = {ray.direction.x, ray.direction.y, ray.direction.z};
}
// --- The mouse events' raycasts ---

constexpr float kMinimumRaycastDistance = 1.1920929e-7f;
// Shortest direction the mouse raycasts accept. A length of 0.000005 is refused, while 0.001 is
// accepted and scaled up to a unit vector.
constexpr float kMinimumRayLength = 0.00001f;
// Bit 2 of a layer mask, value 4, which is layer 2.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// The ray normalised, or false when it is too short to say where it points.
bool NormalizedRay(const Mirel::ScriptRuntime::BindingRay& in, Ray& out)
{
    // The origin is written even when the function then fails, but the direction only on success,
    // so the output must not be used after false.
    out.origin = Vector3f(in.origin.x, in.origin.y, in.origin.z);
    const Vector3f direction(in.direction.x, in.direction.y, in.direction.z);
    const float length = Magnitude(direction);
    // Written as a negated "greater than" so that a NaN length fails as well; a plain "less than
    // or equal" test would let it through.
    if (!(length > kMinimumRayLength))
        return false;
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The division cannot be by
    // zero, because the check above has already returned.
    out.direction = direction / length;
    return true;
}

// The layers the camera's mouse events test: the caller's, the culling and the event mask, never
// the ignore-raycast layer.
int32_t MouseEventLayers(const Camera& camera, int32_t layerMask)
{
    // A layer must be set in all three masks to survive. With a caller's mask of -1, a culling
    // mask of 0x0F and an event mask of 0x05, the result is 0x05 without bit 2, so 0x01. The work
    // is done unsigned and cast back for the physics interfaces.
    return int32_t(uint32_t(layerMask) & camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit);
}

// Finds the object under the mouse by a ray through the raycast interface. Null covers both a miss
// and every reason for not casting at all, so the managed side cannot tell these apart.
ManagedObject* Camera_INTERNAL_CALL_RaycastTry(ManagedObject* self, const Mirel::ScriptRuntime::BindingRay* ray,
                                               float distance, int32_t layerMask, int32_t triggers)
{
    const Camera& camera = *Self(self);
    IRaycast* raycast = GetRaycastInterface();
    Ray normalized;
    // Zero and negative distances are refused along with a missing raycast interface. The ray is
    // normalised last, so past this line it is known to hold a unit direction, and the distance is
    // measured along that and not in multiples of the script's vector.
    if (distance < kMinimumRaycastDistance || raycast == nullptr || !NormalizedRay(*ray, normalized))
        return nullptr;
    const int32_t layers = MouseEventLayers(camera, layerMask);
    // With no layer left nothing could be hit, so the query is skipped.
    if (layers == 0)
        return nullptr;
    RaycastHit hit {};
    // The hit is filled by the query and is meaningful only when it returns true, so the owner is
    // looked up after this check.
    if (!raycast->Raycast(normalized, layers, QueryTriggerInteraction(triggers), hit, distance))
        return nullptr;
    return ObjectToScriptingObject(raycast->GetHitOwner(hit));
}

// The same through the 2D physics module's nearest hit; the hit's body's game object, else its
// collider's.
ManagedObject* Camera_INTERNAL_CALL_RaycastTry2D(ManagedObject* self, const Mirel::ScriptRuntime::BindingRay* ray,
                                                 float distance, int32_t layerMask)
{
    const Camera& camera = *Self(self);
    IPhysics2D* physics = GetPhysics2DModule();
    Ray normalized;
    // The same refusals as in the 3D call, in the same order: a player without the 2D physics
    // module gets null, not an exception.
    if (distance < kMinimumRaycastDistance || physics == nullptr || !NormalizedRay(*ray, normalized))
        return nullptr;
    // The shared filter keeps 2D and 3D objects under the same layer rules. There is no trigger
    // argument here, so that choice is left to the 2D query.
    const int32_t layers = MouseEventLayers(camera, layerMask);
    if (layers == 0)
        return nullptr;
    RaycastHit2D hit;
    if (!physics->RaycastFirstHit(normalized, layers, hit, distance))
        return nullptr;
    return ObjectToScriptingObject(physics->GetHitGameObject(hit));
}

// Renders the camera once now, also when it is disabled, with no replacement shader.
void Camera_Render(ManagedObject* self)
{
    Self(self)->RenderFromScript(2, nullptr, "");
}
// The element under the position's x and y (z plays no part), or null.
ManagedObject* GUILayer_INTERNAL_CALL_HitTest(ManagedObject* self, const Vector3f* position)
{
    // Self converts only to Camera, so the layer is resolved with its own type here.
    GUILayer* layer = ScriptingObjectToNative<GUILayer>(&self);
    GUIElement* element = layer->HitTest(Vector2f(position->x, position->y));
    return element != nullptr ? ObjectToScriptingObject(element) : nullptr;
}
} // namespace

void RegisterCameraBindings()
{
    RegisterInternalCall("MirelEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("MirelEngine.Camera::Render", &Camera_Render);
    RegisterInternalCall("MirelEngine.Camera::get_allCameras", &Camera_get_allCameras);
    RegisterInternalCall("MirelEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    RegisterInternalCall("MirelEngine.Camera::set_nearClipPlane", &Camera_set_nearClipPlane);
    RegisterInternalCall("MirelEngine.Camera::get_fieldOfView", &Camera_get_fieldOfView);
    RegisterInternalCall("MirelEngine.Camera::set_fieldOfView", &Camera_set_fieldOfView);
    // Functions that take pointers to engine types such as Rectf, Vector3f, ColorRGBAf or
    // Matrix4x4f are registered through ScriptingNative; those with only plain numbers and managed
    // objects are passed directly. A new call has to follow the same split.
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
    RegisterInternalCall("MirelEngine.Camera::get_current", &Camera_get_current);
    RegisterInternalCall("MirelEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    RegisterInternalCall("MirelEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
    RegisterInternalCall("MirelEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    RegisterInternalCall("MirelEngine.Camera::set_farClipPlane", &Camera_set_farClipPlane);
    RegisterInternalCall("MirelEngine.Camera::set_renderingPath", &Camera_set_renderingPath);
    RegisterInternalCall("MirelEngine.Camera::get_orthographicSize", &Camera_get_orthographicSize);
    RegisterInternalCall("MirelEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    RegisterInternalCall("MirelEngine.Camera::get_orthographic", &Camera_get_orthographic);
    RegisterInternalCall("MirelEngine.Camera::set_orthographic", &Camera_set_orthographic);
    RegisterInternalCall("MirelEngine.Camera::get_depth", &Camera_get_depth);
    RegisterInternalCall("MirelEngine.Camera::get_aspect", &Camera_get_aspect);
    RegisterInternalCall("MirelEngine.Camera::set_aspect", &Camera_set_aspect);
    RegisterInternalCall("MirelEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    RegisterInternalCall("MirelEngine.Camera::set_cullingMask", &Camera_set_cullingMask);
    RegisterInternalCall("MirelEngine.Camera::get_eventMask", &Camera_get_eventMask);
    RegisterInternalCall("MirelEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    RegisterInternalCall("MirelEngine.Camera::set_targetTexture", &Camera_set_targetTexture);
    RegisterInternalCall("MirelEngine.Camera::get_pixelWidth", &Camera_get_pixelWidth);
    RegisterInternalCall("MirelEngine.Camera::get_pixelHeight", &Camera_get_pixelHeight);
    RegisterInternalCall("MirelEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    RegisterInternalCall("MirelEngine.Camera::set_clearFlags", &Camera_set_clearFlags);
    RegisterInternalCall("MirelEngine.Camera::get_depthTextureMode", &Camera_get_depthTextureMode);
    RegisterInternalCall("MirelEngine.Camera::set_depthTextureMode", &Camera_set_depthTextureMode);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_get_backgroundColor",
                         ScriptingNative<&Camera_INTERNAL_get_backgroundColor>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_set_backgroundColor",
                         ScriptingNative<&Camera_INTERNAL_set_backgroundColor>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_set_pixelRect", ScriptingNative<&Camera_INTERNAL_set_pixelRect>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_get_worldToCameraMatrix",
                         ScriptingNative<&Camera_INTERNAL_get_worldToCameraMatrix>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_set_worldToCameraMatrix",
                         ScriptingNative<&Camera_INTERNAL_set_worldToCameraMatrix>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_get_projectionMatrix",
                         ScriptingNative<&Camera_INTERNAL_get_projectionMatrix>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_set_projectionMatrix",
                         ScriptingNative<&Camera_INTERNAL_set_projectionMatrix>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix", &Camera_INTERNAL_CALL_ResetProjectionMatrix);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint",
                         ScriptingNative<&Camera_INTERNAL_CALL_ViewportToWorldPoint>);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
                         ScriptingNative<&Camera_INTERNAL_CALL_ScreenToViewportPoint>);
    // The raycasts take the binding layer's own BindingRay, not an engine type, so they are
    // registered without the ScriptingNative wrapper.
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_INTERNAL_CALL_RaycastTry);
    RegisterInternalCall("MirelEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_INTERNAL_CALL_RaycastTry2D);
    RegisterInternalCall("MirelEngine.GUILayer::INTERNAL_CALL_HitTest",
                         ScriptingNative<&GUILayer_INTERNAL_CALL_HitTest>);
}

#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Interop/StaticEvent.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Camera: a camera's projection, viewport, clearing, culling and target as scripts set
// them, the conversions between world, viewport and screen, the main, current and all cameras, the
// two raycasts of the mouse events, and the three per-camera events the render loop raises. Screen
// points are pixels of the camera's pixel rect with y up, viewport points run 0..1 over its rect,
// and z is the distance in front of the camera in world units. Every member but the events is one
// internal call, read on each access; a null or destroyed camera raises NullReferenceException
// from the native side. Main thread.
namespace MirelEngine
{

// The path a camera renders with; only the native camera interprets it.
enum class RenderingPath : int32_t
{
    UsePlayerSettings = -1,
    VertexLit = 0,
    Forward = 1,
    DeferredLighting = 2,
    DeferredShading = 3,
};
MIREL_ENUM(RenderingPath, "MirelEngine", "RenderingPath")
MIREL_ENUM_VALUES(RenderingPath, {"UsePlayerSettings", RenderingPath::UsePlayerSettings},
                  {"VertexLit", RenderingPath::VertexLit}, {"Forward", RenderingPath::Forward},
                  {"DeferredLighting", RenderingPath::DeferredLighting},
                  {"DeferredShading", RenderingPath::DeferredShading})

// What a camera clears before it draws.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};
MIREL_ENUM(CameraClearFlags, "MirelEngine", "CameraClearFlags")
MIREL_ENUM_VALUES(CameraClearFlags, {"Skybox", CameraClearFlags::Skybox}, {"SolidColor", CameraClearFlags::SolidColor},
                  {"Depth", CameraClearFlags::Depth}, {"Nothing", CameraClearFlags::Nothing})

// The depth textures a camera makes for its shaders, as bits.
enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
};
MIREL_ENUM(DepthTextureMode, "MirelEngine", "DepthTextureMode")
MIREL_ENUM_VALUES(DepthTextureMode, {"None", DepthTextureMode::None}, {"Depth", DepthTextureMode::Depth},
                  {"DepthNormals", DepthTextureMode::DepthNormals})

class Camera : public Behaviour
{
    MIREL_CLASS(Camera, Behaviour, "MirelEngine", "Camera")
    using CameraArray = System::TypeArrayOf<Camera>;
    // One camera in, nothing out: the type of the three render events.
    using CameraEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<Camera>)>;

    // --- The render events (assigned, combined and removed by scripts; raised from native code) ---

    MIREL_STATIC_FIELD(Ref<CameraEventHandler>, onPreCull);
    MIREL_STATIC_FIELD(Ref<CameraEventHandler>, onPreRender);
    MIREL_STATIC_FIELD(Ref<CameraEventHandler>, onPostRender);
    // Each reads its field once and, when it is set, invokes it with the camera; an exception of a
    // handler ends the invocation and goes back to the native caller.
    static void FireOnPreCull(Ref<Camera> camera) { StaticEventSend(onPreCull, camera); }
    static void FireOnPreRender(Ref<Camera> camera) { StaticEventSend(onPreRender, camera); }
    static void FireOnPostRender(Ref<Camera> camera) { StaticEventSend(onPostRender, camera); }
    MIREL_METHOD(FireOnPreCull)
    MIREL_METHOD(FireOnPreRender)
    MIREL_METHOD(FireOnPostRender)

    // --- The cameras ---

    // The first enabled camera on a game object tagged "MainCamera", or null.
    static Ref<Camera> get_main() { return Ref<Camera>::FromObject(s_GetMain()); }
    // The camera being rendered now, or null.
    static Ref<Camera> get_current() { return Ref<Camera>::FromObject(s_GetCurrent()); }
    // The enabled cameras of active game objects, in a new array; empty when there are none.
    static Ref<CameraArray> get_allCameras() { return Ref<CameraArray>::FromObject(s_GetAllCameras()); }
    static int32_t get_allCamerasCount() { return s_GetAllCamerasCount(); }
    // Fills the array with the cameras and the rest of it with null; returns the count. A null
    // array raises NullReferenceException, one shorter than allCamerasCount ArgumentException.
    static int32_t GetAllCameras(Ref<CameraArray> cameras) { return s_GetAllCamerasInto(cameras.Get()); }
    MIREL_METHOD(get_main)
    MIREL_METHOD(get_current)
    MIREL_METHOD(get_allCameras)
    MIREL_METHOD(get_allCamerasCount)
    MIREL_METHOD(GetAllCameras)

    // --- Settings ---

    // The vertical field of view in degrees.
    float get_fieldOfView() { return s_GetFieldOfView(this); }
    void set_fieldOfView(float value) { s_SetFieldOfView(this, value); }
    float get_nearClipPlane() { return s_GetNearClipPlane(this); }
    void set_nearClipPlane(float value) { s_SetNearClipPlane(this, value); }
    float get_farClipPlane() { return s_GetFarClipPlane(this); }
    void set_farClipPlane(float value) { s_SetFarClipPlane(this, value); }
    void set_renderingPath(RenderingPath value) { s_SetRenderingPath(this, int32_t(value)); }
    // The path the camera renders with after the player settings and the device had their say, as
    // the RenderingPath value (1 is Forward); the callers compare the plain number.
    int32_t get_actualRenderingPath() { return s_GetActualRenderingPath(this); }
    // Half the view's height in world units while orthographic.
    float get_orthographicSize() { return s_GetOrthographicSize(this); }
    void set_orthographicSize(float value) { s_SetOrthographicSize(this, value); }
    bool get_orthographic() { return s_GetOrthographic(this) != 0; }
    void set_orthographic(bool value) { s_SetOrthographic(this, value ? 1 : 0); }
    // The drawing order among cameras, lower first.
    float get_depth() { return s_GetDepth(this); }
    // Width over height; set, it stays until the projection is reset.
    float get_aspect() { return s_GetAspect(this); }
    void set_aspect(float value) { s_SetAspect(this, value); }
    // Layer bits.
    int32_t get_cullingMask() { return s_GetCullingMask(this); }
    void set_cullingMask(int32_t value) { s_SetCullingMask(this, value); }
    // The layers the mouse events see through this camera.
    int32_t get_eventMask() { return s_GetEventMask(this); }
    // Null while the camera renders to the screen.
    Ref<RenderTexture> get_targetTexture() { return Ref<RenderTexture>::FromObject(s_GetTargetTexture(this)); }
    void set_targetTexture(Ref<RenderTexture> value) { s_SetTargetTexture(this, value.Get()); }
    int32_t get_pixelWidth() { return s_GetPixelWidth(this); }
    int32_t get_pixelHeight() { return s_GetPixelHeight(this); }
    CameraClearFlags get_clearFlags() { return CameraClearFlags(s_GetClearFlags(this)); }
    void set_clearFlags(CameraClearFlags value) { s_SetClearFlags(this, int32_t(value)); }
    DepthTextureMode get_depthTextureMode() { return DepthTextureMode(s_GetDepthTextureMode(this)); }
    void set_depthTextureMode(DepthTextureMode value) { s_SetDepthTextureMode(this, int32_t(value)); }
    MIREL_METHOD(get_fieldOfView)
    MIREL_METHOD(set_fieldOfView)
    MIREL_METHOD(get_nearClipPlane)
    MIREL_METHOD(set_nearClipPlane)
    MIREL_METHOD(get_farClipPlane)
    MIREL_METHOD(set_farClipPlane)
    MIREL_METHOD(set_renderingPath)
    MIREL_METHOD(get_actualRenderingPath)
    MIREL_METHOD(get_orthographicSize)
    MIREL_METHOD(set_orthographicSize)
    MIREL_METHOD(get_orthographic)
    MIREL_METHOD(set_orthographic)
    MIREL_METHOD(get_depth)
    MIREL_METHOD(get_aspect)
    MIREL_METHOD(set_aspect)
    MIREL_METHOD(get_cullingMask)
    MIREL_METHOD(set_cullingMask)
    MIREL_METHOD(get_eventMask)
    MIREL_METHOD(get_targetTexture)
    MIREL_METHOD(set_targetTexture)
    MIREL_METHOD(get_pixelWidth)
    MIREL_METHOD(get_pixelHeight)
    MIREL_METHOD(get_clearFlags)
    MIREL_METHOD(set_clearFlags)
    MIREL_METHOD(get_depthTextureMode)
    MIREL_METHOD(set_depthTextureMode)

    // --- Values by address ---

    Color get_backgroundColor() { return Get<Color, C>(s_GetBackgroundColor); }
    void set_backgroundColor(const Color& value) { Set<C>(s_SetBackgroundColor, value); }
    // The viewport rect in normalised units of the screen, (0, 0, 1, 1) the whole screen.
    Rect get_rect() { return Get<Rect, R>(s_GetRect); }
    void set_rect(const Rect& value) { Set<R>(s_SetRect, value); }
    // The viewport rect in screen pixels.
    Rect get_pixelRect() { return Get<Rect, R>(s_GetPixelRect); }
    void set_pixelRect(const Rect& value) { Set<R>(s_SetPixelRect, value); }
    // Set, a matrix stays until ResetProjectionMatrix (projection) or the camera moves (world to
    // camera, which follows the transform again once reset by the native side).
    Matrix4x4 get_worldToCameraMatrix() { return Get<Matrix4x4, M>(s_GetWorldToCameraMatrix); }
    void set_worldToCameraMatrix(const Matrix4x4& value) { s_SetWorldToCameraMatrix(this, BindingOf<M>(value)); }
    Matrix4x4 get_projectionMatrix() { return Get<Matrix4x4, M>(s_GetProjectionMatrix); }
    void set_projectionMatrix(const Matrix4x4& value) { s_SetProjectionMatrix(this, BindingOf<M>(value)); }
    // The projection follows the camera's settings again.
    void ResetProjectionMatrix() { s_ResetProjectionMatrix(this); }
    // Renders the camera once now, into its target texture when it has one, even while disabled.
    void Render() { s_Render(this); }
    MIREL_METHOD(Render)
    MIREL_METHOD(get_backgroundColor)
    MIREL_METHOD(set_backgroundColor)
    MIREL_METHOD(get_rect)
    MIREL_METHOD(set_rect)
    MIREL_METHOD(get_pixelRect)
    MIREL_METHOD(set_pixelRect)
    MIREL_METHOD(get_worldToCameraMatrix)
    MIREL_METHOD(set_worldToCameraMatrix)
    MIREL_METHOD(get_projectionMatrix)
    MIREL_METHOD(set_projectionMatrix)
    MIREL_METHOD(ResetProjectionMatrix)

    // --- Conversions and rays ---

    Vector3 WorldToScreenPoint(const Vector3& position) { return Convert(s_WorldToScreenPoint, position); }
    Vector3 WorldToViewportPoint(const Vector3& position) { return Convert(s_WorldToViewportPoint, position); }
    Vector3 ViewportToWorldPoint(const Vector3& position) { return Convert(s_ViewportToWorldPoint, position); }
    Vector3 ScreenToWorldPoint(const Vector3& position) { return Convert(s_ScreenToWorldPoint, position); }
    Vector3 ScreenToViewportPoint(const Vector3& position) { return Convert(s_ScreenToViewportPoint, position); }
    // The ray from the near plane through the screen point; its z is not used.
    Ray ScreenPointToRay(const Vector3& position)
    {
        const Vector3 in = position;
        Ray out{};
        s_ScreenPointToRay(this, BindingOf<V3>(in), BindingOf<RY>(out));
        return out;
    }
    // The game object the ray hits first within the distance, through the 3D physics (triggers by
    // the physics' global setting) or the 2D physics; null when nothing is hit or that physics is
    // absent. Only layers in the mask, the culling mask and the event mask take part, layer 2
    // never.
    Ref<GameObject> RaycastTry(const Ray& ray, float distance, int32_t layerMask)
    {
        return Ref<GameObject>::FromObject(s_RaycastTry(this, BindingOf<RY>(ray), distance, layerMask, 0));
    }
    Ref<GameObject> RaycastTry2D(const Ray& ray, float distance, int32_t layerMask)
    {
        return Ref<GameObject>::FromObject(s_RaycastTry2D(this, BindingOf<RY>(ray), distance, layerMask));
    }
    MIREL_METHOD(WorldToScreenPoint)
    MIREL_METHOD(WorldToViewportPoint)
    MIREL_METHOD(ViewportToWorldPoint)
    MIREL_METHOD(ScreenToWorldPoint)
    MIREL_METHOD(ScreenToViewportPoint)
    MIREL_METHOD(ScreenPointToRay)
    MIREL_METHOD(RaycastTry)
    MIREL_METHOD(RaycastTry2D)

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using R = Mirel::ScriptRuntime::BindingRect;
    using C = Mirel::ScriptRuntime::BindingColor;
    using M = Mirel::ScriptRuntime::BindingMatrix4x4;
    using RY = Mirel::ScriptRuntime::BindingRay;
    using O = System::Object;

    template <class Site>
    Vector3 Convert(Site& site, const Vector3& position)
    {
        const Vector3 in = position;
        Vector3 out{};
        site(this, BindingOf<V3>(in), BindingOf<V3>(out));
        return out;
    }
    // The getter and setter shapes over INTERNAL_get_ and INTERNAL_set_: a zeroed local written by
    // the native side, and a copy of the new value passed by address.
    template <class T, class Binding, class Site>
    T Get(Site& site)
    {
        T out{};
        site(this, BindingOf<Binding>(out));
        return out;
    }
    template <class Binding, class Site, class T>
    void Set(Site& site, const T& value)
    {
        const T in = value;
        site(this, BindingOf<Binding>(in));
    }

public:
    MIREL_BOUND_MEMBER(s_GetMain, O*(), "MirelEngine.Camera::get_main()");
    MIREL_BOUND_MEMBER(s_GetCurrent, O*(), "MirelEngine.Camera::get_current()");
    MIREL_BOUND_MEMBER(s_GetAllCameras, System::Array*(), "MirelEngine.Camera::get_allCameras()");
    MIREL_BOUND_MEMBER(s_GetAllCamerasCount, int32_t(), "MirelEngine.Camera::get_allCamerasCount()");
    MIREL_BOUND_MEMBER(s_GetAllCamerasInto, int32_t(System::Array*),
                       "MirelEngine.Camera::GetAllCameras(MirelEngine.Camera[])");
    MIREL_BOUND_MEMBER(s_GetFieldOfView, float(O*), "MirelEngine.Camera::get_fieldOfView()");
    MIREL_BOUND_MEMBER(s_SetFieldOfView, void(O*, float), "MirelEngine.Camera::set_fieldOfView(System.Single)");
    MIREL_BOUND_MEMBER(s_GetNearClipPlane, float(O*), "MirelEngine.Camera::get_nearClipPlane()");
    MIREL_BOUND_MEMBER(s_SetNearClipPlane, void(O*, float), "MirelEngine.Camera::set_nearClipPlane(System.Single)");
    MIREL_BOUND_MEMBER(s_GetFarClipPlane, float(O*), "MirelEngine.Camera::get_farClipPlane()");
    MIREL_BOUND_MEMBER(s_SetFarClipPlane, void(O*, float), "MirelEngine.Camera::set_farClipPlane(System.Single)");
    MIREL_BOUND_MEMBER(s_SetRenderingPath, void(O*, int32_t),
                       "MirelEngine.Camera::set_renderingPath(MirelEngine.RenderingPath)");
    MIREL_BOUND_MEMBER(s_GetActualRenderingPath, int32_t(O*), "MirelEngine.Camera::get_actualRenderingPath()");
    MIREL_BOUND_MEMBER(s_GetOrthographicSize, float(O*), "MirelEngine.Camera::get_orthographicSize()");
    MIREL_BOUND_MEMBER(s_SetOrthographicSize, void(O*, float),
                       "MirelEngine.Camera::set_orthographicSize(System.Single)");
    MIREL_BOUND_MEMBER(s_GetOrthographic, int32_t(O*), "MirelEngine.Camera::get_orthographic()");
    MIREL_BOUND_MEMBER(s_SetOrthographic, void(O*, int32_t), "MirelEngine.Camera::set_orthographic(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetDepth, float(O*), "MirelEngine.Camera::get_depth()");
    MIREL_BOUND_MEMBER(s_GetAspect, float(O*), "MirelEngine.Camera::get_aspect()");
    MIREL_BOUND_MEMBER(s_SetAspect, void(O*, float), "MirelEngine.Camera::set_aspect(System.Single)");
    MIREL_BOUND_MEMBER(s_GetCullingMask, int32_t(O*), "MirelEngine.Camera::get_cullingMask()");
    MIREL_BOUND_MEMBER(s_SetCullingMask, void(O*, int32_t), "MirelEngine.Camera::set_cullingMask(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetEventMask, int32_t(O*), "MirelEngine.Camera::get_eventMask()");
    MIREL_BOUND_MEMBER(s_GetTargetTexture, O*(O*), "MirelEngine.Camera::get_targetTexture()");
    MIREL_BOUND_MEMBER(s_SetTargetTexture, void(O*, O*),
                       "MirelEngine.Camera::set_targetTexture(MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_GetPixelWidth, int32_t(O*), "MirelEngine.Camera::get_pixelWidth()");
    MIREL_BOUND_MEMBER(s_GetPixelHeight, int32_t(O*), "MirelEngine.Camera::get_pixelHeight()");
    MIREL_BOUND_MEMBER(s_GetClearFlags, int32_t(O*), "MirelEngine.Camera::get_clearFlags()");
    MIREL_BOUND_MEMBER(s_SetClearFlags, void(O*, int32_t),
                       "MirelEngine.Camera::set_clearFlags(MirelEngine.CameraClearFlags)");
    MIREL_BOUND_MEMBER(s_GetDepthTextureMode, int32_t(O*), "MirelEngine.Camera::get_depthTextureMode()");
    MIREL_BOUND_MEMBER(s_SetDepthTextureMode, void(O*, int32_t),
                       "MirelEngine.Camera::set_depthTextureMode(MirelEngine.DepthTextureMode)");
    MIREL_BOUND_MEMBER(s_GetBackgroundColor, void(O*, C*),
                       "MirelEngine.Camera::INTERNAL_get_backgroundColor(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetBackgroundColor, void(O*, const C*),
                       "MirelEngine.Camera::INTERNAL_set_backgroundColor(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_GetRect, void(O*, R*), "MirelEngine.Camera::INTERNAL_get_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_SetRect, void(O*, const R*), "MirelEngine.Camera::INTERNAL_set_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetPixelRect, void(O*, R*), "MirelEngine.Camera::INTERNAL_get_pixelRect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_SetPixelRect, void(O*, const R*),
                       "MirelEngine.Camera::INTERNAL_set_pixelRect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetWorldToCameraMatrix, void(O*, M*),
                       "MirelEngine.Camera::INTERNAL_get_worldToCameraMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_SetWorldToCameraMatrix, void(O*, const M*),
                       "MirelEngine.Camera::INTERNAL_set_worldToCameraMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_GetProjectionMatrix, void(O*, M*),
                       "MirelEngine.Camera::INTERNAL_get_projectionMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_SetProjectionMatrix, void(O*, const M*),
                       "MirelEngine.Camera::INTERNAL_set_projectionMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_Render, void(O*), "MirelEngine.Camera::Render()");
    MIREL_BOUND_MEMBER(s_ResetProjectionMatrix, void(O*),
                       "MirelEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix(MirelEngine.Camera)");
    MIREL_BOUND_MEMBER(s_WorldToScreenPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_WorldToViewportPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ViewportToWorldPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ScreenToWorldPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ScreenToViewportPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ScreenPointToRay, void(O*, const V3*, RY*),
                       "MirelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Ray&)");
    MIREL_BOUND_MEMBER(s_RaycastTry, O*(O*, const RY*, float, int32_t, int32_t),
                       "MirelEngine.Camera::INTERNAL_CALL_RaycastTry(MirelEngine.Camera,MirelEngine.Ray&,System.Single,"
                       "System.Int32,MirelEngine.QueryTriggerInteraction)");
    MIREL_BOUND_MEMBER(s_RaycastTry2D, O*(O*, const RY*, float, int32_t),
                       "MirelEngine.Camera::INTERNAL_CALL_RaycastTry2D(MirelEngine.Camera,MirelEngine.Ray&,System.Single,"
                       "System.Int32)");
};

} // namespace MirelEngine

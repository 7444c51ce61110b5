#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Camera: the scene's cameras as scripts find them, and a camera's near plane, rendering
// path and conversions. Screen points are pixels of the camera's pixel rect with y up, viewport
// points run 0..1 over its rect, and z is the distance in front of the camera in world units.
// Each query is one internal call, read on each access. Main thread.
namespace MirelEngine
{

class Camera : public Behaviour
{
    MIREL_CLASS(Camera, Behaviour, "MirelEngine", "Camera")
    using CameraArray = System::TypeArrayOf<Camera>;

    // The first enabled camera on a game object tagged "MainCamera", or null.
    static Ref<Camera> get_main() { return Ref<Camera>::FromObject(s_GetMain()); }
    // The enabled cameras of active game objects; an empty array when there are none.
    static Ref<CameraArray> get_allCameras() { return Ref<CameraArray>::FromObject(s_GetAllCameras()); }
    MIREL_METHOD(get_main)
    MIREL_METHOD(get_allCameras)

    float get_nearClipPlane() { return s_GetNearClipPlane(this); }
    void set_nearClipPlane(float value) { s_SetNearClipPlane(this, value); }
    // The path the camera renders with; 1 is forward rendering.
    int32_t get_actualRenderingPath() { return s_GetActualRenderingPath(this); }
    Vector3 WorldToScreenPoint(const Vector3& position) { return Convert(s_WorldToScreenPoint, position); }
    Vector3 WorldToViewportPoint(const Vector3& position) { return Convert(s_WorldToViewportPoint, position); }
    Vector3 ScreenToWorldPoint(const Vector3& position) { return Convert(s_ScreenToWorldPoint, position); }
    // The ray from the near plane through the screen point; its z is not used.
    Ray ScreenPointToRay(const Vector3& position)
    {
        const Vector3 in = position;
        Ray out{};
        s_ScreenPointToRay(this, BindingOf<V3>(in), BindingOf<Mirel::ScriptRuntime::BindingRay>(out));
        return out;
    }
    // The vertical field of view in degrees.
    float get_fieldOfView() { return s_GetFieldOfView(this); }
    void set_fieldOfView(float value) { s_SetFieldOfView(this, value); }
    // The viewport rect in normalised units of the screen, (0, 0, 1, 1) the whole screen.
    Rect get_rect()
    {
        Rect out{};
        s_GetRect(this, BindingOf<R>(out));
        return out;
    }
    void set_rect(const Rect& value)
    {
        const Rect in = value;
        s_SetRect(this, BindingOf<R>(in));
    }
    // The viewport rect in screen pixels.
    Rect get_pixelRect()
    {
        Rect out{};
        s_GetPixelRect(this, BindingOf<R>(out));
        return out;
    }
    MIREL_METHOD(get_nearClipPlane)
    MIREL_METHOD(set_nearClipPlane)
    MIREL_METHOD(get_fieldOfView)
    MIREL_METHOD(set_fieldOfView)
    MIREL_METHOD(get_rect)
    MIREL_METHOD(set_rect)
    MIREL_METHOD(get_pixelRect)
    MIREL_METHOD(get_actualRenderingPath)
    MIREL_METHOD(WorldToScreenPoint)
    MIREL_METHOD(WorldToViewportPoint)
    MIREL_METHOD(ScreenToWorldPoint)
    MIREL_METHOD(ScreenPointToRay)

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using R = Mirel::ScriptRuntime::BindingRect;
    using O = System::Object;
    template <class Site>
    Vector3 Convert(Site& site, const Vector3& position)
    {
        const Vector3 in = position;
        Vector3 out{};
        site(this, BindingOf<V3>(in), BindingOf<V3>(out));
        return out;
    }

public:
    MIREL_BOUND_MEMBER(s_GetMain, System::Object*(), "MirelEngine.Camera::get_main()");
    MIREL_BOUND_MEMBER(s_GetAllCameras, System::Array*(), "MirelEngine.Camera::get_allCameras()");
    MIREL_BOUND_MEMBER(s_GetNearClipPlane, float(O*), "MirelEngine.Camera::get_nearClipPlane()");
    MIREL_BOUND_MEMBER(s_SetNearClipPlane, void(O*, float), "MirelEngine.Camera::set_nearClipPlane(System.Single)");
    MIREL_BOUND_MEMBER(s_GetFieldOfView, float(O*), "MirelEngine.Camera::get_fieldOfView()");
    MIREL_BOUND_MEMBER(s_SetFieldOfView, void(O*, float), "MirelEngine.Camera::set_fieldOfView(System.Single)");
    MIREL_BOUND_MEMBER(s_GetRect, void(O*, R*), "MirelEngine.Camera::INTERNAL_get_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_SetRect, void(O*, const R*), "MirelEngine.Camera::INTERNAL_set_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetPixelRect, void(O*, R*), "MirelEngine.Camera::INTERNAL_get_pixelRect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetActualRenderingPath, int32_t(O*), "MirelEngine.Camera::get_actualRenderingPath()");
    MIREL_BOUND_MEMBER(s_WorldToScreenPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_WorldToViewportPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ScreenToWorldPoint, void(O*, const V3*, V3*),
                       "MirelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_ScreenPointToRay, void(O*, const V3*, Mirel::ScriptRuntime::BindingRay*),
                       "MirelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(MirelEngine.Camera,MirelEngine.Vector3&,"
                       "MirelEngine.Ray&)");
};

} // namespace MirelEngine

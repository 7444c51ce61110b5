#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

// MirelEngine.Camera: the scene's cameras as scripts find them. Each query is one internal call,
// read on each access. Main thread.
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

    MIREL_BOUND_MEMBER(s_GetMain, System::Object*(), "MirelEngine.Camera::get_main()");
    MIREL_BOUND_MEMBER(s_GetAllCameras, System::Array*(), "MirelEngine.Camera::get_allCameras()");
};

} // namespace MirelEngine

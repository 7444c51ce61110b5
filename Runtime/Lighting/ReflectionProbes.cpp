/*
 * Keeps one manager object alive between the create and destroy calls and lends out its pointer in
 * between. The manager makes its capture camera on first request, then finds it again by instance
 * ID and makes a new one once the old one is gone.
 */
#include "Runtime/Lighting/ReflectionProbes.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"

namespace
{
constexpr uint32_t kHiddenCameraFlags = 61;

ReflectionProbes* s_ReflectionProbes = nullptr;
} // namespace

Camera* ReflectionProbes::CreateReflectionProbeCamera()
{
    if (m_Camera != 0)
    {
        // Looked up on every call because the camera may have been destroyed meanwhile; an ID that
        // resolves to something other than a camera counts as gone.
        Object* object = FindObjectInInstanceIDMap(m_Camera);
        if (object != nullptr && IsDerivedFrom(*object, Camera::kClassID))
            return static_cast<Camera*>(object);
        m_Camera = 0;
    }
    GameObject& holder = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kHiddenCameraFlags,
                                                       "Transform", "Camera", nullptr);
    Camera* camera = holder.QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    // Stored only on success, so after a failed attempt the ID is still 0 and the next call tries
    // again.
    m_Camera = camera->GetInstanceID();
    camera->SetEnabled(false);
    return camera;
}

void CreateReflectionProbes()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = new ReflectionProbes();
}

void DestroyReflectionProbes()
{
    delete s_ReflectionProbes;
    s_ReflectionProbes = nullptr;
}

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}

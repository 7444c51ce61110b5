#include "Runtime/Mono/InternalCalls/CameraBindings.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
constexpr ClassID kCameraClassID = 20;

ManagedObject* Camera_get_main()
{
    return ObjectToScriptingObject(FindMainCamera());
}

ScriptingArray* Camera_get_allCameras()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(kCameraClassID, ids, true);
    dynamic_array<Component*> enabled(kMemTempAlloc);
    for (InstanceID id : ids)
    {
        auto* camera = static_cast<Behaviour*>(FindObjectInInstanceIDMap(id));
        if (camera == nullptr || !camera->GetEnabled() || camera->GetGameObjectPtr() == nullptr ||
            !camera->GetGameObject().IsActiveInHierarchy())
            continue;
        enabled.push_back(camera);
    }
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(kCameraClassID), enabled.data(),
                                         int32_t(enabled.size()));
}
} // namespace

void RegisterCameraBindings()
{
    RegisterInternalCall("MirelEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("MirelEngine.Camera::get_allCameras", &Camera_get_allCameras);
}

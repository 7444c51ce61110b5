/*
 * Places the camera for two modes, both looking along the rig's captured view direction from a
 * distance set by the zoom. The build mode looks at its inertia's position, the target mode at an
 * active object found by type name and kept between updates.
 */
#include "Game/Bridge/GridMath.h"
#include "Game/Presentation/Camera/BuildCameraMode.h"
#include "Game/Presentation/Camera/TargetCameraMode.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"

#include <string>

namespace Game
{
namespace ME = MirelEngine;

// --- BuildCameraMode ---

void BuildCameraMode::ApplyCamera()
{
    Ref<ME::Transform> camera = viewHelper->cameraTransform;
    camera->set_rotation(viewHelper->viewRotation);
    // The zoom is half the distance, so a zoom of 7 puts the camera 14 world units from the point.
    camera->set_position(GridMath::GridToWorld(momentum->GetPosition()) - viewHelper->viewDirection * (zoom * 2.0f));
}

// --- TargetCameraMode ---

Ref<ME::GameObject> TargetCameraMode::FindTarget()
{
    // The scene is searched again only once the kept target is destroyed or inactive; while none
    // is found, every call searches.
    if (IsAlive(cachedTarget.Get()) && cachedTarget->get_activeInHierarchy())
        return cachedTarget;
    cachedTarget = nullptr;
    Ref<System::Type> type = targetType.IsNull() ? nullptr : System::Type::GetType(targetType);
    if (type.IsNull())
    {
        // ApplyCamera runs on every update of the active mode, so without this flag the warning
        // would repeat each time.
        if (!unknownTypeReported)
        {
            unknownTypeReported = true;
            const std::string name = targetType.IsNull() ? std::string() : targetType->ToUTF8();
            ME::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(System::String::New((kUnknownTargetType + name).c_str())), Ref<ME::Object>(this));
        }
        return nullptr;
    }
    Ref<System::Array> found = ME::Object::FindObjectsOfType(type);
    const int32_t count = found.IsNull() ? 0 : found->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        // An array of engine object references.
        Ref<System::Object> element(static_cast<System::Object**>(found->GetData())[i]);
        Ref<ME::Component> component = Mirel::ScriptRuntime::RefCast<ME::Component>(element);
        if (!IsAlive(component.Get()))
            continue;
        Ref<ME::GameObject> object = component->get_gameObject();
        // The first active match in the returned order is taken; later ones are ignored.
        if (object->get_activeInHierarchy())
        {
            cachedTarget = object;
            break;
        }
    }
    return cachedTarget;
}

void TargetCameraMode::ApplyCamera()
{
    Ref<ME::GameObject> target = FindTarget();
    // Without a target the camera keeps its position and rotation.
    if (target.IsNull())
        return;
    Ref<ME::Transform> camera = viewHelper->cameraTransform;
    camera->set_rotation(viewHelper->viewRotation);
    camera->set_position(target->get_transform()->get_position() - viewHelper->viewDirection * (zoom * 2.0f));
}

} // namespace Game

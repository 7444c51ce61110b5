/*
 * Start falls back to the main camera when no list was set up. The lookup by position then walks
 * the cameras and stops at the first hit, so list order decides between them, not distance.
 */
#include "Kits/Gestures/ScreenRaycaster.h"

#include "ScriptAPI/Physics/Physics.h"

#include <limits>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

void ScreenRaycaster::Start()
{
    if (cameras.IsNull() || cameras->GetLength() == 0)
    {
        cameras = CameraArray::New(1);
        (*cameras)[0] = ME::Camera::get_main();
    }
}

bool ScreenRaycaster::Raycast(ME::Vector2 screenPosition, ME::RaycastHit& hit)
{
    if (!cameras.IsNull())
        for (int32_t i = 0; i < cameras->GetLength(); ++i)
            if (Raycast((*cameras)[i], screenPosition, hit))
                return true;
    hit = ME::RaycastHit{};
    return false;
}

bool ScreenRaycaster::Raycast(Ref<ME::Camera> camera, ME::Vector2 screenPosition, ME::RaycastHit& hit)
{
    // A list entry that is missing or whose camera was destroyed casts nothing.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())))
        return false;
    const ME::Ray ray = camera->ScreenPointToRay(ME::Vector3{screenPosition.x, screenPosition.y, 0.0f});
    // Ignoring layer 2 alone gives the mask ~4, which hits every layer except that one.
    const int32_t mask = ~ME::LayerMaskIntConversion(ignoreLayerMask);
    const float unlimited = std::numeric_limits<float>::infinity();
    // SphereCast takes a radius, hence the half: a thickness of 0.5 casts a sphere of radius 0.25.
    if (rayThickness > 0.0f)
        return ME::Physics::SphereCast(ray, rayThickness * 0.5f, hit, unlimited, mask);
    return ME::Physics::Raycast(ray, hit, unlimited, mask);
}

} // namespace Kits::Gestures

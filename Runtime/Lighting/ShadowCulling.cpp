/*
 * Uses the camera position as the shadow sphere's centre too, and always answers no to
 * screen-space shadows.
 */
#include "Runtime/Lighting/ShadowCulling.h"

#include "Runtime/Camera/CullingFilters.h"

void PrepareShadowCulling(const Vector3f& cameraPosition, ShadowCullRange& block)
{
    block.cameraPosition = cameraPosition;
    block.shadowSphereCenter = cameraPosition;
}

bool CanUseScreenSpaceShadowsService()
{
    return false;
}

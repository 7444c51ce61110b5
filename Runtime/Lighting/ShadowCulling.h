#pragma once

#include "Runtime/Math/Vector3.h"

struct ShadowCullRange;

// The shadow service's share of a camera's cull. No shadow maps are cast yet: the block a camera
// allocates for light culling only learns the camera position, and screen-space shadows are never
// available.
void PrepareShadowCulling(const Vector3f& cameraPosition, ShadowCullRange& block);
bool CanUseScreenSpaceShadowsService();

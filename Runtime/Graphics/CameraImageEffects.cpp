/*
 * Holds one process-wide pointer, null until it is set, without owning its target.
 */
#include "Runtime/Graphics/CameraImageEffects.h"

namespace
{
ICameraImageEffects* g_CameraImageEffects = nullptr;
}

ICameraImageEffects* GetCameraImageEffects()
{
    return g_CameraImageEffects;
}

void SetCameraImageEffects(ICameraImageEffects* effects)
{
    g_CameraImageEffects = effects;
}

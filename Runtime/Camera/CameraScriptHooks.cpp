/*
 * Forwards three moments of a camera's frame to script callbacks: the setter stores one shared
 * pointer, and the Invoke functions test both that pointer and the table's member before calling
 * through it.
 */
#include "Runtime/Camera/CameraScriptHooks.h"

namespace
{

const CameraScriptHooks* g_Hooks = nullptr;

} // namespace

void SetCameraScriptHooks(const CameraScriptHooks* hooks)
{
    g_Hooks = hooks;
}

void InvokeCameraPreCullHook(Camera& camera)
{
    if (g_Hooks != nullptr && g_Hooks->preCull != nullptr)
        g_Hooks->preCull(camera);
}

void InvokeCameraPreRenderHook(Camera& camera)
{
    if (g_Hooks != nullptr && g_Hooks->preRender != nullptr)
        g_Hooks->preRender(camera);
}

void InvokeCameraPostRenderHook(Camera& camera)
{
    if (g_Hooks != nullptr && g_Hooks->postRender != nullptr)
        g_Hooks->postRender(camera);
}

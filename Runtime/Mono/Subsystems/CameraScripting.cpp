/*
 * Forwards three moments of a camera's rendering to static managed methods. The public functions
 * differ only in the table entry they name; Send does the checks and the call, and
 * InstallCameraScripting passes the functions on as one set of hooks.
 */
#include "Runtime/Mono/Subsystems/CameraScripting.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// Takes a pointer to member, not a method, so the entry is read from the current table at each
// call and follows a reload.
void Send(MethodRecord* CommonScriptingClasses::*entry, Camera& camera)
{
    if (!ScriptingRuntimeIsRunning())
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfBuilt();
    if (common == nullptr || common->*entry == nullptr)
        return;
    InvokeStaticMethodWithObject(common->*entry, &camera);
}

const CameraScriptHooks kHooks {&SendCameraPreCullToScripts, &SendCameraPreRenderToScripts,
                                &SendCameraPostRenderToScripts};
} // namespace

void SendCameraPreCullToScripts(Camera& camera)
{
    Send(&CommonScriptingClasses::camera_FireOnPreCull, camera);
}

void SendCameraPreRenderToScripts(Camera& camera)
{
    Send(&CommonScriptingClasses::camera_FireOnPreRender, camera);
}

void SendCameraPostRenderToScripts(Camera& camera)
{
    Send(&CommonScriptingClasses::camera_FireOnPostRender, camera);
}

void InstallCameraScripting()
{
    SetCameraScriptHooks(&kHooks);
}

/*
 * Passes the canvas manager's notice to a static managed method without arguments. The class table
 * is used only if it is already built, so a notice that comes earlier is dropped, not deferred.
 */
#include "Runtime/Mono/Subsystems/CanvasScripting.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/UI/CanvasManager.h"

void SendWillRenderCanvasesToScripts()
{
    if (!ScriptingRuntimeIsRunning())
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfBuilt();
    if (common == nullptr || common->canvas_SendWillRenderCanvases == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(common->canvas_SendWillRenderCanvases);
    invocation.Invoke();
}

void InstallCanvasScripting()
{
    UI::SetWillRenderCanvasesFunction(&SendWillRenderCanvasesToScripts);
}

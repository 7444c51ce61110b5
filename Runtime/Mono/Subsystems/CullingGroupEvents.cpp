/*
 * Passes a culling group's batch of events to a static script method in one call, whatever their
 * number.
 */
#include "Runtime/Mono/Subsystems/CullingGroupEvents.h"

#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"

void SendCullingGroupEventsToScripts(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    if (!ScriptingRuntimeIsRunning())
        return;
    MethodRecord* method = GetCommonScriptingClasses().cullingGroup_SendEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingArguments& arguments = invocation.Arguments();
    arguments.AddObject(ScriptingGCHandleGetTarget(ScriptingGCHandle(group.GetScriptHandle())));
    // The script gets the address, not a copy, so the events must stay valid until Invoke returns.
    arguments.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    arguments.AddInt(count);
    invocation.Invoke();
}

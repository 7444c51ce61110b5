/*
 * Passes the audio manager's configuration changes on to managed code through the method handle in
 * the common scripting table.
 */
#include "Runtime/Mono/AudioScripting.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

void SendAudioConfigurationChangedToScripts(bool deviceWasChanged)
{
    if (!ScriptingRuntimeIsRunning())
        return;
    // Takes the table only if it already exists, so a change that arrives before the table is
    // built is dropped instead of starting the lookups here.
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfBuilt();
    if (common == nullptr || common->audioSettings_InvokeOnAudioConfigurationChanged == nullptr)
        return;
    ScriptingInvocation invocation(common->audioSettings_InvokeOnAudioConfigurationChanged);
    invocation.Arguments().AddBoolean(deviceWasChanged);
    invocation.Invoke();
}

void InstallAudioScripting()
{
    SetAudioConfigurationScriptInvoker(&SendAudioConfigurationChangedToScripts);
}

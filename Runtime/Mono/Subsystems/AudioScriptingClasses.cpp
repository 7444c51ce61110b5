/*
 * Looks up the script methods and the one class that native audio code needs and serves them as a
 * single record. FillRecord is the template argument of the storage, and the public functions
 * forward to that storage, so build, rebuild and release act on the same record.
 */
#include "Runtime/Mono/Subsystems/AudioScriptingClasses.h"

#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

// Methods are found by class and method name, without parameter types, so a changed managed
// signature is not noticed here.
void FillRecord(AudioScriptingClasses& record)
{
    record.invokePCMReaderCallback =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioClip", "InvokePCMReaderCallback_Internal");
    record.invokePCMSetPositionCallback =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioClip", "InvokePCMSetPositionCallback_Internal");
    record.invokeOnAudioConfigurationChanged =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioSettings", "InvokeOnAudioConfigurationChanged");
    record.webCamDevice = FindScriptingClass(kEngineAssembly, kEngineNamespace, "WebCamDevice");
}

using Storage = ScriptingClassTable<AudioScriptingClasses, &FillRecord>;
} // namespace

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    return Storage::Get();
}

const AudioScriptingClasses* GetAudioScriptingClassesIfBuilt()
{
    return Storage::IfBuilt();
}

void RebuildAudioScriptingClasses()
{
    Storage::Rebuild();
}

void ReleaseAudioScriptingClasses()
{
    Storage::Release();
}

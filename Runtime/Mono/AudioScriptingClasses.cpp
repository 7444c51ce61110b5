/*
 * Keeps one record of the managed audio and webcam handles, built on the first
 * GetAudioScriptingClasses, which also registers the rebuild and release functions as a callback
 * pair. A rebuild or release deletes the record, so hold no reference to it across either.
 */
#include "Runtime/Mono/AudioScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace
{
constexpr const char* kEngineAssembly = "MirelEngine.dll";
constexpr const char* kEngineNamespace = "MirelEngine";

AudioScriptingClasses* s_Record = nullptr;
// Stays true after a release, so building the record again does not register the pair a second
// time.
bool s_PairRegistered = false;

void BuildRecord()
{
    AudioScriptingClasses* record = MIREL_NEW(AudioScriptingClasses, kMemScriptManager);
    record->invokePCMReaderCallback =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioClip", "InvokePCMReaderCallback_Internal");
    record->invokePCMSetPositionCallback =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioClip", "InvokePCMSetPositionCallback_Internal");
    record->invokeOnAudioConfigurationChanged =
        FindScriptingMethod(kEngineAssembly, kEngineNamespace, "AudioSettings", "InvokeOnAudioConfigurationChanged");
    record->webCamDevice = FindScriptingClass(kEngineAssembly, kEngineNamespace, "WebCamDevice");
    // Published after the lookups, so s_Record does not point at a half-filled record.
    s_Record = record;
}
} // namespace

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    if (s_Record == nullptr)
    {
        // Registered once: the manager keeps a fixed number of pairs.
        if (!s_PairRegistered)
        {
            s_PairRegistered = true;
            RegisterCallbackPair(&RebuildAudioScriptingClasses, &ReleaseAudioScriptingClasses);
        }
        BuildRecord();
    }
    return *s_Record;
}

const AudioScriptingClasses* GetAudioScriptingClassesIfBuilt()
{
    return s_Record;
}

void RebuildAudioScriptingClasses()
{
    // BuildRecord overwrites s_Record without looking at it, so the old record has to be freed
    // first.
    ReleaseAudioScriptingClasses();
    BuildRecord();
}

void ReleaseAudioScriptingClasses()
{
    AudioScriptingClasses* record = s_Record;
    s_Record = nullptr;
    MIREL_DELETE(record, kMemScriptManager);
}

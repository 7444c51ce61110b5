#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// The script methods of "MirelEngine.dll" (namespace "MirelEngine") that native audio code calls
// back, looked up once by name: the clips' PCM reader and set-position callbacks, the settings'
// configuration-changed notice, and the web camera device class. Built on first use, which also
// registers the rebuild and the release with the script manager, so that the record follows the
// managed code when it is reloaded. A missing method is logged when the record is built; the web
// camera class has no script twin in this player and is looked up quietly. Every entry may be
// null and every user checks. Main thread.
struct AudioScriptingClasses
{
    MethodRecord* invokePCMReaderCallback = nullptr;
    MethodRecord* invokePCMSetPositionCallback = nullptr;
    MethodRecord* invokeOnAudioConfigurationChanged = nullptr;
    RuntimeClass* webCamDevice = nullptr;
};

const AudioScriptingClasses& GetAudioScriptingClasses();
// Null until the record is built, and again once it is released.
const AudioScriptingClasses* GetAudioScriptingClassesIfBuilt();

// The pair registered with the script manager: the rebuild at the start of every fill of its core
// class cache, the release when the scripting domain goes.
void RebuildAudioScriptingClasses();
void ReleaseAudioScriptingClasses();

#include "Runtime/Mono/InternalCalls/Core/DebugBindings.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
// Script log lines name the bindings source and a fixed line; the stack-trace hook replaces both
// with the script's own place when it can.
constexpr const char* kDebugBindingsFile = "Runtime/Mono/InternalCalls/Core/DebugBindings.cpp";
constexpr int kDebugBindingsLine = 37;

InstanceID ContextInstanceID(ManagedObject* context)
{
    const Object* object = ScriptingObjectToNativeOrNull<Object>(context);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t logType, ManagedString* message, ManagedObject* context)
{
    const std::string text = ScriptingStringToUTF8(message);
    LogMessage(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, LogModeForScriptLogType(logType),
               ContextInstanceID(context), 0, 0);
}

void DebugLogHandler_Internal_LogException(ManagedObject* exception, ManagedObject* context)
{
    LogScriptingException(exception, ContextInstanceID(context), "");
}

// Spelled with the binding structs, as the script side's call site is: the typed table matches
// the two only when their function types are alike.
void Debug_INTERNAL_CALL_DrawLine(const ScriptingVector3*, const ScriptingVector3*, const ScriptingColor*, float, int32_t)
{
}

int32_t Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    return BoolToScriptingBool(settings != nullptr && settings->GetIsDebugBuild());
}
} // namespace

uint32_t LogModeForScriptLogType(int32_t logType)
{
    switch (logType)
    {
        case 0:
            return 0x4100;
        case 1:
            return 0x204000;
        case 2:
            return 0x4200;
        case 3:
            return 0x4400;
        case 4:
            return 0x24000;
        default:
            return 0x204000;
    }
}

void RegisterDebugBindings()
{
    RegisterInternalCall("MirelEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
    RegisterInternalCall("MirelEngine.DebugLogHandler::Internal_LogException", &DebugLogHandler_Internal_LogException);
    RegisterInternalCall("MirelEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_INTERNAL_CALL_DrawLine);
    RegisterInternalCall("MirelEngine.Debug::get_isDebugBuild", &Debug_get_isDebugBuild);
}

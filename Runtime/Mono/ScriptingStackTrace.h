#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <string>

// Managed stack traces for log messages and script exceptions. Failures here are printed and
// leave the texts as they were; they never raise into the engine.

// What an exception turns into for the log.
struct ScriptingExceptionInfo
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    std::string file;
    int line = 0;
};

// The log routine's stack-trace hook: fills the managed trace of the logging thread (nothing for
// mode bit 0x40000, nor on threads not attached to the runtime); without mode bit 0x4000 the trace
// ends with the message's file and line.
void ExtractStackTraceForLog(const char* message, std::string& strippedStackTrace, std::string& stackTrace,
                             int errorNum, std::string& file, int* line, uint32_t mode, int instanceID);
void InstallScriptingStackTraceHook();
void UninstallScriptingStackTraceHook();

// The raw trace through the managed post-processor; out is left as it is when there is none or it
// throws.
void PostprocessStackTrace(const char* rawStackTrace, std::string& out);

// Message and traces of a managed exception; the record stays empty when extracting them throws.
void ExtractExceptionInfo(ManagedObject* exception, ScriptingExceptionInfo& info);

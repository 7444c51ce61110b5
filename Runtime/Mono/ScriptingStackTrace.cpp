/*
 * Supplies the log with managed stack traces and turns managed exceptions into text. Once the hook
 * is installed, a log entry's trace is fetched from the managed StackTraceUtility class and then
 * cleaned by PostprocessStackTrace, which exception extraction also uses as its last managed call.
 * The only state kept here is the flag for the one-time project folder call. When a managed helper
 * raises, the functions give up early and leave the remaining outputs as they were.
 */
#include "Runtime/Mono/ScriptingStackTrace.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <atomic>
#include <cstdio>

namespace
{
constexpr uint32_t kLogModeNoStackTrace = 0x40000;
constexpr uint32_t kLogModeNoFileAndLine = 0x4000;
constexpr const char* kScriptExceptionFile = "currently not available on quadrel";

std::atomic<bool> s_ProjectFolderSet{false};

std::string FormatTraceWithLocation(const std::string& trace, const std::string& file, int line)
{
    const int length = std::snprintf(nullptr, 0, "%s\n[%s line %d]", trace.c_str(), file.c_str(), line);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%s\n[%s line %d]", trace.c_str(), file.c_str(), line);
    return text;
}
} // namespace

void ExtractStackTraceForLog(const char*, std::string& strippedStackTrace, std::string& stackTrace, int,
                             std::string& file, int* line, uint32_t mode, int)
{
    if ((mode & kLogModeNoStackTrace) != 0)
        return;
    // A thread the runtime does not know cannot run managed code, so its entries keep the outputs
    // they came with.
    if (ScriptingThreadCurrent() == nullptr)
        return;
    RuntimeClass* utility = FindClassInAssemblies("MirelEngine", "StackTraceUtility");
    MethodRecord* extract = utility ? FindMethodByName(utility, "ExtractStackTrace", 0, 0) : nullptr;
    if (extract == nullptr)
        return;
    ManagedObject* exception = nullptr;
    ManagedObject* result = ScriptingInvokeMethod(extract, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        LogPrintf("Failed to extract quadrel stacktrace from Log message\n");
        return;
    }
    const std::string trace = ScriptingStringToUTF8(static_cast<ManagedString*>(result));
    // Stored before the empty check, so an empty trace still replaces the old text while
    // strippedStackTrace stays untouched.
    stackTrace = trace;
    if (trace.empty())
        return;
    if ((mode & kLogModeNoFileAndLine) == 0)
        stackTrace = FormatTraceWithLocation(trace, file, line ? *line : 0);
    PostprocessStackTrace(trace.c_str(), strippedStackTrace);
}

void InstallScriptingStackTraceHook()
{
    SetLogEntryHook(&ExtractStackTraceForLog);
}

void UninstallScriptingStackTraceHook()
{
    SetLogEntryHook(nullptr);
}

void PostprocessStackTrace(const char* rawStackTrace, std::string& out)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The flag goes first: an exception logged from here comes back through this function.
    if (!s_ProjectFolderSet.exchange(true) && common.stackTraceUtility_SetProjectFolder != nullptr)
    {
        ScriptingInvocation invocation(common.stackTraceUtility_SetProjectFolder);
        invocation.Arguments().AddString("QUADRELTOBEIMPLEMENTED");
        // Keeps Invoke from logging the exception itself, since it is logged explicitly below and
        // would otherwise appear twice.
        invocation.logException = false;
        ManagedObject* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, "");
    }
    if (common.stackTraceUtility_PostprocessStacktrace == nullptr)
        return;
    ScriptingInvocation invocation(common.stackTraceUtility_PostprocessStacktrace);
    invocation.Arguments().AddString(rawStackTrace ? rawStackTrace : "");
    invocation.Arguments().AddBoolean(true);
    // Logging an exception from here would need its trace postprocessed and could lead straight
    // back into this call. A failure is therefore printed as a simple line and out keeps its
    // previous content.
    invocation.logException = false;
    ManagedObject* exception = nullptr;
    ManagedObject* result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        LogPrintf("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToUTF8(static_cast<ManagedString*>(result));
}

void ExtractExceptionInfo(ManagedObject* exception, ScriptingExceptionInfo& info)
{
    // Cleared first, so the early return below hands back default values and not those of an
    // earlier exception.
    info = ScriptingExceptionInfo();
    ManagedString* message = nullptr;
    ManagedString* stackTrace = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (MethodRecord* extract = common.stackTraceUtility_ExtractStringFromExceptionInternal)
    {
        // The exception is passed as the object itself, while the two strings are passed by
        // address for the managed method to fill in.
        void* arguments[3] = {exception, &message, &stackTrace};
        ManagedObject* second = nullptr;
        ScriptingInvokeMethod(extract, nullptr, arguments, &second);
        if (second != nullptr)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '";
            // Only the class name of the second exception is reported; extracting its text would
            // call the same helper that has just failed.
            text += ScriptingClassGetName(ScriptingObjectGetClass(second));
            text += "' was thrown while processing the stack trace)";
            LogMessage(text.c_str(), 0, "", 451, kLogError, 0, 0, 0);
            return;
        }
    }
    else if (exception != nullptr &&
             ScriptingClassIsDerivedFrom(ScriptingObjectGetClass(exception), System::Exception::StaticClass()))
    {
        // Without the managed helper the exception's own message and recorded trace are used, so
        // that a script exception is never logged without its text.
        auto* managed = static_cast<System::Exception*>(exception);
        message = managed->_message.Get();
        stackTrace = managed->_stackTraceString.Get();
    }
    info.message = ScriptingStringToUTF8(message);
    info.stackTrace = ScriptingStringToUTF8(stackTrace);
    // Runs on the converted text, so both sources of the strings, managed helper or exception
    // fields, get the same cleaning. If it fails, the stripped trace stays as the reset left it
    // and the message and raw trace remain usable.
    PostprocessStackTrace(info.stackTrace.c_str(), info.strippedStackTrace);
    info.errorNum = 0;
    info.file = kScriptExceptionFile;
    info.line = -1;
}

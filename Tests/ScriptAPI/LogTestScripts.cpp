/*
 * Turns log callbacks and log outputs into plain C++ records that tests can inspect. Handlers pass
 * through Hear into one static list and RecordingOutput appends to another; a single mutex guards
 * both, because handlers may run on worker threads. Managed strings are converted to UTF-8 before
 * they are stored, so no record refers to a managed object. Tests drain the lists with TakeHeard
 * and TakeWritten.
 */
#include "Tests/ScriptAPI/LogTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Diagnostics/StackTraceUtility.h"

#include <gtest/gtest.h>

namespace log_test
{
namespace
{
std::mutex s_Mutex;
std::vector<WrittenEntry> s_Written;
std::vector<HeardEntry> s_Heard;

// Handed to the runtime as the registration callback of the test assembly. A script class added
// for these tests has to be registered here too.
void RegisterLogTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<RecordingOutput>(image);
    Mirel::ScriptRuntime::RegisterClass<UnprintableException>(image);
    Mirel::ScriptRuntime::RegisterClass<ThrowingOutput>(image);
    Mirel::ScriptRuntime::RegisterClass<StackProbe>(image);
}

// The thread ID is read here, on the thread that runs the callback, which is how a test tells a
// worker's call from the main thread's.
void Hear(const char* handler, Ref<System::String> condition, MirelEngine::LogType type)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Heard.push_back({handler, Mirel::ScriptRuntime::ToUTF8(condition.Get()), int32_t(type), std::this_thread::get_id()});
}

void HearMainA(Ref<System::String> condition, Ref<System::String>, MirelEngine::LogType type)
{
    Hear("main A", condition, type);
}
void HearMainB(Ref<System::String> condition, Ref<System::String>, MirelEngine::LogType type)
{
    Hear("main B", condition, type);
}
void HearThreaded(Ref<System::String> condition, Ref<System::String>, MirelEngine::LogType type)
{
    Hear("threaded", condition, type);
}
// Records before logging again. If the nested message were delivered, it would leave a second
// "reentrant" record for the test to find.
void HearAndLogAgain(Ref<System::String> condition, Ref<System::String>, MirelEngine::LogType type)
{
    Hear("reentrant", condition, type);
    MirelEngine::Debug::DebugLogMessage(System::String::New("logged from a callback"));
}
} // namespace

void OpenLogTestAssembly()
{
    // Repeated calls from test set-up do nothing after the first. The assertion inside leaves only
    // the lambda, so a failed open is reported but does not return from the caller.
    static std::once_flag s_Opened;
    std::call_once(s_Opened, [] {
        using namespace Mirel::ScriptRuntime;
        RuntimeApiRegisterAssembly("LogTests.dll", &RegisterLogTestClasses);
        ASSERT_NE(RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "LogTests.dll"), nullptr);
    });
}

void RecordingOutput::WriteFormatted(MirelEngine::LogType level, Ref<MirelEngine::Object> context,
                                     Ref<System::String> format, Ref<MirelEngine::ObjectArray> arguments)
{
    // The entry is filled in declaration order, so reordering the fields of WrittenEntry changes
    // what these values mean.
    WrittenEntry entry{"WriteFormatted", int32_t(level), !context.IsNull(), Mirel::ScriptRuntime::ToUTF8(format.Get()), {}, {}};
    // A null array leaves the argument list empty, while a null element is recorded as "<null>".
    if (!arguments.IsNull())
    {
        for (Ref<System::Object>& argument : *arguments)
            entry.arguments.push_back(argument.IsNull() ? "<null>" : Mirel::ScriptRuntime::ToUTF8(argument->ToString().Get()));
    }
    // The lock is taken only after the arguments' ToString calls, which run other code and may
    // raise.
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Written.push_back(std::move(entry));
}

void RecordingOutput::WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context)
{
    WrittenEntry entry{"WriteException", int32_t(MirelEngine::LogType::Exception), !context.IsNull(), {}, {}, {}};
    entry.exceptionMessage = exception.IsNull() ? "<null>" : Mirel::ScriptRuntime::ToUTF8(exception->get_Message().Get());
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Written.push_back(std::move(entry));
}

std::vector<WrittenEntry> RecordingOutput::TakeWritten()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return std::exchange(s_Written, {});
}

void ThrowingOutput::WriteFormatted(MirelEngine::LogType, Ref<MirelEngine::Object>, Ref<System::String>,
                                    Ref<MirelEngine::ObjectArray>)
{
    // Counted before the raise, so a call that fails still shows in the count.
    ++calls;
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("output failed");
}

void ThrowingOutput::WriteException(Ref<System::Exception>, Ref<MirelEngine::Object>)
{
    ++calls;
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("output failed");
}

void StackProbe::Outer(int32_t, Ref<System::String>)
{
    using namespace Mirel::ScriptRuntime;
    const MethodRecord* extract =
        RuntimeApiClassGetMethodFromName(MirelEngine::StackTraceUtility::StaticClass(), "ExtractStackTrace", 0);
    ASSERT_NE(extract, nullptr);
    extracted = Ref<System::String>::FromObject(RuntimeApiInvokeMethod(extract, nullptr, nullptr, nullptr));
}

Ref<System::String> UnprintableException::ToString()
{
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("no text for this one");
}

// Tests call this once to add the handler and again to remove it, so handlers from separate calls
// have to compare equal.
Ref<MirelEngine::LogCallback> MainHandlerA()
{
    return MirelEngine::LogCallback::Bind<&HearMainA>();
}
Ref<MirelEngine::LogCallback> MainHandlerB()
{
    return MirelEngine::LogCallback::Bind<&HearMainB>();
}
Ref<MirelEngine::LogCallback> ThreadedHandler()
{
    return MirelEngine::LogCallback::Bind<&HearThreaded>();
}
Ref<MirelEngine::LogCallback> ReentrantHandler()
{
    return MirelEngine::LogCallback::Bind<&HearAndLogAgain>();
}

std::vector<HeardEntry> TakeHeard(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<HeardEntry> matching;
    for (HeardEntry& entry : s_Heard)
    {
        // An empty prefix matches every entry; a condition shorter than the prefix matches none.
        if (entry.condition.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(std::move(entry));
    }
    // Entries that did not match are dropped too, so a second call with another prefix cannot
    // recover them.
    s_Heard.clear();
    return matching;
}

} // namespace log_test

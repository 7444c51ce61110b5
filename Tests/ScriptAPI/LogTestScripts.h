#pragma once

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Script classes and handlers of the log tests, in an assembly of their own: an output that
// records what a logger hands it, and log callbacks that record what they hear and on which
// thread. The records are C++ statics under one lock, read by the test on the main thread.
namespace log_test
{
using Mirel::ScriptRuntime::Ref;

// Opens the tests' assembly once; every test that makes these classes calls it first.
void OpenLogTestAssembly();

struct WrittenEntry
{
    std::string call; // "WriteFormatted" or "WriteException"
    int32_t level;
    bool hasContext;
    std::string format;
    std::vector<std::string> arguments;
    std::string exceptionMessage;
};

class RecordingOutput : public System::Object, public MirelEngine::ILogOutput
{
    MIREL_CLASS(RecordingOutput, System::Object, "LogTests", "RecordingOutput")
    MIREL_IMPLEMENTS(MirelEngine::ILogOutput)

    void WriteFormatted(MirelEngine::LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                        Ref<MirelEngine::ObjectArray> arguments) override;
    void WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) override;

    static std::vector<WrittenEntry> TakeWritten();
};

// An output that counts its calls and raises InvalidOperationException("output failed") from
// each.
class ThrowingOutput : public System::Object, public MirelEngine::ILogOutput
{
    MIREL_CLASS(ThrowingOutput, System::Object, "LogTests", "ThrowingOutput")
    MIREL_IMPLEMENTS(MirelEngine::ILogOutput)

    void WriteFormatted(MirelEngine::LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                        Ref<MirelEngine::ObjectArray> arguments) override;
    void WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) override;

    MIREL_FIELD(int32_t, calls) = 0;
};

// A managed caller of the stack-trace helper: Outer, invoked through the runtime, invokes
// ExtractStackTrace through the runtime in turn and keeps its text.
class StackProbe : public System::Object
{
    MIREL_CLASS(StackProbe, System::Object, "LogTests", "StackProbe")
    static void Outer(int32_t depth, Ref<System::String> label);
    MIREL_METHOD(Outer)
    MIREL_STATIC_FIELD(Ref<System::String>, extracted);
};

// An exception whose text form itself raises InvalidOperationException.
class UnprintableException : public System::Exception
{
    MIREL_CLASS(UnprintableException, System::Exception, "LogTests", "UnprintableException")
    Ref<System::String> ToString() override;
};

struct HeardEntry
{
    std::string handler; // "main A", "main B" or "threaded"
    std::string condition;
    int32_t type;
    std::thread::id thread;
};

// Each records under its name; Reentrant logs again from inside the callback.
Ref<MirelEngine::LogCallback> MainHandlerA();
Ref<MirelEngine::LogCallback> MainHandlerB();
Ref<MirelEngine::LogCallback> ThreadedHandler();
Ref<MirelEngine::LogCallback> ReentrantHandler();

// What the handlers heard since the last call, whose condition starts with the prefix (other
// lines of the process reach the handlers too).
std::vector<HeardEntry> TakeHeard(const std::string& prefix);

} // namespace log_test

#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

// How scripts write to the engine log. Debug hands every message to its default logger, a
// ScriptLogger that drops what its level filter does not let through and passes the rest to its
// output; the default output, DebugLogHandler, formats the message and gives it to the engine's
// log routine, which prints it like any native line and tells the log callbacks (Application).
// Debug may be used from any thread that is attached to the script runtime; the logger's settings
// are the scripts' to change, from the main thread.
namespace MirelEngine
{

// Log types as scripts and the log callbacks see them; the logger's filter compares the numbers.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
MIREL_ENUM(LogType, "MirelEngine", "LogType")
MIREL_ENUM_VALUES(LogType, {"Error", LogType::Error}, {"Assert", LogType::Assert}, {"Warning", LogType::Warning},
                  {"Log", LogType::Log}, {"Exception", LogType::Exception})

using ObjectArray = Mirel::ScriptRuntime::ObjectArray;

// Where a logger sends the messages it lets through.
class ILogOutput
{
    MIREL_INTERFACE(ILogOutput, "MirelEngine", "ILogOutput")
    // A message as a composite format and its arguments ("{0}" and the message text for Log).
    virtual void WriteFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                                Ref<ObjectArray> arguments) = 0;
    virtual void WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) = 0;
    MIREL_METHOD(WriteFormatted)
    MIREL_METHOD(WriteException)

protected:
    ~ILogOutput() = default;
};

// What Debug calls its logger through, so that a logger or output that scripts put in place
// receives every call.
class IScriptLogger
{
    MIREL_INTERFACE(IScriptLogger, "MirelEngine", "IScriptLogger")
    virtual Ref<ILogOutput> get_handler() = 0;
    virtual void set_handler(Ref<ILogOutput> handler) = 0;
    virtual bool get_enabled() = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual LogType get_filterLevel() = 0;
    virtual void set_filterLevel(LogType level) = 0;
    virtual bool IsLevelAllowed(LogType level) = 0;
    virtual void Log(LogType level, Ref<System::Object> message) = 0;
    virtual void Log(LogType level, Ref<System::Object> message, Ref<MirelEngine::Object> context) = 0;
    virtual void LogFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                              Ref<ObjectArray> arguments) = 0;
    virtual void LogException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) = 0;
    MIREL_METHOD(get_handler)
    MIREL_METHOD(set_handler)
    MIREL_METHOD(get_enabled)
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(get_filterLevel)
    MIREL_METHOD(set_filterLevel)
    MIREL_METHOD(IsLevelAllowed)
    MIREL_METHOD_SIG(Log, void (IScriptLogger::*)(LogType, Ref<System::Object>))
    MIREL_METHOD_SIG(Log, void (IScriptLogger::*)(LogType, Ref<System::Object>, Ref<MirelEngine::Object>))
    MIREL_METHOD(LogFormatted)
    MIREL_METHOD(LogException)

protected:
    ~IScriptLogger() = default;
};

// The level filter in front of an output: a message passes when the logger is enabled and its
// level is at most the filter's or is an exception; exceptions logged as such only need the logger
// enabled. A message that does not pass is dropped before anything is formatted. A null output
// raises NullReferenceException when a message passes.
class ScriptLogger : public System::Object, public IScriptLogger
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScriptLogger, System::Object, "MirelEngine", "ScriptLogger")
    MIREL_IMPLEMENTS(IScriptLogger)

    // The text a null message logs as, and the format that turns the one-element argument array
    // of Log into the message.
    static constexpr const char* kNullMessageText = "Null";
    static constexpr const char* kMessageFormat = "{0}";

    // Enabled, with the filter at LogType::Log, so that every level passes.
    explicit ScriptLogger(Ref<ILogOutput> output);

    MIREL_FIELD_F(Ref<ILogOutput>, handler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, enabled, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(LogType, filterLevel, Mirel::ScriptRuntime::kFieldPrivate) = LogType::Log;

    Ref<ILogOutput> get_handler() override { return handler; }
    void set_handler(Ref<ILogOutput> value) override { handler = value; }
    bool get_enabled() override { return enabled; }
    void set_enabled(bool value) override { enabled = value; }
    LogType get_filterLevel() override { return filterLevel; }
    void set_filterLevel(LogType value) override { filterLevel = value; }
    bool IsLevelAllowed(LogType level) override;
    void Log(LogType level, Ref<System::Object> message) override;
    void Log(LogType level, Ref<System::Object> message, Ref<MirelEngine::Object> context) override;
    void LogFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                      Ref<ObjectArray> arguments) override;
    void LogException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) override;

    // The null text for null, else the message's own ToString.
    static Ref<System::String> MessageText(Ref<System::Object> message);
};

// The engine's output: formats the message and hands it to the log routine with the context's
// instance id, or the exception to the scripting bridge, which logs its message and stack text.
class DebugLogHandler : public System::Object, public ILogOutput
{
    MIREL_CLASS(DebugLogHandler, System::Object, "MirelEngine", "DebugLogHandler")
    MIREL_IMPLEMENTS(ILogOutput)

    // A format that does not fit its arguments raises FormatException, and nothing is logged.
    void WriteFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                        Ref<ObjectArray> arguments) override;
    void WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context) override;

    // A level outside the five is logged as an assertion.
    static void Internal_Log(LogType level, Ref<System::String> message, Ref<MirelEngine::Object> context)
    {
        s_InternalLog(int32_t(level), message.Get(), context.Get());
    }
    static void Internal_LogException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context)
    {
        s_InternalLogException(exception.Get(), context.Get());
    }

    MIREL_BOUND_MEMBER(s_InternalLog, void(int32_t, System::String*, System::Object*),
                       "MirelEngine.DebugLogHandler::Internal_Log(MirelEngine.LogType,System.String,MirelEngine.Object)");
    MIREL_BOUND_MEMBER(s_InternalLogException, void(System::Object*, System::Object*),
                       "MirelEngine.DebugLogHandler::Internal_LogException(System.Exception,MirelEngine.Object)");
};

// The scripts' log. The default logger is made at the first use of Debug, over a new
// DebugLogHandler, and lives for the process; Debug offers no way to replace it, only the logger's
// own setters.
class Debug : public System::Object
{
    MIREL_CLASS(Debug, System::Object, "MirelEngine", "Debug")

    static Ref<IScriptLogger> DebugGetLogger();

    static void DebugLogMessage(Ref<System::Object> message);
    static void DebugLogWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context);
    static void DebugLogWarningMessage(Ref<System::Object> message);
    static void DebugLogWarningWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context);
    static void DebugLogErrorMessage(Ref<System::Object> message);
    static void DebugLogErrorWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context);
    static void DebugLogExceptionMessage(Ref<System::Exception> exception);
    static void DebugLogExceptionWithContext(Ref<System::Exception> exception, Ref<MirelEngine::Object> context);

    // Debug lines are drawn by nothing in the player; the call is kept for the scripts that make it.
    static void DebugDrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration);
    static void DebugDrawLine(const Vector3& start, const Vector3& end, const Color& color)
    {
        DebugDrawLine(start, end, color, 0.0f);
    }
    static void DebugDrawLine(const Vector3& start, const Vector3& end) { DebugDrawLine(start, end, ColorWhite(), 0.0f); }

    // The build settings' debug-build flag.
    static bool get_isDebugBuild() { return s_IsDebugBuild() != 0; }

    MIREL_STATIC_FIELD_F(Ref<IScriptLogger>, s_Logger, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_DrawLine,
                       void(const Mirel::ScriptRuntime::BindingVector3*, const Mirel::ScriptRuntime::BindingVector3*,
                            const Mirel::ScriptRuntime::BindingColor*, float, int32_t),
                       "MirelEngine.Debug::INTERNAL_CALL_DrawLine(MirelEngine.Vector3&,MirelEngine.Vector3&,"
                       "MirelEngine.Color&,System.Single,System.Boolean)");
    MIREL_BOUND_MEMBER(s_IsDebugBuild, int32_t(), "MirelEngine.Debug::get_isDebugBuild()");
};

} // namespace MirelEngine

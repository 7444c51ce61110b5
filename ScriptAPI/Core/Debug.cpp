/*
 * Carries a script's log call from the static Debug members to the engine's log routine. Each
 * Debug log member fetches the one shared logger, which DebugGetLogger makes on first use, and
 * calls it through IScriptLogger. ScriptLogger applies its enabled flag and level filter, then
 * hands what passes to its output, where DebugLogHandler formats the text and calls the native
 * side. Exceptions take a parallel path that skips both the level filter and the formatting.
 */
#include "ScriptAPI/Core/Debug.h"

#include <mutex>

namespace MirelEngine
{
using Mirel::ScriptRuntime::New;

// --- ScriptLogger ----------------------------------------------------------------------------

ScriptLogger::ScriptLogger(Ref<ILogOutput> output)
    : handler(output)
{
}

bool ScriptLogger::IsLevelAllowed(LogType level)
{
    // Lower numbers are more severe. With the filter at Warning (2), Error (0), Assert (1) and
    // Warning pass and Log (3) is dropped; Exception (4) would fail the comparison too, so it is
    // let through by name.
    return enabled && (int32_t(level) <= int32_t(filterLevel) || level == LogType::Exception);
}

Ref<System::String> ScriptLogger::MessageText(Ref<System::Object> message)
{
    if (message.IsNull())
        return System::String::New(kNullMessageText);
    return message->ToString();
}

void ScriptLogger::Log(LogType level, Ref<System::Object> message)
{
    Log(level, message, nullptr);
}

void ScriptLogger::Log(LogType level, Ref<System::Object> message, Ref<MirelEngine::Object> context)
{
    // Checked before MessageText, so a dropped message never runs its ToString.
    if (!IsLevelAllowed(level))
        return;
    // The text travels as an argument, not as the format, so braces inside a message such as "{1}"
    // are not read as placeholders.
    Ref<ObjectArray> arguments = ObjectArray::New(1);
    (*arguments)[0] = MessageText(message);
    handler->WriteFormatted(level, context, System::String::New(kMessageFormat), arguments);
}

void ScriptLogger::LogFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                                Ref<ObjectArray> arguments)
{
    if (IsLevelAllowed(level))
        handler->WriteFormatted(level, context, format, arguments);
}

void ScriptLogger::LogException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context)
{
    // No level check here: even with the filter at Error an exception is written, and only a
    // disabled logger drops it.
    if (enabled)
        handler->WriteException(exception, context);
}

// --- DebugLogHandler -------------------------------------------------------------------------

void DebugLogHandler::WriteFormatted(LogType level, Ref<MirelEngine::Object> context, Ref<System::String> format,
                                     Ref<ObjectArray> arguments)
{
    Internal_Log(level, Mirel::ScriptRuntime::FormatComposite(format.Get(), arguments.Get()), context);
}

void DebugLogHandler::WriteException(Ref<System::Exception> exception, Ref<MirelEngine::Object> context)
{
    Internal_LogException(exception, context);
}

// --- Debug -----------------------------------------------------------------------------------

Ref<IScriptLogger> Debug::DebugGetLogger()
{
    // The first use may come from any attached thread; once made, the logger is only read here.
    static std::once_flag s_Made;
    // Threads that arrive during the first call wait until s_Logger is assigned. If making the
    // logger throws, the flag stays unset and the next call tries again.
    std::call_once(s_Made, [] { s_Logger = Ref<ScriptLogger>(New<ScriptLogger>(New<DebugLogHandler>())); });
    return s_Logger;
}

void Debug::DebugLogMessage(Ref<System::Object> message)
{
    DebugGetLogger()->Log(LogType::Log, message);
}

void Debug::DebugLogWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context)
{
    DebugGetLogger()->Log(LogType::Log, message, context);
}

void Debug::DebugLogWarningMessage(Ref<System::Object> message)
{
    DebugGetLogger()->Log(LogType::Warning, message);
}

void Debug::DebugLogWarningWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context)
{
    DebugGetLogger()->Log(LogType::Warning, message, context);
}

void Debug::DebugLogErrorMessage(Ref<System::Object> message)
{
    DebugGetLogger()->Log(LogType::Error, message);
}

void Debug::DebugLogErrorWithContext(Ref<System::Object> message, Ref<MirelEngine::Object> context)
{
    DebugGetLogger()->Log(LogType::Error, message, context);
}

void Debug::DebugLogExceptionMessage(Ref<System::Exception> exception)
{
    // Goes through LogException instead of Log with LogType::Exception, so the output receives the
    // exception object itself and not just its text.
    DebugGetLogger()->LogException(exception, nullptr);
}

void Debug::DebugLogExceptionWithContext(Ref<System::Exception> exception, Ref<MirelEngine::Object> context)
{
    DebugGetLogger()->LogException(exception, context);
}

void Debug::DebugDrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration)
{
    using Mirel::ScriptRuntime::BindingColor;
    using Mirel::ScriptRuntime::BindingVector3;
    // The binding takes pointers to its own vector and colour types, hence the BindingOf
    // conversions; the trailing 1 fills its System.Boolean parameter, which callers cannot set.
    s_DrawLine(BindingOf<BindingVector3>(start), BindingOf<BindingVector3>(end), BindingOf<BindingColor>(color),
               duration, 1);
}

} // namespace MirelEngine

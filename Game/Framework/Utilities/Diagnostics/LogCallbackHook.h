#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"

// One handler on the engine's log-message event that fans every message out to any number of
// listeners, after a list of prefix filters: a filter drops the messages that start with its
// prefix, always or after the first one. Listeners that forward log output subscribe here, so the
// engine sees a single subscriber. A listener that logs is not called again for its own lines.
// Main thread: the engine raises the event there.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class LogMessageFilter final : public System::Object
{
    MIREL_CLASS(LogMessageFilter, System::Object, "Tarnwell", "LogMessageFilter")
    MIREL_FIELD(Ref<System::String>, prefix);
    MIREL_FIELD(bool, allowOnce);
    MIREL_FIELD(bool, fired);
};

class LogCallbackHook final : public System::Object
{
    MIREL_CLASS(LogCallbackHook, System::Object, "Tarnwell", "LogCallbackHook")

    using FilterList = System::Collections::Generic::List<Ref<LogMessageFilter>>;

    MIREL_STATIC_FIELD_F(Ref<MirelEngine::LogCallback>, listeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<FilterList>, filters, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, installed, Mirel::ScriptRuntime::kFieldPrivate);
    // A message is being handed to the listeners.
    MIREL_STATIC_FIELD_F(bool, dispatching, Mirel::ScriptRuntime::kFieldPrivate);

    // The first one installs the engine handler, which stays for the program's life.
    static void AddListener(Ref<MirelEngine::LogCallback> listener);
    static void RemoveListener(Ref<MirelEngine::LogCallback> listener);
    // Filters are never removed. A null prefix raises ArgumentNullException.
    static void AddFilter(Ref<System::String> prefix, bool allowOnce);
    static void Log(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message);
    static void LogError(Ref<System::Object> message);
    MIREL_METHOD(AddListener)
    MIREL_METHOD(RemoveListener)
    MIREL_METHOD(AddFilter)
    MIREL_METHOD(Log)
    MIREL_METHOD(LogWarning)
    MIREL_METHOD(LogError)

    // The engine handler. With no listener nothing is evaluated, so no allow-once filter spends its
    // one message. A listener's exception propagates and the later listeners miss that message.
    static void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(OnLogMessage)

private:
    static Ref<FilterList> Filters();
};

} // namespace Tarnwell

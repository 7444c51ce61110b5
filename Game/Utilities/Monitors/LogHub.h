#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"

// The log listeners of the monitor components, as one set behind one handler: the first listener
// subscribes the hub's handler through the shared log hook, the last one to leave unsubscribes it.
// The handler calls every listener with the message, its stack text and its type; a listener that
// raises stops that message's round. Main thread.
namespace Game::Monitors
{
using Mirel::ScriptRuntime::Ref;

class LogHub final : public System::Object
{
    MIREL_CLASS(LogHub, System::Object, "Game.Monitors", "LogHub")
    using ListenerList = System::Collections::Generic::List<Ref<MirelEngine::LogCallback>>;

    MIREL_STATIC_FIELD_F(Ref<ListenerList>, listeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::LogCallback>, handler, Mirel::ScriptRuntime::kFieldPrivate);

    // A listener already in the set is not added twice.
    static void AddListener(Ref<MirelEngine::LogCallback> listener);
    static void RemoveListener(Ref<MirelEngine::LogCallback> listener);
    static int32_t ListenerCount();
    MIREL_METHOD(AddListener)
    MIREL_METHOD(RemoveListener)
    MIREL_METHOD(ListenerCount)

    static void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(OnLogMessage)

private:
    static int32_t IndexOf(MirelEngine::LogCallback* listener);
};

} // namespace Game::Monitors

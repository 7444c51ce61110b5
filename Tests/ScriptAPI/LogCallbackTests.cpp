#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Application.h"
#include "Tests/ScriptAPI/LogTestScripts.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace log_callback_tests
{
namespace
{
using log_test::HeardEntry;
using log_test::TakeHeard;
using MirelEngine::Application;
using MirelEngine::Debug;
using MirelEngine::LogType;
using Mirel::ScriptRuntime::Ref;

Ref<System::String> Text(const std::string& text)
{
    return System::String::New(text.c_str());
}

std::vector<std::string> Names(const std::vector<HeardEntry>& heard)
{
    std::vector<std::string> names;
    for (const HeardEntry& entry : heard)
        names.push_back(entry.handler);
    return names;
}

// A script manager in its slot (not started: the log forwarder only asks that there is one) and
// the log's printing kept off standard output. Each test removes the handlers it added.
class LogCallbacks : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        SetGlobalManager(kManagerMonoManager, s_Manager);
    }
    static void TearDownTestSuite()
    {
        SetGlobalManager(kManagerMonoManager, nullptr);
        DestroySingleObject(s_Manager);
        s_Manager = nullptr;
    }
    void SetUp() override
    {
        log_test::OpenLogTestAssembly();
        TakeHeard("");
    }

    static inline MonoManager* s_Manager = nullptr;
    LogCapture m_Capture;
};

// A message logged on the main thread reaches the main-thread handlers in the order they were
// added, then the threaded ones; once the forwarder is on it stays on, and with every handler
// removed the callback still runs and does nothing.
TEST_F(LogCallbacks, MainThreadMessagesReachTheMainThreadHandlersThenTheThreadedOnes)
{
    Application::ApplicationAddLogMessageReceivedThreaded(log_test::ThreadedHandler());
    Application::ApplicationAddLogMessageReceived(log_test::MainHandlerA());
    Application::ApplicationAddLogMessageReceived(log_test::MainHandlerB());
    Debug::DebugLogMessage(Text("main: hello"));
    std::vector<HeardEntry> heard = TakeHeard("main:");
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"main A", "main B", "threaded"}));
    for (const HeardEntry& entry : heard)
    {
        EXPECT_EQ(entry.condition, "main: hello");
        EXPECT_EQ(entry.type, int32_t(LogType::Log));
        EXPECT_EQ(entry.thread, std::this_thread::get_id());
    }

    // Removing a handler leaves the others.
    Application::ApplicationRemoveLogMessageReceived(log_test::MainHandlerA());
    Debug::DebugLogMessage(Text("main: again"));
    EXPECT_EQ(Names(TakeHeard("main:")), (std::vector<std::string>{"main B", "threaded"}));

    Application::ApplicationRemoveLogMessageReceived(log_test::MainHandlerB());
    Application::ApplicationRemoveLogMessageReceivedThreaded(log_test::ThreadedHandler());
    const LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    EXPECT_GT(callbacks.GetCount(), 0u);
    Debug::DebugLogMessage(Text("main: nobody"));
    EXPECT_TRUE(TakeHeard("main:").empty());
    EXPECT_EQ(Application::s_LogCallbackHandler.Get(), nullptr);
    EXPECT_EQ(Application::s_LogCallbackHandlerThreaded.Get(), nullptr);
}

// A worker's message reaches the threaded handlers on the worker, which the forwarder attaches
// to the script runtime for the call when it is not attached, and never the main-thread handlers.
TEST_F(LogCallbacks, WorkerMessagesReachOnlyTheThreadedHandlersOnTheWorker)
{
    Application::ApplicationAddLogMessageReceived(log_test::MainHandlerA());
    Application::ApplicationAddLogMessageReceivedThreaded(log_test::ThreadedHandler());

    std::thread::id nativeWorker;
    std::thread unattached([&] {
        nativeWorker = std::this_thread::get_id();
        LogMessage("worker: native", 0, "", 0, kLogScriptingWarning, 0, 0, 0);
    });
    unattached.join();

    std::thread::id scriptWorker;
    std::thread attached([&] {
        scriptWorker = std::this_thread::get_id();
        ScriptingThread* thread = ScriptingThreadAttach(ScriptingGetDomain());
        ASSERT_NE(thread, nullptr);
        Debug::DebugLogErrorMessage(Text("worker: scripted"));
        ScriptingThreadDetach(thread);
    });
    attached.join();

    const std::vector<HeardEntry> heard = TakeHeard("worker:");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].handler, "threaded");
    EXPECT_EQ(heard[0].condition, "worker: native");
    EXPECT_EQ(heard[0].type, int32_t(LogType::Warning));
    EXPECT_EQ(heard[0].thread, nativeWorker);
    EXPECT_EQ(heard[1].handler, "threaded");
    EXPECT_EQ(heard[1].condition, "worker: scripted");
    EXPECT_EQ(heard[1].type, int32_t(LogType::Error));
    EXPECT_EQ(heard[1].thread, scriptWorker);

    Application::ApplicationRemoveLogMessageReceived(log_test::MainHandlerA());
    Application::ApplicationRemoveLogMessageReceivedThreaded(log_test::ThreadedHandler());
}

// A thread that cannot attach (four others hold the counted attach table) runs no handler: it
// never touches a managed object unattached.
TEST_F(LogCallbacks, AWorkerThatCannotAttachSkipsTheHandlers)
{
    Application::ApplicationAddLogMessageReceivedThreaded(log_test::ThreadedHandler());
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
    {
        holders.emplace_back([&] {
            const bool attached = ScriptingThreadAttachCounted(ScriptingGetDomain()) != nullptr;
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            if (attached)
                ScriptingThreadDetachCounted();
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding == 4; });
    }
    std::thread fifth([] { LogMessage("worker: table full", 0, "", 0, kLogLog, 0, 0, 0); });
    fifth.join();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_TRUE(TakeHeard("worker:").empty());
    Application::ApplicationRemoveLogMessageReceivedThreaded(log_test::ThreadedHandler());
}

// Script messages come back with the type they were written with; a type outside the five comes
// back as an assertion. A warning prints as a warning.
TEST_F(LogCallbacks, HandlersHearTheTypeTheMessageWasWrittenWith)
{
    Application::ApplicationAddLogMessageReceived(log_test::MainHandlerA());
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 1}, {-3, 1}};
    for (const auto& [written, heard] : cases)
    {
        SCOPED_TRACE(written);
        MirelEngine::DebugLogHandler::Internal_Log(LogType(written), Text("typed: " + std::to_string(written)), nullptr);
        const std::vector<HeardEntry> entries = TakeHeard("typed:");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, heard);
    }

    m_Capture.Clear();
    Debug::DebugLogWarningMessage(Text("typed: careful"));
    const std::vector<HeardEntry> entries = TakeHeard("typed:");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, int32_t(LogType::Warning));
    const std::vector<LogCapture::Print> prints = m_Capture.Prints();
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ(prints[0].level, 2);
    EXPECT_NE(prints[0].text.find("typed: careful"), std::string::npos);
    Application::ApplicationRemoveLogMessageReceived(log_test::MainHandlerA());
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The old registration keeps one handler: registering it twice subscribes it once, a new one
// replaces it, null removes it and subscribes nothing.
TEST_F(LogCallbacks, TheLegacyRegistrationKeepsOneHandler)
{
    Application::ApplicationRegisterLogCallback(log_test::MainHandlerA());
    Application::ApplicationRegisterLogCallback(log_test::MainHandlerA());
    Debug::DebugLogMessage(Text("legacy: twice"));
    EXPECT_EQ(Names(TakeHeard("legacy:")), (std::vector<std::string>{"main A"}));

    Application::ApplicationRegisterLogCallback(log_test::ThreadedHandler(), true);
    std::thread worker([] { LogMessage("legacy: worker", 0, "", 0, kLogLog, 0, 0, 0); });
    worker.join();
    Debug::DebugLogMessage(Text("legacy: main"));
    const std::vector<HeardEntry> heard = TakeHeard("legacy:");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].handler, "threaded");
    EXPECT_EQ(heard[0].condition, "legacy: worker");
    EXPECT_EQ(heard[1].handler, "threaded");
    EXPECT_EQ(heard[1].condition, "legacy: main");

    Application::ApplicationRegisterLogCallback(nullptr);
    Debug::DebugLogMessage(Text("legacy: none"));
    EXPECT_TRUE(TakeHeard("legacy:").empty());
    EXPECT_EQ(Application::s_RegisterLogCallbackDeprecated.Get(), nullptr);
}
#pragma GCC diagnostic pop

// While a handler runs, what it logs on the same thread is dropped, so it does not recurse.
TEST_F(LogCallbacks, AHandlerThatLogsDoesNotRecurse)
{
    Application::ApplicationAddLogMessageReceived(log_test::ReentrantHandler());
    m_Capture.Clear();
    Debug::DebugLogMessage(Text("reentry: once"));
    const std::vector<HeardEntry> heard = TakeHeard("");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].condition, "reentry: once");
    EXPECT_EQ(m_Capture.Text().find("logged from a callback"), std::string::npos);
    Application::ApplicationRemoveLogMessageReceived(log_test::ReentrantHandler());
}

} // namespace
} // namespace log_callback_tests

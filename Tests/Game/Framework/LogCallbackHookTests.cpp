#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "ScriptAPI/Core/Debug.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Mirel::ScriptRuntime::Ref;
using namespace Tarnwell;
using MirelEngine::LogCallback;

// What the engine does with every message once a script handler is defined (the headless test
// engine has no script manager to forward its own lines).
void Say(const char* text)
{
    MirelEngine::Application::ApplicationCallLogCallback(System::String::New(text), System::String::Empty(),
                                                          MirelEngine::LogType::Log, true);
}

// The hook's state lives for the program: each test uses prefixes of its own and removes the
// listeners it added.
class LogCallbackHookTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    Ref<LogCallback> Listener(const char* name)
    {
        return LogCallback::FromLambda([this, name](Ref<System::String> message, Ref<System::String>, MirelEngine::LogType) {
            m_Heard += std::string(name) + ":" + message->ToUTF8() + ";";
        });
    }

    std::string m_Heard;
};

TEST_F(LogCallbackHookTest, AllowOnceLetsTheFirstMatchThroughAndOnlyWhileSomeoneListens)
{
    LogCallbackHook::AddFilter(System::String::New("Net"), true);
    LogCallbackHook::AddFilter(System::String::New("Noise"), false);
    Say("Net before anyone listens"); // does not spend the one pass
    Ref<LogCallback> a = Listener("A");
    LogCallbackHook::AddListener(a);
    Say("Net up");
    Say("Net down");
    Say("Noise");
    Say("Other");
    EXPECT_EQ(m_Heard, "A:Net up;A:Other;");
    LogCallbackHook::RemoveListener(a);
}

TEST_F(LogCallbackHookTest, ListenersHearEachMessageOnceInTheirOrder)
{
    Ref<LogCallback> a = Listener("A");
    Ref<LogCallback> b = Listener("B");
    LogCallbackHook::AddListener(a);
    LogCallbackHook::AddListener(b);
    Say("one");
    LogCallbackHook::RemoveListener(a);
    Say("two");
    LogCallbackHook::RemoveListener(b);
    Say("three");
    EXPECT_EQ(m_Heard, "A:one;B:one;B:two;"); // one engine handler, however many listeners
}

TEST_F(LogCallbackHookTest, ANullPrefixIsRefusedAndAListenerThatLogsHearsOnlyTheOuterMessage)
{
    EXPECT_EQ(routine_test::RaisedClass([] { LogCallbackHook::AddFilter(nullptr, true); }), "ArgumentNullException");
    Ref<LogCallback> echo =
        LogCallback::FromLambda([this](Ref<System::String> message, Ref<System::String>, MirelEngine::LogType) {
            m_Heard += message->ToUTF8() + ";";
            LogCallbackHook::LogWarning(Ref<System::Object>(System::String::New("echo")));
            Say("echo"); // the engine hands the listener's own line back
        });
    LogCallbackHook::AddListener(echo);
    TakeLog();
    LogCallbackHook::Log(Ref<System::Object>(System::String::New("hello")));
    Say("hello");
    LogCallbackHook::RemoveListener(echo);
    EXPECT_EQ(m_Heard, "hello;");
    const std::string log = TakeLog();
    EXPECT_NE(log.find("hello"), std::string::npos);
    EXPECT_NE(log.find("echo"), std::string::npos);
}
} // namespace

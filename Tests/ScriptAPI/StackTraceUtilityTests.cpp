#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Diagnostics/StackTraceUtility.h"
#include "Tests/ScriptAPI/LogTestScripts.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace stack_trace_utility_tests
{
namespace
{
using MirelEngine::StackTraceFrame;
using MirelEngine::StackTraceUtility;
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

std::string Utf8(const Ref<System::String>& text)
{
    return Mirel::ScriptRuntime::ToUTF8(text.Get());
}

const MethodRecord* MethodOf(Mirel::ScriptRuntime::RuntimeClass* klass, const char* name, int32_t parameters)
{
    const MethodRecord* method = Mirel::ScriptRuntime::RuntimeApiClassGetMethodFromName(klass, name, parameters);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

class StackTraceUtilityTest : public testing::Test
{
protected:
    void SetUp() override { log_test::OpenLogTestAssembly(); }
    void TearDown() override { StackTraceUtility::SetProjectFolder(nullptr); }
};

// A frame is its class, method and parameter types, then its location with the project folder
// taken off; frames of the logging classes and frames that know no file have no location, and a
// frame without a method is left out.
TEST_F(StackTraceUtilityTest, FormatsFramesWithTheirLocations)
{
    const MethodRecord* postprocess = MethodOf(StackTraceUtility::StaticClass(), "PostprocessStacktrace", 2);
    const MethodRecord* extract = MethodOf(StackTraceUtility::StaticClass(), "ExtractStringFromExceptionInternal", 3);
    MethodRecord logging;
    logging.name = "Internal_Log";
    logging.klass = MirelEngine::DebugLogHandler::StaticClass();
    Mirel::ScriptRuntime::RuntimeClass bare;
    bare.name = "Bare";
    MethodRecord unnamespaced;
    unnamespaced.name = "Run";
    unnamespaced.klass = &bare;
    MethodRecord classless;
    classless.name = "Lost";

    StackTraceUtility::SetProjectFolder(Text("/work/game/"));
    const StackTraceFrame frames[] = {
        {postprocess, "/work/game/Scripts/Mover.cs", 12},
        {nullptr, "/work/game/Scripts/Lost.cs", 1},
        {&classless, "/work/game/Scripts/Lost.cs", 2},
        {extract, "/elsewhere/game/Helper.cs", 7},
        {&logging, "/work/game/Scripts/Debug.cs", 3},
        {&unnamespaced, nullptr, 0},
        {&unnamespaced, "", 4},
    };
    EXPECT_EQ(Utf8(StackTraceUtility::FormatStackTrace(frames)),
              "MirelEngine.StackTraceUtility:PostprocessStacktrace(String, Boolean) (at Scripts/Mover.cs:12)\n"
              "MirelEngine.StackTraceUtility:ExtractStringFromExceptionInternal(Object, String&, String&) "
              "(at /elsewhere/game/Helper.cs:7)\n"
              "MirelEngine.DebugLogHandler:Internal_Log()\n"
              "Bare:Run()\n"
              "Bare:Run()\n");
    EXPECT_EQ(Utf8(StackTraceUtility::FormatStackTrace({})), "");
}

// Invoked by the bridge, the helper leaves out its own frame and lists its managed callers.
TEST_F(StackTraceUtilityTest, ExtractsTheCallersStackWithoutItsOwnFrame)
{
    int32_t depth = 3;
    void* arguments[] = {&depth, Text("label").Get()};
    Mirel::ScriptRuntime::RuntimeApiInvokeMethod(MethodOf(log_test::StackProbe::StaticClass(), "Outer", 2), nullptr,
                                                 arguments, nullptr);
    EXPECT_EQ(Utf8(log_test::StackProbe::extracted), "LogTests.StackProbe:Outer(Int32, String)\n");
    // With no managed caller there is nothing to list.
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractStackTrace()), "");
}

// The message names the innermost exception; the text lists its frames first, then a cause line
// and the frames of each outer exception, then the caller's stack. An exception whose message is
// blank is named by its class alone.
TEST_F(StackTraceUtilityTest, ExtractsTheInnermostExceptionAndTheChainOfCauses)
{
    Ref<System::Exception> inner = New<System::InvalidOperationException>(Text("deck gave way"));
    inner->_stackTraceString = Text("Game.Deck:Break ()\n");
    Ref<System::Exception> middle = New<System::Exception>(Text("  "), inner);
    middle->_stackTraceString = Text("Game.Bridge:Load ()\n");
    Ref<System::Exception> outer = New<System::Exception>(Text("level failed"), middle);
    outer->_stackTraceString = Text("Game.Level:Start ()\n");

    Ref<System::String> message;
    Ref<System::String> stackTrace;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, stackTrace);
    EXPECT_EQ(Utf8(message), "InvalidOperationException: deck gave way");
    EXPECT_EQ(Utf8(stackTrace), "Game.Deck:Break ()\n"
                                "\n"
                                "Rethrow as Exception\n"
                                "Game.Bridge:Load ()\n"
                                "\n"
                                "Rethrow as Exception: level failed\n"
                                "Game.Level:Start ()\n"
                                "\n");

    // One exception without a stack text of its own.
    StackTraceUtility::ExtractStringFromExceptionInternal(New<System::Exception>(Text("alone")), message, stackTrace);
    EXPECT_EQ(Utf8(message), "Exception: alone");
    EXPECT_EQ(Utf8(stackTrace), "\n");

    EXPECT_EQ(Raised([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, stackTrace); }),
              std::make_pair(std::string("ArgumentException"),
                             std::string("ExtractStringFromExceptionInternal called with null exception")));
    EXPECT_EQ(Raised([&] { StackTraceUtility::ExtractStringFromExceptionInternal(Text("no"), message, stackTrace); }),
              std::make_pair(std::string("ArgumentException"),
                             std::string("ExtractStringFromExceptionInternal called with an exception that was not "
                                         "of type System.Exception")));
}

// The scripting bridge logs a script exception through the helper: its line names the class.
TEST_F(StackTraceUtilityTest, TheBridgeLogsExceptionsThroughTheHelper)
{
    LogCapture capture;
    MirelEngine::Debug::DebugLogExceptionMessage(New<System::InvalidOperationException>(Text("bridge fell")));
    EXPECT_NE(capture.Text().find("InvalidOperationException: bridge fell"), std::string::npos) << capture.Text();
}

TEST_F(StackTraceUtilityTest, TellsSystemFramesAndRefusesWhatIsNotAText)
{
    const std::pair<const char*, bool> cases[] = {
        {"System.Collections.Generic.List`1:Add (T)", true},
        {"Microsoft.Win32:Call ()", true},
        {"Mirel.ScriptRuntime.Invoker:Run ()", true},
        {"Internal.Runtime.Frames:Enter ()", true},
        {"<Module>:Init ()", true},
        {"(wrapper managed-to-native) Game.Mover:Update ()", true},
        {"Game.Systemic:Run ()", false},
        {" System.String:Concat ()", false},
        {"", false},
    };
    for (const auto& [line, system] : cases)
        EXPECT_EQ(StackTraceUtility::IsSystemFrameText(Text(line)), system) << line;

    int32_t number = 3;
    Ref<System::Object> boxed = Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::GetCoreClasses().int32, &number);
    EXPECT_EQ(Raised([&] { StackTraceUtility::IsSystemFrameText(boxed); }).first, "InvalidCastException");
    EXPECT_EQ(Raised([&] { StackTraceUtility::IsSystemFrameText(nullptr); }).first, "NullReferenceException");
}

// Raw runtime lines become frames in the formatter's form; system frames fold, the helpers' and
// the logging frames go, and the engine's own frames after its entry are cut off.
TEST_F(StackTraceUtilityTest, PostprocessesRawStackTexts)
{
    struct Case
    {
        const char* raw;
        bool strip;
        const char* expected;
    };
    const Case cases[] = {
        {"", false, ""},
        {"\n  \n\t\n", true, ""},
        {"  at Game.Mover:Update (Single) (0x0012) in: /work/game/Scripts\\Mover.cs:12  \n", false,
         "Game.Mover:Update (Single) (at Scripts/Mover.cs:12)\n"},
        {"Game.Mover:Update () in: <filename unknown>:0\n(Filename: Mover.cs Line: 3)\n", false,
         "Game.Mover:Update () (at :0)\n"},
        {"MirelEngine.StackTraceUtility:ExtractStackTrace ()\nMirelEngine.DebugLogHandler:Internal_Log (LogType)\n"
         "Game.Mover:Update ()\n",
         false, "Game.Mover:Update ()\n"},
        // Logging frames and everything past the engine's entry go only when stripping.
        {"MirelEngine.Debug:Log (Object)\nGame.Mover:Update ()\nMirelEngine.SetupCoroutine:InvokeMoveNext ()\n"
         "Game.Late:Never ()\n",
         true, "Game.Mover:Update ()\n"},
        {"MirelEngine.Debug:Log (Object)\nGame.Mover:Update ()\nMirelEngine.SetupCoroutine:InvokeMoveNext ()\n",
         false, "MirelEngine.Debug:Log (Object)\nGame.Mover:Update ()\nMirelEngine.SetupCoroutine:InvokeMoveNext ()\n"},
        // A run of system frames keeps only its last, cut to its name; a last line is never folded.
        {"System.Linq:Select (Func)\nSystem.Linq:Where (Func)\nGame.Mover:Update ()\nSystem.Last:Frame (X)", true,
         "System.Linq:Where\nGame.Mover:Update ()\nSystem.Last:Frame (X)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        StackTraceUtility::SetProjectFolder(Text("/work/game/"));
        EXPECT_EQ(Utf8(StackTraceUtility::PostprocessStacktrace(Text(c.raw), c.strip)), c.expected);
    }
    EXPECT_EQ(Utf8(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
}

// An output that raises passes its exception to the logging script once; the logger does not log
// the failure through itself again.
TEST_F(StackTraceUtilityTest, AnOutputThatRaisesReachesTheCallerOnce)
{
    Ref<log_test::ThrowingOutput> output = New<log_test::ThrowingOutput>();
    Ref<MirelEngine::ScriptLogger> logger = New<MirelEngine::ScriptLogger>(output);
    const std::pair<std::string, std::string> failed{"InvalidOperationException", "output failed"};
    EXPECT_EQ(Raised([&] { logger->Log(MirelEngine::LogType::Warning, Text("x")); }), failed);
    EXPECT_EQ(output->calls, 1);
    EXPECT_EQ(Raised([&] { logger->LogException(New<System::Exception>(Text("y")), nullptr); }), failed);
    EXPECT_EQ(output->calls, 2);

    // Through Debug's default logger as well.
    Ref<MirelEngine::IScriptLogger> shared = MirelEngine::Debug::DebugGetLogger();
    Ref<MirelEngine::ILogOutput> original = shared->get_handler();
    shared->set_handler(output);
    EXPECT_EQ(Raised([] { MirelEngine::Debug::DebugLogErrorMessage(Text("z")); }), failed);
    shared->set_handler(original);
    EXPECT_EQ(output->calls, 3);
}
} // namespace
} // namespace stack_trace_utility_tests

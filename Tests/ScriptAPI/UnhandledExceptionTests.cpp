#include "Platform/ScriptRuntime/System/AppDomain.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "ScriptAPI/Core/Diagnostics/UnhandledExceptionHandler.h"
#include "Tests/ScriptAPI/LogTestScripts.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace unhandled_exception_tests
{
namespace
{
using MirelEngine::MirelException;
using MirelEngine::UnhandledExceptionHandler;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// An engine refusal caused by a managed one.
Ref<System::Exception> NestedException()
{
    Ref<System::Exception> inner = New<System::InvalidOperationException>();
    inner->_message = Text("the deck gave way");
    return New<MirelException>(Text("the bridge fell"), inner);
}

// What the log printed at the error level.
std::vector<std::string> Errors(const LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const LogCapture::Print& print : capture.Prints())
    {
        if (print.level == 0)
            errors.push_back(print.text);
    }
    return errors;
}

// Runs the call on a thread attached to the script runtime, where the native handler returns.
template <class Function>
void OnAttachedWorker(Function call)
{
    std::thread worker([&] {
        ScriptingThread* thread = ScriptingThreadAttach(ScriptingGetDomain());
        call();
        ScriptingThreadDetach(thread);
    });
    worker.join();
}

// The exception leaves the main thread with nobody to catch it: the frame below may not throw.
[[noreturn]] void LetEscapeFromTheMainThread() noexcept
{
    Mirel::ScriptRuntime::RuntimeApiRaiseException(NestedException().Get());
}

[[noreturn]] void RaiseUnhandledOnTheMainThread(Ref<System::Object> thrown)
{
    Mirel::ScriptRuntime::RuntimeApiRaiseUnhandledException(thrown.Get());
    std::_Exit(5);
}

class UnhandledExceptions : public testing::Test
{
protected:
    // As the script manager does when it starts the runtime: once for the process.
    static void SetUpTestSuite()
    {
        log_test::OpenLogTestAssembly();
        ScriptingInvocation("MirelEngine.dll", "MirelEngine", "UnhandledExceptionHandler", "RegisterUECatcher").Invoke();
    }
};

TEST(MirelExceptionConstructors, SetTheEnginesResultCodeAndKeepTheirArguments)
{
    EXPECT_EQ(New<MirelException>(Text("refused"))->get_HResult(), -2147467261);
    Ref<MirelException> plain = New<MirelException>();
    EXPECT_EQ(plain->get_HResult(), -2147467261);
    EXPECT_EQ(plain->get_Message()->ToUTF8(), "A Mirel engine error occurred.");
    Ref<System::Exception> nested = NestedException();
    EXPECT_EQ(nested->get_HResult(), -2147467261);
    EXPECT_EQ(nested->get_Message()->ToUTF8(), "the bridge fell");
    EXPECT_EQ(nested->get_InnerException()->get_Message()->ToUTF8(), "the deck gave way");
    // The deserialising constructor only runs the base's.
    EXPECT_EQ(New<MirelException>(New<System::Runtime::Serialization::SerializationInfo>(),
                                  System::Runtime::Serialization::StreamingContext{})
                  ->get_HResult(),
              System::Exception::kDefaultHResult);

    // What the native side raises carries the code too.
    try
    {
        RaiseMirelException("Transform child out of bounds");
    }
    catch (const Mirel::ScriptRuntime::ManagedException& raised)
    {
        ASSERT_NE(raised.As<MirelException>(), nullptr);
        EXPECT_EQ(raised.GetException()->get_HResult(), -2147467261);
    }
}

// Off the main thread the handler logs the exception and each inner one as errors, outermost
// first, and the native side returns.
TEST_F(UnhandledExceptions, AnExceptionWithAnInnerOneLogsTwoErrors)
{
    LogCapture capture;
    bool returned = false;
    OnAttachedWorker([&] {
        Mirel::ScriptRuntime::RuntimeApiRaiseUnhandledException(NestedException().Get());
        returned = true;
    });
    EXPECT_TRUE(returned);
    const std::vector<std::string> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 2u) << capture.Text();
    EXPECT_EQ(errors[0].rfind("Unhandled Exception: MirelEngine.MirelException: the bridge fell ---> "
                              "System.InvalidOperationException: the deck gave way\n"
                              "   --- End of inner exception stack trace ---",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1].rfind("Inner Exception: System.InvalidOperationException: the deck gave way", 0), 0u)
        << errors[1];
}

// An object that is not an exception is not logged; the native side is still called, which off
// the main thread returns. A null argument object raises before anything else.
TEST_F(UnhandledExceptions, AnythingElseIsNotLoggedButStillHandedToTheNativeSide)
{
    LogCapture capture;
    bool returned = false;
    OnAttachedWorker([&] {
        Mirel::ScriptRuntime::RuntimeApiRaiseUnhandledException(Text("a thrown string").Get());
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(Errors(capture).empty()) << capture.Text();
    EXPECT_EQ(Raised([] { UnhandledExceptionHandler::HandleUnhandledScriptException(nullptr, nullptr); }).first,
              "NullReferenceException");
}

// A text form that raises is not caught by the handler: it leaves it, and the native side is not
// reached.
TEST_F(UnhandledExceptions, WhatPrintingRaisesEscapesTheHandler)
{
    LogCapture capture;
    std::pair<std::string, std::string> raised;
    OnAttachedWorker([&] {
        Ref<System::UnhandledExceptionEventArgs> arguments =
            New<System::UnhandledExceptionEventArgs>(Ref<System::Object>(New<log_test::UnprintableException>()), true);
        raised = Raised([&] { UnhandledExceptionHandler::HandleUnhandledScriptException(nullptr, arguments); });
    });
    EXPECT_EQ(raised, std::make_pair(std::string("InvalidOperationException"), std::string("no text for this one")));
    EXPECT_TRUE(Errors(capture).empty()) << capture.Text();
}

// On the main thread an exception that nobody caught ends the process through the crash entry,
// once both entries are printed: a trap, not an abort.
TEST_F(UnhandledExceptions, OnTheMainThreadTheProcessEndsThroughTheCrashEntryAfterTheLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The log prints on standard output; the check reads the error output.
            SetLogPrintHook(nullptr);
            dup2(2, 1);
            LetEscapeFromTheMainThread();
        },
        testing::KilledBySignal(SIGILL),
        "Unhandled Exception: MirelEngine.MirelException: the bridge fell.*"
        "Inner Exception: System.InvalidOperationException: the deck gave way");

    // Not an exception: nothing is logged, but the native side ends the process all the same.
    EXPECT_EXIT(
        {
            SetLogPrintHook(nullptr);
            dup2(2, 1);
            RaiseUnhandledOnTheMainThread(Text("a thrown string"));
        },
        testing::KilledBySignal(SIGILL), "");
}

} // namespace
} // namespace unhandled_exception_tests

/*
 * Checks what managed exceptions carry and how an unhandled one is announced. The first tests
 * build exceptions directly, by name and through Raise, then read back their text, result code,
 * message and parameter name. The event test subscribes native functions to the application
 * domain, raises from the main thread and from a worker, and compares what the handlers stored in
 * a shared list. The list is cleared before each round, and the subscriptions are removed at the
 * end because the domain is shared by the whole process.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/AppDomain.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace exception_tests
{
using namespace Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

class ScriptRuntimeExceptions : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// The class library's text form: class, message, the inner exception after an arrow and the end
// line of its trace, then the stack text.
TEST_F(ScriptRuntimeExceptions, ToStringNamesTheClassMessageInnerExceptionAndStack)
{
    // The inner exception gets its message through the field, the outer one through its
    // constructor; ToString has to show both in the same form.
    Ref<System::Exception> inner = New<System::InvalidOperationException>();
    inner->_message = Text("the deck gave way");
    Ref<System::Exception> outer = New<System::Exception>(Text("the bridge fell"), inner);
    EXPECT_EQ(outer->ToString()->ToUTF8(),
              "System.Exception: the bridge fell ---> System.InvalidOperationException: the deck gave way\n"
              "   --- End of inner exception stack trace ---");
    // The stack text is set only after the first comparison, so the text above ends at the inner
    // trace's end line. With it set, the stack follows on a new line.
    outer->_stackTraceString = Text("Game.Bridge:Load ()\n");
    EXPECT_EQ(New<System::Exception>()->ToString()->ToUTF8(), "System.Exception");
    EXPECT_NE(outer->ToString()->ToUTF8().find("stack trace ---\nGame.Bridge:Load ()"), std::string::npos);
    EXPECT_EQ(outer->get_InnerException().Get(), inner.Get());
}

// Every exception starts with the class library's general result code; MirelException with its
// own, also when the runtime makes one by name, except through the deserialising constructor.
TEST_F(ScriptRuntimeExceptions, ResultCodes)
{
    EXPECT_EQ(New<System::Exception>()->get_HResult(), -2146233088);
    EXPECT_EQ(New<System::ArgumentException>()->get_HResult(), -2146233088);
    EXPECT_EQ(New<MirelEngine::MirelException>(Text("refused"))->get_HResult(), -2147467261);
    System::Exception* byName =
        RuntimeApiCreateExceptionByName(GetCoreClasses().engineImage, "MirelEngine", "MirelException", "refused");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->get_HResult(), -2147467261);
    EXPECT_EQ(ToUTF8(byName->get_Message().Get()), "refused");

    // This info holds no entries. The constructor that takes it leaves the general code in place,
    // unlike the message constructor above.
    Ref<System::Runtime::Serialization::SerializationInfo> info = New<System::Runtime::Serialization::SerializationInfo>();
    EXPECT_EQ(New<MirelEngine::MirelException>(info, System::Runtime::Serialization::StreamingContext{})->get_HResult(),
              -2146233088);
    try
    {
        // A null info has to raise before an object comes back. If the constructor returns, the
        // next line records a failure without leaving the test.
        New<MirelEngine::MirelException>(nullptr, System::Runtime::Serialization::StreamingContext{});
        ADD_FAILURE() << "a null info was accepted";
    }
    catch (const ManagedException& e)
    {
        EXPECT_STREQ(e.GetException()->GetRuntimeClass()->name, "ArgumentNullException");
    }
}

// What one call of the recording handler saw. Names and texts are copied into native strings, so
// they can be compared after the call has ended and the worker has detached.
struct Raised
{
    std::string sender;
    std::string exception;
    bool isTerminating;
    std::thread::id thread;
};
// Filled by RecordUnhandled without a lock. That holds because the test raises from one thread at
// a time and joins the worker before it reads the list.
std::vector<Raised> s_Raised;

void RecordUnhandled(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> arguments)
{
    // ToString gives "System.Exception: on main" for an exception and the bare text for a thrown
    // string, so one field serves both. A null sender or object is stored as an empty string.
    Ref<System::Object> thrown = arguments->get_ExceptionObject();
    s_Raised.push_back({sender.IsNull() ? "" : sender->GetRuntimeClass()->name,
                        thrown.IsNull() ? "" : ToUTF8(thrown->ToString().Get()), arguments->get_IsTerminating(),
                        std::this_thread::get_id()});
}

void ThrowFromHandler(Ref<System::Object>, Ref<System::UnhandledExceptionEventArgs>)
{
    Raise<System::InvalidOperationException>("the handler failed");
}

// The event is raised on the thread it is raised from, for any object, and only for an attached
// thread; what a subscriber lets escape stops there.
TEST_F(ScriptRuntimeExceptions, TheUnhandledExceptionEventReachesItsSubscribersOnTheRaisingThread)
{
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    ASSERT_FALSE(domain.IsNull());
    // Asking twice must give the same object; otherwise a handler added through one reference
    // could not be found through another.
    EXPECT_EQ(System::AppDomain::get_CurrentDomain().Get(), domain.Get());
    Ref<System::UnhandledExceptionEventHandler> record = System::UnhandledExceptionEventHandler::Bind<&RecordUnhandled>();
    Ref<System::UnhandledExceptionEventHandler> fail = System::UnhandledExceptionEventHandler::Bind<&ThrowFromHandler>();
    domain->add_UnhandledException(record);
    s_Raised.clear();

    RuntimeApiRaiseUnhandledException(New<System::Exception>(Text("on main")));
    // Written by the worker and read here only after join, which orders the two accesses.
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        // Not attached: nothing managed runs.
        RuntimeApiRaiseUnhandledException(nullptr);
        // Attaching lets this thread run managed code; the detach below ends that before the
        // thread exits.
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        RuntimeApiRaiseUnhandledException(Text("a thrown string").Get());
        RuntimeApiThreadDetach(thread);
    });
    worker.join();
    // Three raises leave two entries, since the one made before attaching adds nothing. The
    // assertion guards the indexing below.
    ASSERT_EQ(s_Raised.size(), 2u);
    EXPECT_EQ(s_Raised[0].sender, "AppDomain");
    EXPECT_EQ(s_Raised[0].exception, "System.Exception: on main");
    EXPECT_TRUE(s_Raised[0].isTerminating);
    EXPECT_EQ(s_Raised[0].thread, std::this_thread::get_id());
    EXPECT_EQ(s_Raised[1].exception, "a thrown string");
    EXPECT_EQ(s_Raised[1].thread, workerId);

    // The subscribers are now record, fail, record. The first adds an entry, the second throws and
    // the third is not reached, so one entry is expected where two would mean the event had gone
    // on.
    domain->add_UnhandledException(fail);
    domain->add_UnhandledException(record);
    s_Raised.clear();
    RuntimeApiRaiseUnhandledException(New<System::Exception>(Text("again")));
    // The first subscriber heard it; the failing one ended the event.
    EXPECT_EQ(s_Raised.size(), 1u);

    // One removal for each of the three additions, so that no handler stays on the shared domain
    // for later tests. The last raise shows that the list is empty.
    domain->remove_UnhandledException(record);
    domain->remove_UnhandledException(fail);
    domain->remove_UnhandledException(record);
    s_Raised.clear();
    RuntimeApiRaiseUnhandledException(New<System::Exception>(Text("nobody listens")));
    EXPECT_TRUE(s_Raised.empty());
}
} // namespace

// Made without a message, each core exception carries its class's default message; made by name,
// the message it was given.
TEST_F(ScriptRuntimeExceptions, DefaultMessages)
{
    struct Case
    {
        System::Exception* exception;
        const char* message;
    };
    // The first ten rows use constructors without a message and expect the default. The last two
    // pass a message, one through New and one through creation by name, and expect it unchanged.
    const Case cases[] = {
        {New<System::InvalidOperationException>(), "Operation is not valid due to the current state of the object."},
        {New<System::NotSupportedException>(), "Specified method is not supported."},
        {New<System::NotImplementedException>(), "The method or operation is not implemented."},
        {New<System::FormatException>(), "One of the identified items was in an invalid format."},
        {New<System::ArgumentException>(), "Value does not fall within the expected range."},
        {New<System::ArgumentNullException>(), "Value cannot be null."},
        {New<System::ArgumentOutOfRangeException>(), "Specified argument was out of the range of valid values."},
        {New<System::NullReferenceException>(), "Object reference not set to an instance of an object."},
        {New<System::InvalidCastException>(), "Specified cast is not valid."},
        {New<System::KeyNotFoundException>(), "The given key was not present in the dictionary."},
        {New<System::NotSupportedException>(Text("no rewinding")), "no rewinding"},
        {RuntimeApiCreateExceptionByName(GetCoreClasses().coreImage, "System", "NotImplementedException", "Compute"),
         "Compute"},
    };
    for (const Case& c : cases)
    {
        // Creation by name can yield null, and the trace line below reads through the pointer, so
        // this has to stop the test first.
        ASSERT_NE(c.exception, nullptr);
        SCOPED_TRACE(c.exception->GetRuntimeClass()->name);
        EXPECT_EQ(ToUTF8(c.exception->get_Message().Get()), c.message);
    }
    try
    {
        // Raise without a message must fall back to the same default as New. FAIL leaves the test
        // if Raise returns.
        Raise<System::InvalidOperationException>();
        FAIL();
    }
    catch (const ManagedException& e)
    {
        ASSERT_NE(e.As<System::InvalidOperationException>(), nullptr);
        EXPECT_EQ(ToUTF8(e.GetException()->get_Message().Get()),
                  "Operation is not valid due to the current state of the object.");
    }
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(System::NotImplementedException::StaticClass(),
                                            System::SystemException::StaticClass(), false));
}

// The argument failures keep the parameter's name and show it on a line after the message.
TEST_F(ScriptRuntimeExceptions, ArgumentFailuresNameTheirParameter)
{
    // A lone string means different things by class: for ArgumentNullException it is the
    // parameter's name, for ArgumentException the message, as the last check here shows. With two
    // strings, ArgumentException takes the message first and ArgumentOutOfRangeException the name
    // first.
    Ref<System::ArgumentNullException> missing = New<System::ArgumentNullException>(Text("owner"));
    EXPECT_EQ(ToUTF8(missing->get_Message().Get()), "Value cannot be null.\nParameter name: owner");
    EXPECT_EQ(ToUTF8(missing->get_ParamName().Get()), "owner");
    Ref<System::ArgumentException> destroyed =
        New<System::ArgumentException>(Text("The owner has been destroyed."), Text("owner"));
    EXPECT_EQ(ToUTF8(destroyed->get_Message().Get()), "The owner has been destroyed.\nParameter name: owner");
    Ref<System::ArgumentOutOfRangeException> range =
        New<System::ArgumentOutOfRangeException>(Text("index"), Text("Past the end."));
    EXPECT_EQ(ToUTF8(range->get_Message().Get()), "Past the end.\nParameter name: index");
    EXPECT_TRUE(New<System::ArgumentException>(Text("plain"))->get_ParamName().IsNull());
}
} // namespace exception_tests

#include "Platform/ScriptRuntime/System/AppDomain.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ReportHandler.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

namespace
{
// Guards the current domain's creation and its event's handler list: scripts subscribe on the
// main thread while another thread may be raising the event.
std::mutex& DomainMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

std::terminate_handler s_PreviousTerminateHandler = nullptr;
} // namespace

namespace System
{

Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    std::lock_guard<std::mutex> lock(DomainMutex());
    if (s_CurrentDomain.IsNull())
        s_CurrentDomain = Mirel::ScriptRuntime::New<AppDomain>();
    return s_CurrentDomain;
}

void AppDomain::add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(DomainMutex());
    UnhandledException += handler.Get();
}

void AppDomain::remove_UnhandledException(Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(DomainMutex());
    UnhandledException -= handler.Get();
}

Ref<UnhandledExceptionEventHandler> AppDomain::GetUnhandledExceptionHandlers()
{
    std::lock_guard<std::mutex> lock(DomainMutex());
    return UnhandledException.m_Handlers;
}

} // namespace System

namespace Mirel::ScriptRuntime
{

void RuntimeApiRaiseUnhandledException(System::Object* exception)
{
    // A thread the collector does not know must not touch managed objects.
    if (RuntimeApiThreadCurrent() == nullptr)
        return;
    Ref<System::AppDomain> domain;
    {
        std::lock_guard<std::mutex> lock(DomainMutex());
        domain = System::AppDomain::s_CurrentDomain;
    }
    if (domain.IsNull())
        return;
    Ref<System::UnhandledExceptionEventHandler> handlers = domain->GetUnhandledExceptionHandlers();
    if (handlers.IsNull())
        return;
    try
    {
        Ref<System::UnhandledExceptionEventArgs> arguments =
            New<System::UnhandledExceptionEventArgs>(Ref<System::Object>(exception), true);
        handlers->Invoke(domain, arguments);
    }
    // What a subscriber lets escape goes no further: the exception it reports is already on its
    // way out of the thread, and a second one must not start the event again.
    catch (const ManagedException& escaped)
    {
        System::Exception* raised = escaped.GetException();
        const std::string message = raised != nullptr ? ToUTF8(raised->_message.Get()) : std::string();
        Report(ReportSeverity::Error, "An unhandled-exception handler threw %s: %s\n",
               raised != nullptr ? raised->GetRuntimeClass()->name : "an exception", message.c_str());
    }
    catch (const std::exception& native)
    {
        Report(ReportSeverity::Error, "An unhandled-exception handler threw: %s\n", native.what());
    }
}

namespace
{
[[noreturn]] void TerminateWithUnhandledException()
{
    // Once per thread: a handler that ends in terminate itself goes straight on.
    static thread_local bool s_Raising = false;
    if (!s_Raising)
    {
        s_Raising = true;
        if (std::exception_ptr current = std::current_exception())
        {
            try
            {
                std::rethrow_exception(current);
            }
            catch (const ManagedException& managed)
            {
                RuntimeApiRaiseUnhandledException(managed.GetException());
            }
            catch (...)
            {
            }
        }
    }
    if (s_PreviousTerminateHandler != nullptr)
        s_PreviousTerminateHandler();
    std::abort();
}
} // namespace

void InstallUnhandledExceptionTerminateHandler()
{
    std::terminate_handler previous = std::set_terminate(&TerminateWithUnhandledException);
    if (previous != &TerminateWithUnhandledException)
        s_PreviousTerminateHandler = previous;
}

} // namespace Mirel::ScriptRuntime

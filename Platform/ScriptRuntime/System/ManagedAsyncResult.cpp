// The asynchronous calls of delegates.
#include "Platform/ScriptRuntime/System/ManagedAsyncResult.h"

#include "Platform/ScriptRuntime/ReportHandler.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <thread>

namespace System::Runtime::Remoting::Messaging
{
using namespace Mirel::ScriptRuntime;

// Returns as soon as the thread is launched, so the caller may hold the result before the call has
// even begun. Every field Run reads is filled in before the thread exists, which is why none of
// them needs a lock.
AsyncResult* AsyncResult::Start(Delegate* asyncDelegate, Mirel::ScriptRuntime::Delegate<void()>* call,
                                Ref<AsyncCallback> callback, Ref<Object> state)
{
    Ref<AsyncResult> result = New<AsyncResult>();
    result->m_AsyncDelegate = asyncDelegate;
    result->m_AsyncState = state;
    result->m_Call = call;
    result->m_Callback = callback;
    result->m_WaitHandle = New<Threading::ManualResetEvent>(false);
    // The thread holds the result until the call and its callback have run.
    const GCHandle handle = RuntimeApiGCHandleNew(result.Get(), false);
    std::thread([handle] {
        // Attaching comes first because a thread unknown to the collector must not touch managed
        // objects; the handle is freed only after Run returns, and the thread detaches last.
        RuntimeThread* attached = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        static_cast<AsyncResult*>(RuntimeApiGCHandleGetTarget(handle))->Run();
        RuntimeApiGCHandleFree(handle);
        RuntimeApiThreadDetach(attached);
    }).detach();
    return result.Get();
}

void AsyncResult::Run()
{
    try
    {
        m_Call->Invoke();
    }
    catch (const ManagedException& failure)
    {
        m_Failure = failure.GetException();
    }
    catch (...)
    {
        // Kept for End to rethrow on the caller's thread; left to escape here, it would end the
        // process.
        m_NativeFailure = std::current_exception();
    }
    // Drops the closure and the arguments it captured, which a caller keeping the result would
    // otherwise keep alive.
    m_Call = nullptr;
    // Stored before the handle is set, so a thread woken by the wait already sees get_IsCompleted
    // as true. The callback comes after both, so it can call EndInvoke without blocking on its own
    // thread.
    m_Completed.store(true, std::memory_order_release);
    m_WaitHandle->Set();
    if (m_Callback.IsNull())
        return;
    // Nobody is there to catch what the callback raises: it is reported and dropped.
    try
    {
        m_Callback->Invoke(Ref<IAsyncResult>(this));
    }
    catch (const ManagedException& failure)
    {
        Ref<String> text = failure.GetException()->ToString();
        Report(ReportSeverity::Error, "An asynchronous call's callback raised %s\n", text->ToUTF8().c_str());
    }
    catch (const std::exception& failure)
    {
        Report(ReportSeverity::Error, "An asynchronous call's callback failed: %s\n", failure.what());
    }
}

void AsyncResult::End(Delegate* asyncDelegate, Ref<IAsyncResult> result)
{
    if (result.IsNull())
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: result");
    Ref<AsyncResult> async = RefCast<AsyncResult>(Ref<Object>(result.GetObject()));
    if (async.IsNull() || async->m_AsyncDelegate.GetObject() != asyncDelegate)
        Raise<InvalidOperationException>("The IAsyncResult object provided does not match this delegate.");
    // The exchange lets one of several racing callers through. It precedes the wait, so a second
    // call fails at once even while the first is still waiting.
    if (async->m_EndInvokeCalled.exchange(true, std::memory_order_acq_rel))
        Raise<InvalidOperationException>("EndInvoke can only be called once for each asynchronous operation.");
    async->m_WaitHandle->WaitOne();
    if (!async->m_Failure.IsNull())
        RuntimeApiRaiseException(async->m_Failure.Get());
    if (async->m_NativeFailure)
        std::rethrow_exception(std::exchange(async->m_NativeFailure, nullptr));
}

} // namespace System::Runtime::Remoting::Messaging

namespace Mirel::ScriptRuntime
{
void RegisterAsyncResultClasses(AssemblyImage* image)
{
    RegisterClass<System::IAsyncResult>(image);
    RegisterClass<System::Runtime::Remoting::Messaging::AsyncResult>(image);
}
} // namespace Mirel::ScriptRuntime

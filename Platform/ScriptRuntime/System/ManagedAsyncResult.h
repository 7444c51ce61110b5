#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"

#include <atomic>
#include <exception>

// The asynchronous call of a delegate, as the class library's delegates have it: BeginInvoke runs
// the call on a thread of its own (attached to the runtime) and answers an IAsyncResult at once;
// when the call has returned, the result's wait handle is set and the callback, if any, is called
// on that thread; EndInvoke waits for the call and raises what it raised.
namespace System
{

class IAsyncResult
{
    MIREL_INTERFACE(IAsyncResult, "System", "IAsyncResult")
    virtual Ref<Object> get_AsyncState() = 0;
    // Signalled once the call has returned.
    virtual Ref<Threading::ManualResetEvent> get_AsyncWaitHandle() = 0;
    virtual bool get_CompletedSynchronously() = 0;
    virtual bool get_IsCompleted() = 0;
    MIREL_METHOD(get_AsyncState)
    MIREL_METHOD(get_AsyncWaitHandle)
    MIREL_METHOD(get_CompletedSynchronously)
    MIREL_METHOD(get_IsCompleted)

protected:
    ~IAsyncResult() = default;
};

} // namespace System

namespace Mirel::ScriptRuntime
{
using AsyncCallback = Delegate<void(Ref<System::IAsyncResult>)>;
}

namespace System::Runtime::Remoting::Messaging
{

class AsyncResult final : public Object, public IAsyncResult
{
    MIREL_CLASS(AsyncResult, Object, "System.Runtime.Remoting.Messaging", "AsyncResult")
    MIREL_IMPLEMENTS(IAsyncResult)
    MIREL_FIELD_F(Ref<Delegate>, m_AsyncDelegate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Object>, m_AsyncState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::Delegate<void()>>, m_Call, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::AsyncCallback>, m_Callback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Threading::ManualResetEvent>, m_WaitHandle, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Exception>, m_Failure, Mirel::ScriptRuntime::kFieldPrivate);

    // Runs the call (the delegate's invocation with its arguments) on a new attached thread.
    static AsyncResult* Start(Delegate* asyncDelegate, Mirel::ScriptRuntime::Delegate<void()>* call,
                              Ref<Mirel::ScriptRuntime::AsyncCallback> callback, Ref<Object> state);
    // EndInvoke of the delegate: ArgumentNullException for a null result, InvalidOperationException
    // for a result of another delegate's call or when the call was already ended; otherwise waits
    // for the call and raises again what it raised.
    static void End(Delegate* asyncDelegate, Ref<IAsyncResult> result);

    Ref<Object> get_AsyncState() override { return m_AsyncState; }
    Ref<Threading::ManualResetEvent> get_AsyncWaitHandle() override { return m_WaitHandle; }
    bool get_CompletedSynchronously() override { return false; }
    bool get_IsCompleted() override { return m_Completed.load(std::memory_order_acquire); }
    Ref<Delegate> get_AsyncDelegate() { return m_AsyncDelegate; }
    bool get_EndInvokeCalled() { return m_EndInvokeCalled.load(std::memory_order_acquire); }
    MIREL_METHOD(get_AsyncDelegate)
    MIREL_METHOD(get_EndInvokeCalled)

private:
    void Run();

    std::atomic<bool> m_Completed{false};
    std::atomic<bool> m_EndInvokeCalled{false};
    // A native failure of the call, raised again by End (managed ones are in m_Failure).
    std::exception_ptr m_NativeFailure;
};

} // namespace System::Runtime::Remoting::Messaging

namespace Mirel::ScriptRuntime
{

// delegate.BeginInvoke(arguments..., callback, state) of a delegate with one target that returns
// nothing (ArgumentException for a combined one). The arguments are kept in the call's closure on
// the managed heap until the call has run.
template <class... A>
Ref<System::IAsyncResult> BeginInvoke(Delegate<void(A...)>* asyncDelegate, Ref<AsyncCallback> callback,
                                      Ref<System::Object> state, A... arguments)
{
    if (asyncDelegate == nullptr)
        ThrowNullReference();
    if (asyncDelegate->Count() != 1)
        Raise<System::ArgumentException>("The delegate must have only one target.");
    Ref<Delegate<void(A...)>> target(asyncDelegate);
    Delegate<void()>* call = Delegate<void()>::FromLambda([target, arguments...] { target->Invoke(arguments...); });
    return System::Runtime::Remoting::Messaging::AsyncResult::Start(asyncDelegate, call, callback, state);
}

// delegate.EndInvoke(result), as AsyncResult::End describes.
template <class... A>
void EndInvoke(Delegate<void(A...)>* asyncDelegate, Ref<System::IAsyncResult> result)
{
    if (asyncDelegate == nullptr)
        ThrowNullReference();
    System::Runtime::Remoting::Messaging::AsyncResult::End(asyncDelegate, result);
}

// IAsyncResult and AsyncResult into the core library.
void RegisterAsyncResultClasses(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime

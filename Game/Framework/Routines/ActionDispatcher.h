#pragma once

#include "Platform/ScriptRuntime/System/AppDomain.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"

#include <atomic>
#include <thread>

// A queue of parameterless actions that any thread adds to and one thread (the main thread) runs
// in batches: Enqueue appends under the dispatcher's one lock; Flush swaps the pending list out
// under that lock and runs the batch outside it, so an action may enqueue more (those run at the
// next flush). An action that raises is logged and the rest of its batch still runs. Every thread
// that enqueues, waits or raises a wrapped handler must be attached to the script runtime
// (RuntimeApiThreadAttach): the queue's lists and the call records are managed objects.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

using QueuedAction = Mirel::ScriptRuntime::Delegate<void()>;
// A two-argument event handler: the sender and the event's argument.
template <class T>
using QueuedEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, T)>;
using EventHandler = QueuedEventHandler<Ref<System::EventArgs>>;

// What the shared dispatchers are flushed through.
class IFlushable
{
    MIREL_INTERFACE(IFlushable, "Tarnwell", "IFlushable")
    virtual void Flush() = 0;
    MIREL_METHOD(Flush)

protected:
    ~IFlushable() = default;
};

class ActionDispatcher;

// The outcome of one function run through the queue: written on the flushing thread before the
// request's event is set, read by the waiting thread after.
template <class T>
class InvokeResult final : public System::Object
{
    MIREL_GENERIC_CLASS(InvokeResult, System::Object, "Tarnwell", "InvokeResult", T)
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::Delegate<T()>>, function);
    MIREL_FIELD(T, result);
    MIREL_FIELD(Ref<System::Exception>, error);
};

template <class T>
class InvokeRequest final : public System::Object
{
    MIREL_GENERIC_CLASS(InvokeRequest, System::Object, "Tarnwell", "InvokeRequest", T)
    MIREL_FIELD(Ref<System::Threading::ManualResetEvent>, signal);
    MIREL_FIELD(Ref<InvokeResult<T>>, target);

    // On the flushing thread: the function's result or its exception, then the signal either way.
    void Run()
    {
        try
        {
            target->result = target->function->Invoke();
        }
        catch (const Mirel::ScriptRuntime::ManagedException& raised)
        {
            target->error = raised.GetException();
        }
        signal->Set();
    }
    MIREL_METHOD(Run)
};

template <class T>
class QueuedHandler;

// One raised event, waiting in the queue for its handler.
template <class T>
class QueuedCall final : public System::Object
{
    MIREL_GENERIC_CLASS(QueuedCall, System::Object, "Tarnwell", "QueuedCall", T)
    MIREL_FIELD(Ref<System::Object>, sender);
    MIREL_FIELD(T, argument);
    MIREL_FIELD(Ref<QueuedHandler<T>>, owner);

    void Run()
    {
        if (Ref<QueuedEventHandler<T>> handler = owner->handler; !handler.IsNull())
            handler->Invoke(sender, argument);
    }
    MIREL_METHOD(Run)
};

class ActionDispatcher final : public System::Object, public IFlushable
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ActionDispatcher, System::Object, "Tarnwell", "ActionDispatcher")
    MIREL_IMPLEMENTS(IFlushable)

    using ActionList = System::Collections::Generic::List<Ref<QueuedAction>>;

    ActionDispatcher();

    MIREL_FIELD_F(Ref<ActionList>, pending, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ActionList>, running, Mirel::ScriptRuntime::kFieldPrivate);
    // The one lock of Enqueue and of the swap in Flush.
    MIREL_FIELD_F(Ref<System::Object>, lockObject, Mirel::ScriptRuntime::kFieldPrivate);

    // Any attached thread.
    void Enqueue(Ref<QueuedAction> action);
    // The thread that runs the queue. A null action raises NullReferenceException when its turn
    // comes; like any failure of an action it is logged and the batch goes on. A flush from inside
    // an action does nothing.
    void Flush() override;
    // A handler that, raised on any thread, queues the call of this one with the same sender and
    // arguments.
    Ref<EventHandler> WrapHandler(Ref<EventHandler> handler) { return WrapHandler<Ref<System::EventArgs>>(handler); }
    MIREL_METHOD(Enqueue)
    MIREL_METHOD(Flush)
    MIREL_METHOD_SIG(WrapHandler, Ref<EventHandler> (ActionDispatcher::*)(Ref<EventHandler>))

    // Runs the function through the queue and blocks the calling thread until it has run; returns
    // its result or raises the very exception object it raised. On the thread that flushes this
    // dispatcher the function is called directly: waiting there would wait for ever.
    template <class T>
    T InvokeAndWait(Ref<Mirel::ScriptRuntime::Delegate<T()>> function)
    {
        if (IsFlushingThread())
            return function->Invoke();
        Ref<InvokeResult<T>> result(Mirel::ScriptRuntime::New<InvokeResult<T>>());
        result->function = function;
        result->result = T{};
        Ref<InvokeRequest<T>> request(Mirel::ScriptRuntime::New<InvokeRequest<T>>());
        request->signal = Mirel::ScriptRuntime::New<System::Threading::ManualResetEvent>(false);
        request->target = result;
        Enqueue(QueuedAction::Bind<&InvokeRequest<T>::Run>(request));
        struct DisposeSignal
        {
            Ref<System::Threading::ManualResetEvent> signal;
            ~DisposeSignal() { signal->Dispose(); }
        } disposeSignal{request->signal};
        request->signal->WaitOne();
        if (Ref<System::Exception> error = result->error; !error.IsNull())
            Mirel::ScriptRuntime::RuntimeApiRaiseException(error.Get());
        return result->result;
    }

    template <class T>
    Ref<QueuedEventHandler<T>> WrapHandler(Ref<QueuedEventHandler<T>> handler)
    {
        Ref<QueuedHandler<T>> queued(Mirel::ScriptRuntime::New<QueuedHandler<T>>());
        queued->handler = handler;
        queued->dispatcher = Ref<ActionDispatcher>(this);
        return QueuedEventHandler<T>::template Bind<&QueuedHandler<T>::Forward>(queued);
    }

    // Wraps the handler, combines the wrapper into the event and returns it for a later removal.
    template <class T>
    Ref<QueuedEventHandler<T>> AddQueuedHandler(Mirel::ScriptRuntime::Event<void(Ref<System::Object>, T)>& field,
                                                Ref<QueuedEventHandler<T>> handler)
    {
        Ref<QueuedEventHandler<T>> wrapper = WrapHandler<T>(handler);
        field += wrapper.Get();
        return wrapper;
    }

    // Whether the calling thread is the one that flushed this dispatcher last.
    bool IsFlushingThread() const { return m_FlushingThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id> m_FlushingThread{};
    // Flushes in progress on the flushing thread.
    int32_t m_FlushDepth = 0;
};

template <class T>
class QueuedHandler final : public System::Object
{
    MIREL_GENERIC_CLASS(QueuedHandler, System::Object, "Tarnwell", "QueuedHandler", T)
    MIREL_FIELD(Ref<QueuedEventHandler<T>>, handler);
    MIREL_FIELD(Ref<ActionDispatcher>, dispatcher);

    // On the raising thread: only queues.
    void Forward(Ref<System::Object> sender, T argument)
    {
        Ref<QueuedCall<T>> call(Mirel::ScriptRuntime::New<QueuedCall<T>>());
        call->sender = sender;
        call->argument = argument;
        call->owner = Ref<QueuedHandler>(this);
        dispatcher->Enqueue(QueuedAction::Bind<&QueuedCall<T>::Run>(call));
    }
    MIREL_METHOD(Forward)
};

// The program's three shared queues, made by the class's first use in this order. Nothing in the
// framework fills or flushes them; the code that first uses one chooses where in the frame its
// flush runs, on the main thread.
class Dispatchers final : public System::Object
{
    MIREL_CLASS(Dispatchers, System::Object, "Tarnwell", "Dispatchers")

    static Ref<ActionDispatcher> get_First();
    static Ref<ActionDispatcher> get_Second();
    static Ref<ActionDispatcher> get_Third();
    static void FlushFirst() { FlushThrough(get_First()); }
    static void FlushSecond() { FlushThrough(get_Second()); }
    static void FlushThird() { FlushThrough(get_Third()); }
    MIREL_METHOD(get_First)
    MIREL_METHOD(get_Second)
    MIREL_METHOD(get_Third)
    MIREL_METHOD(FlushFirst)
    MIREL_METHOD(FlushSecond)
    MIREL_METHOD(FlushThird)

    MIREL_STATIC_FIELD_F(Ref<ActionDispatcher>, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ActionDispatcher>, second, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ActionDispatcher>, third, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static void MakeAll();
    static void FlushThrough(Ref<IFlushable> queue) { queue->Flush(); }
};

} // namespace Tarnwell

#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <coroutine>
#include <exception>
#include <utility>

// Script coroutines: a C++20 coroutine that returns Ref<System::Collections::IEnumerator> is a
// managed enumerator. Each MoveNext runs the body to its next co_yield (the yielded value is
// Current) or to its end. The frame lives on the managed heap, so the references held by its
// locals are seen by the collector, and it goes when the enumerator is no longer reachable.
//
//   Ref<System::Collections::IEnumerator> Blink(int32_t times)
//   {
//       for (int32_t i = 0; i < times; ++i)
//           co_yield nullptr;                // resume next frame
//   }
namespace Mirel::ScriptRuntime
{
void* AllocateCoroutineFrame(size_t size);
}

namespace System::Runtime::CompilerServices
{

class CoroutineEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS(CoroutineEnumerator, System::Object, "System.Runtime.CompilerServices", "CoroutineEnumerator")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return ReadCurrent(); }
    void Reset() override;
    MIREL_METHOD(MoveNext)
    // The engine invokes Current on every script coroutine every frame: the record calls the
    // non-virtual reader, which the final class makes the same answer.
    MIREL_METHOD_AS(get_Current, ReadCurrent)
    MIREL_METHOD(Reset)

    Ref<System::Object> ReadCurrent() const { return m_Current; }
    // MoveNext's body, inline for the engine's coroutine step, which calls it directly.
    bool Resume();
    // Resume for a caller that keeps the frame's address (m_Frame, which never changes once the
    // enumerator is made): the frame's load does not wait for the enumerator's. Always inline, so
    // that MoveNext and its interface thunk keep Resume's body as their own.
    [[gnu::always_inline]] bool ResumeFrame(void* frame);

    Ref<System::Object> m_Current;
    void* m_Frame = nullptr; // the coroutine frame on the managed heap
    bool m_Running = false;

private:
    [[noreturn]] static void RaiseAlreadyRunning();
    // Throws the exception the body raised, which the caller took out of the frame.
    [[noreturn]] void Rethrow(std::exception_ptr exception);
};

} // namespace System::Runtime::CompilerServices

namespace Mirel::ScriptRuntime
{

struct EnumeratorPromise
{
    Ref<System::Object> current;
    std::exception_ptr exception;

    static void* operator new(size_t size) { return AllocateCoroutineFrame(size); }
    // The collector frees the frame; it is never destroyed by hand.
    static void operator delete(void*) noexcept {}

    Ref<System::Collections::IEnumerator> get_return_object()
    {
        auto* enumerator = New<System::Runtime::CompilerServices::CoroutineEnumerator>();
        enumerator->m_Frame = std::coroutine_handle<EnumeratorPromise>::from_promise(*this).address();
        return Ref<System::Collections::IEnumerator>(enumerator);
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <class T>
    std::suspend_always yield_value(const Ref<T>& value) noexcept
    {
        current = Ref<System::Object>::FromObject(value.GetObject());
        return {};
    }
    std::suspend_always yield_value(std::nullptr_t) noexcept
    {
        current = nullptr;
        return {};
    }
    template <class T>
        requires std::is_base_of_v<System::Object, T>
    std::suspend_always yield_value(T* value) noexcept
    {
        current = Ref<System::Object>(value);
        return {};
    }
    void return_void() noexcept { current = nullptr; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

} // namespace Mirel::ScriptRuntime

namespace System::Runtime::CompilerServices
{

inline bool CoroutineEnumerator::Resume()
{
    return ResumeFrame(m_Frame);
}

inline bool CoroutineEnumerator::ResumeFrame(void* frame)
{
    using Mirel::ScriptRuntime::EnumeratorPromise;
    if (frame == nullptr)
        return false;
    auto handle = std::coroutine_handle<EnumeratorPromise>::from_address(frame);
    if (handle.done())
        return false;
    if (m_Running) [[unlikely]]
        RaiseAlreadyRunning();
    m_Running = true;
    handle.resume();
    m_Running = false;
    EnumeratorPromise& promise = handle.promise();
    m_Current = promise.current;
    // Taken out of the frame: the frame is never destroyed, so it must not keep the exception.
    if (std::exception_ptr exception = std::exchange(promise.exception, nullptr)) [[unlikely]]
        Rethrow(std::move(exception));
    return !handle.done();
}

} // namespace System::Runtime::CompilerServices

template <class... A>
struct std::coroutine_traits<Mirel::ScriptRuntime::Ref<System::Collections::IEnumerator>, A...>
{
    using promise_type = Mirel::ScriptRuntime::EnumeratorPromise;
};

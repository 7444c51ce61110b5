#include "Platform/ScriptRuntime/ManagedCoroutine.h"

#include "Platform/ScriptRuntime/ManagedHeapInternal.h"

namespace Mirel::ScriptRuntime
{

void* AllocateCoroutineFrame(size_t size)
{
    return AllocateRawBlock(size);
}

} // namespace Mirel::ScriptRuntime

namespace System::Runtime::CompilerServices
{
using namespace Mirel::ScriptRuntime;

bool CoroutineEnumerator::MoveNext()
{
    if (m_Frame == nullptr)
        return false;
    auto handle = std::coroutine_handle<EnumeratorPromise>::from_address(m_Frame);
    if (handle.done())
        return false;
    if (m_Running)
        Raise<System::InvalidOperationException>("The coroutine is already running.");
    m_Running = true;
    handle.resume();
    m_Running = false;
    EnumeratorPromise& promise = handle.promise();
    m_Current = promise.current;
    // Taken out of the frame: the frame is never destroyed, so it must not keep the exception.
    if (std::exception_ptr exception = std::exchange(promise.exception, nullptr))
    {
        m_Current = nullptr;
        std::rethrow_exception(exception);
    }
    return !handle.done();
}

void CoroutineEnumerator::Reset()
{
    // As an iterator method's enumerator: its frame cannot go back to the start.
    Raise<System::NotSupportedException>("A coroutine cannot be reset.");
}

} // namespace System::Runtime::CompilerServices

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
    return Resume();
}

void CoroutineEnumerator::RaiseAlreadyRunning()
{
    Raise<System::InvalidOperationException>("The coroutine is already running.");
}

void CoroutineEnumerator::Rethrow(std::exception_ptr exception)
{
    m_Current = nullptr;
    std::rethrow_exception(std::move(exception));
}

void CoroutineEnumerator::Reset()
{
    // As an iterator method's enumerator: its frame cannot go back to the start.
    Raise<System::NotSupportedException>("A coroutine cannot be reset.");
}

} // namespace System::Runtime::CompilerServices

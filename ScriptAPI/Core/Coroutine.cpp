#include "ScriptAPI/Core/Coroutine.h"

#include <cstddef>

namespace MirelEngine
{

// The native scheduler reads these fields right after the object header.
static_assert(offsetof(WaitForSeconds, m_Seconds) == 16);
static_assert(offsetof(Coroutine, m_Ptr) == 16);

void Coroutine::Finalize()
{
    try
    {
        ReleaseCoroutine();
    }
    catch (...)
    {
        WaitInstruction::Finalize();
        throw;
    }
    WaitInstruction::Finalize();
}

} // namespace MirelEngine

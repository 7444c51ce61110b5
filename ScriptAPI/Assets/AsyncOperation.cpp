#include "ScriptAPI/Assets/AsyncOperation.h"

#include "ScriptAPI/Assets/Resources.h"

#include <cstddef>

namespace MirelEngine
{

// The native side reads and writes the operation right after the object header.
static_assert(offsetof(AsyncOperation, m_Ptr) == 16);

void AsyncOperation::Finalize()
{
    try
    {
        InternalDestroy();
    }
    catch (...)
    {
        WaitInstruction::Finalize();
        throw;
    }
    WaitInstruction::Finalize();
}

Ref<MirelEngine::Object> ResourceRequest::get_asset()
{
    return Resources::Load(m_Path, m_Type);
}

} // namespace MirelEngine

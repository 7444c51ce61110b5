#include "Runtime/Graphics/LODGroupManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
LODGroupManager* s_Manager = nullptr;
} // namespace

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_Manager;
}

void CreateLODGroupManager()
{
    if (s_Manager == nullptr)
        s_Manager = MIREL_NEW(LODGroupManager, kMemRenderer);
}

void DestroyLODGroupManager()
{
    if (s_Manager != nullptr)
        MIREL_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

#include "Runtime/Graphics/RenderSurfaceIdMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
RenderSurfaceIdMap* g_RenderSurfaceIdMap = nullptr;
} // namespace

RenderSurfaceIdMap* GetRenderSurfaceIdMap()
{
    return g_RenderSurfaceIdMap;
}

void CreateRenderSurfaceIdMap()
{
    if (g_RenderSurfaceIdMap == nullptr)
        g_RenderSurfaceIdMap = MIREL_NEW(RenderSurfaceIdMap, kMemRenderer);
}

void DestroyRenderSurfaceIdMap()
{
    MIREL_DELETE(g_RenderSurfaceIdMap, kMemRenderer);
    g_RenderSurfaceIdMap = nullptr;
}

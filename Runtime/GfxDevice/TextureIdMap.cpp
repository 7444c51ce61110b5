#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
TextureIdMap* g_TextureIdMap = nullptr;
} // namespace

TextureIdMap::TextureIdMap()
{
    m_Map.set_empty_key(kEmptyKey);
    m_Map.set_deleted_key(kDeletedKey);
}

TextureIdMap* GetTextureIdMap()
{
    return g_TextureIdMap;
}

void CreateTextureIdMap()
{
    if (g_TextureIdMap == nullptr)
        g_TextureIdMap = MIREL_NEW(TextureIdMap, kMemRenderer);
}

void DestroyTextureIdMap()
{
    MIREL_DELETE(g_TextureIdMap, kMemRenderer);
    g_TextureIdMap = nullptr;
}

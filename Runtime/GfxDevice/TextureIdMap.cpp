/*
 * Keeps the process-wide texture map and its insertion path, which refreshes the bucket pointer
 * and mask that the inline Find walks.
 */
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

void TextureIdMap::Update(TextureId id, void* record)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return;
    auto it = m_Map.insert(std::make_pair(id, record)).first;
    // insert leaves an existing entry as it is, so this assignment is what replaces a record.
    it->second = record;
    // The iterator points into the bucket array, at the identifier's bucket.
    m_Buckets = &*it - m_Map.bucket(id);
    // The bucket count is a power of two, so count - 1 works as a mask.
    m_BucketMask = m_Map.bucket_count() - 1;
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

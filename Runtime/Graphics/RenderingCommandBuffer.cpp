#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr size_t kStreamAlignment = 64;

constexpr size_t Align(size_t position, size_t alignment)
{
    return (position + alignment - 1) & ~(alignment - 1);
}

template <class T>
T* ResolveObject(int32_t instanceID)
{
    Object* object = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    if (object == nullptr || (object->GetClassID() != T::kClassID && !IsDerivedFrom(*object, T::kClassID)))
        return nullptr;
    return static_cast<T*>(object);
}
} // namespace

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label) : ThreadSharedObject(label), m_Temporaries(label)
{
}

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label, const RenderingCommandBuffer& other)
    : ThreadSharedObject(label), m_Temporaries(other.m_Temporaries), m_Name(other.m_Name)
{
    Reserve(other.m_Reserved);
    if (other.m_Used != 0)
        std::memcpy(m_Data, other.m_Data, other.m_Used);
    m_Used = other.m_Used;
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    if (m_Data != nullptr)
        MIREL_FREE(kMemUtility, m_Data);
}

void RenderingCommandBuffer::Reserve(size_t bytes)
{
    if (bytes <= m_Reserved)
        return;
    auto* data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemUtility, bytes, int(kStreamAlignment)));
    if (m_Used != 0)
        std::memcpy(data, m_Data, m_Used);
    if (m_Data != nullptr)
        MIREL_FREE(kMemUtility, m_Data);
    m_Data = data;
    m_Reserved = bytes;
}

void RenderingCommandBuffer::AppendCommandBytes(const void* bytes, size_t size)
{
    if (size == 0)
        return;
    if (m_Used + size > m_Reserved)
        Reserve(std::max(Align(m_Used + size, kStreamAlignment), m_Reserved * 2));
    std::memcpy(m_Data + m_Used, bytes, size);
    m_Used += size;
}

Texture* RenderingCommandBuffer::FindTemporary(int32_t nameID) const
{
    for (const Temporary& entry : m_Temporaries)
    {
        if (entry.nameID == nameID)
            return ResolveObject<RenderTexture>(entry.texture);
    }
    return nullptr;
}

void RenderingCommandBuffer::AddTemporary(int32_t nameID, int32_t texture)
{
    m_Temporaries.push_back(Temporary{nameID, texture});
}

void RenderingCommandBuffer::ReleaseTemporary(int32_t nameID)
{
    for (size_t i = 0; i < m_Temporaries.size(); ++i)
    {
        if (m_Temporaries[i].nameID != nameID)
            continue;
        if (RenderTexture* texture = ResolveObject<RenderTexture>(m_Temporaries[i].texture))
            GetTempBufferPool().ReleaseTempBuffer(texture);
        m_Temporaries[i] = m_Temporaries[m_Temporaries.size() - 1];
        m_Temporaries.resize_uninitialized(m_Temporaries.size() - 1);
        return;
    }
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    for (const Temporary& entry : m_Temporaries)
    {
        if (RenderTexture* texture = ResolveObject<RenderTexture>(entry.texture))
            GetTempBufferPool().ReleaseTempBuffer(texture);
    }
    m_Temporaries.clear();
}

void RenderingEventLists::Create(int32_t count)
{
    Destroy();
    if (count <= 0)
        return;
    m_Lists = static_cast<List*>(MIREL_MALLOC(kMemDynamicArray, sizeof(List) * size_t(count)));
    for (int32_t i = 0; i < count; ++i)
        new (&m_Lists[i]) List(kMemDynamicArray);
    m_Count = count;
}

void RenderingEventLists::CopyFrom(const RenderingEventLists& other)
{
    if (&other == this)
        return;
    Clear();
    Create(other.m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        for (const RenderingCommandBuffer* buffer : other.m_Lists[i])
            m_Lists[i].push_back(
                MIREL_NEW(RenderingCommandBuffer, buffer->GetMemoryLabel(), buffer->GetMemoryLabel(), *buffer));
    }
}

void RenderingEventLists::Clear()
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[i])
            buffer->Release();
        m_Lists[i].clear();
    }
}

void RenderingEventLists::Destroy()
{
    if (m_Lists == nullptr)
        return;
    for (int32_t i = 0; i < m_Count; ++i)
        m_Lists[i].~List();
    MIREL_FREE(kMemDynamicArray, m_Lists);
    m_Lists = nullptr;
    m_Count = 0;
}

void RenderingEventLists::ReleaseTemporaries()
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[i])
            buffer->ReleaseTemporaries();
    }
}

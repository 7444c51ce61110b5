/*
 * Serves requests for scratch render textures from a list of released ones and builds a new one
 * only when no free texture matches the description. A texture's record moves from the taken map
 * to the free list on release, and back again on a matching request. Both hold instance ids
 * instead of pointers, so a texture destroyed elsewhere shows up as a failed lookup, not a
 * dangling pointer. CleanupUnused advances the frame counter that dates each release, so free
 * textures age only while it keeps being called.
 */
#include "Runtime/Textures/TempBufferPool.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Utilities/PoolAllocator.h"

#include <cstdio>
#include <iterator>
#include <new>

namespace
{
constexpr uint32_t kPoolPageBytes = 32 * 1024;
constexpr uint32_t kTempBufferHideFlags = 61;

// The two fixed-size pools: free-list entries and taken-map nodes. Made on first use.
template <size_t Size>
PoolAllocator& FixedPool()
{
    // One pool per distinct size, so types of equal size share it. It is never deleted, so nodes
    // can be returned however late their owner goes.
    static PoolAllocator* s_Pool = new PoolAllocator(uint32_t(Size), kPoolPageBytes, kMemTexture);
    return *s_Pool;
}

// Takes the map's nodes from one fixed-size pool; anything else (none in practice) from the heap.
template <class T>
struct PoolNodeAllocator
{
    using value_type = T;
    PoolNodeAllocator() = default;
    // std::map rebinds the allocator to its own node type and converts between the two, which
    // needs this constructor.
    template <class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        // The map asks for one node at a time, and after rebinding T is the whole node, so
        // sizeof(T) is the block size the pool must serve.
        if (count == 1)
            return static_cast<T*>(FixedPool<sizeof(T)>().Allocate());
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t count)
    {
        // Must test the count just as allocate does, or a block would go back to the wrong source.
        if (count == 1)
            FixedPool<sizeof(T)>().Deallocate(pointer);
        else
            ::operator delete(pointer);
    }
    // The allocator has no state, so any instance may free what another allocated; the map swap in
    // DestroyAll relies on this.
    template <class U>
    bool operator==(const PoolNodeAllocator<U>&) const
    {
        return true;
    }
};

bool IsPowerOfTwo(int32_t value)
{
    // A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass
    // the bit test, hence the first condition.
    return value > 0 && (value & (value - 1)) == 0;
}

RenderTexture* FindTexture(InstanceID id)
{
    Object* object = FindObjectInInstanceIDMap(id);
    // The class id is checked before the cast, so an id that names another kind of object counts
    // as missing.
    return object != nullptr && object->GetClassID() == RenderTexture::kClassID ? static_cast<RenderTexture*>(object)
                                                                                : nullptr;
}

void DestroyTexture(InstanceID id)
{
    if (RenderTexture* texture = FindTexture(id))
        DestroySingleObject(texture);
}

TempBufferPool* s_Pool = nullptr;
} // namespace

class TempBufferPool::TakenMap
    : public std::map<InstanceID, TempBufferDescription, std::less<InstanceID>,
                      PoolNodeAllocator<std::pair<const InstanceID, TempBufferDescription>>>
{
};

TempBufferPool::TempBufferPool() : m_Free{}, m_Taken(new TakenMap)
{
    // An empty list is the sentinel pointing at itself, so linking and unlinking need no null
    // checks.
    m_Free.previous = m_Free.next = &m_Free;
}

TempBufferPool::~TempBufferPool()
{
    DestroyAll();
    delete m_Taken;
}

size_t TempBufferPool::GetTakenCount() const
{
    return m_Taken->size();
}

// Ends the entry's life and returns its memory, so callers must copy the id and the next pointer
// first. It must not be given the sentinel, which is a member and not pool memory.
void TempBufferPool::Unlink(Entry* entry)
{
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    entry->~Entry();
    FixedPool<sizeof(Entry)>().Deallocate(entry);
    --m_FreeCount;
}

RenderTexture* TempBufferPool::GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                             uint32_t flags, int32_t readWrite, int32_t antiAliasing)
{
    GfxDevice* device = GetGfxDevicePtr();
    const int32_t defaultHDR = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    // Resolved before the description is built, so a request for 7 or 9 can reuse a texture that
    // was asked for by the resulting format directly.
    if (colorFormat == 9)
        colorFormat = defaultHDR;
    else if (colorFormat == 7)
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : 0;
    const bool sRGB = readWrite != kReadWriteLinear && GetActiveColorSpace() == 1 && colorFormat != defaultHDR;
    const bool cube = (flags & kCubeMap) != 0;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        const CurrentCameraView* camera = GetCurrentCameraView();
        if (camera == nullptr)
            return nullptr;
        // With a camera 1920 wide, a request of -2 gives 1920 / 2 = 960 and a request of 0 gives
        // 1920. Each side is handled separately, so 256 x -1 keeps its width.
        const auto fromCamera = [](int32_t request, int32_t size) { return request < 0 ? size / -request : size; };
        if (width < 1)
            width = fromCamera(width, camera->pixelRect.width);
        if (height < 1)
            height = fromCamera(height, camera->pixelRect.height);
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;

    TempBufferDescription description;
    description.depthFormat = depthFormat;
    description.colorFormat = colorFormat;
    description.dimension = cube ? 4 : 2;
    description.sRGB = sRGB;
    description.antiAliasing = antiAliasing;
    description.depthSurfaceFlag = (flags & kDepthSurfaceFlag) != 0;
    description.width = width;
    description.height = height;

    // Not part of the description, so a texture first made for a lazy request can later serve an
    // ordinary one, and the reverse.
    const bool lazy = (flags & kCreateLazily) != 0;
    // Releases are appended at the tail, so the match found first is the one that has waited
    // longest.
    for (Entry* entry = m_Free.next; entry != &m_Free; entry = entry->next)
    {
        if (!(entry->description == description))
            continue;
        RenderTexture* texture = FindTexture(entry->instanceID);
        if (texture == nullptr)
            continue;
        // Must come before Unlink, which frees the entry the id is read from.
        m_Taken->emplace(entry->instanceID, description);
        Unlink(entry);
        GLTextureSettings& settings = texture->GetSettings();
        settings.Reset();
        // The last user may have changed the sampler. Anisotropy 0 makes the effective level 1
        // even when the global minimum is higher, and wrap 1 is clamp.
        settings.m_Aniso = 0;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        texture->SetCreatedFromScript(lazy);
        if (lazy && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        return texture;
    }

    ++m_Created;
    auto* texture = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*texture);
    texture->ResetToDefaults();
    texture->SetHideFlags(kTempBufferHideFlags);
    char name[64];
    // The third texture made, at 256 x 128, is named "TempBuffer 3 256x128"; reuse keeps the old
    // name.
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_Created, width, height);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(description.dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceFlag(description.depthSurfaceFlag);
    texture->SetCreatedFromScript(lazy);
    texture->InitializeAfterLoad(4);
    if (!lazy)
        texture->Create();
    m_Taken->emplace(texture->GetInstanceID(), description);
    return texture;
}

void TempBufferPool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const InstanceID id = texture->GetInstanceID();
    const auto found = m_Taken->find(id);
    // A second release of the same texture also ends here, because the first one removed its id
    // from the map.
    if (found == m_Taken->end())
    {
        LogMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                   kLogError, id, 0, 0);
        return;
    }
    auto* entry = new (FixedPool<sizeof(Entry)>().Allocate()) Entry{};
    entry->releaseFrame = m_Frame;
    entry->instanceID = id;
    entry->description = found->second;
    // Links the entry just before the sentinel, which is the tail, and so keeps the list in
    // release order.
    entry->previous = m_Free.previous;
    entry->next = &m_Free;
    m_Free.previous->next = entry;
    m_Free.previous = entry;
    ++m_FreeCount;
    // Comes last because the description was copied out of this node.
    m_Taken->erase(found);
}

void TempBufferPool::CleanupUnused(int32_t maximumAge)
{
    ++m_Frame;
    // A handed-out texture destroyed instead of released can never come back: forget it, or it
    // stays taken for good. Instance ids are not reused, so a missing one is gone for good too.
    for (auto it = m_Taken->begin(); it != m_Taken->end();)
        it = FindTexture(it->first) == nullptr ? m_Taken->erase(it) : std::next(it);
    for (Entry* entry = m_Free.next; entry != &m_Free;)
    {
        Entry* next = entry->next;
        const int32_t age = m_Frame - entry->releaseFrame;
        // With a maximum age of 15, a texture released at frame 10 survives frame 25 and goes at
        // frame 26. A negative age, a release stamp ahead of the counter, also counts as expired.
        if (age > maximumAge || age < 0)
        {
            const InstanceID id = entry->instanceID;
            Unlink(entry);
            DestroyTexture(id);
        }
        entry = next;
    }
}

void TempBufferPool::DestroyAll()
{
    TakenMap taken;
    // Leaves the member map empty before the first texture is destroyed, so the loop walks a map
    // that nothing else can change.
    taken.swap(*m_Taken);
    for (const auto& [id, description] : taken)
        DestroyTexture(id);
    while (m_Free.next != &m_Free)
    {
        const InstanceID id = m_Free.next->instanceID;
        Unlink(m_Free.next);
        DestroyTexture(id);
    }
}

TempBufferPool& GetTempBufferPool()
{
    if (s_Pool == nullptr)
        s_Pool = new TempBufferPool;
    return *s_Pool;
}

void DestroyTempBufferPool()
{
    delete s_Pool;
    // Cleared so that a later GetTempBufferPool makes a fresh pool, with its counters back at 0,
    // instead of returning the deleted one.
    s_Pool = nullptr;
}

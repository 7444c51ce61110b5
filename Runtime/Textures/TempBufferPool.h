#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <cstdint>
#include <map>

// The pool of temporary render textures handed out for a few passes and recycled.

class PoolAllocator;
class RenderTexture;

// What a temporary render texture was asked for; two are equal when every field is.
struct TempBufferDescription
{
    int32_t depthFormat = 0;
    // After the device's defaults replaced 7 and 9.
    int32_t colorFormat = 0;
    // 2, or 4 for a cube map.
    int32_t dimension = 2;
    bool sRGB = false;
    int32_t antiAliasing = 1;
    bool depthSurfaceFlag = false;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const TempBufferDescription&) const = default;
};

// Hands out temporary render textures for a few passes and recycles them: a released texture
// waits in a free list and goes to the next request with the same description; one nobody asked
// for during more ticks than CleanupUnused's age is destroyed. Entries and taken-map nodes come
// from fixed-size pools, so steady use allocates nothing. One per process (GetTempBufferPool);
// main thread only.
//
//   RenderTexture* scratch = GetTempBufferPool().GetTempBuffer(-2, -2, 0, 7, 0, 0, 1);
//   ... render into it ...
//   GetTempBufferPool().ReleaseTempBuffer(scratch);
class TempBufferPool
{
public:
    // Request flags.
    static constexpr uint32_t kCubeMap = 1;
    // Not created now; on reuse the old contents are discarded. Marks the texture script-made.
    static constexpr uint32_t kCreateLazily = 2;
    static constexpr uint32_t kDepthSurfaceFlag = 4;
    // The read/write mode that never uses sRGB.
    static constexpr int32_t kReadWriteLinear = 1;

    TempBufferPool();
    ~TempBufferPool();
    TempBufferPool(const TempBufferPool&) = delete;
    TempBufferPool& operator=(const TempBufferPool&) = delete;

    // A matching released texture, or a new one. A width or height below 1 takes the current
    // camera's size (a negative value divides it: -2 is half); null without a camera, for a
    // cube request of that kind, for anti-aliasing other than 1, 2, 4, 8 and for a cube whose
    // sides differ or are no power of two.
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                 uint32_t flags, int32_t readWrite, int32_t antiAliasing);
    // Back to the free list; the texture stays as it is. An error for a texture not handed out.
    void ReleaseTempBuffer(RenderTexture* texture);
    // One tick: free textures released more than maximumAge ticks ago are destroyed, and handed-out
    // textures destroyed elsewhere are forgotten.
    void CleanupUnused(int32_t maximumAge);
    // Destroys every texture, handed out or free.
    void DestroyAll();

    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetTakenCount() const;
    int32_t GetCreatedCount() const { return m_Created; }

private:
    struct Entry
    {
        Entry* previous;
        Entry* next;
        int32_t releaseFrame;
        InstanceID instanceID;
        TempBufferDescription description;
    };
    class TakenMap;

    void Unlink(Entry* entry);

    // The sentinel of the free list, oldest release first after it.
    Entry m_Free;
    size_t m_FreeCount = 0;
    TakenMap* m_Taken;
    int32_t m_Created = 0;
    int32_t m_Frame = 0;
};

// Made on first use; DestroyTempBufferPool (engine shut-down) destroys its textures and itself.
TempBufferPool& GetTempBufferPool();
void DestroyTempBufferPool();

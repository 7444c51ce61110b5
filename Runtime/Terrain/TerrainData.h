#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"

#include <cstdint>

// The terrain asset (class id 156): its heightmap and the game objects that use it, told of every
// change.

class GameObject;

// The change bits a terrain data sends its users, and scripts get with "OnTerrainChanged".
enum TerrainChangedFlags : uint32_t
{
    kHeightmapChanged = 1,
    kTreeInstancesChanged = 2,
    kDelayedHeightmapChanged = 4,
    kRenderersReset = 8,
    kDetailsChanged = 16,
    kWillBeDestroyed = 256,
};

// The terrain asset: the heightmap (Heightmap) and the set of game objects that use it, by
// instance id, ascending. The heightmap calls of the scripts take rows along the heightmap's z
// axis (the scripts' y) of width samples along x, normalized to [0, 1]. Owned by the object
// system; main thread (the stored fields may be filled on the loading thread).
class TerrainData : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)

public:
    explicit TerrainData(MemoryLabel label);

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const SplatDatabase& GetSplatDatabase() const { return m_SplatDatabase; }

    // A flat heightmap of the smallest resolution 16 * 2^n + 1 that holds the larger size, the
    // world size kept; a size of 0 or less gives no heightmap at all.
    void SetHeightmapResolution(int32_t width, int32_t height);
    int32_t GetHeightmapWidth() const { return m_Heightmap.GetWidth(); }
    int32_t GetHeightmapHeight() const { return m_Heightmap.GetDepth(); }
    Vector3f GetSize() const { return m_Heightmap.GetSize(); }
    // The sample spacing follows from the size and the resolution.
    void SetSize(const Vector3f& size);

    // Whether the rectangle lies inside the heightmap (the sums in 64 bits, so none wraps).
    bool ContainsRectangle(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const;
    // height rows of width normalized heights, from (xBase, yBase); false (nothing read or
    // written) for a rectangle outside the heightmap. A write tells the users.
    bool GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const;
    bool SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* heights);
    // The normalized height of a sample, coordinates clamped.
    float GetHeight(int32_t x, int32_t y) const;

    // The user set: a null game object is kept as id 0.
    void AddUser(GameObject* user);
    void RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    const dynamic_array<int32_t>& GetUsers() const { return m_Users; }
    // Each live user's terrain hears the flags, then the game object gets "OnTerrainChanged" with
    // them, in ascending id order. Users added or removed meanwhile are not visited in this pass.
    void NotifyUsers(uint32_t flags);

private:
    Heightmap m_Heightmap;
    SplatDatabase m_SplatDatabase;
    dynamic_array<int32_t> m_Users;
};

#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <cstdint>

// The terrain asset (class id 156): its heightmap, splat, detail and tree records with their
// stored form, and the game objects that use it, told of every change.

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

// The terrain asset: the splat, tree and detail records, the heightmap (Heightmap) and the set of
// game objects that use it, by instance id, ascending; the records are destroyed in the reverse
// order. The heightmap calls of the scripts take rows along the heightmap's z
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
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeDatabase& GetTreeDatabase() const { return m_TreeDatabase; }

    // The users hear WillBeDestroyed.
    void CleanupBeforeDestroy() override;
    // Loading thread: the base maps and the preloaded detail atlas are made from textures already
    // read; whatever cannot be is left for InitializeAfterLoad.
    void PrepareAfterLoadThreaded() override;
    // The users hear RenderersReset, then the heightmap builds its physics height field.
    void InitializeAfterLoad(int awakeMode) override;
    // The heightmap's resolution and tables, the trees' prototype indices and the detail patch
    // counts are checked before anything is sized by them.
    void CheckConsistency() override;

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
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int32_t> m_Users;
};

#pragma once

// A terrain's shape: a square grid of 16-bit height samples, its per-patch error and height-range
// tables, the height, normal and bounds queries, and the physics height field built from it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

class TerrainData;
class Heightmap;

// A collider that shapes itself after a heightmap's physics height field: it links itself into
// the heightmap's collider list and is asked to rebuild whenever the field is replaced.
class HeightmapCollider : public ListElement
{
public:
    virtual void RebuildHeightFieldShape() = 0;

protected:
    ~HeightmapCollider() = default;
};

// The terrains around one terrain, as its renderer links them: patch normals at a border read on
// into the terrain found here. Null where there is none.
class HeightmapNeighbors
{
public:
    enum Side
    {
        kNegativeX = 0,
        kPositiveX = 1,
        kNegativeZ = 2,
        kPositiveZ = 3,
    };
    virtual const Heightmap* GetNeighbor(const Heightmap& of, Side side) const = 0;

protected:
    ~HeightmapNeighbors() = default;
};

// The samples are i16 in [0, 32766]: sample / 32766 is the normalized height, times the scale's y
// the height above the terrain's position. Sample (x, z) sits at index x * height + z. Patches are
// 17 x 17 samples; level l samples the grid with stride 2^l, and the grid has 16 * 2^levels + 1
// samples along each axis. Patch tables run level by level from 0, then by z, then by x. Owned by
// its terrain data; main thread (the stored fields may be filled on the loading thread).
class Heightmap
{
public:
    static constexpr int32_t kPatchSize = 17;
    static constexpr int16_t kMaxSample = 32766;
    // Above this a stored level count would ask for more samples than any terrain has.
    static constexpr int32_t kMaxLevels = 11;

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    MIREL_DECLARE_SERIALIZE(Heightmap)

    // A flat heightmap of 16 * 2^levels + 1 samples a side (levels held to [0, kMaxLevels]), its
    // tables computed; the physics field is rebuilt when there was one.
    void SetResolution(int32_t levels);
    // Nothing at all: no samples, no patches.
    void Clear();

    int32_t GetWidth() const { return m_Width; }
    // Samples along z (the stored "m_Height").
    int32_t GetDepth() const { return m_Height; }
    int32_t GetLevels() const { return m_Levels; }
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float thickness) { m_Thickness = thickness; }
    const Vector3f& GetScale() const { return m_Scale; }
    void SetScale(const Vector3f& scale);
    const dynamic_array<int16_t>& GetSamples() const { return m_Heights; }

    // The world size: (scale.x * (width - 1), scale.y, scale.z * (height - 1)).
    Vector3f GetSize() const;
    // The world height of the sample, each coordinate clamped to its range.
    float GetHeight(int32_t x, int32_t z) const;
    // At a normalized position (u along x, v along z, each in [0, 1]), on the cells' triangles.
    float GetInterpolatedHeight(float u, float v) const;
    // The unit normal at a normalized position, blended from the four sample normals around it.
    Vector3f GetInterpolatedNormal(float u, float v) const;
    // The normal of a sample from its eight neighbours, coordinates clamped.
    Vector3f CalculateNormalSobel(int32_t x, int32_t z) const;

    // out[j * countX + i] = the normalized sample (x0 + i, z0 + j); the linear index is held to
    // the last sample. The caller keeps the rectangle inside the heightmap.
    void GetHeights(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, float* out) const;
    // Writes values[j * countX + i] (normalized, clamped to [0, 1]) to sample (x0 + i, z0 + j),
    // refreshes the touched patches and the physics field, and tells the owner's users.
    void SetHeights(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, const float* values,
                    bool delayErrorUpdate);

    // The number of patches over every level.
    int32_t GetTotalPatchCount() const;
    int32_t GetPatchIndex(int32_t px, int32_t pz, int32_t level) const;
    // The largest height deviation of the patch from the full grid, in world units; +infinity
    // while a delayed update is pending.
    float GetPrecomputedError(int32_t px, int32_t pz, int32_t level) const;
    // Local bounds of the patch; a flat patch gets a y half extent of 0.0001.
    AABB GetPatchBounds(int32_t px, int32_t pz, int32_t level) const;
    AABB GetBounds() const;
    const dynamic_array<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // The 17 x 17 vertices of the patch, vertex i * 17 + j for i along x (outer) and j along z.
    // A null stream is skipped; strides are in bytes. Normals at the border read on into the
    // neighbours (clamped where there is none, or without a neighbour set).
    void FillPatchVertices(int32_t px, int32_t pz, int32_t level, float* positions, int32_t positionStride,
                           float* normals, int32_t normalStride, float* uvs, int32_t uvStride,
                           const HeightmapNeighbors* neighbors) const;

    // Recomputes the tables of every patch, at every level, whose span meets the rectangle.
    void UpdatePatches(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, bool delayErrorUpdate);

    // (Re)builds the physics height field from the samples; nothing without a physics module.
    void CreatePhysicsHeightField();
    // The field, built first when there is none; null without a physics module.
    void* GetPhysicsHeightField();
    // Whether a field is kept now.
    bool HasPhysicsHeightField() const { return m_PhysicsHeightField != nullptr; }

    void AddCollider(HeightmapCollider& collider);

    // After load: the resolution follows the level count, a sample count that disagrees gives a
    // flat terrain, tables that disagree are recomputed. A level count outside [0, kMaxLevels] is
    // refused with an error against the owner, before anything is sized by it: level 0.
    void CheckConsistency();
    void InitializeAfterLoad();

private:
    void ReleasePhysicsHeightField();
    void RebuildColliders();
    float SampleHeight(int32_t x, int32_t z) const;
    int16_t RawSample(int32_t x, int32_t z) const;
    float ComputePatchError(int32_t px, int32_t pz, int32_t level) const;
    void ComputePatchMinMax(int32_t px, int32_t pz, int32_t level, float& minimum, float& maximum) const;
    Vector3f NeighborNormal(int32_t x, int32_t z, const HeightmapNeighbors* neighbors) const;

    TerrainData* m_Owner;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    ListElement m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    void* m_PhysicsHeightField = nullptr;
};

/*
 * Keeps a square grid of 16-bit terrain heights and derives from it a pyramid of patches with
 * error and height range, patch vertices with normals, and a physics height field shared by the
 * linked colliders. Samples are stored x row by x row, with z running fastest. Changes to the
 * samples or scale pass through UpdatePatches, which must run after the new values are in place;
 * sample edits also replace an existing physics field and rebuild the colliders' shapes. After a
 * read, CheckConsistency has to make the array sizes agree with the level count before
 * InitializeAfterLoad builds the physics field.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Platform/PhysicsKit/CollisionMesh.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// The physics kit's sample: the raw height, material 0 with its tessellation bit set.
constexpr uint8_t kPhysicsMaterialWithFlag = 0x80;

// Patches along one side halve with each level: with 3 levels, level 0 has 8, level 1 has 4 and
// level 3 has 1. The level must not exceed the level count, or the shift would be negative.
int32_t PatchesAlong(int32_t levels, int32_t level)
{
    return 1 << (levels - level);
}

// Writes countX rows of countZ samples, the same x-major order as the source. The map must hold
// samples, since the last index is taken as size minus one.
void FillPhysicsSamples(const Heightmap& map, int32_t x0, int32_t z0, int32_t countX, int32_t countZ,
                        PhysicsKit::HeightFieldSample* out)
{
    const dynamic_array<int16_t>& samples = map.GetSamples();
    const size_t last = samples.size() - 1;
    for (int32_t i = 0; i < countX; ++i)
        for (int32_t j = 0; j < countZ; ++j)
        {
            // The limit applies to the flat index, not to x and z separately, so the caller keeps
            // the rectangle inside the grid.
            const size_t index = std::min(size_t(x0 + i) * size_t(map.GetDepth()) + size_t(z0 + j), last);
            PhysicsKit::HeightFieldSample& sample = out[size_t(i) * size_t(countZ) + size_t(j)];
            sample.height = samples[index];
            sample.materialIndex0 = kPhysicsMaterialWithFlag;
            sample.materialIndex1 = 0;
        }
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner)
{
    m_Heights.set_memory_label(kMemTerrain);
    m_PrecomputedError.set_memory_label(kMemTerrain);
    m_MinMaxPatchHeights.set_memory_label(kMemTerrain);
}

Heightmap::~Heightmap()
{
    // Unlinks the colliders without deleting them, so none is left linked to a list head that is
    // about to disappear. The loop ends when the head is unlinked or points to itself.
    while (m_Colliders.Next() != nullptr && m_Colliders.Next() != &m_Colliders)
        m_Colliders.Next()->RemoveFromList();
    ReleasePhysicsHeightField();
}

// Discards the old heights and starts flat. Two levels give a side of 16 * 4 + 1 = 65, so 4225
// samples, 1 + 4 + 16 = 21 patch errors and 42 range values. A level count out of range is
// clamped.
void Heightmap::SetResolution(int32_t levels)
{
    m_Levels = std::clamp(levels, 0, kMaxLevels);
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    // Emptied first so that the resize fills the whole array with zeros instead of keeping old
    // samples in a new row length.
    m_Heights.clear();
    m_Heights.resize(size_t(m_Width) * size_t(m_Height), int16_t(0));
    m_PrecomputedError.clear();
    m_PrecomputedError.resize(size_t(GetTotalPatchCount()), 0.0f);
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize(size_t(GetTotalPatchCount()) * 2, 0.0f);
    UpdatePatches(0, 0, m_Width, m_Height, false);
    // A field that was never requested is not built here; GetPhysicsHeightField makes it on
    // demand.
    if (m_PhysicsHeightField != nullptr)
    {
        CreatePhysicsHeightField();
        RebuildColliders();
    }
}

void Heightmap::Clear()
{
    ReleasePhysicsHeightField();
    // The zero width matters to GetTotalPatchCount: zero levels alone would still count as one
    // patch.
    m_Width = m_Height = m_Levels = 0;
    m_Heights.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
}

void Heightmap::SetScale(const Vector3f& scale)
{
    m_Scale = scale;
    // Errors and bounds are in world units of the height.
    if (!m_Heights.empty())
        UpdatePatches(0, 0, m_Width, m_Height, false);
}

// The x and z scales are distances between samples, while y is the full height. With 33 samples
// and an x scale of 2, the terrain is 64 wide.
Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

// Clamping each coordinate repeats the border sample, so filters and interpolation may ask for one
// step beyond the grid. An empty map reads as 0.
int16_t Heightmap::RawSample(int32_t x, int32_t z) const
{
    if (m_Heights.empty())
        return 0;
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    return m_Heights[size_t(x) * size_t(m_Height) + size_t(z)];
}

float Heightmap::SampleHeight(int32_t x, int32_t z) const
{
    // A raw value of kMaxSample maps to the full height m_Scale.y.
    const float factor = m_Scale.y / float(kMaxSample);
    return factor * float(RawSample(x, z));
}

float Heightmap::GetHeight(int32_t x, int32_t z) const
{
    return SampleHeight(x, z);
}

// Each cell is split into two triangles along the diagonal from (ix, iz) to (ix + 1, iz + 1), and
// the height lies on the plane of the triangle containing the point. At u = 1 the next column is
// beyond the grid, but it is clamped and tx is 0.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = float(m_Width - 1) * u;
    const float fz = float(m_Height - 1) * v;
    const int32_t ix = int32_t(fx);
    const int32_t iz = int32_t(fz);
    const float tx = fx - float(ix);
    const float tz = fz - float(iz);
    const float h00 = SampleHeight(ix, iz);
    const float h11 = SampleHeight(ix + 1, iz + 1);
    // With h00 = 0, h10 = 4, h11 = 10, tx = 0.75 and tz = 0.25 the result is 0 + 0.75 * 4 + 0.25 *
    // 6 = 4.5. Both branches agree on the diagonal, so the surface has no step there.
    if (tx > tz)
    {
        const float h10 = SampleHeight(ix + 1, iz);
        return h00 + tx * (h10 - h00) + tz * (h11 - h10);
    }
    const float h01 = SampleHeight(ix, iz + 1);
    return h00 + tz * (h01 - h00) + tx * (h11 - h01);
}

// The 1-2-1 weights add up to 4 on each side and the sides are two samples apart, so dX and dZ are
// 8 times the slope. That is why y is 8 and its square 64: a slope of 1 along x gives (-8, 8, 0)
// before normalizing. Past the border the edge sample repeats; NeighborNormal can read the
// adjoining map instead.
Vector3f Heightmap::CalculateNormalSobel(int32_t x, int32_t z) const
{
    const auto s = [&](int32_t dx, int32_t dz) { return float(RawSample(x + dx, z + dz)); };
    const float k = m_Scale.y / float(kMaxSample);
    const float dX = k * (s(1, -1) + 2.0f * s(1, 0) + s(1, 1) - s(-1, -1) - 2.0f * s(-1, 0) - s(-1, 1)) / m_Scale.x;
    const float dZ = k * (s(-1, 1) + 2.0f * s(0, 1) + s(1, 1) - s(-1, -1) - 2.0f * s(0, -1) - s(1, -1)) / m_Scale.z;
    const float sum = dX * dX + 64.0f + dZ * dZ;
    Vector3f n(-dX, 8.0f, -dZ);
    if (sum != 0.0f)
        n = n * (1.0f / std::sqrt(sum));
    return n;
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = float(m_Width - 1) * u;
    const float fz = float(m_Height - 1) * v;
    const int32_t ix = int32_t(fx);
    const int32_t iz = int32_t(fz);
    const float tx = fx - float(ix);
    const float tz = fz - float(iz);
    const Vector3f a = CalculateNormalSobel(ix, iz);
    const Vector3f b = CalculateNormalSobel(ix + 1, iz);
    const Vector3f c = CalculateNormalSobel(ix, iz + 1);
    const Vector3f d = CalculateNormalSobel(ix + 1, iz + 1);
    const Vector3f n = (1.0f - tz) * (tx * b + (1.0f - tx) * a) + tz * (tx * d + (1.0f - tx) * c);
    // A blend of unit vectors is shorter than one unit: halfway between two at right angles it is
    // about 0.707, so it is normalized again.
    const float length = Magnitude(n);
    return length != 0.0f ? n / length : n;
}

// Returns heights as fractions of kMaxSample, without m_Scale.y. The output has x running fastest,
// the opposite of the storage order, so this is a transpose and not a block copy.
void Heightmap::GetHeights(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, float* out) const
{
    if (m_Heights.empty())
    {
        // Negative counts are raised to 0 before the conversion to an unsigned size, which would
        // otherwise become huge.
        std::fill_n(out, size_t(std::max(countX, 0)) * size_t(std::max(countZ, 0)), 0.0f);
        return;
    }
    const size_t last = m_Heights.size() - 1;
    const float normalize = 1.0f / float(kMaxSample);
    for (int32_t j = 0; j < countZ; ++j)
        for (int32_t i = 0; i < countX; ++i)
        {
            const size_t index = std::min(size_t(x0 + i) * size_t(m_Height) + size_t(z0 + j), last);
            out[size_t(j) * size_t(countX) + size_t(i)] = float(m_Heights[index]) * normalize;
        }
}

// Takes fractions in the layout GetHeights returns. With delayErrorUpdate the patch errors become
// infinite instead of being computed, which spares the costly scan during repeated edits; a later
// UpdatePatches without the delay replaces them.
void Heightmap::SetHeights(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, const float* values,
                           bool delayErrorUpdate)
{
    if (m_Heights.empty() || countX <= 0 || countZ <= 0)
        return;
    const size_t last = m_Heights.size() - 1;
    for (int32_t j = 0; j < countZ; ++j)
        for (int32_t i = 0; i < countX; ++i)
        {
            // Adding a half makes the truncating conversion round to nearest: 10.4 becomes 10.9
            // and then 10, while 10.6 becomes 11.1 and then 11. Results below 0 or above
            // kMaxSample end at those limits.
            float t = values[size_t(j) * size_t(countX) + size_t(i)] * float(kMaxSample) + 0.5f;
            if (t < 0.0f)
                t -= 0.99999994f;
            // Held before the conversion: a NaN or a float beyond int range has no integer value.
            const float held = std::isnan(t) ? 0.0f : std::clamp(t, -1.0f, float(kMaxSample) + 1.0f);
            const int32_t sample = std::clamp(int32_t(held), 0, int32_t(kMaxSample));
            m_Heights[std::min(size_t(x0 + i) * size_t(m_Height) + size_t(z0 + j), last)] = int16_t(sample);
        }
    // The kit's field keeps its height range from its creation, so an edit makes a new field.
    if (m_PhysicsHeightField != nullptr)
    {
        CreatePhysicsHeightField();
        RebuildColliders();
    }
    // Runs once the samples are written, because it reads them back; users are notified last, when
    // the patch data already matches the edit.
    UpdatePatches(x0, z0, countX, countZ, delayErrorUpdate);
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(delayErrorUpdate ? kDelayedHeightmapChanged : kHeightmapChanged);
}

// Sums the powers of four of the pyramid: 3 levels give 1 + 4 + 16 + 64 = 85 patches. A map that
// was never sized has none.
int32_t Heightmap::GetTotalPatchCount() const
{
    if (m_Heights.empty() && m_Width == 0)
        return 0;
    int32_t total = 0;
    for (int32_t k = 0; k <= m_Levels; ++k)
        total += 1 << (2 * k);
    return total;
}

// The finest level comes first and the single coarsest patch last. With 2 levels, level 0 takes
// indices 0 to 15, level 1 takes 16 to 19 and level 2 takes 20; patch (1, 1) of level 1 is 16 + 1
// * 2 + 1 = 19.
int32_t Heightmap::GetPatchIndex(int32_t px, int32_t pz, int32_t level) const
{
    int32_t offset = 0;
    for (int32_t k = 0; k < level; ++k)
        offset += 1 << (2 * (m_Levels - k));
    return offset + pz * PatchesAlong(m_Levels, level) + px;
}

// Infinity here means that a delayed edit touched the patch and its error is still to be computed.
// An index outside the array gives 0.
float Heightmap::GetPrecomputedError(int32_t px, int32_t pz, int32_t level) const
{
    const int32_t index = GetPatchIndex(px, pz, level);
    return index >= 0 && size_t(index) < m_PrecomputedError.size() ? m_PrecomputedError[size_t(index)] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int32_t px, int32_t pz, int32_t level) const
{
    // A patch spans 16 cells of its own stride. At level 1 that is 32 samples, so patch 1 with an
    // x scale of 2 runs from 64 to 128.
    const float span = float(16 * (1 << level));
    const float minX = float(px) * span * m_Scale.x;
    const float maxX = float(px + 1) * span * m_Scale.x;
    const float minZ = float(pz) * span * m_Scale.z;
    const float maxZ = float(pz + 1) * span * m_Scale.z;
    const size_t index = size_t(GetPatchIndex(px, pz, level));
    float minY = 0.0f;
    float maxY = 0.0f;
    // The stored range is a fraction of the full height and is scaled here. Without range data the
    // box lies at height 0.
    if (2 * index + 1 < m_MinMaxPatchHeights.size())
    {
        minY = m_MinMaxPatchHeights[2 * index] * m_Scale.y;
        maxY = m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y;
    }
    Vector3f extent(0.5f * (maxX - minX), 0.5f * (maxY - minY), 0.5f * (maxZ - minZ));
    // Gives a flat patch a little thickness, so its box never has a zero height.
    extent.y = std::max(extent.y, 0.0001f);
    return AABB(Vector3f(0.5f * (minX + maxX), 0.5f * (minY + maxY), 0.5f * (minZ + maxZ)), extent);
}

AABB Heightmap::GetBounds() const
{
    // The coarsest level has one patch, which covers the whole terrain.
    return GetPatchBounds(0, 0, m_Levels);
}

// Finds the largest vertical gap between the full-resolution samples and the surface interpolated
// from the patch's coarse grid. Level 0 uses every sample and so has no error. The cost grows
// fourfold per level: level 3 visits 129 * 129 samples.
float Heightmap::ComputePatchError(int32_t px, int32_t pz, int32_t level) const
{
    if (level == 0)
        return 0.0f;
    const int32_t stride = 1 << level;
    float grid[kPatchSize][kPatchSize];
    for (int32_t r = 0; r < kPatchSize; ++r)
        for (int32_t c = 0; c < kPatchSize; ++c)
            grid[r][c] = SampleHeight((16 * px + r) * stride, (16 * pz + c) * stride);
    const int32_t baseX = 16 * px * stride;
    const int32_t baseZ = 16 * pz * stride;
    const float step = 1.0f / float(stride);
    float error = 0.0f;
    for (int32_t i = 0; i <= 16 * stride; ++i)
    {
        // Splits a fine offset into coarse cell and fraction: at level 2, offset 13 is cell 3 with
        // fraction 0.25.
        const int32_t r = i >> level;
        // On the last row there is no next one; the index is held and the fraction is 0, so the
        // held row adds nothing.
        const int32_t r1 = std::min(r + 1, kPatchSize - 1);
        const float fr = float(i & (stride - 1)) * step;
        for (int32_t j = 0; j <= 16 * stride; ++j)
        {
            const int32_t c = j >> level;
            const int32_t c1 = std::min(c + 1, kPatchSize - 1);
            const float fc = float(j & (stride - 1)) * step;
            // Interpolates along z on the two enclosing rows, then along x between them.
            const float low = grid[r][c] + fc * (grid[r][c1] - grid[r][c]);
            const float high = grid[r1][c] + fc * (grid[r1][c1] - grid[r1][c]);
            const float interpolated = low + fr * (high - low);
            error = std::max(error, std::fabs(SampleHeight(baseX + i, baseZ + j) - interpolated));
        }
    }
    return error;
}

// Looks at the samples the patch uses at its own stride, so the range covers its vertices.
void Heightmap::ComputePatchMinMax(int32_t px, int32_t pz, int32_t level, float& minimum, float& maximum) const
{
    const int32_t stride = 1 << level;
    minimum = std::numeric_limits<float>::infinity();
    maximum = -std::numeric_limits<float>::infinity();
    for (int32_t r = 0; r < kPatchSize; ++r)
        for (int32_t c = 0; c < kPatchSize; ++c)
        {
            const float h = SampleHeight((16 * px + r) * stride, (16 * pz + c) * stride);
            minimum = std::min(minimum, h);
            maximum = std::max(maximum, h);
        }
    // Dividing by the height scale makes the range a fraction that GetPatchBounds multiplies back;
    // this relies on a nonzero m_Scale.y.
    minimum /= m_Scale.y;
    maximum /= m_Scale.y;
}

// Refreshes the patches touching the edited rectangle, on every level. It does nothing while the
// arrays are too short, so they must be sized first.
void Heightmap::UpdatePatches(int32_t x0, int32_t z0, int32_t countX, int32_t countZ, bool delayErrorUpdate)
{
    const size_t total = size_t(GetTotalPatchCount());
    if (m_PrecomputedError.size() < total || m_MinMaxPatchHeights.size() < 2 * total)
        return;
    // Summed in 64 bits so that a large start and count cannot overflow.
    const int64_t xEnd = int64_t(x0) + countX;
    const int64_t zEnd = int64_t(z0) + countZ;
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t along = PatchesAlong(m_Levels, level);
        const int64_t stride = int64_t(1) << level;
        for (int32_t pz = 0; pz < along; ++pz)
        {
            const int64_t spanZ = 16 * pz * stride;
            // The test is inclusive because neighbouring patches share their border samples.
            // Editing one sample at 16 on level 0 refreshes patches 0 and 1, and skips patch 2,
            // which starts at 32, beyond the end of 17.
            if (spanZ > zEnd || spanZ + 17 * stride < z0)
                continue;
            for (int32_t px = 0; px < along; ++px)
            {
                const int64_t spanX = 16 * px * stride;
                if (spanX > xEnd || spanX + 17 * stride < x0)
                    continue;
                const size_t index = size_t(GetPatchIndex(px, pz, level));
                // A delay affects the error alone; the height range is recomputed either way, so
                // the bounds follow the edit at once.
                m_PrecomputedError[index] =
                    delayErrorUpdate ? std::numeric_limits<float>::infinity() : ComputePatchError(px, pz, level);
                ComputePatchMinMax(px, pz, level, m_MinMaxPatchHeights[2 * index], m_MinMaxPatchHeights[2 * index + 1]);
            }
        }
    }
}

// Uses the same filter as CalculateNormalSobel but reads across terrain borders, so adjoining
// terrains can agree on the normals along their seam. Without a neighbour the sample is clamped to
// this map's edge.
Vector3f Heightmap::NeighborNormal(int32_t x, int32_t z, const HeightmapNeighbors* neighbors) const
{
    // Each of the nine samples may lie in another terrain; look each one up.
    const auto world = [&](int32_t sx, int32_t sz) {
        const Heightmap* map = this;
        if (neighbors != nullptr)
        {
            if (sx < 0)
            {
                if (const Heightmap* next = neighbors->GetNeighbor(*map, HeightmapNeighbors::kNegativeX))
                {
                    // Adjoining maps share their edge samples, so with 33 samples a side, -1
                    // becomes 31 in the neighbour, one step inside its edge at 32.
                    sx += next->m_Width - 1;
                    map = next;
                }
            }
            else if (sx >= map->m_Width)
            {
                if (const Heightmap* next = neighbors->GetNeighbor(*map, HeightmapNeighbors::kPositiveX))
                {
                    // Here 33 becomes 1, since the neighbour's sample 0 coincides with this map's
                    // 32. The current map's width is needed, so the coordinate changes before the
                    // map does.
                    sx += 1 - map->m_Width;
                    map = next;
                }
            }
            // Starts from the map chosen by the x step, so a corner sample is reached through the
            // x neighbour's own z neighbour.
            if (sz < 0)
            {
                if (const Heightmap* next = neighbors->GetNeighbor(*map, HeightmapNeighbors::kNegativeZ))
                {
                    sz += next->m_Height - 1;
                    map = next;
                }
            }
            else if (sz >= map->m_Height)
            {
                if (const Heightmap* next = neighbors->GetNeighbor(*map, HeightmapNeighbors::kPositiveZ))
                {
                    sz += 1 - map->m_Height;
                    map = next;
                }
            }
        }
        return map->SampleHeight(sx, sz);
    };
    const auto h = [&](int32_t dx, int32_t dz) { return world(x + dx, z + dz); };
    // No height factor is applied here, unlike in CalculateNormalSobel, because SampleHeight has
    // already scaled the samples.
    const float dX = (h(1, -1) + 2.0f * h(1, 0) + h(1, 1) - h(-1, -1) - 2.0f * h(-1, 0) - h(-1, 1)) / m_Scale.x;
    const float dZ = (h(-1, 1) + 2.0f * h(0, 1) + h(1, 1) - h(-1, -1) - 2.0f * h(0, -1) - h(1, -1)) / m_Scale.z;
    const float sum = dX * dX + 64.0f + dZ * dZ;
    Vector3f n(-dX, 8.0f, -dZ);
    if (sum != 0.0f)
        n = n * (1.0f / std::sqrt(sum));
    return n;
}

// Fills the streams that are not null, with strides in bytes, so they may be interleaved in one
// buffer or kept apart. Each needs room for kPatchSize * kPatchSize vertices; x selects the row
// and z the place in it.
void Heightmap::FillPatchVertices(int32_t px, int32_t pz, int32_t level, float* positions, int32_t positionStride,
                                  float* normals, int32_t normalStride, float* uvs, int32_t uvStride,
                                  const HeightmapNeighbors* neighbors) const
{
    const int32_t stride = 1 << level;
    const float fStride = float(stride);
    // Texture coordinates run from 0 to 1 over the whole terrain, not per patch. With 33 samples a
    // side, patch 1 of level 0 starts at 16 / 32 = 0.5.
    const float uBase = float(16 * px * stride) / float(m_Width - 1);
    const float vBase = float(16 * pz * stride) / float(m_Height - 1);
    const float uStep = fStride / float(m_Width - 1);
    const float vStep = fStride / float(m_Height - 1);
    const auto at = [](float* stream, int32_t strideBytes, int32_t vertex) {
        return reinterpret_cast<float*>(reinterpret_cast<char*>(stream) + size_t(vertex) * size_t(strideBytes));
    };
    for (int32_t i = 0; i < kPatchSize; ++i)
    {
        const int32_t b = 16 * px + i;
        for (int32_t j = 0; j < kPatchSize; ++j)
        {
            const int32_t a = 16 * pz + j;
            const int32_t vertex = i * kPatchSize + j;
            if (positions != nullptr)
            {
                float* p = at(positions, positionStride, vertex);
                p[0] = fStride * (m_Scale.x * float(b));
                p[1] = SampleHeight(b * stride, a * stride);
                p[2] = fStride * (m_Scale.z * float(a));
            }
            if (uvs != nullptr)
            {
                float* t = at(uvs, uvStride, vertex);
                t[0] = uBase + uStep * float(i);
                t[1] = vBase + vStep * float(j);
            }
            if (normals != nullptr)
            {
                // The filter steps by one full-resolution sample whatever the level, so a vertex
                // keeps its normal when the patch's level changes.
                const Vector3f n = NeighborNormal(b * stride, a * stride, neighbors);
                float* o = at(normals, normalStride, vertex);
                o[0] = n.x;
                o[1] = n.y;
                o[2] = n.z;
            }
        }
    }
}

// Without a physics module the pointer is simply dropped. Clearing it makes a repeated call
// harmless.
void Heightmap::ReleasePhysicsHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        return;
    if (IPhysics* physics = GetPhysicsModule())
        physics->ReleaseHeightField(m_PhysicsHeightField);
    m_PhysicsHeightField = nullptr;
}

void Heightmap::RebuildColliders()
{
    for (ListElement* e = m_Colliders.Next(); e != nullptr && e != &m_Colliders;)
    {
        // Fetched before the rebuild, so the walk continues even if the collider leaves the list
        // during it.
        ListElement* next = e->Next();
        static_cast<HeightmapCollider*>(e)->RebuildHeightFieldShape();
        e = next;
    }
}

// Replaces the current field. It stays null when the map is empty or the sample buffer cannot be
// allocated; without a physics module the call changes nothing.
void Heightmap::CreatePhysicsHeightField()
{
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return;
    ReleasePhysicsHeightField();
    if (m_Heights.empty())
        return;
    const size_t bytes = size_t(m_Width) * size_t(m_Height) * sizeof(PhysicsKit::HeightFieldSample);
    auto* samples = static_cast<PhysicsKit::HeightFieldSample*>(
        MallocAlignedWithLabel(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (samples == nullptr)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Insufficient memory for allocating terrain physics data of %lld bytes",
                      static_cast<long long>(bytes));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
        return;
    }
    FillPhysicsSamples(*this, 0, 0, m_Width, m_Height, samples);
    PhysicsKit::HeightFieldDesc description;
    // Rows run along x and columns along z, matching the order in which FillPhysicsSamples wrote
    // the buffer.
    description.nbRows = uint32_t(m_Width);
    description.nbColumns = uint32_t(m_Height);
    description.samples = samples;
    description.sampleStride = sizeof(PhysicsKit::HeightFieldSample);
    description.thickness = -m_Thickness;
    description.convexEdgeThreshold = 4.0f;
    description.flags = 0;
    m_PhysicsHeightField = physics->CreateHeightField(&description);
    // The buffer serves the creation call alone and is released whether or not a field came back.
    FreeWithLabel(samples, kMemTempAlloc);
}

// Builds the field on first use. The result can still be null, in which case the next call tries
// again.
void* Heightmap::GetPhysicsHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        CreatePhysicsHeightField();
    return m_PhysicsHeightField;
}

void Heightmap::AddCollider(HeightmapCollider& collider)
{
    // Inserting before the head appends to the circular list, so RebuildColliders visits colliders
    // in the order they were added. The list links them without owning them.
    collider.InsertBefore(m_Colliders);
}

void Heightmap::CheckConsistency()
{
    // The level count sizes everything that follows; a stored one out of range would ask for up
    // to 2^31 samples a side, so it is refused before anything is allocated.
    if (m_Levels < 0 || m_Levels > kMaxLevels)
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Terrain heightmap of %d levels refused (at most %d); it loads flat at the smallest resolution",
                      int(m_Levels), int(kMaxLevels));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
        m_Levels = 0;
    }
    // The side is derived from the level count, overriding the stored width and height. One level
    // means 33 a side, 1089 samples, 5 errors and 10 range values.
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    const size_t samples = size_t(m_Width) * size_t(m_Height);
    // Samples of the wrong number cannot be placed in the grid, so the terrain becomes flat.
    if (m_Heights.size() != samples)
    {
        m_Heights.clear();
        m_Heights.resize(samples, int16_t(0));
    }
    const size_t total = size_t(GetTotalPatchCount());
    // Stored errors and ranges of the right length are kept, which avoids the full scan on load.
    if (m_PrecomputedError.size() == total && m_MinMaxPatchHeights.size() == 2 * total)
        return;
    m_PrecomputedError.resize(total, 0.0f);
    m_MinMaxPatchHeights.resize(2 * total, 0.0f);
    UpdatePatches(0, 0, m_Width, m_Height, false);
}

void Heightmap::InitializeAfterLoad()
{
    // The field comes first, because the colliders rebuild their shapes from it.
    CreatePhysicsHeightField();
    RebuildColliders();
}

template <class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Heights);
    // The side is odd, so the sample count is too: 1089 samples take 2178 bytes, two past a
    // four-byte boundary, and the floats that follow need the alignment.
    transfer.Align();
    TRANSFER(m_PrecomputedError);
    TRANSFER(m_MinMaxPatchHeights);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_Thickness);
    TRANSFER(m_Levels);
    TRANSFER(m_Scale);
}
MIREL_INSTANTIATE_TRANSFERS(Heightmap)

#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// The height-field asset of a terrain (class id 156): a heightmap of width x height samples, row
// by row along y, and the world size it spans. Only what the scripts' heightmap calls need so far:
// the heights live in memory (nothing of them is stored yet), a new asset has none. Owned by the
// object system; main thread.
class TerrainData : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)

public:
    explicit TerrainData(MemoryLabel label) : NamedObject(label) {}

    // A heightmap of the size with every height 0; a negative size counts as 0.
    void SetHeightmapResolution(int32_t width, int32_t height);
    int32_t GetHeightmapWidth() const { return m_Width; }
    int32_t GetHeightmapHeight() const { return m_Height; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

    // Whether the rectangle lies inside the heightmap (the sums in 64 bits, so none wraps).
    bool ContainsRectangle(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const;
    // height rows of width heights, from (xBase, yBase); false (nothing read or written) for a
    // rectangle outside the heightmap.
    bool GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const;
    bool SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* heights);
    float GetHeight(int32_t x, int32_t y) const { return m_Heights[size_t(y) * size_t(m_Width) + size_t(x)]; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    Vector3f m_Size = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<float> m_Heights;
};

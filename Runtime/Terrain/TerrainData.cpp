#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

#include <algorithm>

void TerrainData::SetHeightmapResolution(int32_t width, int32_t height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Heights.assign(size_t(m_Width) * size_t(m_Height), 0.0f);
}

bool TerrainData::ContainsRectangle(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const
{
    const int64_t xEnd = int64_t(xBase) + int64_t(width);
    const int64_t yEnd = int64_t(yBase) + int64_t(height);
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xEnd <= m_Width && yEnd <= m_Height;
}

bool TerrainData::GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const
{
    if (!ContainsRectangle(xBase, yBase, width, height))
        return false;
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(&m_Heights[size_t(yBase + row) * size_t(m_Width) + size_t(xBase)], size_t(width),
                    out + size_t(row) * size_t(width));
    return true;
}

bool TerrainData::SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* heights)
{
    if (!ContainsRectangle(xBase, yBase, width, height))
        return false;
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(heights + size_t(row) * size_t(width), size_t(width),
                    &m_Heights[size_t(yBase + row) * size_t(m_Width) + size_t(xBase)]);
    return true;
}

template <class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TerrainData)

/*
 * Forwards heightmap queries and edits to the engine's bound calls, each entry point first making
 * sure the class's resolution limits are loaded. Reads pass their arguments straight on, while
 * SetHeights takes the rectangle's size from the array and checks it against the current heightmap
 * before anything is written.
 */
#include "ScriptAPI/Terrain/Terrain.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace MirelEngine
{

void TerrainData::EnsureClassReady()
{
    if (s_ClassReady)
        return;
    // Raised before the queries, so a nested call made while they run returns at once instead of
    // starting over.
    s_ClassReady = true;
    maximumResolution = s_GetMaximumResolution();
    minimumDetailResolutionPerPatch = s_GetMinimumDetailResolutionPerPatch();
    maximumDetailResolutionPerPatch = s_GetMaximumDetailResolutionPerPatch();
    maximumDetailPatchCount = s_GetMaximumDetailPatchCount();
    minimumAlphamapResolution = s_GetMinimumAlphamapResolution();
    maximumAlphamapResolution = s_GetMaximumAlphamapResolution();
    minimumBaseMapResolution = s_GetMinimumBaseMapResolution();
    maximumBaseMapResolution = s_GetMaximumBaseMapResolution();
}

int32_t TerrainData::get_heightmapWidth()
{
    EnsureClassReady();
    return s_GetHeightmapWidth(this);
}

int32_t TerrainData::get_heightmapHeight()
{
    EnsureClassReady();
    return s_GetHeightmapHeight(this);
}

Vector3 TerrainData::get_size()
{
    EnsureClassReady();
    Vector3 size{};
    s_GetSize(this, BindingOf<Mirel::ScriptRuntime::BindingVector3>(size));
    return size;
}

Ref<TerrainData::HeightArray> TerrainData::GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    EnsureClassReady();
    return Ref<HeightArray>::FromObject(s_GetHeights(this, xBase, yBase, width, height));
}

void TerrainData::SetHeights(int32_t xBase, int32_t yBase, Ref<HeightArray> heights)
{
    EnsureClassReady();
    if (heights.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    // Rows come first in the array: a float[2, 3] gives height 2 and width 3.
    const int32_t width = heights->GetLength(1);
    const int32_t height = heights->GetLength(0);
    // The sums in 64 bits: a wrapped 32-bit sum could otherwise pass every test.
    const int64_t xEnd = int64_t(xBase) + int64_t(width);
    const int64_t yEnd = int64_t(yBase) + int64_t(height);
    const int32_t mapWidth = get_heightmapWidth();
    const int32_t mapHeight = get_heightmapHeight();
    // The ends are exclusive, so equality passes: on a map 513 wide, xBase 510 with width 3 ends
    // at 513 and is accepted, while xBase 511 ends at 514 and raises.
    if (xEnd > mapWidth || xEnd < 0 || yEnd < 0 || xBase < 0 || yBase < 0 || yEnd > mapHeight)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>(
            "The heights reach column %lld and row %lld, outside the heightmap of %d x %d samples.",
            static_cast<long long>(xEnd), static_cast<long long>(yEnd), mapWidth, mapHeight);
    s_InternalSetHeights(this, xBase, yBase, width, height, heights.Get());
}

} // namespace MirelEngine

#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.TerrainData and MirelEngine.Terrain: the script handles of a terrain's height-field
// asset and of the terrain component. Heights cross as float[row, column] arrays, the rows along
// the heightmap's y axis. No managed field but the class's resolution limits; each member is one
// internal call (the native side raises NullReferenceException for a null or destroyed receiver).
// Main thread.
namespace MirelEngine
{

class TerrainData final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TerrainData, Object, "MirelEngine", "TerrainData")
    TerrainData() {}
    using HeightArray = Mirel::ScriptRuntime::ManagedArray2D<float>;

    // The class's resolution limits, each from the engine, filled once before the class's first
    // use (the class's static constructor, in this order).
    MIREL_STATIC_FIELD_F(int32_t, maximumResolution, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, minimumDetailResolutionPerPatch, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, maximumDetailResolutionPerPatch, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, maximumDetailPatchCount, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, minimumAlphamapResolution, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, maximumAlphamapResolution, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, minimumBaseMapResolution, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, maximumBaseMapResolution, Mirel::ScriptRuntime::kFieldPrivate);
    // Runs the static constructor unless it ran.
    static void EnsureClassReady();

    // Samples along x and along y.
    int32_t get_heightmapWidth();
    int32_t get_heightmapHeight();
    // The world size.
    Vector3 get_size();
    MIREL_METHOD(get_heightmapWidth)
    MIREL_METHOD(get_heightmapHeight)
    MIREL_METHOD(get_size)

    // A new [height, width] array of the heights from (xBase, yBase); a rectangle outside the
    // heightmap raises ArgumentException "Trying to access out-of-bounds terrain height
    // information." from the native side.
    Ref<HeightArray> GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height);
    // Writes the array's heights with its first row and column at (xBase, yBase). A null array
    // raises NullReferenceException; a rectangle outside the heightmap raises ArgumentException
    // naming its far corner and the heightmap's size, and nothing is written.
    void SetHeights(int32_t xBase, int32_t yBase, Ref<HeightArray> heights);
    MIREL_METHOD(GetHeights)
    MIREL_METHOD(SetHeights)

private:
    using O = System::Object;
    static inline bool s_ClassReady = false;

public:
    MIREL_BOUND_MEMBER(s_GetHeightmapWidth, int32_t(O*), "MirelEngine.TerrainData::get_heightmapWidth()");
    MIREL_BOUND_MEMBER(s_GetHeightmapHeight, int32_t(O*), "MirelEngine.TerrainData::get_heightmapHeight()");
    MIREL_BOUND_MEMBER(s_GetSize, void(O*, Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.TerrainData::INTERNAL_get_size(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetHeights, System::Array*(O*, int32_t, int32_t, int32_t, int32_t),
                       "MirelEngine.TerrainData::GetHeights(System.Int32,System.Int32,System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_InternalSetHeights, void(O*, int32_t, int32_t, int32_t, int32_t, System::Array*),
                       "MirelEngine.TerrainData::Internal_SetHeights(System.Int32,System.Int32,System.Int32,"
                       "System.Int32,System.Single[,])");
    MIREL_BOUND_MEMBER(s_GetMaximumResolution, int32_t(), "MirelEngine.TerrainData::Internal_GetMaximumResolution()");
    MIREL_BOUND_MEMBER(s_GetMinimumDetailResolutionPerPatch, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch()");
    MIREL_BOUND_MEMBER(s_GetMaximumDetailResolutionPerPatch, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch()");
    MIREL_BOUND_MEMBER(s_GetMaximumDetailPatchCount, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMaximumDetailPatchCount()");
    MIREL_BOUND_MEMBER(s_GetMinimumAlphamapResolution, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMinimumAlphamapResolution()");
    MIREL_BOUND_MEMBER(s_GetMaximumAlphamapResolution, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMaximumAlphamapResolution()");
    MIREL_BOUND_MEMBER(s_GetMinimumBaseMapResolution, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMinimumBaseMapResolution()");
    MIREL_BOUND_MEMBER(s_GetMaximumBaseMapResolution, int32_t(),
                       "MirelEngine.TerrainData::Internal_GetMaximumBaseMapResolution()");
};

class Terrain final : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Terrain, Behaviour, "MirelEngine", "Terrain")
    Terrain() {}

    // The terrain's height-field asset, or null.
    Ref<TerrainData> get_terrainData() { return Ref<TerrainData>::FromObject(s_GetTerrainData(this)); }
    MIREL_METHOD(get_terrainData)

    MIREL_BOUND_MEMBER(s_GetTerrainData, System::Object*(System::Object*), "MirelEngine.Terrain::get_terrainData()");
};

} // namespace MirelEngine

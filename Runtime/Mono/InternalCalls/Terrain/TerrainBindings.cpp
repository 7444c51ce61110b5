/*
 * Exposes terrain data to scripts: heightmap dimensions, world size, reading and writing blocks of
 * heights, and fixed resolution limits. The terrain code lives in an optional module, so each call
 * that needs it fetches the module and has a fallback for when it is absent. Height reads and
 * writes share one bounds check, which runs before the module touches any buffer. The limits are
 * constants and need neither a module nor a terrain object.
 */
#include "Runtime/Mono/InternalCalls/Terrain/TerrainBindings.h"

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Modules/ITerrain.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <cstdint>

namespace
{
// Shared by reading and writing, so both report a bad rectangle in the same words.
constexpr const char* kOutOfBounds = "Trying to access out-of-bounds terrain height information.";

// The resolution limits the scripts' terrain data class keeps in its static fields.
constexpr int32_t kMaximumResolution = 34816;
constexpr int32_t kMinimumDetailResolutionPerPatch = 8;
constexpr int32_t kMaximumDetailResolutionPerPatch = 1000;
constexpr int32_t kMaximumDetailPatchCount = 10000;
constexpr int32_t kMinimumAlphamapResolution = 16;
constexpr int32_t kMaximumAlphamapResolution = 2048;
constexpr int32_t kMinimumBaseMapResolution = 16;
constexpr int32_t kMaximumBaseMapResolution = 2048;

// Terrains and their data are handled as plain Object, the type the module interface takes, so
// this code needs no terrain class of its own.
Object& Self(ManagedObject* self)
{
    return *ScriptingObjectToNative<Object>(&self);
}

// Without the module every terrain answers as empty.
int32_t Width(const Object& data)
{
    const ITerrain* module = GetTerrainModule();
    return module != nullptr ? module->GetHeightmapWidth(data) : 0;
}

// Falls back to 0 as Width does. Inside relies on both zeros to refuse any non-empty rectangle
// when there is no module.
int32_t Height(const Object& data)
{
    const ITerrain* module = GetTerrainModule();
    return module != nullptr ? module->GetHeightmapHeight(data) : 0;
}

// The rectangle inside the heightmap; the sums in 64 bits, so that no wrapped sum passes.
bool Inside(const Object& data, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    // With xBase 2147483647 and width 1, a 32-bit sum would wrap to a negative number and pass the
    // test below; in 64 bits it is 2147483648 and fails.
    const int64_t xEnd = int64_t(xBase) + int64_t(width);
    const int64_t yEnd = int64_t(yBase) + int64_t(height);
    // The end is exclusive: on a map 513 wide, xBase 512 with width 1 ends at 513 and passes,
    // while width 2 ends at 514 and fails. Empty rectangles are allowed, even at the far edge.
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xEnd <= Width(data) && yEnd <= Height(data);
}

// Scripts receive null both when the module is absent and when the terrain has no data assigned.
ManagedObject* Terrain_get_terrainData(ManagedObject* self)
{
    const Object& terrain = Self(self);
    const ITerrain* module = GetTerrainModule();
    Object* data = module != nullptr ? module->GetTerrainData(terrain) : nullptr;
    return data != nullptr ? ObjectToScriptingObject(data) : nullptr;
}

int32_t TerrainData_get_heightmapWidth(ManagedObject* self)
{
    return Width(Self(self));
}

int32_t TerrainData_get_heightmapHeight(ManagedObject* self)
{
    return Height(Self(self));
}

void TerrainData_INTERNAL_get_size(ManagedObject* self, Mirel::ScriptRuntime::BindingVector3* size)
{
    const Object& data = Self(self);
    // These zeros are the answer when there is no module, so the caller's vector is written in
    // either case.
    float value[3] = {0.0f, 0.0f, 0.0f};
    if (const ITerrain* module = GetTerrainModule())
        module->GetSize(data, value);
    *size = Mirel::ScriptRuntime::BindingVector3{value[0], value[1], value[2]};
}

// A new float[height, width] of the heights.
ScriptingArray* TerrainData_GetHeights(ManagedObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    const Object& data = Self(self);
    // Checked before the allocation, so a negative or oversized width or height never becomes an
    // array dimension.
    if (!Inside(data, xBase, yBase, width, height))
        RaiseArgumentException("%s", kOutOfBounds);
    // Height is the first dimension, so rows follow each other in memory: with width 3 and height
    // 2, element [1, 2] is float 1 * 3 + 2 = 5. Swapping the two would transpose every block that
    // is not square.
    ScriptingArray* heights = ScriptingArrayNew2D(ScriptingGetCoreClasses().single, sizeof(float), height, width);
    // Without a module only the 0 x 0 rectangle at the origin gets past Inside, so skipping the
    // fill leaves no height unset.
    if (const ITerrain* module = GetTerrainModule())
        module->GetHeights(data, xBase, yBase, width, height, static_cast<float*>(ScriptingArrayElementPtr(heights, 0, sizeof(float))));
    return heights;
}

// The managed side checked the rectangle against the array it came from; a direct call is held
// to the same rectangle and to an array of at least width x height heights all the same.
void TerrainData_Internal_SetHeights(ManagedObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                     ScriptingArray* heights)
{
    Object& data = Self(self);
    // Has to precede the length check, which reads the array.
    if (heights == nullptr)
        RaiseNullReferenceException();
    if (!Inside(data, xBase, yBase, width, height))
        RaiseArgumentException("%s", kOutOfBounds);
    // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32. Only the number
    // of heights is compared, not the shape, so a longer array is accepted as well.
    if (int64_t(GetScriptingArrayLength(heights)) < int64_t(width) * int64_t(height))
        RaiseArgumentException("The heights array holds %d heights, fewer than %d x %d.",
                               GetScriptingArrayLength(heights), width, height);
    // Passes the array's own storage to the module without an intermediate copy, starting at the
    // first height.
    if (ITerrain* module = GetTerrainModule())
        module->SetHeights(data, xBase, yBase, width, height, static_cast<const float*>(ScriptingArrayElementPtr(heights, 0, sizeof(float))));
}

// The limit getters take no receiver and do not ask for the module, so their answers are the same
// whether or not it is present.
int32_t TerrainData_Internal_GetMaximumResolution() { return kMaximumResolution; }
int32_t TerrainData_Internal_GetMinimumDetailResolutionPerPatch() { return kMinimumDetailResolutionPerPatch; }
int32_t TerrainData_Internal_GetMaximumDetailResolutionPerPatch() { return kMaximumDetailResolutionPerPatch; }
int32_t TerrainData_Internal_GetMaximumDetailPatchCount() { return kMaximumDetailPatchCount; }
int32_t TerrainData_Internal_GetMinimumAlphamapResolution() { return kMinimumAlphamapResolution; }
int32_t TerrainData_Internal_GetMaximumAlphamapResolution() { return kMaximumAlphamapResolution; }
int32_t TerrainData_Internal_GetMinimumBaseMapResolution() { return kMinimumBaseMapResolution; }
int32_t TerrainData_Internal_GetMaximumBaseMapResolution() { return kMaximumBaseMapResolution; }
} // namespace

void RegisterTerrainBindings()
{
    // Names here include the parameter types, with & for a by-reference argument, so a changed
    // script signature needs the matching change in its string.
    RegisterInternalCall("MirelEngine.Terrain::get_terrainData()", &Terrain_get_terrainData);
    RegisterInternalCall("MirelEngine.TerrainData::get_heightmapWidth()", &TerrainData_get_heightmapWidth);
    RegisterInternalCall("MirelEngine.TerrainData::get_heightmapHeight()", &TerrainData_get_heightmapHeight);
    RegisterInternalCall("MirelEngine.TerrainData::INTERNAL_get_size(MirelEngine.Vector3&)", &TerrainData_INTERNAL_get_size);
    RegisterInternalCall("MirelEngine.TerrainData::GetHeights(System.Int32,System.Int32,System.Int32,System.Int32)",
                         &TerrainData_GetHeights);
    // Single[,] is the two-dimensional array, the same [height, width] kind that GetHeights
    // returns.
    RegisterInternalCall(
        "MirelEngine.TerrainData::Internal_SetHeights(System.Int32,System.Int32,System.Int32,System.Int32,System.Single[,])",
        &TerrainData_Internal_SetHeights);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMaximumResolution()",
                         &TerrainData_Internal_GetMaximumResolution);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch()",
                         &TerrainData_Internal_GetMinimumDetailResolutionPerPatch);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch()",
                         &TerrainData_Internal_GetMaximumDetailResolutionPerPatch);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMaximumDetailPatchCount()",
                         &TerrainData_Internal_GetMaximumDetailPatchCount);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMinimumAlphamapResolution()",
                         &TerrainData_Internal_GetMinimumAlphamapResolution);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMaximumAlphamapResolution()",
                         &TerrainData_Internal_GetMaximumAlphamapResolution);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMinimumBaseMapResolution()",
                         &TerrainData_Internal_GetMinimumBaseMapResolution);
    RegisterInternalCall("MirelEngine.TerrainData::Internal_GetMaximumBaseMapResolution()",
                         &TerrainData_Internal_GetMaximumBaseMapResolution);
}

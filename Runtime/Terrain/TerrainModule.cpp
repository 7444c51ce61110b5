/*
 * Connects the terrain code to the engine: it answers terrain queries through a module interface
 * and controls the lifetime of the terrain manager. Registration hands a start and a stop callback
 * to the registry; start fills the module and manager slots, stop empties them and deletes the
 * manager. Queries take plain objects, check their class and return zero, null or false for one
 * that does not fit.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Modules/ITerrain.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Terrain/PatchIndexLists.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"

namespace
{
const TerrainData* AsTerrainData(const Object& object)
{
    return IsDerivedFrom(object, TerrainData::kClassID) ? static_cast<const TerrainData*>(&object) : nullptr;
}

class TerrainModule final : public ITerrain
{
public:
    // The class check must come before the cast, because callers may pass an object of any class.
    Object* GetTerrainData(const Object& terrain) const override
    {
        return IsDerivedFrom(terrain, Terrain::kClassID) ? static_cast<const Terrain&>(terrain).GetTerrainData()
                                                         : nullptr;
    }
    int32_t GetHeightmapWidth(const Object& terrainData) const override
    {
        const TerrainData* data = AsTerrainData(terrainData);
        return data != nullptr ? data->GetHeightmapWidth() : 0;
    }
    int32_t GetHeightmapHeight(const Object& terrainData) const override
    {
        const TerrainData* data = AsTerrainData(terrainData);
        return data != nullptr ? data->GetHeightmapHeight() : 0;
    }
    // Writes all three values even for an object of another class, which gets zeros.
    void GetSize(const Object& terrainData, float size[3]) const override
    {
        const TerrainData* data = AsTerrainData(terrainData);
        const Vector3f value = data != nullptr ? data->GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
        size[0] = value.x;
        size[1] = value.y;
        size[2] = value.z;
    }
    bool GetHeights(const Object& terrainData, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                    float* out) const override
    {
        const TerrainData* data = AsTerrainData(terrainData);
        return data != nullptr && data->GetHeights(xBase, yBase, width, height, out);
    }
    bool SetHeights(Object& terrainData, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                    const float* heights) override
    {
        // Casting const away is valid here because the caller passed a non-const object;
        // AsTerrainData is reused only for its class check.
        auto* data = const_cast<TerrainData*>(AsTerrainData(terrainData));
        return data != nullptr && data->SetHeights(xBase, yBase, width, height, heights);
    }
};

TerrainModule s_Module;
// Only its address matters: it tells this registration apart in the registry.
constinit char s_RegistrationMark = 0;

void StartTerrainModule(void*)
{
    CreateTerrainModule();
}

void StopTerrainModule(void*)
{
    DestroyTerrainModule();
}
} // namespace

void CreateTerrainModule()
{
    SetTerrainModule(&s_Module);
    // A second call keeps the existing manager and its terrain list.
    if (GetTerrainManagerInstance() == nullptr)
    {
        auto* manager = new TerrainManager();
        SetTerrainManagerInstance(manager);
        SetTerrainManager(manager);
    }
}

void DestroyTerrainModule()
{
    // Each slot is cleared only while it holds this module's own object, so one filled by someone
    // else in the meantime is left alone.
    if (GetTerrainModule() == &s_Module)
        SetTerrainModule(nullptr);
    if (TerrainManager* manager = GetTerrainManagerInstance())
    {
        if (GetTerrainManager() == manager)
            SetTerrainManager(nullptr);
        // Cleared before the deletion, so nothing can fetch the manager while it is being
        // destroyed.
        SetTerrainManagerInstance(nullptr);
        delete manager;
    }
}

void RegisterTerrainModule(RuntimeCallbackRegistry& registry)
{
    RegisterPatchIndexLists(registry);
    QuadTreeNodeRenderer::RegisterPool(registry);
    // Makes repeated registration harmless: the start and stop pair is entered once.
    if (registry.Contains(&StartTerrainModule, &StopTerrainModule, &s_RegistrationMark))
        return;
    registry.Register(&StartTerrainModule, &StopTerrainModule, 0, &s_RegistrationMark);
}

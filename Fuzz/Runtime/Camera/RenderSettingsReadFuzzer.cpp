// Reads the input as the stored data of a scene's render settings in the kind its first byte picks
// (native, byte-swapped, or converting through the settings' own tree); what was read must write
// and read back to the same bytes. The same bytes are then read through the oldest layout, whose
// single ambient colour is "m_AmbientLight", as loading reads such a scene. After the load-time
// repair the fog, halo and reflection values lie in their ranges, and the probe, the fog factor
// and the light-model ambient can be computed from whatever was stored.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cmath>
#include <cstdint>

namespace
{
fuzz::StoredObjectReader<RenderSettings>* s_Reader = nullptr;
TypeTree* s_OldTree = nullptr;

void Check(RenderSettings& settings)
{
    settings.CheckConsistency();
    fuzz::Require(settings.GetDefaultReflectionResolution() >= 2);
    fuzz::Require(settings.GetReflectionBounces() >= 1 && settings.GetReflectionBounces() <= 5);
    // A stored NaN stays NaN; everything else is inside the range.
    const float density = settings.GetFogDensity();
    fuzz::Require(std::isnan(density) || (density >= 0.0f && density <= 1.0f));
    const float halo = settings.GetHaloStrength();
    fuzz::Require(std::isnan(halo) || (halo >= 0.0f && halo <= 1.0f));
    const float start = settings.GetLinearFogStart();
    fuzz::Require(std::isnan(start) || std::isnan(settings.GetLinearFogEnd()) ||
                  !(settings.GetLinearFogEnd() < start + 0.01f));
    settings.UpdateAmbientProbe();
    settings.CalcFogFactor(10.0f);
    settings.GetLightModelAmbient();
    settings.GetSpotCookie();
}

// The settings' tree as the first version stored it: the single ambient colour under its old name.
TypeTree OldestTree()
{
    RenderSettings& prototype =
        *static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &prototype, sizeof(RenderSettings));
    prototype.TransferGenerateTypeTree(build);
    DestroySingleObject(&prototype);
    tree.EditNode(tree.Root()).m_Version = 1;
    const TypeTreeIterator sky = tree.FindByPath(tree.Root(), "m_AmbientSkyColor");
    fuzz::Require(!sky.IsNull());
    tree.SetName(sky, "m_AmbientLight");
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<RenderSettings>();
    s_OldTree = new TypeTree(OldestTree());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderSettings* read = s_Reader->Read(data, size);
    if (read == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    Check(*read);

    RenderSettings& old =
        *static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::ReadStored(old, s_Reader->GetInput(), 2, *s_OldTree);
    fuzz::Require(old.GetAmbientMode() == 3);
    Check(old);
    DestroySingleObject(&old);
    return 0;
}

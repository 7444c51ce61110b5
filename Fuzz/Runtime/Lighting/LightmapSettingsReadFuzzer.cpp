// The first byte chooses the read (selector % 3): natively, byte-swapped, or converting through the
// class's own tree. The rest is the stored data of one lightmap settings object with its realtime-GI
// scene mapping. Afterwards every stored index of the mapping names an entry of its array, every
// lookup stays inside them, the object writes what it reads, and the mapping survives an append to
// itself and the removal of each of its scene ranges, as do the lightmaps theirs.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Camera/Renderers/RendererLightmaps.h"
#include "Runtime/Lighting/LightmapSettings.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<LightmapSettings>* s_Reader = nullptr;

void CheckLookups(const EnlightenSceneMapping& mapping)
{
    fuzz::Require(mapping.IsValid());
    const auto& renderers = mapping.GetRenderers();
    const auto& systems = mapping.GetSystems();
    const auto& lookup = mapping.GetRendererLookup();
    fuzz::Require(lookup.size() <= renderers.size());
    for (size_t i = 0; i < lookup.size(); ++i)
    {
        fuzz::Require(lookup[i].index >= 0 && size_t(lookup[i].index) < renderers.size());
        fuzz::Require(i == 0 || lookup[i - 1].instanceID < lookup[i].instanceID);
    }
    for (const EnlightenRendererInformation& renderer : renderers)
    {
        const int32_t id = renderer.renderer.GetInstanceID();
        const EnlightenRendererInformation* found = mapping.FindRendererInformation(id);
        fuzz::Require(found != nullptr && found->renderer.GetInstanceID() == id && found <= &renderer);
        (void)mapping.GetRendererInputSystemHash(id);
        (void)mapping.GetInstanceHash(id);
        (void)GetDynamicLightmapScaleOffset(nullptr, renderer);
        int32_t first = 0, x = 0, y = 0;
        if (mapping.FindTerrainChunks(id, first, &x, &y))
            fuzz::Require(first >= 0 && size_t(first) < systems.size() && x > 0 && y > 0);
    }
    for (int32_t i = -1; i <= int32_t(systems.size()); ++i)
    {
        const EnlightenRendererInformation* first = mapping.GetSystemFirstRenderer(i);
        fuzz::Require((first != nullptr) == (i >= 0 && size_t(i) < systems.size()));
        (void)mapping.GetSystemRendererCount(i);
    }
    for (const EnlightenSystemInformation& system : systems)
    {
        const int32_t index = mapping.FindSystemIndexByInputHash(system.inputSystemHash);
        fuzz::Require(index >= 0 && size_t(index) < systems.size());
        fuzz::Require(mapping.GetSystemAtlasByInputHash(system.inputSystemHash) != nullptr);
        int32_t x = 0, y = 0;
        (void)mapping.GetTerrainChunkCounts(system.inputSystemHash, x, y);
    }
    for (const EnlightenTerrainChunksInformation& terrain : mapping.GetTerrainChunks())
    {
        const int32_t id = renderers[systems[size_t(terrain.firstSystemId)].rendererIndex].renderer.GetInstanceID();
        GIScaleOffset st;
        for (int64_t j = 0; j < int64_t(terrain.numChunksInX) * terrain.numChunksInY; ++j)
            fuzz::Require(
                mapping.GetTerrainChunkScaleOffset(id, systems[size_t(terrain.firstSystemId + j)].inputSystemHash, st));
    }
    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    fuzz::Require(hashes.size() == systems.size());
    mapping.GetProbesetHashes(hashes);
    fuzz::Require(hashes.size() == mapping.GetProbesets().size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<LightmapSettings>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LightmapSettings* settings = s_Reader->Read(data, size);
    if (settings == nullptr)
        return 0;
    const size_t inputSize = s_Reader->GetInput().size();
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    fuzz::RequireFits(mapping.GetRenderers().size(), EnlightenRendererInformation::kMinimumStoredSize, inputSize);
    fuzz::RequireFits(mapping.GetSystems().size(), EnlightenSystemInformation::kMinimumStoredSize, inputSize);
    fuzz::RequireFits(settings->GetLightmaps().size(), LightmapData::kMinimumStoredSize, inputSize);
    s_Reader->RequireRewritesSame();

    settings->UpdateLightmapTextureIds();
    fuzz::Require(settings->GetLightmapTextureIds().size() == settings->GetLightmaps().size());
    (void)settings->GetLightmapDecodeValues();
    CheckLookups(mapping);

    // The mapping and the lightmaps joined to themselves as a second scene, then each scene cut out
    // again, first or last range first as the selector's next bit says.
    mapping.AdoptScene(1);
    mapping.AppendScene(2, mapping);
    CheckLookups(mapping);
    settings->AdoptLoadedScene(1);
    settings->AppendLightmaps(2, settings->GetLightmaps());
    const bool lastFirst = (data[0] & 4) != 0;
    while (!mapping.GetSceneRanges().empty())
    {
        const size_t before = mapping.GetSceneRanges().size();
        mapping.RemoveScene(lastFirst ? int32_t(before - 1) : 0);
        fuzz::Require(mapping.GetSceneRanges().size() < before);
        CheckLookups(mapping);
    }
    for (int32_t scene : {lastFirst ? 2 : 1, lastFirst ? 1 : 2})
        settings->RemoveSceneLightmaps(scene);
    fuzz::Require(settings->GetLightmapTextureIds().size() == settings->GetLightmaps().size());
    return 0;
}

#pragma once

#include "Runtime/Lighting/EnlightenSceneMapping.h"

// Helpers for the lightmap suites: hashes and consistent scene mappings.

namespace LightmapTesting
{
// A hash that differs for every seed.
inline Hash128 Hash(int seed)
{
    Hash128 hash;
    hash.u64[0] = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1;
    hash.u64[1] = uint64_t(seed);
    return hash;
}

// A consistent mapping of one scene: `systems` systems of `renderersEach` renderers each (renderer
// ids from firstID on, in entry order), spread in order over `atlases` atlases; hashes from seed.
inline EnlightenSceneMapping MakeMapping(int systems, int atlases, int renderersEach, int32_t firstID, int seed)
{
    EnlightenSceneMapping mapping;
    for (int i = 0; i < systems; ++i)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(i * renderersEach);
        system.rendererSize = uint32_t(renderersEach);
        system.atlasIndex = i * atlases / systems;
        system.inputSystemHash = Hash(seed * 1000 + i);
        system.radiositySystemHash = Hash(seed * 1000 + 500 + i);
        mapping.GetSystemsForWriting().push_back(system);
        for (int r = 0; r < renderersEach; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer.SetInstanceID(firstID + i * renderersEach + r);
            renderer.dynamicLightmapSTInSystem = {1.0f, 1.0f, 0.0f, 0.0f};
            renderer.systemId = i;
            renderer.instanceHash = Hash(seed * 1000 + 100 + i * renderersEach + r);
            mapping.GetRenderersForWriting().push_back(renderer);
        }
    }
    for (int a = 0; a < atlases; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = Hash(seed * 1000 + 900 + a);
        for (int i = systems - 1; i >= 0; --i)
        {
            if (i * atlases / systems == a)
                atlas.firstSystemId = i;
        }
        mapping.GetSystemAtlasesForWriting().push_back(atlas);
    }
    mapping.ValidateAndRebuild();
    return mapping;
}
} // namespace LightmapTesting

#pragma once

// What a draw reads of the lightmaps: the keywords and textures of a renderer's lightmap indices,
// the lightmaps' decode values, and the scale-offset vectors the batcher carries to the next draws.
// Shared by the forward and deferred loops. Main thread.

#include <cstdint>

class BaseRenderer;
class DrawBatcher;
class LightmapSettings;
struct ShaderPassContext;

// A renderer's two lightmap indices as the render loops store them: 0xFFFE and 0xFFFF are the
// markers of "no lightmap" (a realtime index has only 0xFFFF).
struct LightmapIndices
{
    uint16_t baked = 0xFFFF;
    uint16_t realtime = 0xFFFF;
};

// The lightmap keywords of the context for the indices, each group made exclusive:
// "DIRLIGHTMAP_OFF" for a renderer with neither lightmap, else "DIRLIGHTMAP_OFF", "_COMBINED" or
// "_SEPARATE" by the settings' lightmaps mode 0, 1 or 2; "LIGHTMAP_OFF" for a baked marker, else
// "LIGHTMAP_ON" with the device's "mirel_Lightmap" and "mirel_LightmapInd" from the baked index's
// pair; "DYNAMICLIGHTMAP_OFF" for a realtime marker, else "DYNAMICLIGHTMAP_ON" with
// "mirel_DynamicLightmap" from the realtime index's triple, "mirel_DynamicDirectionality" too in
// modes 1 and 2 and "mirel_DynamicNormal" in mode 2. An index past its list binds no texture (id
// 0); null settings have empty lists and the default mode 1.
void SetLightmapShaderState(const LightmapSettings* settings, LightmapIndices indices, ShaderPassContext& context);

// "mirel_Lightmap_HDR" and "mirel_DynamicLightmap_HDR" on the context's properties: the decode
// values of the baked and the realtime lightmaps (those of format 0 for the baked ones without
// settings).
void SetLightmapDecodeValues(const LightmapSettings* settings, ShaderPassContext& context);

// The lightmap scale-offset vectors ("mirel_LightmapST", "mirel_DynamicLightmapST") of the batcher's
// next draws, on its sheet and the device's built-in values: a renderer's own while it has a
// lightmap of either kind and is not statically batched (pending draws flushed first), else
// (1, 1, 0, 0), written again only when they are not already at it.
class LightmapScaleOffsetState
{
public:
    // Starts at (1, 1, 0, 0) for both.
    explicit LightmapScaleOffsetState(DrawBatcher& batcher);

    void Update(const BaseRenderer& renderer);

private:
    void Write(const float* bakedST, const float* realtimeST);

    DrawBatcher& m_Batcher;
    int32_t m_Baked;
    int32_t m_Realtime;
    bool m_AtDefault = true;
};

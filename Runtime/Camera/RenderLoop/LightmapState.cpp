/*
 * Turns a renderer's lightmap indices into shader state: keywords and decode vectors on the pass
 * context, texture ids and scale-offset vectors in the device's built-in values. The two free
 * functions remember nothing but looked-up names, so they write again on each call.
 * LightmapScaleOffsetState instead tracks whether the default vectors are in place, which lets a
 * run of renderers without lightmaps go by without a flush or a write. Its Update has to run
 * before the renderer's draw is added to the batcher.
 */
#include "Runtime/Camera/RenderLoop/LightmapState.h"

#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr uint16_t kFirstBakedMarker = 0xFFFE;
constexpr uint16_t kRealtimeMarker = 0xFFFF;
constexpr int32_t kDefaultLightmapsMode = 1;

// The built-in texture indices, looked up once.
struct LightmapTextureSlots
{
    int32_t lightmap = FindTextureParam("mirel_Lightmap");
    int32_t indirect = FindTextureParam("mirel_LightmapInd");
    int32_t dynamic = FindTextureParam("mirel_DynamicLightmap");
    int32_t directionality = FindTextureParam("mirel_DynamicDirectionality");
    int32_t normal = FindTextureParam("mirel_DynamicNormal");
};

// The lookup runs on the first call rather than at program start, and later calls reuse the same
// indices.
const LightmapTextureSlots& Slots()
{
    static const LightmapTextureSlots slots;
    return slots;
}

void SetBuiltinTexture(GfxDevice* device, int32_t slot, TextureId id)
{
    if (device == nullptr || slot < 0 || slot >= BuiltinShaderParamValues::kTexEnvCount)
        return;
    int32_t* entry = device->GetBuiltinParamValues().texEnvs[slot];
    entry[0] = int32_t(id);
    entry[1] = kTexDim2D;
}

// Switches the whole group off before switching one on, so exactly one stays enabled whatever an
// earlier draw left behind. The chosen keyword has to belong to the group, or the next call would
// not clear it.
void SetExclusive(ShaderKeywordSet& keywords, std::initializer_list<int32_t> group, int32_t chosen)
{
    for (int32_t keyword : group)
        keywords.Disable(keyword);
    keywords.Enable(chosen);
}

constexpr float kDefaultScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
} // namespace

void SetLightmapShaderState(const LightmapSettings* settings, LightmapIndices indices, ShaderPassContext& context)
{
    const int32_t mode = settings != nullptr ? settings->GetLightmapsMode() : kDefaultLightmapsMode;
    const bool baked = indices.baked < kFirstBakedMarker;
    const bool realtime = indices.realtime != kRealtimeMarker;
    ShaderKeywordSet& keywords = context.keywords;

    // Both kinds of lightmap share this one keyword. With mode 2, baked index 3 and realtime
    // 0xFFFF the result is the separate directional keyword, LIGHTMAP_ON and DYNAMICLIGHTMAP_OFF.
    int32_t directional = kShaderKeywordDirLightmapOff;
    if (baked || realtime)
        directional = mode == 2   ? kShaderKeywordDirLightmapSeparate
                      : mode == 1 ? kShaderKeywordDirLightmapCombined
                                  : kShaderKeywordDirLightmapOff;
    SetExclusive(keywords,
                 {kShaderKeywordDirLightmapOff, kShaderKeywordDirLightmapCombined, kShaderKeywordDirLightmapSeparate},
                 directional);

    GfxDevice* device = GetGfxDevicePtr();
    const LightmapTextureSlots& slots = Slots();
    SetExclusive(keywords, {kShaderKeywordLightmapOff, kShaderKeywordLightmapOn},
                 baked ? kShaderKeywordLightmapOn : kShaderKeywordLightmapOff);
    if (baked)
    {
        // The zero ids stand when the index is past the list, and they are still written, so that
        // the draw does not pick up an earlier renderer's textures. For a baked marker nothing is
        // written and the device keeps its old ids.
        LightmapTextureIds pair{0, 0};
        if (settings != nullptr && indices.baked < settings->GetLightmapTextureIds().size())
            pair = settings->GetLightmapTextureIds()[indices.baked];
        SetBuiltinTexture(device, slots.lightmap, pair.lightmap);
        SetBuiltinTexture(device, slots.indirect, pair.indirectLightmap);
    }

    SetExclusive(keywords, {kShaderKeywordDynamicLightmapOff, kShaderKeywordDynamicLightmapOn},
                 realtime ? kShaderKeywordDynamicLightmapOn : kShaderKeywordDynamicLightmapOff);
    if (realtime)
    {
        DynamicLightmapTextureIds triple{0, 0, 0};
        if (settings != nullptr && indices.realtime < settings->GetDynamicLightmapTextureIds().size())
            triple = settings->GetDynamicLightmapTextureIds()[indices.realtime];
        SetBuiltinTexture(device, slots.dynamic, triple.lightmap);
        if (mode == 1 || mode == 2)
            SetBuiltinTexture(device, slots.directionality, triple.directionality);
        if (mode == 2)
            SetBuiltinTexture(device, slots.normal, triple.normal);
    }
}

void SetLightmapDecodeValues(const LightmapSettings* settings, ShaderPassContext& context)
{
    static const int32_t s_Baked = GetPropertyID("mirel_Lightmap_HDR");
    static const int32_t s_Realtime = GetPropertyID("mirel_DynamicLightmap_HDR");
    const TextureDecodeValues baked =
        settings != nullptr ? settings->GetLightmapDecodeValues() : GetTextureDecodeValues(0, false);
    const TextureDecodeValues realtime = LightmapSettings::GetDynamicLightmapDecodeValues();
    const float bakedValues[4] = {baked.x, baked.y, baked.z, baked.w};
    const float realtimeValues[4] = {realtime.x, realtime.y, realtime.z, realtime.w};
    context.properties.SetVector(s_Baked, bakedValues, false);
    context.properties.SetVector(s_Realtime, realtimeValues, false);
}

LightmapScaleOffsetState::LightmapScaleOffsetState(DrawBatcher& batcher)
    : m_Batcher(batcher), m_Baked(GetPropertyID("mirel_LightmapST")),
      m_Realtime(GetPropertyID("mirel_DynamicLightmapST"))
{
    // m_AtDefault starts as true, so the vectors have to be written here to make that so; the
    // property ids Write uses are already set by the initialiser list.
    Write(kDefaultScaleOffset, kDefaultScaleOffset);
}

void LightmapScaleOffsetState::Update(const BaseRenderer& renderer)
{
    // The renderer answers -1 for 0xFFFF: read back as stored, both markers mean no lightmap.
    const bool lightmapped =
        renderer.GetStaticBatchKey() == 0 && (uint16_t(renderer.GetLightmapIndex(0)) < kFirstBakedMarker ||
                                              uint16_t(renderer.GetLightmapIndex(1)) < kFirstBakedMarker);
    if (lightmapped)
    {
        // The flush comes before the write so that draws already collected keep the vectors they
        // were added under. It is repeated for consecutive lightmapped renderers, as their vectors
        // are not compared.
        m_Batcher.Flush();
        Write(renderer.GetLightmapScaleOffset(0), renderer.GetLightmapScaleOffset(1));
    }
    else if (!m_AtDefault)
    {
        m_Batcher.Flush();
        Write(kDefaultScaleOffset, kDefaultScaleOffset);
    }
}

void LightmapScaleOffsetState::Write(const float* bakedST, const float* realtimeST)
{
    m_Batcher.SetVector(m_Baked, bakedST, false);
    m_Batcher.SetVector(m_Realtime, realtimeST, false);
    GfxDevice& device = GetGfxDevice();
    device.GetBuiltinParamValues().SetVector("mirel_LightmapST", bakedST);
    device.GetBuiltinParamValues().SetVector("mirel_DynamicLightmapST", realtimeST);
    // Compares addresses, not numbers, so the default has to be passed as kDefaultScaleOffset
    // itself. A renderer whose own vectors happen to be (1, 1, 0, 0) counts as changed, which
    // costs one more flush and write at the next renderer without a lightmap.
    m_AtDefault = bakedST == kDefaultScaleOffset && realtimeST == kDefaultScaleOffset;
}

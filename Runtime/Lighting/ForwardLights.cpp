/*
 * Builds the per-object light blocks of a forward render and turns them into shader constants and
 * keywords. BuildForwardObjectLights fills a block and AppendForwardObjectLights copies it into
 * the byte buffer, whose offset is the block's handle. The Setup functions later write a chosen
 * light's values into the device's builtin parameters and select its keyword. The active service
 * is a single file-level pointer, shared by all callers of its getter and setter.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstring>

namespace
{
const ForwardLightingService s_BuiltinService;
// Never null, since SetForwardLightingService puts the built-in table back when given null; the
// getter can therefore dereference it unchecked.
const ForwardLightingService* s_Service = &s_BuiltinService;

void SetVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    // A name without a builtin slot gives a negative index, and the write is skipped.
    const int32_t index = FindVectorParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

void ClearLightKeywords(ShaderKeywordSet& keywords)
{
    // Relies on the light-type keywords having consecutive bits from kShaderKeywordSpot to
    // kShaderKeywordPointCookie; one placed outside that range would stay enabled.
    for (int32_t bit = kShaderKeywordSpot; bit <= kShaderKeywordPointCookie; ++bit)
        keywords.Disable(bit);
}

void SetLightPositionAndColor(const ActiveLight& light, float fade, GfxDevice& device)
{
    const SharedLightData& data = *light.sharedData;
    if (data.m_Type == kLightDirectional)
    {
        // The negated forward points towards the light, and w 0 marks a direction: a light facing
        // (0, -1, 0) gives (0, 1, 0, 0). Other types store a position with w 1.
        const Vector3f forward = data.GetForward();
        SetVector(device, "_WorldSpaceLightPos0", -forward.x, -forward.y, -forward.z, 0);
    }
    else
    {
        const Vector3f position = data.GetPosition();
        SetVector(device, "_WorldSpaceLightPos0", position.x, position.y, position.z, 1);
    }
    const float* color = data.vertexLight.color;
    // Fade scales all four channels, alpha included.
    SetVector(device, "_LightColor0", color[0] * fade, color[1] * fade, color[2] * fade, color[3] * fade);
}
} // namespace

size_t AppendForwardObjectLights(ForwardLightBuffer& buffer, const ForwardObjectLights& fields,
                                 const ActiveLight* const* lightReferences)
{
    // Taken before the buffer grows, so it is where the new block starts. It stays valid when a
    // later append moves the storage, which a pointer would not.
    const size_t offset = buffer.size();
    const size_t referenceCount = size_t(fields.pixelLightCount) + size_t(fields.vertexLightCount);
    // With 2 pixel lights and 1 vertex light, 3 pointers follow the block, 24 bytes where pointers
    // are 8 bytes wide. lightReferences must hold that many and may be null only when both counts
    // are 0.
    const size_t referenceBytes = referenceCount * sizeof(const ActiveLight*);
    buffer.resize_uninitialized(offset + sizeof(ForwardObjectLights) + referenceBytes, true);
    std::memcpy(buffer.data() + offset, &fields, sizeof(ForwardObjectLights));
    if (referenceBytes != 0)
        std::memcpy(buffer.data() + offset + sizeof(ForwardObjectLights), lightReferences, referenceBytes);
    return offset;
}

size_t BuildForwardObjectLights(ForwardLightBuffer& buffer, const ObjectLightEntry* /*list*/, int32_t /*count*/,
                                const ActiveLights& lights, const VisibleNode& node,
                                const ForwardLightSettings& settings)
{
    ForwardObjectLights block{};
    // The block starts zeroed, so both light counts are 0 and the append below can pass null
    // references. The vertex-lit path keeps the zero ambient and the null main light.
    block.mainLight = nullptr;
    block.pixelLightFade = 1.0f;
    block.vertexLightFade = 1.0f;
    if ((settings.flags & ForwardLightSettings::kVertexLit) == 0)
    {
        block.ambientSH = settings.ambient;
        // A node without a renderer is treated as being on layer 0.
        const int32_t layer = node.renderer != nullptr ? node.renderer->GetLayer() : 0;
        if (lights.hasMainLight && !lights.lights.empty())
        {
            const ActiveLight& main = lights.lights[0];
            // Masking with 31 keeps the shift within the 32 bits: layer 5 tests bit value 32. The
            // block stores the address of the list's entry, so the list must stay in place while
            // the block is used.
            if ((main.cullingMask & (1u << (uint32_t(layer) & 31u))) != 0 && main.hasCookie == 0)
                block.mainLight = &main;
        }
    }
    return AppendForwardObjectLights(buffer, block, nullptr);
}

void SetForwardLightingService(const ForwardLightingService* service)
{
    s_Service = service != nullptr ? service : &s_BuiltinService;
}

const ForwardLightingService& GetForwardLightingService()
{
    return *s_Service;
}

void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords)
{
    // Cleared first so that a keyword left by the previous light cannot remain beside the new one.
    // A spot light gets the same keyword with or without a cookie, and a type outside the three
    // cases gets none.
    ClearLightKeywords(keywords);
    const bool cookie = light.hasCookie != 0;
    switch (light.sharedData->m_Type)
    {
    case kLightSpot:
        keywords.Enable(kShaderKeywordSpot);
        break;
    case kLightDirectional:
        keywords.Enable(cookie ? kShaderKeywordDirectionalCookie : kShaderKeywordDirectional);
        break;
    case kLightPoint:
        keywords.Enable(cookie ? kShaderKeywordPointCookie : kShaderKeywordPoint);
        break;
    default:
        break;
    }
}

void SetupForwardBaseLights(const ForwardObjectLights& block, GfxDevice& device, ShaderKeywordSet& keywords)
{
    // No per-vertex lights are chosen yet.
    keywords.Disable(kShaderKeywordVertexLightOn);
    if (block.mainLight != nullptr)
    {
        SetLightPositionAndColor(*block.mainLight, 1.0f, device);
        SetLightKeywords(*block.mainLight, keywords);
    }
    else
        SetVector(device, "_LightColor0", 0, 0, 0, 0);
}

void SetupForwardAddLight(const ActiveLight& light, float fade, GfxDevice& device, ShaderKeywordSet& keywords)
{
    SetLightPositionAndColor(light, fade, device);
    SetLightKeywords(light, keywords);
}

void SetupNoLights(GfxDevice& device, ShaderKeywordSet& keywords)
{
    SetVector(device, "_LightColor0", 0, 0, 0, 0);
    SetVertexLightsOff(device, keywords);
}

void SetVertexLightsOff(GfxDevice& device, ShaderKeywordSet& keywords)
{
    static const char* const kColors[8] = {"mirel_LightColor0", "mirel_LightColor1", "mirel_LightColor2",
                                           "mirel_LightColor3", "mirel_LightColor4", "mirel_LightColor5",
                                           "mirel_LightColor6", "mirel_LightColor7"};
    static const char* const kPositions[8] = {"mirel_LightPosition0", "mirel_LightPosition1", "mirel_LightPosition2",
                                              "mirel_LightPosition3", "mirel_LightPosition4", "mirel_LightPosition5",
                                              "mirel_LightPosition6", "mirel_LightPosition7"};
    for (int32_t i = 0; i < 8; ++i)
    {
        SetVector(device, kColors[i], 0, 0, 0, 0);
        SetVector(device, kPositions[i], 0, 0, 1, 0);
    }
    SetVector(device, "mirel_VertexLightParams", 0, 0, 1, 0);
    // This clears the light-type keywords too, so a caller that wants one must set it after this
    // call.
    ClearLightKeywords(keywords);
    keywords.Disable(kShaderKeywordVertexLightOn);
}

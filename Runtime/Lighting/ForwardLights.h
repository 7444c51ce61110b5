#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/SphericalHarmonics.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
class ShaderKeywordSet;
struct ActiveLight;
struct ActiveLights;
struct ObjectLightEntry;
struct VisibleNode;

// The lights of one object in a forward render: the ambient term, the main directional light of
// the base pass, then the references of the additional per-pixel lights followed by those of the
// per-vertex lights, right after the block in its buffer. The blocks of a whole list live in one
// growing byte buffer and are addressed by offset, since the buffer moves as it grows.
struct ForwardObjectLights
{
    SphericalHarmonicsL2 ambientSH;
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    // Fade of the last per-pixel light; unless it is 1 the first vertex light is weighted by one
    // minus it.
    float pixelLightFade;
    float vertexLightFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetPixelLights() const { return GetLights(); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
};

using ForwardLightBuffer = dynamic_array<uint8_t>;

inline const ForwardObjectLights& GetForwardObjectLights(const ForwardLightBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardObjectLights*>(buffer.data() + offset);
}

// What the forward loop hands the light assignment for one object.
struct ForwardLightSettings
{
    // Bits of flags.
    static constexpr uint8_t kLightmapped = 1;
    static constexpr uint8_t kVertexLit = 2;
    static constexpr uint8_t kNoAdditionalPixelLights = 4;

    uint8_t flags = 0;
    // The quality level's pixel light count; 0 on the vertex-lit path.
    int32_t pixelLightQuota = 0;
    SphericalHarmonicsL2 ambient;
};

// Appends one block for the object and answers its offset. Today the block holds the main
// directional light (the camera's first directional record, when the object's layer is in its
// culling mask and it has no cookie) and the settings' ambient; in vertex-lit mode neither (a zero
// ambient). No additional per-pixel or per-vertex lights are chosen yet.
size_t BuildForwardObjectLights(ForwardLightBuffer& buffer, const ObjectLightEntry* list, int32_t count,
                                const ActiveLights& lights, const VisibleNode& node,
                                const ForwardLightSettings& settings);

// Appends a block of the given fields and light references (pixel lights, then vertex lights);
// answers its offset. For light assignments that choose their own lights.
size_t AppendForwardObjectLights(ForwardLightBuffer& buffer, const ForwardObjectLights& fields,
                                 const ActiveLight* const* lightReferences);

// The light assignment the forward loop calls, replaceable as a whole (a test puts additional
// lights and shadowed lights in front of the loop this way). Null members take the built-in
// behaviour.
struct ForwardLightingService
{
    size_t (*computeForwardLights)(ForwardLightBuffer& buffer, const ObjectLightEntry* list, int32_t count,
                                   const ActiveLights& lights, const VisibleNode& node,
                                   const ForwardLightSettings& settings) = nullptr;
    // Whether the camera's opaque forward lists may use shadows. Built in: never, until shadow
    // maps are made.
    bool (*shadowsAllowed)() = nullptr;
    // Renders the shadow map of a shadowed light before any object is drawn; answers whether a
    // shadow map was made. Built in: none.
    bool (*renderShadowMap)(const ActiveLight& light) = nullptr;
};
// Null restores the built-in service. The table must outlive its use.
void SetForwardLightingService(const ForwardLightingService* service);
const ForwardLightingService& GetForwardLightingService();

// The light-type keywords of a pass ("SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT",
// "POINT_COOKIE"): all cleared, then the one of the light.
void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords);
// The base pass's constants: the per-vertex lights (none yet: vertex lighting off), and with a
// main light "_WorldSpaceLightPos0" towards it, "_LightColor0" its colour and its keyword; without
// one a black "_LightColor0".
void SetupForwardBaseLights(const ForwardObjectLights& block, GfxDevice& device, ShaderKeywordSet& keywords);
// One additional per-pixel light's constants: "_WorldSpaceLightPos0" (towards a directional
// light, else its position with w 1), its colour times fade in "_LightColor0", its keyword.
void SetupForwardAddLight(const ActiveLight& light, float fade, GfxDevice& device, ShaderKeywordSet& keywords);
// A pass without lights: black "_LightColor0", the light keywords cleared, vertex lights off.
void SetupNoLights(GfxDevice& device, ShaderKeywordSet& keywords);
// The eight vertex-light slots black with positions (0, 0, 1, 0), "mirel_VertexLightParams"
// (0, 0, 1, 0), the light keywords and "VERTEXLIGHT_ON" cleared.
void SetVertexLightsOff(GfxDevice& device, ShaderKeywordSet& keywords);

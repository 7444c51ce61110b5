#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"

#include <cstddef>
#include <cstdint>

// The lights of each object in a forward render, and the light constants and keywords its passes set.

class CullResults;
class GfxDevice;
class RenderTexture;
class ShadowMapJobHeader;
class ShaderKeywordSet;
class ShaderPropertySheet;
class SharedLightData;
struct RectInt;
struct ShaderPassContext;
struct VertexLightParameters;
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
    // The current light probes have cells to blend between, and have positions.
    static constexpr uint8_t kProbesHaveCells = 8;
    static constexpr uint8_t kProbesHavePositions = 16;

    uint8_t flags = 0;
    // The quality level's pixel light count; 0 on the vertex-lit path.
    int32_t pixelLightQuota = 0;
    SphericalHarmonicsL2 ambient;
};

// Appends one block for the object and answers its offset. list holds the lights that reach the
// object, most important first (indices into lights). The block gets the main directional light,
// the per-pixel lights up to the quota (render mode 1 ones always), up to four per-vertex lights,
// and the rest folded into the ambient harmonics; a fade softens the last per-pixel and the last
// per-vertex light where the next light is almost as important, and the last per-pixel light is
// handed on to the vertex lights (or the harmonics) by one minus its fade. Lightmapped objects drop
// what is neither main nor per-pixel. Vertex-lit mode takes the first eight lights and a zero
// ambient. Off-screen records are left out (but in vertex-lit mode) when the node says its list
// holds some. Makes no heap allocation once the buffer has grown, for lists up to 64 lights.
size_t BuildForwardObjectLights(ForwardLightBuffer& buffer, const ObjectLightEntry* list, int32_t count,
                                const ActiveLights& lights, const VisibleNode& node,
                                const ForwardLightSettings& settings);

// Adds one light to an object's harmonics with a weight: a directional light from its direction,
// a spot or point light from the object's centre towards it (no direction when it sits at the
// centre), attenuated by the larger of its distance and the object's extent; the cone plays no
// part.
void AddLightToSH(const VisibleNode& node, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// Appends a block of the given fields and light references (pixel lights, then vertex lights);
// answers its offset. For light assignments that choose their own lights.
size_t AppendForwardObjectLights(ForwardLightBuffer& buffer, const ForwardObjectLights& fields,
                                 const ActiveLight* const* lightReferences);

// One shadowed light's shadow map as the forward loop asks for it: the light, the cull it belongs
// to, its receivers' bounds and the pass context (whose keywords are those for drawing maps); the
// answer is the map, its world-to-shadow matrix and the job (held: the loop releases it), which
// keeps the cascade data.
struct ForwardShadowMapRequest
{
    const ActiveLight* light = nullptr;
    const CullResults* cullResults = nullptr;
    BoundsMinMax receiverBounds;
    ShaderPassContext* context = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f worldToShadow = Matrix4x4f::Identity();
    ShadowMapJobHeader* job = nullptr;
};

// The light assignment the forward loop calls, replaceable as a whole (a test puts additional
// lights and shadowed lights in front of the loop this way). Null members take the built-in
// behaviour.
struct ForwardLightingService
{
    size_t (*computeForwardLights)(ForwardLightBuffer& buffer, const ObjectLightEntry* list, int32_t count,
                                   const ActiveLights& lights, const VisibleNode& node,
                                   const ForwardLightSettings& settings) = nullptr;
    // Whether the camera's opaque forward lists may use shadows. Built in: the camera allows
    // screen-space shadows (Camera::CanUseScreenSpaceShadows).
    bool (*shadowsAllowed)() = nullptr;
    // Renders the shadow map of a shadowed light before any object is drawn; answers whether a
    // shadow map was made. Built in: the light's shadow map job, rendered (RenderLightShadowMap).
    bool (*renderShadowMap)(ForwardShadowMapRequest& request) = nullptr;
};
// Null restores the built-in service. The table must outlive its use.
void SetForwardLightingService(const ForwardLightingService* service);
const ForwardLightingService& GetForwardLightingService();

// The light-type keywords of a pass ("SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT",
// "POINT_COOKIE"): all cleared, then the one of the light.
void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords);
// The light's world-to-light-texture matrix: spot lights project over their cone, directional
// cookies tile by the cookie size, point lights scale by the range. Answers false and leaves out
// unwritten for a directional light without cookie and for other types.
bool ComputeLightMatrix(const ActiveLight& light, Matrix4x4f& out);
// "_LightColor0" the light's colour times fade; "_LightTexture0" its cookie, else for a spot light
// the render settings' spot cookie and for a point light the attenuation ramp, on properties. Left
// unchanged when there is no texture (also when the cookie no longer resolves).
void SetLightColorAndCookie(const ActiveLight& light, float fade, GfxDevice& device, ShaderPropertySheet& properties);
// One additional per-pixel light's constants: "_WorldSpaceLightPos0" (towards a directional
// light, else its position with w 1), "_LightMatrix0", its keyword, colour and texture.
void SetupForwardAddLight(const ActiveLight& light, float fade, GfxDevice& device, ShaderPassContext& context);
// The base pass's constants: the four per-vertex lights ("mirel_4LightPos*", "mirel_4LightAtten0",
// "mirel_LightColor0-3" and "VERTEXLIGHT_ON"; with none only the keyword is cleared), and the main
// light as an additional light of fade 1; without one a black "_LightColor0".
void SetupForwardBaseLights(const ForwardObjectLights& block, GfxDevice& device, ShaderPassContext& context);
// A vertex-lit pass: the first eight of the lights, colours scaled by their fades.
void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights, GfxDevice& device,
                          ShaderKeywordSet& keywords);
// The eight vertex-light slots in view space from count records (a count past 8 is taken as 8):
// unused slots black with positions (0, 0, 1, 0), "mirel_VertexLightParams" (count, 0, 1, 0), and
// "SPOT" or "POINT" when such a light is among them, the other light keywords cleared.
void SetVertexLightConstants(int32_t count, const VertexLightParameters* records, GfxDevice& device,
                             ShaderKeywordSet& keywords);
// A pass without lights: black "_LightColor0", no vertex lights, "VERTEXLIGHT_ON" cleared.
void SetupNoLights(GfxDevice& device, ShaderKeywordSet& keywords);

// Bit of SetLightScissorRect's flags: the rectangle is not offset by the viewport's origin.
constexpr uint32_t kLightScissorNoViewportOffset = 1;
// Scissors to a light's screen rectangle (viewport units) on the viewport (pixels), rounded to
// whole pixels. A light without a rectangle (width or height not above 0: its extent on screen is
// not known) scissors to the whole viewport.
void SetLightScissorRect(const float rect[4], const RectInt& viewport, uint32_t flags, GfxDevice& device);
// Scissor on with the rectangle, or off.
void SetScissorState(bool enable, const RectInt& rect, GfxDevice& device);

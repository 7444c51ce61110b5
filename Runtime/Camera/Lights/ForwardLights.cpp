/*
 * Chooses how each light reaches an object in forward rendering and turns the choice into shader
 * state. BuildForwardObjectLights walks a node's scored light list, splits it into a main light,
 * per-pixel lights, per-vertex lights and spherical harmonics, and packs the result into a byte
 * buffer as a header followed by light pointers. The setup functions later read such a block and
 * write the device's built-in constants, the keywords and the property sheet. Blocks point at the
 * ActiveLight records without copying them, so those records must stay in place until the blocks
 * have been used.
 */
#include "Runtime/Camera/Lights/ForwardLights.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ObjectLightLists.h"
#include "Runtime/Camera/Lights/RendererProbes.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The service in use is never null: it starts as the built-in one, and SetForwardLightingService
// puts that back when given null.
const ForwardLightingService s_BuiltinService;
const ForwardLightingService* s_Service = &s_BuiltinService;

// Walks the keyword numbers from spot to point cookie, so the light-type keywords must stay
// contiguous and in that span. A keyword added outside it would stay on from one light to the
// next.
void ClearLightKeywords(ShaderKeywordSet& keywords)
{
    for (int32_t bit = kShaderKeywordSpot; bit <= kShaderKeywordPointCookie; ++bit)
        keywords.Disable(bit);
}

// The smallest cookie size a directional cookie's tiling divides by: validation lets the size be 0.
constexpr float kMinCookieSize = 1e-4f;
// Ranked lists up to this length are filtered on the stack.
constexpr int32_t kStackListCapacity = 64;

int32_t VectorIndex(const char* name)
{
    return FindVectorParam(name);
}

// A negative index means the constant has no built-in slot; the write is then skipped, so callers
// need not test each index.
void SetVectorAt(GfxDevice& device, int32_t index, float x, float y, float z, float w)
{
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

// The built-in slots of the lights' constants, looked up once.
struct LightParamSlots
{
    // These four arrays serve the eight lights of the vertex-lit path. The first four lightColor
    // slots also carry the colours of the base pass's four vertex lights, so the two paths
    // overwrite each other there.
    int32_t lightColor[8];
    int32_t lightPosition[8];
    int32_t spotDirection[8];
    int32_t lightAtten[8];
    int32_t vertexLightParams;
    int32_t worldSpaceLightPos0;
    int32_t lightColor0;
    int32_t fourLightPosX;
    int32_t fourLightPosY;
    int32_t fourLightPosZ;
    int32_t fourLightAtten;
    int32_t lightMatrix0;
    int32_t viewMatrix;

    LightParamSlots()
    {
        // The longest name built here has 20 characters and a terminator, so 32 bytes hold each of
        // them.
        char name[32];
        for (int32_t i = 0; i < 8; ++i)
        {
            std::snprintf(name, sizeof(name), "mirel_LightColor%d", int(i));
            lightColor[i] = VectorIndex(name);
            std::snprintf(name, sizeof(name), "mirel_LightPosition%d", int(i));
            lightPosition[i] = VectorIndex(name);
            std::snprintf(name, sizeof(name), "mirel_SpotDirection%d", int(i));
            spotDirection[i] = VectorIndex(name);
            std::snprintf(name, sizeof(name), "mirel_LightAtten%d", int(i));
            lightAtten[i] = VectorIndex(name);
        }
        vertexLightParams = VectorIndex("mirel_VertexLightParams");
        worldSpaceLightPos0 = VectorIndex("_WorldSpaceLightPos0");
        lightColor0 = VectorIndex("_LightColor0");
        fourLightPosX = VectorIndex("mirel_4LightPosX0");
        fourLightPosY = VectorIndex("mirel_4LightPosY0");
        fourLightPosZ = VectorIndex("mirel_4LightPosZ0");
        fourLightAtten = VectorIndex("mirel_4LightAtten0");
        lightMatrix0 = FindMatrixParam("_LightMatrix0");
        viewMatrix = FindMatrixParam("mirel_MatrixV");
    }
};

const LightParamSlots& Slots()
{
    // Built on the first call instead of at program start, so the name lookups wait until
    // something needs the slots.
    static const LightParamSlots s_Slots;
    return s_Slots;
}

int32_t LightTexturePropertyID()
{
    static const int32_t s_ID = GetPropertyID("_LightTexture0");
    return s_ID;
}

// Gives null for an unset reference, an ID that resolves to nothing, or an object that is not a
// texture. SetLightColorAndCookie then leaves the texture property as it was.
Texture* ResolveLightCookie(const SharedLightData& data)
{
    if (data.m_Cookie.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(data.m_Cookie.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

// The light's direction (towards a directional light, w 0) or position (w 1) and its matrix: the
// part an additional light and the main light share.
void SetLightPositionAndMatrix(const ActiveLight& light, GfxDevice& device)
{
    const SharedLightData& data = *light.sharedData;
    const LightParamSlots& slots = Slots();
    if (data.m_Type == kLightDirectional)
    {
        const Vector3f forward = data.GetForward();
        SetVectorAt(device, slots.worldSpaceLightPos0, -forward.x, -forward.y, -forward.z, 0);
    }
    else
    {
        const Vector3f position = data.GetPosition();
        SetVectorAt(device, slots.worldSpaceLightPos0, position.x, position.y, position.z, 1);
    }
    if (slots.lightMatrix0 >= 0)
    {
        Matrix4x4f matrix;
        // A directional light without a cookie has no matrix; the slot then keeps its previous
        // content.
        if (ComputeLightMatrix(light, matrix))
            device.GetBuiltinParamValues().Matrix(slots.lightMatrix0) = matrix;
    }
}

// Whether probes light the renderer: the settings' flags say what the current probes hold.
bool ForwardRendererUsesLightProbes(const BaseRenderer& renderer, uint8_t flags)
{
    return RendererUsesLightProbes(renderer, (flags & ForwardLightSettings::kProbesHaveCells) != 0,
                                   (flags & ForwardLightSettings::kProbesHavePositions) != 0);
}

// Expects scores in descending order and tells where the current one lies between its neighbours:
// 10, 6, 2 gives 4 / 8.001, about 0.5. The closer the light is to being overtaken by the next one,
// the nearer the result is to 0. The 0.001 keeps the divisor above zero when the scores are equal.
float FadeBetween(float previous, float current, float next)
{
    const float fade = (current - next) / (previous - next + 0.001f);
    return std::clamp(fade, 0.0f, 1.0f);
}
} // namespace

// Appends a finished block and returns its byte offset instead of a pointer, because a later
// append may move the buffer's storage. The references must hold the pixel lights first and then
// the vertex lights, as many as the two counts say; they may be null when both counts are 0.
size_t AppendForwardObjectLights(ForwardLightBuffer& buffer, const ForwardObjectLights& fields,
                                 const ActiveLight* const* lightReferences)
{
    const size_t offset = buffer.size();
    const size_t referenceCount = size_t(fields.pixelLightCount) + size_t(fields.vertexLightCount);
    const size_t referenceBytes = referenceCount * sizeof(const ActiveLight*);
    buffer.resize_uninitialized(offset + sizeof(ForwardObjectLights) + referenceBytes, true);
    std::memcpy(buffer.data() + offset, &fields, sizeof(ForwardObjectLights));
    if (referenceBytes != 0)
        std::memcpy(buffer.data() + offset + sizeof(ForwardObjectLights), lightReferences, referenceBytes);
    return offset;
}

// Folds a light into the harmonics as if it were directional, seen from the centre of the node's
// bounds. The weight lets a light that is partly drawn per pixel add just the remainder here.
void AddLightToSH(const VisibleNode& node, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBAf color = light.linearColor;
    if (light.m_Type == kLightDirectional)
        direction = -light.GetForward();
    else
    {
        const AABB& bounds = node.transformInfo.worldAABB;
        const Vector3f delta = light.GetPosition() - bounds.m_Center;
        const float squaredLength = Dot(delta, delta);
        const float length = std::sqrt(squaredLength);
        // A light sitting on the centre has no direction, so a zero vector is used instead of
        // dividing by a length near zero.
        direction = length > 1e-5f ? delta * (1.0f / length) : Vector3f(0, 0, 0);
        const float extentSquared = Dot(bounds.m_Extent, bounds.m_Extent);
        const float rangeSquared = light.m_Range * light.m_Range;
        // The distance is taken as no less than the length of the bounds' extent, so a light
        // inside a large object does not light all of it at close-up strength.
        float attenuation = LightImportanceAttenuation(std::max(squaredLength, extentSquared), light.m_Range);
        // An object larger than the light's range is dimmed further, since the light reaches just
        // part of it: extent (6, 8, 0) squares to 100, range 5 to 25, and the attenuation is cut
        // to a quarter.
        if (extentSquared > rangeSquared)
            attenuation *= rangeSquared / extentSquared;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a * attenuation);
    }
    sh.AddDirectionalLight(direction,
                           ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
}

// Builds one node's block and returns its offset in the buffer. The list must be sorted by falling
// score, because the order decides who gets the pixel slots and the fades compare neighbouring
// scores. A null list or a negative count is handled as an empty list, which still yields a valid
// block with no references.
size_t BuildForwardObjectLights(ForwardLightBuffer& buffer, const ObjectLightEntry* list, int32_t count,
                                const ActiveLights& lights, const VisibleNode& node,
                                const ForwardLightSettings& settings)
{
    if (list == nullptr || count < 0)
        count = 0;
    const uint8_t flags = settings.flags;
    const bool vertexLit = (flags & ForwardLightSettings::kVertexLit) != 0;
    const bool lightmapped = (flags & ForwardLightSettings::kLightmapped) != 0;
    const int32_t layer = node.renderer != nullptr ? node.renderer->GetLayer() : 0;
    const bool usesProbes = node.renderer != nullptr && ForwardRendererUsesLightProbes(*node.renderer, flags);
    const ActiveLight* records = lights.lights.data();

    // Off-screen records leave the list (order kept) when the node's list holds some.
    ObjectLightEntry stackList[kStackListCapacity];
    // Set only for lists too long for the stack array and released near the end, so a return added
    // in between would leak it.
    ObjectLightEntry* heapList = nullptr;
    const ObjectLightEntry* entries = list;
    if (!vertexLit && node.hasAdditionalLights && count > 0)
    {
        ObjectLightEntry* filtered = stackList;
        if (count > kStackListCapacity)
            filtered = heapList =
                static_cast<ObjectLightEntry*>(MIREL_MALLOC(kMemTempAlloc, sizeof(ObjectLightEntry) * size_t(count)));
        int32_t kept = 0;
        for (int32_t j = 0; j < count; ++j)
            if (records[list[j].lightIndex].offScreen == 0)
                filtered[kept++] = list[j];
        entries = filtered;
        count = kept;
    }

    // The block is written in place: room for every reference the selection can make (each entry
    // once, plus the handed-on light).
    const size_t offset = buffer.size();
    const size_t headerEnd = offset + sizeof(ForwardObjectLights);
    // Reserves for the worst case up front, so that the pointer taken below stays valid while the
    // lights are sorted out. Nothing may append to this buffer until the final trim.
    buffer.resize_uninitialized(headerEnd + (size_t(count) + 1) * sizeof(const ActiveLight*), true);
    ForwardObjectLights block{};
    block.mainLight = nullptr;
    block.pixelLightFade = 1.0f;
    block.vertexLightFade = 1.0f;
    const ActiveLight** references = reinterpret_cast<const ActiveLight**>(buffer.data() + headerEnd);

    if (vertexLit)
    {
        // The vertex-lit path takes the first eight entries as they come, with no main light,
        // harmonics or fades.
        const int32_t n = std::min(count, 8);
        for (int32_t i = 0; i < n; ++i)
            references[i] = &records[list[i].lightIndex];
        block.vertexLightCount = n;
    }
    else
    {
        if (lights.hasMainLight && !lights.lights.empty())
        {
            const ActiveLight& main = records[0];
            // Record 0 is the candidate for the main light. It is turned down when its culling
            // mask leaves out the node's layer, when it has a cookie, or when the renderer uses
            // probes and the light's lightmapState is 1.
            if ((main.cullingMask & (1u << (uint32_t(layer) & 31u))) != 0 && main.hasCookie == 0 &&
                !(usesProbes && main.lightmapState == 1))
                block.mainLight = &main;
        }
        // The settings' ambient is the starting point only without probes; a probe-lit renderer
        // gets its probe harmonics added at the end instead.
        if (!usesProbes)
            block.ambientSH = settings.ambient;

        const int32_t quota = settings.pixelLightQuota;
        const bool noPixelLights = (flags & ForwardLightSettings::kNoAdditionalPixelLights) != 0;
        // At most four per-vertex lights, plus one place for the handed-on light.
        const ActiveLight* vertexLights[5];
        int32_t pixelCount = 0;
        int32_t vertexCount = 0;
        // Stays -1 when no light fills the quota by rank, and the pixel fade is then left at 1.
        int32_t quotaEntry = -1;
        for (int32_t j = 0; j < count; ++j)
        {
            const ActiveLight& light = records[entries[j].lightIndex];
            const int32_t mode = light.renderMode;
            const bool directional = light.type == kLightDirectional;
            const bool realtimeOnLightmapped = lightmapped && light.lightmapState == 0;
            if (!realtimeOnLightmapped && entries[j].lightIndex == 0 && block.mainLight != nullptr)
                continue;
            // With the main slot still free, the first suitable directional light in the list
            // takes it and uses up none of the quota.
            if (block.mainLight == nullptr && mode != kLightRenderModeNotImportant && directional &&
                !realtimeOnLightmapped && light.hasCookie == 0)
            {
                block.mainLight = &light;
                continue;
            }
            // Mode 1 gets a pixel slot even when the quota is full, and it counts towards the
            // quota. With quota 2 and point lights in the order ordinary, mode 1, ordinary, the
            // first two go per pixel and the third has to go elsewhere.
            if (!noPixelLights && (mode == 1 || (mode != kLightRenderModeNotImportant && pixelCount < quota)))
            {
                references[pixelCount++] = &light;
                // Remembers the ranked light that took the last quota slot: it is the one to lose
                // its place when scores shift, so it is the one to fade. A mode 1 light cannot be
                // pushed out and needs no fade.
                if (pixelCount == quota && mode != 1)
                    quotaEntry = j;
            }
            else if (lightmapped)
                continue;
            else if (directional || vertexCount > 3)
                AddLightToSH(node, *light.sharedData, block.ambientSH, 1.0f);
            else
                vertexLights[vertexCount++] = &light;
        }

        int32_t last = pixelCount + vertexCount - 1;
        const int32_t d = quotaEntry;
        // The fade needs a neighbour on each side. A gap of 1000 or more between them leaves the
        // light at full strength: scores 5000, 3, 1 give no fade.
        if (d >= 1 && d < count - 1 && entries[d - 1].score - entries[d + 1].score < 1000.0f)
        {
            const float fade = FadeBetween(entries[d - 1].score, entries[d].score, entries[d + 1].score);
            block.pixelLightFade = fade;
            if (!lightmapped)
            {
                const ActiveLight& handed = records[entries[d].lightIndex];
                // What the pixel pass loses through the fade is given back in a cheaper form, so
                // the total brightness stays about level. At fade 0.75 a directional light adds a
                // quarter of itself to the harmonics.
                if (handed.type == kLightDirectional)
                    AddLightToSH(node, *handed.sharedData, block.ambientSH, 1.0f - fade);
                else
                {
                    // Frees slot 0, which SetupForwardBaseLights weights by one minus
                    // pixelLightFade. The loop runs downwards so that no entry is overwritten
                    // before it is moved; with four lights present, the fourth is replaced by the
                    // third.
                    for (int32_t i = std::min(vertexCount, 3); i > 0; --i)
                        vertexLights[i] = vertexLights[i - 1];
                    vertexLights[0] = references[pixelCount - 1];
                    if (vertexCount == 4)
                        last = pixelCount + vertexCount - 2;
                    else
                        ++vertexCount;
                }
            }
        }
        if (vertexCount >= 1)
        {
            block.vertexLightFade = 1.0f;
            const int32_t k = last;
            if (k >= 1 && k < count - 1 && entries[k - 1].score - entries[k + 1].score < 1000.0f)
                block.vertexLightFade = FadeBetween(entries[k - 1].score, entries[k].score, entries[k + 1].score);
        }
        // Copied only now because the vertex references start right after the last pixel
        // reference, and the number of pixel lights was not final before.
        for (int32_t i = 0; i < vertexCount; ++i)
            references[pixelCount + i] = vertexLights[i];
        block.pixelLightCount = pixelCount;
        block.vertexLightCount = vertexCount;

        if (usesProbes)
        {
            SphericalHarmonicsL2 probes;
            if (GetRendererLightProbeSH(*node.renderer, node.transformInfo.worldAABB, probes))
                block.ambientSH.Add(probes);
        }
    }

    if (heapList != nullptr)
        MIREL_FREE(kMemTempAlloc, heapList);
    // The header is written last, once its counts, fades and harmonics are final.
    std::memcpy(buffer.data() + offset, &block, sizeof(block));
    // Gives back the unused reservation so that the next block follows directly: six entries
    // reserve seven references, and two pixel lights plus one vertex light keep three.
    buffer.resize_uninitialized(headerEnd +
                                size_t(block.pixelLightCount + block.vertexLightCount) * sizeof(const ActiveLight*));
    return offset;
}

// Stores just the pointer, so a service passed in must outlive its use here. Null restores the
// built-in one.
void SetForwardLightingService(const ForwardLightingService* service)
{
    s_Service = service != nullptr ? service : &s_BuiltinService;
}

const ForwardLightingService& GetForwardLightingService()
{
    return *s_Service;
}

// Clears before enabling, so the set holds one light-type keyword at most, whatever the previous
// light was. A spot light uses the same keyword with and without a cookie.
void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords)
{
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

// Builds the world-to-light matrix used for attenuation and cookie lookup. On false the output is
// left untouched.
bool ComputeLightMatrix(const ActiveLight& light, Matrix4x4f& out)
{
    const SharedLightData& data = *light.sharedData;
    const Matrix4x4f& worldToLocal = data.worldToLocal;
    Matrix4x4f scale;
    switch (data.m_Type)
    {
    case kLightSpot:
    {
        const float inverseRange = 1.0f / data.m_Range;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        Matrix4x4f projection;
        projection.SetIdentity();
        // Puts a multiple of the scaled depth into w, so dividing by w projects along the cone.
        // With range 10 and spotCotangent 2, the local point (2.5, 0, 5) scales to x 0.25 and z
        // 0.5, w becomes 0.5, and x / w is 0.5.
        projection.Get(3, 2) = 2.0f / data.spotCotangent;
        projection.Get(3, 3) = 0.0f;
        out = projection * (scale * worldToLocal);
        return true;
    }
    case kLightDirectional:
    {
        if (light.hasCookie == 0)
            return false;
        // One cookie tile spans m_CookieSize world units, centred on the light: with size 4, local
        // x 0 maps to 0.5 and local x 2 to 1. Depth is scaled to 0, since the cookie does not
        // change along the light.
        const float inverseSize = 1.0f / std::max(data.m_CookieSize, kMinCookieSize);
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        Matrix4x4f translation;
        translation.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out = translation * (scale * worldToLocal);
        return true;
    }
    case kLightPoint:
    {
        // Scales so that a point at exactly the light's range lies at distance 1.
        const float inverseRange = 1.0f / data.m_Range;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out = scale * worldToLocal;
        return true;
    }
    default:
        return false;
    }
}

void SetLightColorAndCookie(const ActiveLight& light, float fade, GfxDevice& device, ShaderPropertySheet& properties)
{
    const SharedLightData& data = *light.sharedData;
    const float* color = data.vertexLight.color;
    SetVectorAt(device, Slots().lightColor0, color[0] * fade, color[1] * fade, color[2] * fade, color[3] * fade);

    // Stays null when there is nothing to bind, as for a directional light without a cookie; the
    // sheet is then not touched.
    const Texture* texture = nullptr;
    const bool cookie = light.hasCookie != 0;
    switch (data.m_Type)
    {
    case kLightSpot:
        if (cookie)
            texture = ResolveLightCookie(data);
        else if (const RenderSettings* settings = GetRenderSettings())
            texture = settings->GetSpotCookie();
        break;
    case kLightPoint:
        // Without a cookie the light still needs a texture here: the shared attenuation texture.
        texture = cookie ? ResolveLightCookie(data) : static_cast<const Texture*>(GetAttenuationTexture());
        break;
    case kLightDirectional:
        if (cookie)
            texture = ResolveLightCookie(data);
        break;
    default:
        break;
    }
    if (texture != nullptr)
        properties.SetTexture(LightTexturePropertyID(), texture);
}

// Sets up the base pass: up to four vertex lights in packed constants, then the main light. Any
// keyword or colour that is not needed is switched off or blackened, so nothing carries over from
// the previous object.
void SetupForwardBaseLights(const ForwardObjectLights& block, GfxDevice& device, ShaderPassContext& context)
{
    const LightParamSlots& slots = Slots();
    const int32_t v = std::clamp(block.vertexLightCount, 0, 4);
    if (v >= 1)
    {
        float x[4], y[4], z[4], atten[4];
        const ActiveLight* const* vertexLights = block.GetVertexLights();
        for (int32_t i = 0; i < 4; ++i)
        {
            if (i >= v)
            {
                // An unused slot gets a black colour, so its zero position has no effect on the
                // result.
                x[i] = y[i] = z[i] = 0.0f;
                atten[i] = 1.0f;
                SetVectorAt(device, slots.lightColor[i], 0, 0, 0, 0);
                continue;
            }
            const SharedLightData& data = *vertexLights[i]->sharedData;
            const Vector3f position = data.GetPosition();
            x[i] = position.x;
            y[i] = position.y;
            z[i] = position.z;
            // Ties the falloff to the range: range 10 gives 0.25, and at a distance equal to the
            // range, squared distance times this value is 25 for any range.
            atten[i] = 25.0f / (data.m_Range * data.m_Range);
            float factor = 1.0f;
            // Slot 0 carries the complement of the faded pixel light: pixelLightFade 0.7 gives 0.3
            // here. This test comes first, so with a single vertex light it wins over the vertex
            // fade below.
            if (i == 0 && block.pixelLightFade != 1.0f)
                factor = 1.0f - block.pixelLightFade;
            else if (i == v - 1)
                factor = block.vertexLightFade;
            const float* color = data.vertexLight.color;
            SetVectorAt(device, slots.lightColor[i], color[0] * factor, color[1] * factor, color[2] * factor,
                        color[3] * factor);
        }
        SetVectorAt(device, slots.fourLightPosX, x[0], x[1], x[2], x[3]);
        SetVectorAt(device, slots.fourLightPosY, y[0], y[1], y[2], y[3]);
        SetVectorAt(device, slots.fourLightPosZ, z[0], z[1], z[2], z[3]);
        SetVectorAt(device, slots.fourLightAtten, atten[0], atten[1], atten[2], atten[3]);
        context.keywords.Enable(kShaderKeywordVertexLightOn);
    }
    else
        context.keywords.Disable(kShaderKeywordVertexLightOn);

    // The main light goes through the same path as an additional light, at full strength. Without
    // one, a black colour keeps the pass from adding light.
    if (block.mainLight != nullptr)
        SetupForwardAddLight(*block.mainLight, 1.0f, device, context);
    else
        SetVectorAt(device, slots.lightColor0, 0, 0, 0, 0);
}

void SetupForwardAddLight(const ActiveLight& light, float fade, GfxDevice& device, ShaderPassContext& context)
{
    SetLightPositionAndMatrix(light, device);
    SetLightKeywords(light, context.keywords);
    SetLightColorAndCookie(light, fade, device, context.properties);
}

// Fades are applied to copies, since the shared light data also serves other objects. Counts above
// eight are cut, and a null list means no lights.
void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights, GfxDevice& device,
                          ShaderKeywordSet& keywords)
{
    const int32_t n = lights != nullptr ? std::clamp(count, 0, 8) : 0;
    VertexLightParameters records[8];
    for (int32_t i = 0; i < n; ++i)
    {
        records[i] = lights[i]->sharedData->vertexLight;
        const float fade = lights[i]->fade;
        records[i].color[0] *= fade;
        records[i].color[1] *= fade;
        records[i].color[2] *= fade;
        records[i].color[3] = 1.0f;
    }
    SetVertexLightConstants(n, records, device, keywords);
}

// Writes all eight light slots in view space. The view matrix is read from the device's current
// values, so it must be set before this call.
void SetVertexLightConstants(int32_t count, const VertexLightParameters* records, GfxDevice& device,
                             ShaderKeywordSet& keywords)
{
    const LightParamSlots& slots = Slots();
    const int32_t n = records != nullptr ? std::clamp(count, 0, 8) : 0;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Matrix4x4f view = slots.viewMatrix >= 0 ? values.Matrix(slots.viewMatrix) : Matrix4x4f::Identity();
    bool pointOrSpot = false;
    bool spot = false;
    for (int32_t i = 0; i < n; ++i)
    {
        const VertexLightParameters& record = records[i];
        SetVectorAt(device, slots.lightColor[i], record.color[0], record.color[1], record.color[2], record.color[3]);
        const Vector3f position(record.position[0], record.position[1], record.position[2]);
        // A directional record keeps its direction in the position field. It is rotated without
        // translation, then negated to point towards the light, with w 0 to mark it.
        if (record.type == kLightDirectional)
        {
            const Vector3f direction = view.MultiplyVector3(position);
            SetVectorAt(device, slots.lightPosition[i], -direction.x, -direction.y, -direction.z, 0);
        }
        else
        {
            const Vector3f viewPosition = view.MultiplyPoint3(position);
            SetVectorAt(device, slots.lightPosition[i], viewPosition.x, viewPosition.y, viewPosition.z, 1);
            pointOrSpot = true;
        }
        const float rangeSquared = record.range * record.range;
        if (record.spotAngle > 0.0f)
        {
            const Vector3f axis = view.MultiplyVector3(
                Vector3f(record.spotDirection[0], record.spotDirection[1], record.spotDirection[2]));
            SetVectorAt(device, slots.spotDirection[i], -axis.x, -axis.y, -axis.z, 0);
            const float theta = record.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
            // Cosines of the half and the quarter angle. A 60 degree spot gives cos 30 = 0.866 and
            // cos 15 = 0.966; their difference of about 0.1 becomes a factor near 10.
            const float c2 = std::cos(theta / 2.0f);
            const float c4 = std::cos(theta / 4.0f);
            const float difference = c4 - c2;
            // For a very narrow cone both cosines can round to the same value, so the division is
            // guarded.
            SetVectorAt(device, slots.lightAtten[i], c2, difference != 0.0f ? 1.0f / difference : 1.0f,
                        record.quadraticAttenuation, rangeSquared);
            spot = true;
        }
        else
        {
            SetVectorAt(device, slots.spotDirection[i], 0, 0, 1, 0);
            // A cosine limit of -1 corresponds to 180 degrees, so no direction falls outside the
            // cone.
            SetVectorAt(device, slots.lightAtten[i], -1, 1, record.quadraticAttenuation, rangeSquared);
        }
    }
    // Blackens the remaining slots, so lights from an earlier draw do not linger.
    for (int32_t i = n; i < 8; ++i)
    {
        SetVectorAt(device, slots.lightColor[i], 0, 0, 0, 0);
        SetVectorAt(device, slots.lightPosition[i], 0, 0, 1, 0);
    }
    SetVectorAt(device, slots.vertexLightParams, float(n), 0, 1, 0);
    ClearLightKeywords(keywords);
    // One spot light is enough to select the spot variant, even among point lights. Directional
    // lights alone leave all the light-type keywords off.
    if (spot)
        keywords.Enable(kShaderKeywordSpot);
    else if (pointOrSpot)
        keywords.Enable(kShaderKeywordPoint);
}

void SetupNoLights(GfxDevice& device, ShaderKeywordSet& keywords)
{
    SetVectorAt(device, Slots().lightColor0, 0, 0, 0, 0);
    SetVertexLightConstants(0, nullptr, device, keywords);
    keywords.Disable(kShaderKeywordVertexLightOn);
}

// The rectangle is given in fractions of the viewport. For an 800 by 600 viewport at (100, 50),
// the rectangle (0.25, 0.5, 0.5, 0.25) becomes (200, 300, 400, 150) and, with the offset, starts
// at (300, 350).
void SetLightScissorRect(const float rect[4], const RectInt& viewport, uint32_t flags, GfxDevice& device)
{
    const float width = float(viewport.width);
    const float height = float(viewport.height);
    Rectf pixels(rect[0] * width, rect[1] * height, rect[2] * width, rect[3] * height);
    // No rectangle: the light's extent on screen is unknown (an off-screen record, or one whose
    // rectangle was cleared); an empty scissor would drop the light's pass, so it covers the view.
    if (!(rect[2] > 0.0f && rect[3] > 0.0f))
        pixels = Rectf(0.0f, 0.0f, width, height);
    // The flag is for callers whose target starts at the viewport's own corner; adding the offset
    // there would shift the rectangle.
    if ((flags & kLightScissorNoViewportOffset) == 0)
    {
        pixels.x += float(viewport.x);
        pixels.y += float(viewport.y);
    }
    const RectInt rounded = RoundRectToPixels(pixels);
    GfxDeviceEmptySurfaceHook(device, rounded);
    device.SetScissorRect(rounded);
}

// The rectangle is ignored when the scissor is being disabled.
void SetScissorState(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

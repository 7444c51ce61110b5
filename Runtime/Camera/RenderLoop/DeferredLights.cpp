/*
 * Draws the lights of the deferred paths one by one, limited by stencil tests.
 * PrepareLightPassList pairs active lights with a cached shadow map or a shadow job,
 * RenderDeferredLights draws the pairs with the main light last, and ReleaseLightPassList gives
 * jobs and memory back. For each light, PlanDeferredLight settles passes, culling, depth and
 * stencil values, and RenderDeferredLight carries them out on a quad or a mesh. The table from
 * BuildLayerStencilTable must be the same one when geometry forms its stencil reference and when
 * lights test it, or the layer bits no longer match.
 */
#include "Runtime/Camera/RenderLoop/DeferredLights.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredShared.h"
#include "Runtime/Camera/RenderLoop/ForwardShadingRenderLoop.h"
#include "Runtime/Camera/Lights/ShadowMapCache.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Camera/Lights/ShadowMapJob.h"
#include "Runtime/Camera/Lights/ShadowMapRendering.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>

using Mirel::Material;
using namespace deferred;

namespace
{
// Instance ids are kept, not pointers, so a mesh destroyed in the meantime resolves to null in
// ResolveMesh instead of leaving a dangling pointer.
DeferredLightMeshes s_LightMeshes;
bool s_LightMeshesLoaded = false;

Mesh* ResolveMesh(int32_t id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && object->GetClassID() == Mesh::kClassID ? static_cast<Mesh*>(object) : nullptr;
}

int32_t FindBuiltinMesh(const char* name)
{
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    if (!builtins.IsRegistered())
        return 0;
    Mesh* mesh = builtins.GetBuiltinResource<Mesh>(name);
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}

// Answers 0 when the settings are not loaded or have no levels, which turns shadows off for every
// deferred light.
int32_t QualityShadowSetting()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr && !quality->GetLevels().empty() ? quality->GetCurrent().shadows : 0;
}

bool BoundsEmpty(const BoundsMinMax& bounds)
{
    // Written as a negated test so that a NaN in any bound, for which each comparison is false,
    // counts as empty too.
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

// Looks for a shadow map already in the cache first; a job is prepared just when there is none,
// the light casts shadows, quality allows them and there are receivers to shade. The entry keeps a
// pointer to the light, so the ActiveLights must outlive the list.
void FillEntry(LightPassEntry& entry, const ActiveLight& light, CameraRenderLoop& loop,
               const BoundsMinMax& receiverBounds, int32_t qualityShadows)
{
    entry.light = &light;
    entry.shadowJob = nullptr;
    entry.cachedShadow =
        loop.shadowMapCache != nullptr ? loop.shadowMapCache->Find(light.sharedData->ownerInstanceID) : nullptr;
    if (entry.cachedShadow == nullptr && light.castsShadows && qualityShadows != 0 && loop.cullResults != nullptr &&
        !BoundsEmpty(receiverBounds))
        entry.shadowJob = PrepareShadowMapJob(*loop.cullResults, light, receiverBounds);
}

// The render settings' spot cookie, looked up once.
Texture* DefaultSpotCookie()
{
    // As long as no cookie is found the search is repeated on each call. Once found, the id is
    // kept and resolved anew every time, so a destroyed cookie gives null.
    static InstanceID s_Cookie = 0;
    if (s_Cookie == 0)
        if (const RenderSettings* settings = GetRenderSettings())
            if (Texture2D* cookie = settings->GetSpotCookie())
                s_Cookie = cookie->GetInstanceID();
    Object* object = s_Cookie != 0 ? DereferenceInstanceID(s_Cookie) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

Texture* LightCookie(const SharedLightData& light)
{
    Object* object =
        light.m_Cookie.GetInstanceID() != 0 ? DereferenceInstanceID(light.m_Cookie.GetInstanceID()) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

// With column vectors the right-hand matrix acts first, so the chains below read from right to
// left: a point goes through worldToLocal before anything else.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}
} // namespace

// Gives the first four excluded layers a stencil bit each, from bit 3 downwards. With layers 2 and
// 5 excluded, layer 2 gets bit 3 and layer 5 gets bit 2. Later ones keep -1 and have no stencil
// test, but excludedCount still counts them, so it can exceed 4.
void BuildLayerStencilTable(LayerStencilTable& out, uint32_t excludedLayers)
{
    out.layerMask = excludedLayers;
    out.excludedCount = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        out.bitIndex[layer] = -1;
        if ((excludedLayers & (1u << layer)) == 0)
            continue;
        if (out.excludedCount < 4)
            out.bitIndex[layer] = int8_t(3 - out.excludedCount);
        ++out.excludedCount;
    }
}

// The result holds the layers that at least one light leaves out. Masks of 0xFFFFFFFF and
// 0xFFFFFFDF have 0xFFFFFFDF in common, so the answer is 0x20, layer 5. With no lights nothing is
// excluded.
uint32_t CollectExcludedLightLayers()
{
    uint32_t common = 0xFFFFFFFFu;
    if (const LightManager* manager = GetLightManager())
        manager->ForEachLight([&](const Light& light) {
            const uint32_t mask = light.GetLightData().m_CullingMask;
            // A light with an empty mask lights no layer; counting it would mark all 32 layers as
            // excluded and use up the four stencil bits.
            if (mask != 0)
                common &= mask;
        });
    return ~common;
}

// Collects the bits of the layers this light must not reach. If layer 5 holds bit 2 and the
// light's mask lacks layer 5, the result is 4. Layers without a bit add nothing.
uint32_t LightLayerStencilMask(uint32_t cullingMask, const LayerStencilTable& table)
{
    uint32_t mask = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && table.bitIndex[layer] >= 0)
            mask |= 1u << table.bitIndex[layer];
    return mask;
}

// The geometry side of the same table: the bit to write for an object's layer, or 0 for a layer
// out of range or without a bit.
uint32_t LayerStencilBit(int32_t layer, const LayerStencilTable& table)
{
    if (layer < 0 || layer >= 32 || table.bitIndex[layer] < 0)
        return 0;
    return 1u << table.bitIndex[layer];
}

// Overwrites the list without releasing what it held, so a filled list must go through
// ReleaseLightPassList first. With no active lights nothing is allocated.
void PrepareLightPassList(LightPassList& out, const ActiveLights& activeLights, CameraRenderLoop& loop,
                          const BoundsMinMax& receiverBounds)
{
    out = LightPassList();
    const size_t total = activeLights.lights.size();
    if (total == 0)
        return;
    out.entries = static_cast<LightPassEntry*>(MIREL_MALLOC(kMemTempAlloc, sizeof(LightPassEntry) * total));
    const int32_t qualityShadows = QualityShadowSetting();
    size_t first = 0;
    if (activeLights.hasMainLight)
    {
        // The main light sits at index 0 and is kept apart from the array, so the loop below
        // starts after it.
        first = 1;
        if (activeLights.lights[0].sharedData != nullptr)
            FillEntry(out.mainLight, activeLights.lights[0], loop, receiverBounds, qualityShadows);
    }
    for (size_t i = first; i < total; ++i)
    {
        const ActiveLight& light = activeLights.lights[i];
        if (light.sharedData == nullptr)
            continue;
        // Lights without shared data are skipped, so count can stay below the allocated total
        // while the filled entries remain contiguous. The memory comes raw from the allocator,
        // hence the reset before filling.
        LightPassEntry& entry = out.entries[out.count++];
        entry = LightPassEntry();
        FillEntry(entry, light, loop, receiverBounds, qualityShadows);
    }
}

void ReleaseLightPassList(LightPassList& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        if (list.entries[i].shadowJob != nullptr)
            list.entries[i].shadowJob->Release();
    if (list.mainLight.shadowJob != nullptr)
        list.mainLight.shadowJob->Release();
    if (list.entries != nullptr)
        MIREL_FREE(kMemTempAlloc, list.entries);
    // Resetting the list drops the released jobs and memory, so a second call finds nothing to
    // release.
    list = LightPassList();
}

const DeferredLightMeshes& LoadDeferredLightMeshes()
{
    // The flag is set just when the built-in resources are registered, so a call made too early is
    // tried again later. A mesh that is not found keeps id 0, and lights that need it are not
    // drawn.
    if (!s_LightMeshesLoaded && GetResourceManagerBuiltins().IsRegistered())
    {
        s_LightMeshes.icosahedron = FindBuiltinMesh("icosahedron.fbx");
        s_LightMeshes.icosphere = FindBuiltinMesh("icosphere.fbx");
        s_LightMeshes.pyramid = FindBuiltinMesh("pyramid.fbx");
        s_LightMeshesLoaded = true;
    }
    return s_LightMeshes;
}

// Drops the ids so that the next LoadDeferredLightMeshes looks them up again.
void ForgetDeferredLightMeshes()
{
    s_LightMeshes = DeferredLightMeshes();
    s_LightMeshesLoaded = false;
}

// Class 0 is a light that is not lightmapped, class 1 a lightmapped one whose mode is 1, and class
// 2 any other lightmapped light and every area light. PlanDeferredLight gives class 2 two passes.
int32_t DeferredLightmapClass(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 2;
    if (light.m_ActuallyLightmapped)
        return light.m_Lightmapping == 1 ? 1 : 2;
    return 0;
}

Matrix4x4f ComputeDeferredLightMatrix(const SharedLightData& light)
{
    switch (light.m_Type)
    {
    case kLightSpot:
    {
        const float cot = light.spotCotangent;
        const float nearPlane = 0.0f;
        const float farPlane = light.m_Range;
        Matrix4x4f perspective;
        for (int32_t i = 0; i < 16; ++i)
            perspective[i] = 0.0f;
        perspective.Get(0, 0) = cot;
        perspective.Get(1, 1) = cot;
        // With the near plane at 0 and a range of 10 this is 10 / -10 = -1, and the entry below it
        // becomes zero, so no depth offset remains.
        perspective.Get(2, 2) = (nearPlane + farPlane) / (nearPlane - farPlane);
        perspective.Get(2, 3) = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
        perspective.Get(3, 2) = -1.0f;
        // Row 3 puts -z into w, so the shift by 0.5 is multiplied by w and survives the divide: x
        // ends as 0.5 + 0.5 * cot * x / z. A point on the cone's edge, where x = z / cot, lands on
        // 1, and one on the axis lands on 0.5.
        return Multiply(Multiply(Multiply(Translate(0.5f, 0.5f, 0.0f), perspective), Scale(-0.5f, -0.5f, 1.0f)),
                        light.worldToLocal);
    }
    case kLightDirectional:
    {
        // A cookie size of 10 gives a scale of 0.1, so a point 5 units to the side lands on 0.5 +
        // 0.5 = 1. A size of 0 avoids the division and maps each point to the centre.
        const float inverse = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
        return Multiply(Multiply(Translate(0.5f, 0.5f, 0.0f), Scale(inverse, inverse, 0.0f)), light.worldToLocal);
    }
    case kLightPoint:
        return light.worldToLocal;
    default:
        return Matrix4x4f::Identity();
    }
}

// A light without a cookie of its own gets the render settings' spot cookie, whatever the light's
// type.
void SetLightCookie(const SharedLightData& light, Material& material)
{
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    Texture* cookie = LightCookie(light);
    material.SetTexture(names.lightTexture0, cookie != nullptr ? cookie : DefaultSpotCookie());
}

// The value geometry leaves in the stencil buffer. Its layer bit is what the read masks of
// PlanDeferredLight test, so both need the same table.
uint32_t DeferredStencilReference(bool notLightmapped, bool beyondShadowDistance, int32_t layer,
                                  const LayerStencilTable& table)
{
    return kDeferredStencilGeometry | (notLightmapped ? kDeferredStencilNotLightmapped : 0) |
           (beyondShadowDistance ? kDeferredStencilBeyondShadowDistance : 0) | LayerStencilBit(layer, table);
}

// Works out the draw state without touching the device. The light must have shared data, which
// RenderDeferredLight checks before it calls this.
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LayerStencilTable& table, const float shadowFade[4])
{
    DeferredLightPlan plan;
    const SharedLightData& data = *light.sharedData;
    const int32_t g = DeferredLightmapClass(data);
    const bool isLocal = data.m_Type == kLightSpot || data.m_Type == kLightPoint;
    plan.passCount = g == 2 ? 2 : 1;
    // A mesh cut by both the near and the far plane has no complete side left to draw, so the
    // light falls back to its screen rectangle.
    plan.asQuad = (light.crossesNearPlane && light.crossesFarPlane) || data.m_Type == kLightDirectional;
    plan.layerMask = LightLayerStencilMask(light.cullingMask, table);
    // Marking counts the front and back faces in front of or behind a pixel, so neither side may
    // be clipped away. It is also limited to class 0, which has a single pass: that pass clears
    // the mark, and a second one would find none.
    plan.markVolume = g == 0 && !light.crossesNearPlane && !light.crossesFarPlane && isLocal;
    const uint32_t firstBase = g == 0 ? 0 : kDeferredStencilNotLightmapped;
    const uint32_t readBase = g == 1 ? 0xC0 : 0x80;
    // When the volume reaches through the near plane its front faces may be clipped, so the back
    // faces are drawn and pass where they lie behind the surface. Otherwise front faces are drawn
    // and pass where they lie in front of it.
    const bool frontCulled = light.crossesNearPlane && !light.crossesFarPlane && isLocal;
    // A screen quad has a single face, wound clockwise on screen: it is never culled.
    const bool drawnAsQuad = plan.asQuad || data.m_Type == kLightArea;
    const float strength = data.m_Shadows.m_Strength;
    for (int32_t i = 0; i < plan.passCount; ++i)
    {
        DeferredLightPassPlan& step = plan.passes[i];
        const bool swapped = i == 1;
        step.lightmapFade[0] = shadowFade[0];
        step.lightmapFade[1] = shadowFade[1];
        // The last two fade values move between the vectors: the first pass has them in
        // lightShadowData and zeros here, the second pass the other way round.
        step.lightmapFade[2] = swapped ? shadowFade[2] : 0.0f;
        step.lightmapFade[3] = swapped ? shadowFade[3] : 0.0f;
        // A shadow strength of 0.8 is handed over as 0.2, the share of light left in full shadow.
        step.lightShadowData[0] = 1.0f - strength;
        step.lightShadowData[1] = shadowFade[1];
        step.lightShadowData[2] = swapped ? 0.0f : shadowFade[2];
        step.lightShadowData[3] = swapped ? 0.0f : shadowFade[3];
        step.reference = (i == 0 ? firstBase : 0) + kDeferredStencilGeometry;
        // The layer bits are read here, while the plan's reference leaves them at zero, so a pixel
        // carrying the bit of an excluded layer fails the equality test.
        step.readMask = uint8_t(readBase | plan.layerMask);
        step.writeMask = 0xFF;
        step.clearsVolumeMark = plan.markVolume;
        if (plan.markVolume)
        {
            step.readMask |= kDeferredStencilVolumeScratch;
            step.reference |= kDeferredStencilVolumeScratch;
            // Writes are limited to the mark, so clearing it in the light pass leaves the geometry
            // and layer bits as they are for the next light.
            step.writeMask = kDeferredStencilVolumeScratch;
        }
        step.cullMode = frontCulled ? kCullFront : drawnAsQuad ? kCullOff : kCullBack;
        step.depthCompare = frontCulled ? kCompareGreater : kCompareLessEqual;
    }
    return plan;
}

void DrawDeferredQuad(CameraRenderLoop& loop, const ShaderChannelBindings* pass, float x0, float x1, float y0, float y1,
                      float depth)
{
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    // The orthographic matrices replace the camera's for this draw, so the corner rays have to
    // come from the camera's own projection, inverted below.
    const float farPlane = loop.camera != nullptr ? loop.camera->GetFarClipPlane() : 1.0f;
    LoadOrthoMatrix(true, device, 0.0f, farPlane);
    Matrix4x4f inverseProjection = Matrix4x4f::Identity();
    if (loop.camera != nullptr)
        Matrix4x4f::Invert(loop.camera->GetProjectionMatrix(), inverseProjection);
    // The camera-space point of a viewport corner at the camera distance: the clip-space ray
    // through the corner, scaled to that depth.
    const auto corner = [&](float x, float y) {
        // Viewport 0..1 becomes clip -1..1, so corner (0, 0) goes through (-1, -1) on the far
        // plane. If that point has z = -1000 and the depth is 0.3, the scale is 0.0003 and the ray
        // point ends at z = -0.3.
        const Vector3f onFar = inverseProjection.MultiplyPoint3(Vector3f(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f));
        const float scale = onFar.z != 0.0f ? -depth / onFar.z : 0.0f;
        const Vector3f point = onFar * scale;
        // The ray point travels in the normal channel and has to be set before its vertex, because
        // immediate mode attaches the current normal to each vertex as it is issued.
        device.ImmediateNormal(point.x, point.y, point.z);
        device.ImmediateVertex(x, y, 0.0f);
    };
    device.ImmediateBegin(kPrimitiveQuads, pass);
    corner(x0, y0);
    corner(x0, y1);
    corner(x1, y1);
    corner(x1, y0);
    device.ImmediateEnd();
}

void DrawLightGeometry(CameraRenderLoop& loop, const ActiveLight& light, const Vector3f& lightPosition,
                       const Matrix4x4f& lightToWorld, bool asQuad, const ShaderChannelBindings* pass)
{
    if (pass == nullptr)
        return;
    const SharedLightData& data = *light.sharedData;
    // Slightly beyond the near plane: a near distance of 0.3 gives 0.3003. It serves the corner
    // rays of the quad; the meshes do not use it.
    const float nearDepth = loop.camera != nullptr ? loop.camera->GetNearClipPlane() * 1.001f : 0.001f;
    if (data.m_Type == kLightDirectional || data.m_Type == kLightArea || asQuad)
    {
        DrawDeferredQuad(loop, pass, light.screenRect[0], light.screenRect[0] + light.screenRect[2],
                         light.screenRect[1], light.screenRect[1] + light.screenRect[3], nearDepth);
        return;
    }
    const DeferredLightMeshes& meshes = LoadDeferredLightMeshes();
    Matrix4x4f matrix;
    Mesh* mesh = nullptr;
    if (data.m_Type == kLightSpot)
    {
        // The pyramid's half-width at full range follows from the cotangent: range 10 and
        // cotangent 2 give 5, so the mesh is scaled by 5, 5 and 10.
        const float side = data.spotCotangent != 0.0f ? data.m_Range / data.spotCotangent : data.m_Range;
        matrix = Multiply(lightToWorld, Scale(side, side, data.m_Range));
        mesh = ResolveMesh(meshes.pyramid);
    }
    else
    {
        // A point light reaches equally far in all directions, so position and range suffice, and
        // the rotation or scale of its transform plays no part.
        matrix = Multiply(Translate(lightPosition.x, lightPosition.y, lightPosition.z),
                          Scale(data.m_Range, data.m_Range, data.m_Range));
        // A light covering more than a quarter of the screen's height uses the icosphere, a
        // smaller one the icosahedron.
        mesh = ResolveMesh(light.screenRect[3] > 0.25f ? meshes.icosphere : meshes.icosahedron);
    }
    if (mesh != nullptr)
        Graphics::DrawMeshNow(*pass, *mesh, matrix, -1);
}

// Sets the state for marking the pixels inside a light volume and returns the pass to draw it
// with, or null without the default material, in which case DrawLightGeometry draws nothing.
const ShaderChannelBindings* SetLightVolumeStencilState(GfxDevice& device, ShaderPassContext& context,
                                                        uint32_t layerMask, uint32_t referenceBits)
{
    Material* material = Material::GetInternalDefaultMaterial();
    const ShaderChannelBindings* pass = material != nullptr ? ApplyMaterialPass(*material, 0, context) : nullptr;
    device.SetBlendState(CreateBlend(device, 0, 1, 0));
    GfxRasterState raster;
    // Both sides are drawn and each hit inverts the mark. A surface inside the volume lies between
    // front and back faces and is inverted once, so it stays marked; one outside gets none or two,
    // which cancel out.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(CreateDepth(device, false, kCompareLessEqual));
    device.SetStencilState(CreateStencil(device, true, 0xFF, kDeferredStencilVolumeScratch,
                                         layerMask != 0 ? kCompareNotEqual : kCompareAlways, kStencilKeep, kStencilKeep,
                                         kStencilInvert),
                           int32_t(layerMask | referenceBits));
    return pass;
}

namespace
{
// The pre-pass light buffer, made by the first light drawn: camera size, no depth, cleared to white
// (LDR) or black (HDR).
RenderTexture* MakeLightBuffer(CameraRenderLoop& loop, DeferredLightTarget& target)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t format = target.hdr ? device.GetDefaultHDRRTFormat() : 0;
    RenderTexture* buffer =
        GetTempBufferPool().GetTempBuffer(-1, -1, 0, format, 0, TempBufferPool::kReadWriteLinear, 1);
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Light Buffer");
    buffer->SetFilterMode(0);
    if (!buffer->IsCreated())
        buffer->Create();
    // Keeping the buffer in a loop slot leaves its release to ReleaseTempBuffers.
    loop.SetTempBuffer(8, buffer);
    RenderTexture* const colors[1] = {buffer};
    BindColorsWithDepth(1, colors, target.target, 4);
    const float value = target.hdr ? 0.0f : 1.0f;
    device.Clear(1, ColorRGBAf(value, value, value, value), 1.0f, 0);
    return buffer;
}
} // namespace

void RenderDeferredLight(CameraRenderLoop& loop, LightPassEntry& entry, int32_t qualityShadows,
                         DeferredLightTarget& target, const DeviceStencilState* stencilOff, const float shadowFade[4],
                         const LayerStencilTable& layerTable, bool hasShadowReceivers, ShaderPassContext& context)
{
    (void)hasShadowReceivers;
    if (entry.light == nullptr || entry.light->sharedData == nullptr || target.material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    const ActiveLight& light = *entry.light;
    const SharedLightData& data = *light.sharedData;
    Material& material = *target.material;

    // The buffer is made at the first drawn light and kept in the target for those after it; if
    // making it failed, the next light tries again.
    if (target.prePass && target.lightingBuffer == nullptr)
        target.lightingBuffer = MakeLightBuffer(loop, target);

    SetLightKeywords(light, context.keywords);
    SetBuiltinMatrix(device, "_LightMatrix0", ComputeDeferredLightMatrix(data));
    SetLightCookie(data, material);
    // The same test as in PlanDeferredLight. The two must agree, since the material is told here
    // what the plan later has drawn.
    const bool asQuad = (light.crossesNearPlane && light.crossesFarPlane) || data.m_Type == kLightDirectional;
    material.SetFloat(names.lightAsQuad, asQuad ? 1.0f : 0.0f);
    const Vector3f position = data.GetPosition();
    const Vector3f direction = data.GetForward();
    // A range of 10 is passed on as 0.01; a range of 0 is passed on as 0 to avoid the division.
    const float inverseRangeSquared = data.m_Range != 0.0f ? 1.0f / (data.m_Range * data.m_Range) : 0.0f;
    const float lightPos[4] = {position.x, position.y, position.z, inverseRangeSquared};
    const float lightDir[4] = {direction.x, direction.y, direction.z, 0.0f};
    material.SetVector(names.lightPos, lightPos);
    material.SetVector(names.lightDir, lightDir);
    material.SetVector(names.lightColor, data.vertexLight.color);
    material.SetTexture(names.lightTextureB0, GetAttenuationTexture());

    // Shadows: the cached map, or one cast now.
    DeviceTransformState savedTransforms;
    // Casting and collecting shadows change the device's matrices, so they are saved here and put
    // back before the light's own geometry is drawn.
    DeviceTransformState::Save(savedTransforms, device);
    RenderTexture* shadowTexture = nullptr;
    bool releaseShadow = false;
    if (qualityShadows != 0 && (entry.shadowJob != nullptr || entry.cachedShadow != nullptr))
    {
        // At quality 1 any shadow type other than 0 becomes type 1, so a light of type 2 is
        // lowered to 1; at higher quality it keeps its own type.
        const int32_t shadowType = data.m_Shadows.m_Type != 0 && qualityShadows == 1 ? 1 : data.m_Shadows.m_Type;
        SetShadowKeywords(context.keywords, data.m_Type, shadowType, false, qualityShadows > 1);
        device.SetViewMatrix(loop.viewMatrix);
        device.SetStencilState(stencilOff, 0);
        Matrix4x4f worldToShadow = Matrix4x4f::Identity();
        if (entry.cachedShadow != nullptr)
        {
            shadowTexture = entry.cachedShadow->shadowMap;
            worldToShadow = entry.cachedShadow->worldToShadow;
        }
        else
        {
            shadowTexture = RenderShadowMap(*entry.shadowJob, context);
            worldToShadow = entry.shadowJob->cascadeShadowMatrices[0];
        }
        if (shadowTexture != nullptr)
        {
            SetForwardShadowReceiverParams(loop, light, shadowTexture, worldToShadow, context);
            if (data.m_Type == kLightDirectional && entry.shadowJob != nullptr)
            {
                const ShadowMapJobHeader& job = *entry.shadowJob;
                SetCascadeShadowConstants(job.cascadeShadowMatrices, job.cascadeCount, job.splitDistances,
                                          job.cascadeSpheres, context.keywords);
                if (loop.camera != nullptr)
                {
                    // Casting the map left the device set up for the light, so the camera's setup
                    // is restored before shadows are collected for its view.
                    loop.camera->SetupCameraRenderDefault(context, 2);
                    RenderTexture* collected =
                        RenderScreenSpaceShadows(*loop.camera, light, shadowTexture, shadowType, context);
                    if (collected != nullptr)
                    {
                        // From here on the light samples the collected texture instead of the
                        // shadow map, so the keywords are set again to say so.
                        shadowTexture = collected;
                        SetShadowKeywords(context.keywords, data.m_Type, shadowType, true, qualityShadows > 1);
                    }
                }
            }
            material.SetTexture(names.shadowMapTexture, shadowTexture);
            // A map from the cache stays with the cache. One cast now is either handed over to it,
            // for a later Find by the light's owner id, or released at the end of this method.
            if (entry.cachedShadow == nullptr)
            {
                const GraphicsSettings* graphics = GetGraphicsSettingsIfLoaded();
                const bool screenSpace = graphics != nullptr && graphics->GetShaderSettings().useScreenSpaceShadows;
                const bool stereo = loop.camera != nullptr && loop.camera->IsStereoRendering();
                const bool keep =
                    loop.shadowMapCache != nullptr &&
                    ((hasShadowReceivers && !(data.m_Type == kLightDirectional && !screenSpace)) || stereo);
                if (keep)
                {
                    CachedShadowData stored;
                    stored.shadowMap = shadowTexture;
                    stored.worldToShadow = worldToShadow;
                    stored.shadowStrength = data.m_Shadows.m_Strength;
                    loop.shadowMapCache->Insert(stored, data.ownerInstanceID);
                }
                else
                    releaseShadow = true;
            }
        }
        else
            SetShadowsOffKeyword(context.keywords);
    }
    else
        SetShadowsOffKeyword(context.keywords);
    DeviceTransformState::Restore(savedTransforms);
    UpdateDeviceFrustumPlanes(device);
    device.SetInvertCulling(false);

    // Drawing shadows may have switched render targets, so the light buffer is bound again unless
    // it is still in place with the target's depth.
    if (target.lightingBuffer != nullptr && !IsBoundWithDepth(target.lightingBuffer, target.target))
    {
        RenderTexture* const colors[1] = {target.lightingBuffer};
        BindColorsWithDepth(1, colors, target.target, 0);
    }

    const DeferredLightPlan plan = PlanDeferredLight(light, layerTable, shadowFade);
    if (plan.markVolume)
    {
        const ShaderChannelBindings* volume = SetLightVolumeStencilState(device, context, plan.layerMask, 0xC0);
        DrawLightGeometry(loop, light, position, data.localToWorld, plan.asQuad, volume);
        // The marking pass ran with colour writes off, and they are turned on again before the
        // light is drawn.
        device.SetBlendState(CreateBlend(device, 0xF, 1, 0));
    }
    for (int32_t i = 0; i < plan.passCount; ++i)
    {
        const DeferredLightPassPlan& step = plan.passes[i];
        SetBuiltinVector(device, "mirel_LightmapFade", step.lightmapFade[0], step.lightmapFade[1], step.lightmapFade[2],
                         step.lightmapFade[3]);
        SetBuiltinVector(device, "_LightShadowData", step.lightShadowData[0], step.lightShadowData[1],
                         step.lightShadowData[2], step.lightShadowData[3]);
        int32_t materialPass = 0;
        if (target.prePass)
            materialPass = target.hdr ? 1 : 0;
        else
        {
            // The blend factors are material properties, so they have to be set before the pass is
            // applied.
            material.SetFloat(names.srcBlend, target.hdr ? 1.0f : 2.0f);
            material.SetFloat(names.dstBlend, target.hdr ? 1.0f : 0.0f);
        }
        const ShaderChannelBindings* pass = ApplyMaterialPass(material, materialPass, context);
        // The mark is cleared on all three stencil outcomes, not just where the light is drawn, so
        // none is left over for the next light.
        const uint8_t operation = step.clearsVolumeMark ? kStencilZero : kStencilKeep;
        // Stencil, raster and depth states are set after the material pass is applied, so that the
        // plan's values hold over whatever the pass sets.
        device.SetStencilState(CreateStencil(device, true, step.readMask, step.writeMask, kCompareEqual, operation,
                                             operation, operation),
                               int32_t(step.reference | device.GetStencilRefBits()));
        device.SetRasterState(CreateRaster(device, step.cullMode));
        device.SetDepthState(CreateDepth(device, false, step.depthCompare));
        DrawLightGeometry(loop, light, position, data.localToWorld, plan.asQuad, pass);
    }

    // The light passes sample this texture, so it can go back to the pool only after the last of
    // them.
    if (releaseShadow && shadowTexture != nullptr)
        GetTempBufferPool().ReleaseTempBuffer(shadowTexture);
}

void RenderDeferredLights(CameraRenderLoop& loop, LightPassList& list, DeferredLightTarget& target,
                          RenderTexture* normals, const float shadowFade[4], const LayerStencilTable& layerTable,
                          bool hasShadowReceivers)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    const int32_t qualityShadows = QualityShadowSetting();
    LoadDeferredLightMeshes();
    if (normals != nullptr)
    {
        context.properties.SetTexture(names.cameraNormalsTexture, normals);
        context.properties.SetTexture(names.lastCameraNormalsTexture, normals);
    }
    // The caller's transforms are kept around the whole run, including the lighting command
    // buffers, while each light saves and restores its own inside.
    DeviceTransformState savedTransforms;
    DeviceTransformState::Save(savedTransforms, device);
    device.SetInvertCulling(false);
    const DeviceStencilState* stencilOff = CreateStencilOff(device);
    device.SetWorldMatrix(Matrix4x4f::Identity());
    if (loop.camera != nullptr)
        loop.camera->ExecuteCommandBuffers(Camera::kEventBeforeLighting, context);
    for (int32_t i = 0; i < list.count; ++i)
        RenderDeferredLight(loop, list.entries[i], qualityShadows, target, stencilOff, shadowFade, layerTable,
                            hasShadowReceivers, context);
    // The light pointer stays null when there is no main light or it had no shared data, and then
    // nothing is drawn here.
    if (list.mainLight.light != nullptr)
        RenderDeferredLight(loop, list.mainLight, qualityShadows, target, stencilOff, shadowFade, layerTable,
                            hasShadowReceivers, context);
    // The last light may have left its shadow keywords on; they are switched off before the
    // after-lighting command buffers and later drawing use the shared context.
    SetShadowsOffKeyword(context.keywords);
    device.SetStencilState(stencilOff, 0);
    if (loop.camera != nullptr)
        loop.camera->ExecuteCommandBuffers(Camera::kEventAfterLighting, context);
    DeviceTransformState::Restore(savedTransforms);
}

/*
 * Gives the deferred render loops their common ground: interned shader property names, target
 * binding, device state creation, kept built-in materials, and the set-up around a geometry pass.
 * A loop first runs StartDeferredLoop, which empties the receiver bounds; its geometry pass then
 * draws through a GeometryDraws and grows those bounds, and PrepareDeferredLights reads them to
 * build the light list. That order matters, because the lights are prepared over whatever the
 * bounds hold at that moment. The helpers share state through the global pass context and the
 * active GfxDevice.
 */
#include "Runtime/Camera/RenderLoop/DeferredShared.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

const DeferredPropertyNames& InitDeferredPropertyNames()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe.
    // Later calls return the same object, so callers may hold the reference.
    static const DeferredPropertyNames names = [] {
        DeferredPropertyNames n{};
        n.lightPos = GetPropertyID("_LightPos");
        n.lightDir = GetPropertyID("_LightDir");
        n.lightColor = GetPropertyID("_LightColor");
        n.lightTexture0 = GetPropertyID("_LightTexture0");
        n.lightBuffer = GetPropertyID("_LightBuffer");
        n.lightAsQuad = GetPropertyID("_LightAsQuad");
        n.stencilNonBackground = GetPropertyID("_StencilNonBackground");
        n.shadowMapTexture = GetPropertyID("_ShadowMapTexture");
        n.cameraDepthTexture = GetPropertyID("_CameraDepthTexture");
        n.cameraNormalsTexture = GetPropertyID("_CameraNormalsTexture");
        n.lastCameraDepthTexture = GetPropertyID("_LastCameraDepthTexture");
        n.lastCameraNormalsTexture = GetPropertyID("_LastCameraNormalsTexture");
        n.cameraReflectionsTexture = GetPropertyID("_CameraReflectionsTexture");
        n.cameraGBufferTexture[0] = GetPropertyID("_CameraGBufferTexture0");
        n.cameraGBufferTexture[1] = GetPropertyID("_CameraGBufferTexture1");
        n.cameraGBufferTexture[2] = GetPropertyID("_CameraGBufferTexture2");
        n.cameraGBufferTexture[3] = GetPropertyID("_CameraGBufferTexture3");
        n.srcBlend = GetPropertyID("_SrcBlend");
        n.dstBlend = GetPropertyID("_DstBlend");
        n.lightTextureB0 = GetPropertyID("_LightTextureB0");
        n.cameraDepthNormalsTexture = GetPropertyID("_CameraDepthNormalsTexture");
        n.lastCameraDepthNormalsTexture = GetPropertyID("_LastCameraDepthNormalsTexture");
        return n;
    }();
    return names;
}

namespace deferred
{
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    device.GetBuiltinParamValues().SetVector(name, x, y, z, w);
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& matrix)
{
    // The index is looked up by name on every call, and a negative one means there is no such
    // matrix, so the write is skipped rather than indexing out of range.
    const int32_t index = FindMatrixParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Matrix(index) = matrix;
}

void BindColorsWithDepth(int32_t count, RenderTexture* const* colors, RenderTexture* depthOwner, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle surfaces[4] = {};
    for (int32_t i = 0; i < count && i < 4; ++i)
    {
        // Creation comes before the surface is fetched, so the handle stored below is that of a
        // created texture. A null entry is allowed and leaves its slot null.
        if (colors[i] != nullptr && !colors[i]->IsCreated())
            colors[i]->Create();
        surfaces[i] = colors[i] != nullptr ? colors[i]->GetColorSurface() : nullptr;
    }
    if (depthOwner != nullptr && !depthOwner->IsCreated())
        depthOwner->Create();
    // Without a depth owner the colours are paired with the back buffer's depth. IsBoundWithDepth
    // picks the depth in the same way, so the two agree on what a null owner means.
    RenderSurfaceHandle depth =
        depthOwner != nullptr ? depthOwner->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveTargets(count, surfaces, depth, colors, 0, -1, flags);
}

bool IsBoundWithDepth(const RenderTexture* color, const RenderTexture* depthOwner)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceBase* depth =
        depthOwner != nullptr ? depthOwner->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // Exactly one colour target must be active: with two bound the answer is false even if the
    // first is this texture. The null test comes first because the colour is dereferenced after
    // it. Nothing is created or bound here.
    return color != nullptr && device.GetActiveRenderTargetCount() == 1 &&
           device.GetActiveRenderColorSurface(0) == color->GetColorSurface() &&
           device.GetActiveRenderDepthSurface() == depth;
}

const ShaderChannelBindings* ApplyMaterialPass(Mirel::Material& material, int32_t pass, ShaderPassContext& context)
{
    const Shader* shader = material.GetShader();
    // Both the shader and its runtime shader are needed to find the active sub-shader index, so a
    // lack of either ends in null. Callers must test the result before drawing with it.
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    return material.SetPass(pass, context, shader->GetRuntimeShader()->GetActiveSubShaderIndex());
}

int32_t MaterialPassCount(const Mirel::Material& material)
{
    return material.GetPassCount();
}

const DeviceStencilState* CreateStencil(GfxDevice& device, bool enabled, uint8_t readMask, uint8_t writeMask,
                                        uint8_t compare, uint8_t pass, uint8_t fail, uint8_t zfail)
{
    GfxStencilState state;
    state.stencilEnable = enabled;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.front = GfxStencilFaceState{compare, pass, fail, zfail};
    // Front and back faces get the same operations, so the result doesn't depend on winding. Note
    // the parameter order: pass, fail, then depth fail.
    state.back = state.front;
    return device.CreateStencilState(state);
}

const DeviceStencilState* CreateStencilOff(GfxDevice& device)
{
    return CreateStencil(device, false, 0xFF, 0xFF, kCompareAlways, kStencilKeep, kStencilKeep, kStencilKeep);
}

const DeviceDepthState* CreateDepth(GfxDevice& device, bool write, int32_t compare)
{
    GfxDepthState state;
    state.depthWrite = write;
    state.depthFunc = compare;
    return device.CreateDepthState(state);
}

const DeviceRasterState* CreateRaster(GfxDevice& device, int32_t cull)
{
    GfxRasterState state;
    state.cullMode = cull;
    return device.CreateRasterState(state);
}

const DeviceBlendState* CreateBlend(GfxDevice& device, uint32_t writeMask, uint8_t src, uint8_t dst)
{
    GfxBlendState state;
    state.renderTargetWriteMask = writeMask;
    state.srcBlend = src;
    state.dstBlend = dst;
    // Alpha blends with the same factors as colour; there is no way to give it separate ones
    // through this helper.
    state.srcBlendAlpha = src;
    state.dstBlendAlpha = dst;
    return device.CreateBlendState(state);
}

Mirel::Material* GetKeptBuiltinMaterial(int32_t& kept, int32_t slot, int32_t passes)
{
    GraphicsSettings* settings = GetGraphicsSettingsIfLoaded();
    if (settings == nullptr)
        return nullptr;
    // The material is looked up again from its id on each call instead of being held by pointer,
    // so a destroyed object shows up as null here. PrepareMaterial may then set the pointer, which
    // is why the id is stored again afterwards, with 0 for no material.
    Mirel::Material* material = Mirel::Material::FindKept(kept);
    settings->GetBuiltinShaderSettings(slot).PrepareMaterial(material, passes);
    kept = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void DropKeptMaterial(int32_t& kept, bool destroy)
{
    // The object may already be gone, so it is destroyed only if its id still resolves. Without
    // destroy the material stays alive and just the id is forgotten.
    if (destroy && kept != 0)
        if (Object* object = FindObjectInInstanceIDMap(kept))
            DestroySingleObject(object);
    kept = 0;
}

float QualityShadowDistance()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // The level list is tested before the distance is read, so settings without levels give 0 as
    // well.
    return quality != nullptr && !quality->GetLevels().empty() ? quality->GetShadowDistance() : 0.0f;
}

RenderTexture* GetCameraTemp(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, int32_t readWrite,
                             uint32_t flags, const char* name)
{
    // The pool takes flags before readWrite, the reverse of this function's own order; swapping
    // them would still compile, since both are integers.
    RenderTexture* texture =
        GetTempBufferPool().GetTempBuffer(width, height, depthFormat, colorFormat, flags, readWrite, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    if (!texture->IsCreated())
        texture->Create();
    return texture;
}

void StartDeferredLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, bool prePass, DeferredLoopSetup& setup)
{
    // Sorting comes before the geometry pass walks the list, and the stencil table is filled
    // before EntryStencilReference can use it.
    SortRenderObjectEntries(opaqueList, DeferredSortByCoarseDistance(loop), prePass);
    SetupDeferredShadowFadeAndAmbient(loop, setup.fade);
    setup.target = PrepareDeferredTarget(loop);
    BuildLayerStencilTable(setup.layerTable, CollectExcludedLightLayers());
    // The flag is on the global pass context, which GeometryDraws also draws through, and it isn't
    // set back here.
    GetGlobalShaderPassContext().stencilStateAllowed = false;
    setup.hdr = loop.camera->GetHDRActive();
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted infinite bounds are the empty value for growing by minimum and maximum: a first
    // point at x = 2 gives min(inf, 2) = 2 and max(-inf, 2) = 2. They also let
    // PrepareDeferredLights tell that nothing was gathered.
    setup.receiverBounds = BoundsMinMax{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    setup.hasShadowReceivers = false;
}

bool PrepareDeferredLights(CameraRenderLoop& loop, const ActiveLights& activeLights, DeferredLoopSetup& setup)
{
    BoundsMinMax& bounds = setup.receiverBounds;
    // Infinite values mean no receiver was added, and such bounds are passed on unchanged.
    // Otherwise each side moves out by 0.01, so receivers from x = 2 to 5 give 1.99 to 5.01, and a
    // flat receiver still gets some thickness.
    if (std::isfinite(bounds.m_Min.x) && std::isfinite(bounds.m_Max.x))
    {
        bounds.m_Min = bounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        bounds.m_Max = bounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    PrepareLightPassList(setup.lights, activeLights, loop, bounds);
    const ActiveLight* main = setup.lights.mainLight.light;
    // There may be no main light, so the null test must stay first. A shadow-casting main light of
    // another type, such as a spot light, answers false.
    return main != nullptr && main->castsShadows && main->sharedData->m_Type == kLightDirectional;
}

GeometryDraws::GeometryDraws(const CameraRenderLoop& loop)
{
    // The batcher is initialised before the probe applier and the ambient values are attached to
    // it.
    batcher.Init(&GetGlobalShaderPassContext());
    InitLightProbeApplier(probeApplier, batcher, nullptr);
    ambient = GetRenderSettings() != nullptr ? GetRenderSettings()->GetAmbientProbe() : SphericalHarmonicsL2();
    SetLightProbeProperties(batcher, ambient.sh);
    probes = GetReflectionProbeManager();
    // The block is zeroed because ApplyRendererReflections compares its raw bytes, which must not
    // be indeterminate on the first comparison.
    std::memset(&appliedBlock, 0, sizeof(appliedBlock));
    // The distance and view row are read once here, so a later change of quality level or camera
    // doesn't reach an existing object.
    shadowDistance = QualityShadowDistance();
    viewRow[0] = loop.viewMatrix.Get(2, 0);
    viewRow[1] = loop.viewMatrix.Get(2, 1);
    viewRow[2] = loop.viewMatrix.Get(2, 2);
}

void GeometryDraws::ApplyReflections(const ReflectionProbeBlock& block)
{
    // The copy is kept in step with what the batcher holds. Setting probe properties without
    // updating it would make ApplyRendererReflections skip a block that is needed.
    appliedBlock = block;
    SetReflectionProbeProperties(batcher, appliedBlock);
}

void GeometryDraws::ApplyRendererReflections(BaseRenderer& renderer, const VisibleNode& node)
{
    if (probes == nullptr)
        return;
    ReflectionProbeBlock block;
    probes->GetRendererReflections(renderer, node.transformInfo.worldAABB, probes->GetDefaultBlock(), block);
    // Neighbouring renderers often share probes, so equal bytes skip the property update. A
    // difference that doesn't matter merely costs a repeated apply.
    if (std::memcmp(&block, &appliedBlock, sizeof(block)) != 0)
        ApplyReflections(block);
}

bool GeometryDraws::IsBeyondShadows(const RenderObjectEntry& entry) const
{
    // The entry's depth is negated to give the distance that is compared, and the extent lets the
    // size of the node's box count, not just its centre.
    return IsBeyondShadowDistance(shadowDistance, -entry.depth, viewRow,
                                  entry.visibleNode->transformInfo.worldAABB.m_Extent);
}

uint32_t EntryStencilReference(const RenderObjectEntry& entry, bool beyondShadows, int32_t layer,
                               const LayerStencilTable& table)
{
    // Both indices must be at or above 0xFFFE, so 0xFFFE and 0xFFFF each mean no lightmap. With a
    // static index of 0xFFFF and a dynamic index of 3 the entry still counts as lightmapped.
    const bool notLightmapped = entry.lightmapIndex >= kNoLightmap && entry.dynamicLightmapIndex >= kNoLightmap;
    return DeferredStencilReference(notLightmapped, beyondShadows, layer, table);
}
} // namespace deferred

#include "Runtime/Camera/RenderLoop/LightPrePassRenderLoop.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredShared.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using Mirel::Material;
using namespace deferred;

namespace
{
constexpr uint16_t kNoSubshader = 0x7FFF;
constexpr uint16_t kNoLightmap = 0xFFFE;
InstanceID s_LightingMaterial = 0;

// The entry's sub-shader, else the shader's light pre-pass one; -1 for none.
int32_t PrePassSubShader(const RenderObjectEntry& entry)
{
    const Corvan::RuntimeShader* tree = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (tree == nullptr)
        return -1;
    int32_t subshader = entry.subshaderIndex & kRenderObjectSubshaderMask;
    if (subshader == kNoSubshader)
        subshader = tree->GetRenderPathSubShader(kShaderRenderPathPrepass);
    return subshader < tree->GetSubShaderCount() ? subshader : -1;
}

void ExpandBounds(BoundsMinMax& bounds, const AABB& box)
{
    const Vector3f low = box.GetMin();
    const Vector3f high = box.GetMax();
    bounds.m_Min =
        Vector3f(std::min(bounds.m_Min.x, low.x), std::min(bounds.m_Min.y, low.y), std::min(bounds.m_Min.z, low.z));
    bounds.m_Max =
        Vector3f(std::max(bounds.m_Max.x, high.x), std::max(bounds.m_Max.y, high.y), std::max(bounds.m_Max.z, high.z));
}

float QualityShadowDistance()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr && !quality->GetLevels().empty() ? quality->GetShadowDistance() : 0.0f;
}

RenderTexture* GetCameraTemp(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, uint32_t flags,
                             const char* name)
{
    RenderTexture* texture = GetTempBufferPool().GetTempBuffer(width, height, depthFormat, colorFormat, flags,
                                                               TempBufferPool::kReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    if (!texture->IsCreated())
        texture->Create();
    return texture;
}

// One geometry pass of the light pre-pass path over the sorted list: the passes of one light mode,
// batched while the draw key, pass and stencil reference stay; with a stencil state each object's
// stencil bits are written.
struct GeometryPass
{
    int32_t lightMode = kShaderLightModePrepassBase;
    const DeviceStencilState* stencil = nullptr;
    const LayerStencilTable* layerTable = nullptr;
    RenderObjectList* leftovers = nullptr;
    bool* hasShadowReceivers = nullptr;
    BoundsMinMax* receiverBounds = nullptr;
    bool probesPerObject = false;
};

void DrawGeometryPass(CameraRenderLoop& loop, const RenderObjectList& list, const GeometryPass& geometry)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    DrawBatcher batcher;
    batcher.Init(&context);
    LightProbeApplier probeApplier;
    InitLightProbeApplier(probeApplier, batcher, nullptr);
    const SphericalHarmonicsL2 ambient =
        GetRenderSettings() != nullptr ? GetRenderSettings()->GetAmbientProbe() : SphericalHarmonicsL2();
    SetLightProbeProperties(batcher, ambient.sh);
    const ReflectionProbeManager* probes = GetReflectionProbeManager();
    ReflectionProbeBlock appliedBlock;
    std::memset(&appliedBlock, 0, sizeof(appliedBlock));
    if (probes != nullptr)
        appliedBlock = probes->GetDefaultBlock();
    SetReflectionProbeProperties(batcher, appliedBlock);

    const float shadowDistance = QualityShadowDistance();
    const float viewRow[3] = {loop.viewMatrix.Get(2, 0), loop.viewMatrix.Get(2, 1), loop.viewMatrix.Get(2, 2)};
    const Material* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    int32_t previousSubshader = -1;
    float previousFade = 0.0f;
    int32_t previousPass = -1;
    uint32_t previousReference = 0xFFFFFFFFu;
    const ShaderChannelBindings* applied = nullptr;
    for (const RenderObjectEntry& entry : list)
    {
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int32_t subshader = PrePassSubShader(entry);
        const bool beyond =
            IsBeyondShadowDistance(shadowDistance, -entry.depth, viewRow, node.transformInfo.worldAABB.m_Extent);
        const bool receives = !beyond && renderer.GetReceiveShadows();
        if (subshader < 0)
        {
            if (geometry.leftovers != nullptr)
            {
                geometry.leftovers->push_back(entry);
                if (receives && geometry.receiverBounds != nullptr)
                {
                    ExpandBounds(*geometry.receiverBounds, node.transformInfo.worldAABB);
                    *geometry.hasShadowReceivers = true;
                }
            }
            continue;
        }
        const int32_t keySubshader = subshader | (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit);
        if (entry.material != previousMaterial || entry.shader != previousShader || keySubshader != previousSubshader ||
            node.lodFade != previousFade)
        {
            batcher.Flush();
            SetLODFadeState(device, context, node.lodFade);
            SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
            previousMaterial = entry.material;
            previousShader = entry.shader;
            previousSubshader = keySubshader;
            previousFade = node.lodFade;
            previousPass = -1;
        }
        if (geometry.probesPerObject && probes != nullptr)
        {
            ReflectionProbeBlock block;
            probes->GetRendererReflections(renderer, node.transformInfo.worldAABB, probes->GetDefaultBlock(), block);
            if (std::memcmp(&block, &appliedBlock, sizeof(block)) != 0)
            {
                SetReflectionProbeProperties(batcher, block);
                appliedBlock = block;
            }
        }
        uint32_t reference = 0;
        if (geometry.stencil != nullptr)
        {
            const bool notLightmapped = entry.lightmapIndex >= kNoLightmap && entry.dynamicLightmapIndex >= kNoLightmap;
            reference = DeferredStencilReference(notLightmapped, beyond, renderer.GetLayer(), *geometry.layerTable);
        }
        const Corvan::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subshader);
        for (int32_t k = 0; k < subShader.GetPassCount(); ++k)
        {
            Corvan::Pass* pass = subShader.GetPass(k);
            if (pass->state.lightMode != geometry.lightMode)
                continue;
            if (k != previousPass || reference != previousReference || applied == nullptr)
            {
                batcher.Flush();
                applied = entry.material->SetPassWithShader(pass, context, entry.shader, k);
                // The probe vectors are per-draw values of the applied program.
                SetLightProbeProperties(batcher, ambient.sh);
                if (geometry.stencil != nullptr)
                    device.SetStencilState(geometry.stencil, int32_t(reference | device.GetStencilRefBits()));
                previousPass = k;
                previousReference = reference;
            }
            if (receives && geometry.receiverBounds != nullptr)
            {
                ExpandBounds(*geometry.receiverBounds, node.transformInfo.worldAABB);
                *geometry.hasShadowReceivers = true;
            }
            if (applied != nullptr)
                batcher.AddRenderer(renderer, node, entry.subsetIndex, *applied);
        }
    }
    batcher.Flush();
}
} // namespace

void ReleaseLightPrePassMaterial(bool destroy)
{
    if (destroy && s_LightingMaterial != 0)
        if (Object* object = FindObjectInInstanceIDMap(s_LightingMaterial))
            DestroySingleObject(object);
    s_LightingMaterial = 0;
}

Material* GetLightPrePassMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsIfLoaded();
    if (settings == nullptr)
        return nullptr;
    Material* material = Material::FindKept(s_LightingMaterial);
    settings->GetBuiltinShaderSettings(2).PrepareMaterial(material, 2);
    s_LightingMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

RenderTexture* RenderNormalsSpecPass(CameraRenderLoop& loop, RenderTexture* target, const LayerStencilTable& layerTable,
                                     RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                                     bool& outHasShadowReceivers, BoundsMinMax& receiverBounds)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    ShaderPassContext& context = GetGlobalShaderPassContext();
    device.SetInvertCulling(false);
    RenderTexture* normals = GetCameraTemp(-1, -1, 0, 0, 0, "Deferred NormalsSpec");
    loop.SetTempBuffer(7, normals);
    const bool clearNothing = camera.GetClearFlags() == Camera::kClearNothing;
    RenderTexture* const colors[1] = {normals};
    BindColorsWithDepth(1, colors, target, clearNothing ? 4 : 12);
    device.Clear(clearNothing ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.viewMatrix);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeGBuffer, context);

    GeometryPass geometry;
    geometry.lightMode = kShaderLightModePrepassBase;
    geometry.stencil =
        CreateStencil(device, true, 0xFF, 0xEF, kCompareAlways, kStencilReplace, kStencilKeep, kStencilKeep);
    geometry.layerTable = &layerTable;
    geometry.leftovers = &leftoverList;
    geometry.hasShadowReceivers = &outHasShadowReceivers;
    geometry.receiverBounds = &receiverBounds;
    geometry.probesPerObject = true;
    DrawGeometryPass(loop, opaqueList, geometry);
    camera.ExecuteCommandBuffers(Camera::kEventAfterGBuffer, context);
    return normals;
}

RenderTexture* RenderBasePassDepth(CameraRenderLoop& loop, const RenderObjectList& opaqueList,
                                   ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* depth = GetCameraTemp(-1, -1, 2, 1, 0, "Deferred BasePassDepth");
    if (depth == nullptr)
        return nullptr;
    loop.SetTempBuffer(6, depth);
    RenderTexture::BindAsRenderTarget(depth, 0, -1, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.viewMatrix);
    for (const RenderObjectEntry& entry : opaqueList)
    {
        if (entry.visibleNode == nullptr || entry.visibleNode->renderer == nullptr)
            continue;
        const int32_t subshader = PrePassSubShader(entry);
        if (subshader < 0)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        SetLODFadeState(device, context, node.lodFade);
        SetOddNegativeScaleSign(device, (entry.subshaderIndex & kRenderObjectOddNegativeScaleBit) != 0);
        const Corvan::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subshader);
        for (int32_t k = 0; k < subShader.GetPassCount(); ++k)
        {
            Corvan::Pass* pass = subShader.GetPass(k);
            if (pass->state.lightMode != kShaderLightModePrepassBase)
                continue;
            const ShaderChannelBindings* applied = entry.material->SetPassWithShader(pass, context, entry.shader, k);
            if (applied == nullptr)
                continue;
            device.SetWorldMatrixAndType(node.transformInfo.worldMatrix, node.transformInfo.transformType);
            node.renderer->Render(entry.subsetIndex, *applied);
        }
    }
    return depth;
}

RenderTexture* RenderLightBuffer(CameraRenderLoop& loop, LightPassList& lights, RenderTexture* target,
                                 RenderTexture* normalsSpec, TextureId depthTextureID, const float shadowFade[4],
                                 const LayerStencilTable& layerTable, bool hasShadowReceivers, bool hdr)
{
    Material* material = GetLightPrePassMaterial();
    if (material == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    LoadDeferredLightMeshes();
    if (GetGraphicsCaps().renderTextureFormatSupport[1] && normalsSpec != nullptr)
    {
        const int32_t width = normalsSpec->GetWidth();
        const int32_t height = normalsSpec->GetHeight();
        context.properties.SetTextureWithAuxProperties(names.cameraDepthTexture, depthTextureID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
        context.properties.SetTextureWithAuxProperties(names.lastCameraDepthTexture, depthTextureID, width, height,
                                                       1.0f / float(width), 1.0f / float(height));
    }
    DeferredLightTarget lightTarget;
    lightTarget.material = material;
    lightTarget.target = target;
    lightTarget.prePass = true;
    lightTarget.hdr = hdr;
    RenderDeferredLights(loop, lights, lightTarget, normalsSpec, shadowFade, layerTable, hasShadowReceivers);
    SetBuiltinVector(device, "mirel_LightmapFade", shadowFade[0], shadowFade[1], 1.0f, 1.0f);

    RenderTexture* buffer = lightTarget.lightingBuffer;
    if (buffer == nullptr)
    {
        buffer = GetCameraTemp(16, 16, 0, 0, 0, "Fake Light Buffer");
        if (buffer != nullptr)
        {
            RenderTexture::BindAsRenderTarget(buffer, 0, -1, 0);
            const float value = hdr ? 0.0f : 1.0f;
            device.Clear(kGfxClearColor, ColorRGBAf(value, value, value, value), 1.0f, 0);
        }
    }
    loop.SetTempBuffer(8, buffer);
    return buffer;
}

void RenderPrePassFinal(CameraRenderLoop& loop, RenderTexture* target, RenderTexture* lightBuffer, bool hdr,
                        const RenderObjectList& opaqueList)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    device.SetInvertCulling(false);
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    camera.ClearTarget(true);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    Texture* buffer = lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer)
                                             : static_cast<Texture*>(hdr ? GetBlackTexture() : GetWhiteTexture());
    context.properties.SetTextureAndScaleOffset(names.lightBuffer, buffer, scale, offset);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeFinalPass, context);
    device.SetViewMatrix(loop.viewMatrix);
    GeometryPass geometry;
    geometry.lightMode = kShaderLightModePrepassFinal;
    DrawGeometryPass(loop, opaqueList, geometry);
    camera.ExecuteCommandBuffers(Camera::kEventAfterFinalPass, context);
}

void RenderLightPrePassLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, RenderObjectList& leftoverList,
                            DeferredLoopOutputs& outputs, const ActiveLights& activeLights)
{
    outputs = DeferredLoopOutputs();
    if (loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    ShaderPassContext& context = GetGlobalShaderPassContext();

    SortRenderObjectEntries(opaqueList, DeferredSortByCoarseDistance(loop), true);
    float fade[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SetupDeferredShadowFadeAndAmbient(loop, fade);
    SetBuiltinVector(device, "mirel_LightmapFade", fade[0], fade[1], fade[2], fade[3]);
    RenderTexture* target = PrepareDeferredTarget(loop);
    LayerStencilTable layerTable;
    BuildLayerStencilTable(layerTable, CollectExcludedLightLayers());
    context.stencilStateAllowed = false;
    const bool hdr = camera.GetHDRActive();

    const float inf = std::numeric_limits<float>::infinity();
    BoundsMinMax receiverBounds{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    bool hasShadowReceivers = false;
    RenderTexture* normals =
        RenderNormalsSpecPass(loop, target, layerTable, opaqueList, leftoverList, hasShadowReceivers, receiverBounds);
    outputs.depthSink = normals;
    if (std::isfinite(receiverBounds.m_Min.x) && std::isfinite(receiverBounds.m_Max.x))
    {
        receiverBounds.m_Min = receiverBounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        receiverBounds.m_Max = receiverBounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    LightPassList lights;
    PrepareLightPassList(lights, activeLights, loop, receiverBounds);

    TextureId depthID = target != nullptr ? target->GetDepthTextureID() : TextureId(0);
    RenderTexture* depthColour = normals;
    RenderTexture* depthOwner = target;
    const bool es2 = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (es2)
    {
        if (RenderTexture* depth = RenderBasePassDepth(loop, opaqueList, context))
        {
            depthID = depth->GetTextureID();
            outputs.depthSink = depth;
            outputs.depthSinkHasOwnDepth = true;
            depthColour = depth;
            depthOwner = depth;
        }
    }
    const bool mainShadowed = lights.mainLight.light != nullptr && lights.mainLight.light->castsShadows &&
                              lights.mainLight.light->sharedData->m_Type == kLightDirectional;
    if (caps.renderTextureFormatSupport[1] && ((camera.GetDepthTextureMode() & 1) != 0 || mainShadowed))
        RenderShadowReceiverDepth(loop, opaqueList, depthColour, depthOwner, (camera.GetDepthTextureMode() & 1) != 0);
    if (!es2)
    {
        ResolveDeferredDepth(loop, target, outputs);
        if (outputs.depthSinkHasOwnDepth && outputs.depthSink != nullptr)
            depthID = outputs.depthSink->GetTextureID();
    }

    RenderTexture* lightBuffer =
        RenderLightBuffer(loop, lights, target, normals, depthID, fade, layerTable, hasShadowReceivers, hdr);
    context.stencilStateAllowed = true;
    if (camera.GetClearStencilAfterLighting())
    {
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    RenderPrePassFinal(loop, target, lightBuffer, hdr, opaqueList);
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        outputs.depthNormals = CombineDepthNormals(loop);
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    }
    device.SetViewMatrix(loop.viewMatrix);
    device.SetInvertCulling(false);
    ReleaseLightPassList(lights);
}

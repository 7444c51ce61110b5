#include "Runtime/Camera/RenderLoop/DeferredShared.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"

const DeferredPropertyNames& InitDeferredPropertyNames()
{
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
    const int32_t index = FindVectorParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& matrix)
{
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
        if (colors[i] != nullptr && !colors[i]->IsCreated())
            colors[i]->Create();
        surfaces[i] = colors[i] != nullptr ? colors[i]->GetColorSurface() : nullptr;
    }
    if (depthOwner != nullptr && !depthOwner->IsCreated())
        depthOwner->Create();
    RenderSurfaceHandle depth =
        depthOwner != nullptr ? depthOwner->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveTargets(count, surfaces, depth, colors, 0, -1, flags);
}

bool IsBoundWithDepth(const RenderTexture* color, const RenderTexture* depthOwner)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceBase* depth =
        depthOwner != nullptr ? depthOwner->GetDepthSurface() : device.GetBackBufferDepthSurface();
    return color != nullptr && device.GetActiveRenderTargetCount() == 1 &&
           device.GetActiveRenderColorSurface(0) == color->GetColorSurface() &&
           device.GetActiveRenderDepthSurface() == depth;
}

const ShaderChannelBindings* ApplyMaterialPass(Mirel::Material& material, int32_t pass, ShaderPassContext& context)
{
    const Shader* shader = material.GetShader();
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
    state.srcBlendAlpha = src;
    state.dstBlendAlpha = dst;
    return device.CreateBlendState(state);
}
} // namespace deferred

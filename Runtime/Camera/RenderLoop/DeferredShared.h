#pragma once

// Helpers the deferred shading, deferred light, deferred reflection and light pre-pass sources
// share; private to this folder.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class RenderTexture;
struct ShaderChannelBindings;
struct ShaderPassContext;
namespace Mirel
{
class Material;
}

// The shader property names of the deferred paths, interned once.
struct DeferredPropertyNames
{
    int32_t lightPos;
    int32_t lightDir;
    int32_t lightColor;
    int32_t lightTexture0;
    int32_t lightBuffer;
    int32_t lightAsQuad;
    int32_t stencilNonBackground;
    int32_t shadowMapTexture;
    int32_t cameraDepthTexture;
    int32_t cameraNormalsTexture;
    int32_t lastCameraDepthTexture;
    int32_t lastCameraNormalsTexture;
    int32_t cameraReflectionsTexture;
    int32_t cameraGBufferTexture[4];
    int32_t srcBlend;
    int32_t dstBlend;
    int32_t lightTextureB0;
    int32_t cameraDepthNormalsTexture;
    int32_t lastCameraDepthNormalsTexture;
};
const DeferredPropertyNames& InitDeferredPropertyNames();

namespace deferred
{
// A device built-in vector or matrix by name; nothing for a name the device does not have.
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w);
void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& matrix);

// The colour surfaces of the textures with the depth surface of the target (the back buffer's
// without one); flags as RenderTexture::SetActiveTargets takes them.
void BindColorsWithDepth(int32_t count, RenderTexture* const* colors, RenderTexture* depthOwner, uint32_t flags);
// Whether the texture's colour is the active colour target and the target's depth the active depth.
bool IsBoundWithDepth(const RenderTexture* color, const RenderTexture* depthOwner);

// Pass `pass` of the material's active sub-shader; null when it cannot be applied.
const ShaderChannelBindings* ApplyMaterialPass(Mirel::Material& material, int32_t pass, ShaderPassContext& context);
int32_t MaterialPassCount(const Mirel::Material& material);

const DeviceStencilState* CreateStencil(GfxDevice& device, bool enabled, uint8_t readMask, uint8_t writeMask,
                                        uint8_t compare, uint8_t pass, uint8_t fail, uint8_t zfail);
const DeviceStencilState* CreateStencilOff(GfxDevice& device);
const DeviceDepthState* CreateDepth(GfxDevice& device, bool write, int32_t compare);
const DeviceRasterState* CreateRaster(GfxDevice& device, int32_t cull);
const DeviceBlendState* CreateBlend(GfxDevice& device, uint32_t writeMask, uint8_t src, uint8_t dst);

// Compare functions, stencil operations and cull modes as the device numbers them.
constexpr uint8_t kCompareEqual = 3;
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareNotEqual = 6;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kStencilKeep = 0;
constexpr uint8_t kStencilZero = 1;
constexpr uint8_t kStencilReplace = 2;
constexpr uint8_t kStencilInvert = 5;
constexpr int32_t kCullOff = 0;
constexpr int32_t kCullFront = 1;
constexpr int32_t kCullBack = 2;
} // namespace deferred

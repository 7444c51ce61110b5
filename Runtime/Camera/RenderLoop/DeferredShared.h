#pragma once

// Helpers the deferred shading, deferred light, deferred reflection and light pre-pass sources
// share, and the set-up both deferred loops run; private to this folder.

#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/SphericalHarmonics.h"

#include <cstdint>

class BaseRenderer;
class ReflectionProbeManager;
class RenderTexture;
struct ActiveLights;
struct CameraRenderLoop;
struct ShaderChannelBindings;
struct ShaderPassContext;
struct VisibleNode;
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

// The material of the graphics settings' built-in shader in the slot (with at least the passes),
// made on first use and kept by instance id in `kept`: one the object system destroyed is made
// again, never used after. Null without graphics settings.
Mirel::Material* GetKeptBuiltinMaterial(int32_t& kept, int32_t slot, int32_t passes);
// The kept material forgotten, and with destroy also destroyed.
void DropKeptMaterial(int32_t& kept, bool destroy);

// The sub-shader index of an entry that takes its shader's sub-shader for the path, and the
// lightmap index of a renderer without a lightmap.
constexpr uint16_t kNoSubshader = 0x7FFF;
constexpr uint16_t kNoLightmap = 0xFFFE;

// The quality level's shadow distance; 0 without quality settings.
float QualityShadowDistance();
// A pooled temporary of the camera's size (-1) or the given one, named, point-filtered and created;
// null when the pool has none.
RenderTexture* GetCameraTemp(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, int32_t readWrite,
                             uint32_t flags, const char* name);

// What both deferred loops set up around their geometry pass. `StartDeferredLoop` sorts the
// opaque list (in the light pre-pass order with prePass), writes the shadow fade and the ambient,
// creates the camera's target, builds the layers' stencil table, keeps the pass context's own
// stencil states off until the lights are drawn and empties the receiver bounds; once the
// geometry pass has gathered the receivers, `PrepareDeferredLights` widens their bounds a little
// and prepares the lights over them, answering whether the main light is a shadow-casting
// directional light. The loop releases `lights` at its end.
struct DeferredLoopSetup
{
    float fade[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    RenderTexture* target = nullptr;
    LayerStencilTable layerTable;
    bool hdr = false;
    BoundsMinMax receiverBounds;
    bool hasShadowReceivers = false;
    LightPassList lights;
};
void StartDeferredLoop(CameraRenderLoop& loop, RenderObjectList& opaqueList, bool prePass, DeferredLoopSetup& setup);
bool PrepareDeferredLights(CameraRenderLoop& loop, const ActiveLights& activeLights, DeferredLoopSetup& setup);

// The draws of a deferred geometry pass: the batcher on the global pass context with its light
// probe applier and the scene's ambient probe as every draw's probe values, the reflection probes
// last applied (none yet), and the shadow distance with the view direction that objects beyond it
// are measured along. The pass flushes the batcher at its end.
struct GeometryDraws
{
    explicit GeometryDraws(const CameraRenderLoop& loop);
    GeometryDraws(const GeometryDraws&) = delete;
    GeometryDraws& operator=(const GeometryDraws&) = delete;

    // The probes applied to the next draws.
    void ApplyReflections(const ReflectionProbeBlock& block);
    // The renderer's own reflection probes, applied when they differ from those last applied.
    void ApplyRendererReflections(BaseRenderer& renderer, const VisibleNode& node);
    // Whether the entry's node lies wholly beyond the shadow distance.
    bool IsBeyondShadows(const RenderObjectEntry& entry) const;

    DrawBatcher batcher;
    LightProbeApplier probeApplier;
    SphericalHarmonicsL2 ambient;
    const ReflectionProbeManager* probes = nullptr;
    ReflectionProbeBlock appliedBlock;
    float shadowDistance = 0.0f;
    float viewRow[3] = {0.0f, 0.0f, 0.0f};
};
// The stencil reference an entry's geometry writes.
uint32_t EntryStencilReference(const RenderObjectEntry& entry, bool beyondShadows, int32_t layer,
                               const LayerStencilTable& table);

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

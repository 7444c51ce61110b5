#pragma once

#include <cstdint>
#include <string>

// How far the device samples and renders textures whose sides are not powers of two.
enum NPOTSupport : int32_t
{
    kNPOTNone = 0,
    // Without mipmaps and with clamped addressing only.
    kNPOTRestricted = 1,
    kNPOTFull = 2,
};

// The render texture formats scripts name, 0 ... 21.
constexpr int kRenderTextureFormatCount = 22;

// What the device can do. One process-wide record, constructed with the defaults below
// before start-up and filled by the device when it starts; never null. Written on the main thread
// while the device starts, read anywhere afterwards. Until a device fills it, it describes a
// device that can do nothing beyond shader level 20.
struct GraphicsCaps
{
    // The device's version text as the backend reports it ("OpenGL ES 3.0 ...").
    std::string rendererVersion;
    // Shader model times ten.
    int32_t shaderCapsLevel = 20;
    bool hasRenderToTexture = false;
    bool hasComputeShaders = false;
    NPOTSupport npot = kNPOTNone;
    // The same level for render textures.
    NPOTSupport npotRT = kNPOTNone;
    // The device can render in the colour space the player settings store (linear as well as
    // gamma); without it the player renders in gamma whatever is stored.
    bool supportsStoredColorSpace = false;
    // Skinned meshes may be skinned on the device.
    bool supportsGPUSkinning = false;
    // Which render texture formats the device can render into, by format.
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};

    // Vertex data: whether the device wants 32-bit colours in a byte order of its own, and which
    // compact component formats it takes. Without a device: the stored order, both formats taken.
    bool usesDeviceColorOrder = false;
    bool supportsHalfVertexFormat = true;
    bool supportsByteVertexFormat = true;
};

GraphicsCaps& GetGraphicsCapabilities();

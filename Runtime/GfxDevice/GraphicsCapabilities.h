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
// Texture formats the support table covers.
constexpr int kTextureFormatCount = 64;

// What the OpenGL ES backend found out about the running GL implementation. Zero until the
// backend's detection fills it (DetectGLESCaps); every backend file reads this one instance.
struct GLESCapabilities
{
    // The feature level the device runs at (1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with the
    // extension pack, 5 none of its own, 6 ... 13 desktop core), after clamping to the context.
    int32_t apiLevel = 0;
    // "-force-clamped": optional extensions never upgrade a feature beyond the level's own.
    bool forceClamped = false;
    int32_t maxVertexAttributes = 0;
    // 1 when multisampling is off.
    int32_t maxAASamples = 0;
    int32_t hasVertexTextureFetch = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    // The ES major version the version string names ("OpenGL ES 3.2 ..." gives 3), else 0.
    int32_t glesVersion = 0;
    // Tags naming the shader API ("gles ", "gles3 ", "glcore "); the detection writes one.
    static constexpr int kMaxShaderApiTags = 10;
    const char* shaderApiTags[kMaxShaderApiTags] = {};
    int32_t shaderApiTagCount = 0;
    // Render texture format of the default framebuffer: 4 for 5/6/5 bits, else 0.
    int32_t defaultFramebufferFormat = 0;
    // Buffer target data uploads bind to: 2 copy-write, 1 array.
    int32_t uploadBufferTarget = 0;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isNVIDIA = false;
    bool adrenoFamily = false;
    bool powerVROrMali = false;
    bool hasSRGB = false;
    bool hasSRGBDecode = false;
    bool hasSRGBCompressed = false;
    bool hasPVRTCsRGB = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool programBinaryCache = false;
    bool programBinaryRetrievable = false;
    bool hasGeometryShaders = false;
    bool hasTessellationShaders = false;
    bool hasUniformBuffers = false;
    bool useUniformBuffers = false;
    bool hasBufferStorage = false;
    bool hasDebugLabel = false;
    bool hasFramebufferBlit = false;
    // Separate draw and read framebuffers exist.
    bool hasMSAAResolve = false;
    // GL_DRAW_FRAMEBUFFER or GL_FRAMEBUFFER.
    int32_t framebufferBindTarget = 0;
    bool hasBlitScaled = false;
    bool hasSRGBWriteControl = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool lacksES2Compatibility = false;
    bool hasDepth24 = false;
    // 0 none, 1 BGRA upload formats only, 2 texture swizzle.
    int32_t textureSwizzleSupport = 0;
    bool hasTextureStorage = false;
    bool notDesktop = false;
    bool hasHalfFloatLinearFilter = false;
    bool hasFloatLinearFilter = false;
    bool notES = false;
    bool hasMultisampleTextures = false;
    bool hasTextureBaseLevel = false;
    bool desktopContext = false;
    bool hasTextureStorageES2 = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasQueryBufferObject = false;
    bool hasCopyBuffer = false;
    bool hasIndirectParameters = false;
    bool hasClearBufferData = false;
    // Each context keeps a vertex array object of its own.
    bool useVertexArrayObjects = false;
    bool hasDrawIndirect = false;
    bool hasMultiDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasStencilTexturing = false;
    bool hasSyncObjects = false;
    bool hasProgramPointSize = false;
    bool amdDirectStateAccessLevel = false;
    bool hasFragmentHighp = false;
    bool hasShaderTextureLod = false;
    bool vivanteFamily = false;
    bool hasTextureMaxLevel = false;
    // Uploads bind a buffer to its own target instead of uploadBufferTarget.
    bool bindBuffersToOwnTarget = false;
    bool isDesktop = false;
    bool hasES2Compatibility = false;
    bool hasDisjointTimerQuery = false;
    bool hasImplementationReadFormat = false;
    bool hasInternalFormatQuery2 = false;
    bool hasDirectStateAccess = false;
    bool hasNVDepthNonlinear = false;
    bool hasNVCoverageSample = false;
    // The driver's GL version.
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};

// What the device can do. One process-wide record, constructed with conservative defaults before
// start-up and filled by the backend when its device starts; never null. Written on the main
// thread while the device starts, read anywhere afterwards.
struct GraphicsCapabilities
{
    GraphicsCapabilities();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    // The device's version text as scripts see it ("OpenGL ES 3.0 ...").
    std::string graphicsDeviceVersion;
    std::string driverVersionString;

    // Shader model times ten.
    int32_t graphicsShaderLevel = 20;
    // Vertex channels (bit n channel n) for which the device supplies a default stream.
    int32_t defaultChannelMask = 4;
    float videoMemoryMB = 16.0f;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureUnits = 8;
    int32_t maxTextureImageUnits = 1;
    int32_t maxTextureCoords = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxMRTs = 1;
    NPOTSupport npotSupport = kNPOTNone;
    // Block-compressed textures need power-of-two sizes where npotSupport is below full (PVRTC on
    // some devices).
    bool compressedTexturesNeedPowerOfTwo = false;
    // The same level for render textures (image effects).
    NPOTSupport npotSupportRT = kNPOTNone;

    bool supportsRenderTextures = false;
    // Render textures: cube-map, volume and mip-mapped ones, and the switches that forbid mip maps
    // on cube and on volume render textures.
    bool hasRenderToCubemap = false;
    bool hasRenderTo3D = false;
    bool hasMipMappedRenderTextures = false;
    bool noMipMappedCubeRenderTextures = false;
    bool noMipMappedVolumeRenderTextures = false;
    // A render texture's depth buffer can be sampled, unless the second switch turns that off.
    bool hasRenderTextureDepthSampling = false;
    bool noRenderTextureDepthSampling = false;
    // Multisampled render textures resolve on their own (no separate resolved surface).
    bool resolvesRenderTexturesImplicitly = false;
    // OpenGL clip depth range for projections and unflipped render textures.
    bool usesOpenGLConventions = false;
    // Read-back images come in the row order images keep (bottom row first); when clear, the
    // caller flips them vertically.
    bool readBackIsUpright = false;
    // Whether float, half and depth render textures may be filtered (the OpenGL ES renderers).
    bool hasFloatFiltering = true;
    bool hasHalfFiltering = true;
    bool hasDepthFiltering = true;
    bool supportsComputeShaders = false;
    bool hasShadowSamplers = true;
    bool hasNativeShadowMaps = false;
    // Native shadow maps: filtered always, or never filtered (soft or screen-space shadows filter
    // them otherwise); and soft shadows not supported at all.
    bool filtersNativeShadowMapsAlways = false;
    bool noNativeShadowMapFiltering = false;
    bool noSoftShadows = false;
    bool hasDepthCubeTextures = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;
    bool hasTwoSidedStencil = false;
    // Default true until a backend says otherwise.
    bool hasStencil = true;
    bool hasMipMaxLevel = true;
    bool hasBlendMinMax = true;
    bool has3DTextures = true;
    bool hasInstancing = true;
    bool hasAnisoFilter = false;
    bool hasStereo = false;
    bool hasMSAA = false;
    bool hasMSAARenderToTexture = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasS3TC = false;
    // The other blend abilities passes are checked against (with hasBlendMinMax and
    // hasBlendAdvanced): constant-colour factors, separate alpha factors, subtractive operations,
    // logical operations.
    bool hasBlendColorFactors = true;
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSubtract = true;
    bool hasBlendLogicOps = false;
    // Clears: whether the device's clear keeps to a partial viewport, and whether every clear must
    // be drawn with the clear shader.
    bool clearHonoursViewport = true;
    bool usesShaderClear = false;
    bool hasTimerQuery = false;
    bool isGLES = false;
    bool isES2 = false;
    bool has3DRandomWrite = false;
    bool supportsTransformFeedback = false;
    bool hasHalfVertexAttributes = false;
    bool hasSparseTextures = false;

    // Rendering paths derived from the rest once the device exists (UpdateDerivedCaps).
    bool supportsLegacyDeferred = false;
    bool supportsDeferred = false;

    // The device can render in the colour space the player settings store (linear as well as
    // gamma); without it the player renders in gamma whatever is stored.
    bool supportsStoredColorSpace = false;
    // Skinned meshes may be skinned on the device.
    bool supportsGPUSkinning = false;

    // Vertex data: whether the device wants 32-bit colours in a byte order of its own, and which
    // compact component formats it takes. Without a device: the stored order, both formats taken.
    bool usesDeviceColorOrder = false;
    bool supportsHalfVertexFormat = true;
    bool supportsByteVertexFormat = true;

    // By format number.
    bool textureFormatSupport[kTextureFormatCount] = {};
    bool renderTextureFormatSupport[kRenderTextureFormatCount] = {};
    // The sample counts (1, 2, 4, 8 as bits of those values) each render-texture format takes, in
    // its linear and its sRGB variant, and each depth format (none, 16-bit, 24-bit with stencil).
    uint8_t renderTextureSampleMask[kRenderTextureFormatCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t renderTextureSampleMaskSRGB[kRenderTextureFormatCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t depthSampleMask[3] = {1, 1, 1};
    // Render texture formats that compute programs may write into.
    bool randomWriteFormatSupport[kRenderTextureFormatCount] = {};
    // Per-format backend answers; 0xFF until the backend has asked.
    uint8_t formatCapsTable[188] = {};

    GLESCapabilities gles;
};

GraphicsCapabilities& GetGraphicsCaps();

// Derives the rendering-path flags from the rest of the record; the legacy deferred path also
// needs more than 449 MiB of physical memory (or an unknown amount, 0).
void UpdateDerivedCaps(GraphicsCapabilities& caps);
void UpdateDerivedCaps(GraphicsCapabilities& caps, int32_t physicalMemoryMB);

// Empty when the driver is recent enough for the renderer kind and API level, else the message
// to show the player. The one-argument form checks against the current device.
std::string CheckMinimumGraphicsAPI(const GraphicsCapabilities& caps);
std::string CheckMinimumGraphicsAPI(const GraphicsCapabilities& caps, int32_t rendererKind);

/*
 * Gives a texture object device surfaces that can be drawn into, and manages their life. Size and
 * format setters only store a description; Create checks it against the device, makes a colour and
 * a depth surface, adds a single-sampled one where multisampling needs a separate resolve, and
 * enters them in the lookup maps. Binding creates on demand, resolves targets being left, then
 * sets targets, viewport and projection flip in that order. Releasing keeps the description, so a
 * later bind can create again. All instances share one linked list and one surface map.
 */
#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Graphics/RenderSurfaceIdMap.h"
#include "Runtime/Graphics/RenderTargetSetups.h"
#include "Runtime/Graphics/RendererSceneNotifications.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/ColorSpace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace
{
constexpr int32_t kFormatDepth = 1;
constexpr int32_t kFormatShadowMap = 3;
// Formats 7 and 9 are requests, not layouts: Create swaps them for the device's default and
// default HDR format before it makes a surface.
constexpr int32_t kFormatDefault = 7;
constexpr int32_t kFormatDefaultHDR = 9;
constexpr int32_t kMaxColorFormat = 21;

// Bytes per pixel of each colour format, for the memory estimate.
constexpr int32_t kColorBytes[kMaxColorFormat + 1] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
// Indexed by depth format 0-2; format 0 has no depth buffer and costs nothing.
constexpr int32_t kDepthBytes[3] = {0, 2, 4};

// Colour surface creation flags.
constexpr int32_t kSurfaceMipMap = 0x02;
constexpr int32_t kSurfaceSRGB = 0x04;
constexpr int32_t kSurfaceNoTexture = 0x40;
constexpr int32_t kSurfaceAutoMips = 0x80;
// Marks the single-sampled surface that a multisampled colour surface is resolved into.
constexpr int32_t kSurfaceResolved = 0x200;
// Depth surface creation flags.
constexpr int32_t kDepthShadowMap = 0x08;
constexpr int32_t kDepthFlag = 0x20;
constexpr int32_t kDepthNoBuffer = 0x40;
// A back-buffer surface's flag that asks for the projection to be inverted.
constexpr int32_t kBackBufferInvertsProjection = 0x800;

// Head of the doubly linked list that InitializeAfterLoad adds to and CleanupBeforeDestroy removes
// from. ReleaseAll walks it.
RenderTexture* s_ListHead = nullptr;

using SurfaceMap = std::unordered_map<RenderSurfaceBase*, RenderTexture*>;
// Maps colour and depth surfaces back to their texture. It owns neither side: Create adds the
// entries and ReleaseSurfaces must erase them before the surfaces are destroyed.
SurfaceMap& Surfaces()
{
    static SurfaceMap s_Surfaces;
    return s_Surfaces;
}

bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

void LogError(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}

void LogWarning(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, instanceID, 0, 0);
}

// Without a device the id comes from TakeNextTextureID, so a texture object can be constructed
// when there is no device.
TextureId TakeDepthTextureID()
{
    GfxDevice* device = GetResourceGfxDevice();
    return device != nullptr ? device->CreateTextureID() : TakeNextTextureID();
}

// Gives -1 for an id that belongs to no created render texture. The stored format is returned, so
// it may still be one of the default requests.
int32_t RenderTextureFormatOf(TextureId texture)
{
    const RenderTexture* renderTexture = FindRenderTextureByTextureId(texture);
    return renderTexture != nullptr ? renderTexture->GetColorFormat() : -1;
}

// half is written on each call, also when the result is false. ApplySettings uses it to choose
// between the half and the float filtering capability.
bool IsFloatOrHalfFormat(int32_t format, bool& half)
{
    half = format == 2 || format == 13 || format == 15;
    return half || format == 11 || format == 12 || format == 14;
}
} // namespace

RenderTexture::RenderTexture(MemoryLabel label) : Texture(label)
{
    m_TextureSettings.m_WrapMode = 1;
    // The depth id is taken once and kept until destruction, so it stays the same however often
    // the surfaces are released and created again.
    m_DepthTextureID = TakeDepthTextureID();
}

RenderTexture::~RenderTexture()
{
    if (GfxDevice* device = GetResourceGfxDevice())
        device->FreeTextureID(m_DepthTextureID);
}

void RenderTexture::InitializeClass()
{
    // Only forgets the entries; no surface or texture is destroyed.
    Surfaces().clear();
}

void RenderTexture::CleanupClass()
{
    Surfaces().clear();
}

void RenderTexture::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
    m_TextureSettings.m_WrapMode = 1;
}

void RenderTexture::CleanupBeforeDestroy()
{
    // Surfaces go first, while the object is still whole: unbinding an active target looks the
    // texture up in the surface map and may resolve it.
    ReleaseActiveCheck();
    NotifyRenderTextureGoesAway(this);
    if (m_Listed)
    {
        (m_Previous != nullptr ? m_Previous->m_Next : s_ListHead) = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Previous = m_Previous;
        m_Previous = m_Next = nullptr;
        m_Listed = false;
    }
    // Create may have registered this object under its depth id as well, and that entry must not
    // outlive it.
    TextureIdRegistry::Erase(m_DepthTextureID);
    Texture::CleanupBeforeDestroy();
}

void RenderTexture::InitializeAfterLoad(int awakeMode)
{
    Texture::InitializeAfterLoad(awakeMode);
    // Loaded fields have not passed through the setters, so they are brought into range here. A
    // stored width of 0 becomes 1, and 16 samples become 8.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    // A stored depth format past the three there are indexes nothing: it takes the nearest.
    m_DepthFormat = std::clamp(m_DepthFormat, 0, 2);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square: the width wins, so a stored 256 x 128 becomes 256 x 256.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Wrap mode 0 is kept only for power-of-two sizes; with 300 x 256 it turns into 1. Depth
    // formats get mode 1 whatever their size.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // A second call must not link the texture again: if it were already the head, its m_Next would
    // point to itself and ReleaseAll would never end.
    if (!m_Listed)
    {
        m_Next = s_ListHead;
        if (s_ListHead != nullptr)
            s_ListHead->m_Previous = this;
        s_ListHead = this;
        m_Listed = true;
    }
    RefreshTexelSizeAndMipCount(m_MipMap);
}

// Takes the mip choice as a parameter because the setters pass the request while Create passes
// what was really made. It also makes the vertical texel size positive again, undoing a sign set
// by CorrectVerticalTexelSize.
void RenderTexture::RefreshTexelSizeAndMipCount(bool mipMapped)
{
    m_MipCount = 1;
    // With a zero side the old texel sizes stay, which avoids dividing by zero; the mip count is
    // still reset to 1.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
        if (mipMapped)
            m_MipCount = CalculateMipMapCount(m_Width, m_Height, 1);
    }
}

// Asked by the setter and again by Create, since a loaded m_MipMap has not been through the
// setter.
bool RenderTexture::MipMapsAllowed(bool request) const
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!request || !caps.hasMipMappedRenderTextures)
        return false;
    if (m_Dimension == kTexDimCube && caps.noMipMappedCubeRenderTextures)
        return false;
    if (m_Dimension == kTexDim3D && caps.noMipMappedVolumeRenderTextures)
        return false;
    return true;
}

// Returns true when the change must be dropped. The fields describe the surfaces that exist, so
// while there are surfaces the setters leave them alone; release the texture first to change them.
bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    LogError(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    // Height is not adjusted for a cube here, so both sides have to be set to the same value
    // before Create, which refuses a mismatch.
    m_Width = width;
    RefreshTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Height = height;
    RefreshTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

// Stores the wish only. Create may use fewer samples when the device lacks the count for the
// colour or depth format.
void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        LogError("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // A mipmapped texture with a depth buffer can't switch automatic generation off: the call
    // warns and stores true instead of false.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        LogWarning("Mipmapped RenderTextures with manual mip generation can't have depth buffer", GetInstanceID());
        generate = true;
    }
    if (RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    GfxDevice* device = GetGfxDevicePtr();
    const int32_t defaultHDR = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    // The flag is kept only in active colour space 1 and not for the device's default HDR format.
    // In other cases a request for true is stored as false.
    const bool value = sRGB && GetActiveColorSpace() == 1 && defaultHDR != m_ColorFormat;
    if (RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    m_SRGB = value;
}

void RenderTexture::SetUseMipMap(bool mipMap)
{
    const bool value = MipMapsAllowed(mipMap);
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    m_MipMap = value;
    RefreshTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (format < 0 || format > 2)
    {
        LogError("Invalid DepthBufferFormat!", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // The default request is replaced before the range check and stored as the device's real
    // format. The HDR request 9 is stored as it is and replaced in Create.
    if (format == kFormatDefault)
    {
        GfxDevice* device = GetGfxDevicePtr();
        format = device != nullptr ? device->GetDefaultRTFormat() : 0;
    }
    if (format < 0 || format > kMaxColorFormat)
    {
        LogError("Invalid RenderTextureFormat!", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

// Counts only for format 3. Create sets the mode back to 0 for that format, so a mode chosen
// before creation is lost and has to be set afterwards.
void RenderTexture::SetSamplerCompareMode(int32_t mode)
{
    if (mode == m_SamplerCompareMode || m_ColorFormat != kFormatShadowMap)
        return;
    m_SamplerCompareMode = mode;
    ApplySettings();
}

// Adds colour, mips and depth, then multiplies by the samples. For 256 x 256 at 4 colour and 4
// depth bytes with mips and one sample: 262144 + 87381 + 262144 = 611669.
int64_t EstimateRenderTextureBytes(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                   int32_t depthFormat, int32_t dimension, bool mipMap, int32_t antiAliasing)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Here the texture is the depth surface itself, so no colour bytes are counted. Create makes
    // the same choice, and the two conditions must stay alike.
    const bool depthOnly = (colorFormat == kFormatDepth && caps.hasDepthTextures) ||
                           (colorFormat == kFormatShadowMap && caps.hasNativeShadowMaps);
    // Stored sizes may be anything until Create holds them to the device: the estimate saturates.
    const auto times = [](int64_t a, int64_t b) {
        int64_t product;
        return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
    };
    const auto plus = [](int64_t a, int64_t b) {
        int64_t sum;
        return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
    };
    const int64_t pixels = times(std::max(width, 0), std::max(height, 0));
    const int32_t format = std::clamp(colorFormat, 0, kMaxColorFormat);
    int64_t bytes = depthOnly ? 0 : times(pixels, kColorBytes[format]);
    if (dimension == kTexDimCube)
        bytes = times(bytes, 6);
    else if (dimension == kTexDim3D)
        bytes = times(bytes, std::max(volumeDepth, 0));
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (mipMap && caps.hasMipMappedRenderTextures)
        bytes = plus(bytes, bytes / 3);
    // Depth is added after the face, slice and mip factors, so it counts as one full-size layer
    // even for a cube or a volume.
    bytes = plus(bytes, times(pixels, kDepthBytes[std::clamp(depthFormat, 0, 2)]));
    return times(bytes, std::max(antiAliasing, 0));
}

int64_t RenderTexture::GetAllocatedBytes() const
{
    return EstimateRenderTextureBytes(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                      m_MipMap, m_AntiAliasing);
}

// Does nothing but return true when the surfaces already exist, so callers may use it before each
// use. It may change stored fields to fit the device: the size, the depth format and the compare
// mode.
bool RenderTexture::Create()
{
    GfxDevice* device = GetGfxDevicePtr();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (device == nullptr || !caps.supportsRenderTextures)
        return false;
    if (IsCreated())
        return true;
    // Each surface pointer is tested on its own there, so leftovers of an incomplete creation are
    // cleared before new ones are made.
    ReleaseSurfaces();

    const int32_t id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        LogError("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || m_Width != m_Height))
    {
        LogError("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    // Only power-of-two sizes are shrunk to fit; another size that the device refuses is an error.
    if (!device->IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            LogError("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (caps.maxRenderTextureSize <= 3)
        {
            LogError("RenderTexture.Create failed: maxRenderTextureSize is too small", id);
            return false;
        }
        // Both halve (never below 4) until the device takes the size; at 4 × 4 it always does,
        // since its limit is above 3.
        while (!device->IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat) &&
               (m_Width > 4 || m_Height > 4))
        {
            // If the device first accepts a width of 2048, 8192 x 8 goes to 4096 x 4 and then 2048
            // x 4. The short side stops at 4, so the aspect ratio can change.
            m_Width = std::max(4, m_Width / 2);
            m_Height = std::max(4, m_Height / 2);
        }
    }
    if (m_ColorFormat < 0 || m_ColorFormat > kMaxColorFormat || !caps.renderTextureFormatSupport[m_ColorFormat])
    {
        LogError("RenderTexture.Create failed: format unsupported.", id);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotSupportRT == kNPOTNone)
    {
        LogError("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        LogError("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D && !caps.hasRenderTo3D)
    {
        LogError("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }

    // In this case the object's texture id goes to the depth surface, and the colour surface is
    // made without a texture.
    const bool depthOnly = (m_ColorFormat == kFormatDepth && caps.hasDepthTextures) ||
                           (m_ColorFormat == kFormatShadowMap && caps.hasNativeShadowMaps);
    // A depth-only texture with no depth format would have nothing to sample, so it gets format 1.
    if (depthOnly && m_DepthFormat == 0)
    {
        LogWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing "
                   "to a 16 bit depth buffer.",
                   id);
        m_DepthFormat = 1;
    }
    int32_t deviceFormat = m_ColorFormat;
    if (deviceFormat == kFormatDefaultHDR)
        deviceFormat = device->GetDefaultHDRRTFormat();
    else if (deviceFormat == kFormatDefault)
        deviceFormat = device->GetDefaultRTFormat();
    deviceFormat = std::clamp(deviceFormat, 0, kMaxColorFormat);

    int32_t samples = 1;
    if (caps.hasMSAA && m_Dimension == kTexDim2D)
    {
        samples = std::clamp(m_AntiAliasing, 1, 8);
        const uint8_t colorMask =
            m_SRGB ? caps.renderTextureSampleMaskSRGB[deviceFormat] : caps.renderTextureSampleMask[deviceFormat];
        const uint8_t depthMask = caps.depthSampleMask[std::clamp(m_DepthFormat, 0, 2)];
        // Colour and depth must share one sample count. With 8 asked, a colour mask of 5 and a
        // depth mask of 15, 8 misses the colour mask and 4 is in both, so 4 is used. One sample
        // always ends the loop.
        while (samples > 1 && ((colorMask & samples) == 0 || (depthMask & samples) == 0))
            samples /= 2;
    }
    const bool singleSampled = samples == 1;
    // Mips are dropped without an error for other sizes and for multisampled surfaces; the later
    // refresh then sets the mip count to 1.
    const bool mipMapped = MipMapsAllowed(m_MipMap) && powerOfTwo && singleSampled;

    int32_t colorFlags = 0;
    if (m_GenerateMips)
        colorFlags |= kSurfaceAutoMips;
    if (mipMapped)
        colorFlags |= kSurfaceMipMap;
    if (m_SRGB)
        colorFlags |= kSurfaceSRGB;
    const bool separateResolve = !depthOnly && !singleSampled && !caps.resolvesRenderTexturesImplicitly;
    // With a separate resolve the texture id belongs to the resolved surface, so the multisampled
    // one gets 0 and shaders sample the resolved pixels.
    const TextureId colorID = depthOnly || separateResolve ? 0 : m_TextureID;
    if (depthOnly || (singleSampled && colorID == 0))
        colorFlags |= kSurfaceNoTexture;

    TextureId depthID = 0;
    m_DepthSampleable = false;
    // For a depth-only texture the main id names the depth. Otherwise the second id is used, but
    // only for a single-sampled 2D texture with a depth buffer on a device that can sample it.
    if (depthOnly)
        depthID = singleSampled ? m_TextureID : 0;
    else if (m_Dimension == kTexDim2D && singleSampled && m_DepthFormat != 0 && caps.hasRenderTextureDepthSampling &&
             !caps.noRenderTextureDepthSampling)
    {
        depthID = m_DepthTextureID;
        m_DepthSampleable = true;
    }

    m_ColorSurface = device->CreateRenderColorSurface(colorID, m_Width, m_Height, m_VolumeDepth, samples, m_Dimension,
                                                      deviceFormat, colorFlags);
    if (separateResolve)
        m_ResolvedSurface = device->CreateRenderColorSurface(m_TextureID, m_Width, m_Height, m_VolumeDepth, 1,
                                                             m_Dimension, deviceFormat, colorFlags | kSurfaceResolved);
    int32_t depthFlags = 0;
    if (m_ColorFormat == kFormatShadowMap)
    {
        depthFlags |= kDepthShadowMap;
        m_SamplerCompareMode = 0;
    }
    if (m_DepthSurfaceFlag)
        depthFlags |= kDepthFlag;
    // A depth surface object is made even when no depth is wanted, because the check below needs
    // both surfaces; this flag tells the device that it has no buffer.
    if (depthID == 0 && m_DepthFormat == 0)
        depthFlags |= kDepthNoBuffer;
    m_DepthSurface =
        device->CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogError("RenderTexture.Create failed", id);
        // One of the two may have been made, so both are released rather than leaving half a
        // texture.
        ReleaseSurfaces();
        return false;
    }
    // The amount is remembered so that ReleaseSurfaces subtracts exactly what was added, even if
    // the fields behind the estimate have changed since.
    m_AllocatedBytes = GetAllocatedBytes();
    device->GetFrameStats().renderTextureBytes += m_AllocatedBytes;
    // With sampleable depth, two ids lead to this same object; FindRenderTextureByTextureId tells
    // them apart.
    TextureIdRegistry::Insert(m_TextureID, this);
    if (m_DepthSampleable)
        TextureIdRegistry::Insert(m_DepthTextureID, this);
    // Surfaces of script-made textures would be flagged for the device here; no backend of this
    // player acts on such flags, so the device has no operation for them.
    device->SetRenderSurfaceName(m_ColorSurface, GetName());
    device->SetRenderSurfaceName(m_DepthSurface, GetName());
    SurfaceMap& surfaces = Surfaces();
    surfaces[m_ColorSurface] = this;
    surfaces[m_DepthSurface] = this;
    // Code handed only the texture id finds the surface that carries it.
    if (RenderSurfaceIdMap* idMap = GetRenderSurfaceIdMap())
    {
        // The carrier is the surface that was given m_TextureID above, so this choice has to
        // follow the one made for colorID and depthID.
        RenderSurfaceBase* carrier = depthOnly ? m_DepthSurface : (separateResolve ? m_ResolvedSurface : m_ColorSurface);
        idMap->Update(m_TextureID, carrier);
    }
    SetStoredColorSpaceNoDirty(m_SRGB ? 1 : 0);
    // Uses the size and mips that were really made, as the size may have been halved and the mips
    // dropped. It comes before ApplySettings, which passes on whether there are mips.
    RefreshTexelSizeAndMipCount(mipMapped);
    ApplySettings();
    return true;
}

// Bookkeeping is undone while the handles are still set, since they are the map keys. It does not
// look at what is bound; ReleaseActiveCheck does that first.
void RenderTexture::ReleaseSurfaces()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (IsCreated())
    {
        SurfaceMap& surfaces = Surfaces();
        surfaces.erase(m_ColorSurface);
        surfaces.erase(m_DepthSurface);
        if (RenderSurfaceIdMap* idMap = GetRenderSurfaceIdMap())
            idMap->Remove(m_TextureID);
        if (device != nullptr)
            device->GetFrameStats().renderTextureBytes -= m_AllocatedBytes;
        m_AllocatedBytes = 0;
    }
    // Runs even when IsCreated is false, to catch single leftovers. Listeners are told before the
    // device destroys the surface, and the pointer is cleared so that a second call finds nothing.
    for (RenderSurfaceHandle* surface : {&m_ColorSurface, &m_ResolvedSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        NotifyRenderSurfaceGoesAway(*surface, this);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::ReleaseActiveCheck()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr && IsCreated())
    {
        // The texture counts as active if its depth surface is bound or its colour surface is in
        // one of the active slots.
        bool active = device->GetActiveRenderDepthSurface() == m_DepthSurface;
        for (int32_t i = 0; i < device->GetActiveRenderTargetCount() && !active; ++i)
            active = device->GetActiveRenderColorSurface(i) == m_ColorSurface;
        if (active)
        {
            LogError("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
            // Binds the back buffer, so the device is not left drawing into surfaces that are
            // destroyed next.
            BindAsRenderTarget(nullptr, 0, -1, 0);
        }
    }
    ReleaseSurfaces();
}

// Adjusts the stored settings, not just a copy, so a filter or anisotropy forced to 0 here stays 0
// until it is set again.
void RenderTexture::ApplySettings()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int32_t renderer = device->GetRenderer();
    const bool depthFormat = IsDepthRenderTextureFormat(m_ColorFormat);
    // On these renderers a float, half or depth format without the matching filtering capability
    // falls back to filter mode 0.
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
    {
        bool half = false;
        const bool floatOrHalf = IsFloatOrHalfFormat(m_ColorFormat, half);
        if ((floatOrHalf && !(half ? caps.hasHalfFiltering : caps.hasFloatFiltering)) ||
            (depthFormat && !caps.hasDepthFiltering))
            m_TextureSettings.m_FilterMode = 0;
    }
    if (depthFormat || m_DepthSampleable)
        m_TextureSettings.m_Aniso = 0;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const bool notPowerOfTwo = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    m_TextureSettings.Apply(*device, m_TextureID, GetDimension(), HasMipMaps(), colorSpace, GetSamplerCompareMode(),
                            notPowerOfTwo);
    // The depth id is a texture of its own for the device, so it needs the same settings sent
    // again.
    if (m_DepthSampleable)
        m_TextureSettings.Apply(*device, m_DepthTextureID, GetDimension(), HasMipMaps(), colorSpace,
                                GetSamplerCompareMode(), notPowerOfTwo);
}

// Does nothing without a separate resolved surface, as for single-sampled and depth-only textures
// or devices that resolve by themselves.
void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr && m_ResolvedSurface != nullptr)
        device->ResolveColorSurface(m_ColorSurface, m_ResolvedSurface);
}

void RenderTexture::GrabPixelsFromActiveTarget(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !Create())
        return;
    RenderSurfaceHandle target = m_AntiAliasing < 2 ? m_ColorSurface : m_ResolvedSurface;
    if (target == nullptr)
        return;
    // A negative start is cut off and the far edge stays in place: x = -10 with width 100 becomes
    // x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    device->GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
    ++device->GetFrameStats().renderTargetChanges;
}

// The sign of the vertical texel size tells shaders which way up the image is. Taking the absolute
// value first makes repeated calls harmless; with OpenGL conventions the sign is left alone.
void RenderTexture::CorrectVerticalTexelSize(bool upright)
{
    if (GetGraphicsCaps().usesOpenGLConventions)
        return;
    m_TexelSizeY = upright ? std::fabs(m_TexelSizeY) : -std::fabs(m_TexelSizeY);
}

// Null means the back buffer, and so does a texture that can't be created. True therefore says
// that targets were set, not that this texture is the one bound.
bool RenderTexture::BindAsRenderTarget(RenderTexture* texture, int32_t mipLevel, int32_t face, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    RenderTexture* target = nullptr;
    if (texture != nullptr && GetGraphicsCaps().supportsRenderTextures)
    {
        texture->Create();
        if (texture->IsCreated())
            target = texture;
    }
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (target != nullptr)
    {
        color = target->m_ColorSurface;
        depth = target->m_DepthSurface;
        // A texture without mips has only level 0, whatever level the caller asks for.
        mipLevel = target->HasMipMaps() ? mipLevel : 0;
    }
    else
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTexture* const textures[1] = {target};
    return SetActiveTargets(1, &color, depth, textures, mipLevel, face, flags);
}

// The one path that changes the device's targets. colors must hold at least count entries when it
// is not null; a null entry stands for the back buffer. textures[0] supplies the size, mip count
// and projection flag.
bool RenderTexture::SetActiveTargets(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                     RenderTexture* const* textures, int32_t mipLevel, int32_t face, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Without render texture support only the back buffer can be bound, so further slots make no
    // sense.
    if (!caps.supportsRenderTextures)
        count = 1;
    count = std::clamp(count, 1, RenderTargetSetup::kMaxColorSurfaces);
    RenderTargetSetup setup;
    setup.colorCount = count;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr ? colors[i] : nullptr;
        if (surface == nullptr || !caps.supportsRenderTextures)
            surface = device->GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            // Bit 4 of flags overrides the colour load action with 2, and bit 8 does the same for
            // depth.
            setup.colorLoadAction[i] = (flags & 4) != 0 ? 2 : surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            // The actions hold for one bind: they are taken over into the setup and reset to 0, so
            // the next bind starts from the default.
            surface->loadAction = surface->storeAction = 0;
        }
    }
    RenderSurfaceBase* depthSurface = depth != nullptr && caps.supportsRenderTextures ? depth
                                                                                      : device->GetBackBufferDepthSurface();
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
    {
        setup.depthLoadAction = (flags & 8) != 0 ? 2 : depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        depthSurface->loadAction = depthSurface->storeAction = 0;
    }
    setup.cubemapFace = face;
    RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    // Slot 0 alone decides whether this is a back-buffer bind, which rules the mip level, viewport
    // and projection below.
    const bool backBuffer = setup.color[0] == nullptr || setup.color[0]->backBuffer != 0;
    const int32_t mipLevels = first != nullptr && !backBuffer ? first->GetMipCount() : 1;
    // With 9 levels, a request for level 12 is held to 8.
    setup.mipLevel = backBuffer ? 0 : std::clamp(mipLevel, 0, std::max(mipLevels - 1, 0));
    // Moves the caller's bits to the setup's: 4 becomes 1, 8 becomes 2, 2 becomes 8 and 0x10
    // stays. Flags 0x0E therefore give 0x0B.
    setup.flags = (flags & 0x10) | ((flags >> 2) & 3) | ((flags & 2) << 2);

    if (first != nullptr && first->GetDimension() == kTexDim3D)
    {
        LogError("3D RenderTexture cannot be set as active render target", first->GetInstanceID());
        return false;
    }

    const int32_t activeCount = device->GetActiveRenderTargetCount();
    for (int32_t i = 0; i < activeCount; ++i)
    {
        RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i);
        if (active == nullptr)
            continue;
        // A surface that stays bound is still being drawn to and needs no resolve yet, unless
        // setup bit 2 (the caller's 8) is set. Those being left are resolved now, before the
        // switch.
        const bool kept = std::find(setup.color, setup.color + count, active) != setup.color + count;
        if (kept && (setup.flags & 0x02) == 0)
            continue;
        RenderTexture* owner = FindBySurface(active);
        if (owner != nullptr && owner->m_AntiAliasing > 1)
            owner->ResolveAntiAliasedSurface();
    }

    device->SetRenderTargets(setup);

    // Bit 1 keeps the caller's viewport. Otherwise it is set after the targets, to fit the new
    // ones.
    if ((flags & 1) == 0)
    {
        RectInt viewport;
        if (backBuffer)
        {
            const CurrentCameraView* camera = GetCurrentCameraView();
            // A rendering camera may cover only part of the screen, so its rectangle wins over the
            // full screen.
            if (camera != nullptr && camera->isRendering)
                viewport = camera->pixelRect;
            else if (ScreenManager* screen = GetScreenManager())
                viewport = {0, 0, screen->GetWidth(), screen->GetHeight()};
        }
        else
        {
            const RenderSurfaceBase* surface = setup.color[0];
            const int32_t width = first != nullptr ? first->GetWidth() : surface->width;
            const int32_t height = first != nullptr ? first->GetHeight() : surface->height;
            // The viewport shrinks with the level: level 2 of 256 x 128 is 64 x 32. slot 0 can't
            // be null here, since a null slot counts as the back buffer.
            viewport = {0, 0, width >> setup.mipLevel, height >> setup.mipLevel};
        }
        device->SetViewport(viewport);
    }

    // Never inverted under OpenGL conventions. Elsewhere the back-buffer surface's flag or the
    // texture's own setting decides, and a surface passed without a texture is inverted.
    bool invert = false;
    if (!caps.usesOpenGLConventions)
    {
        if (backBuffer)
            invert = setup.color[0] != nullptr && (setup.color[0]->flags & kBackBufferInvertsProjection) != 0;
        else
            invert = first != nullptr ? first->m_InvertProjectionWhenActive : true;
    }
    device->SetInvertProjectionMatrix(invert);
    return true;
}

// Null for a surface that is not in the map, such as the back buffer or a resolved surface.
RenderTexture* RenderTexture::FindBySurface(RenderSurfaceHandle surface)
{
    const SurfaceMap& surfaces = Surfaces();
    const auto found = surfaces.find(surface);
    return found != surfaces.end() ? found->second : nullptr;
}

// Null means the back buffer or no device. When the slot has no colour surface, the active depth
// surface is used to find the texture.
RenderTexture* RenderTexture::GetActive(int32_t index)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return nullptr;
    if (RenderSurfaceBase* color = device->GetActiveRenderColorSurface(index))
        return color->backBuffer != 0 ? nullptr : FindBySurface(color);
    RenderSurfaceBase* depth = device->GetActiveRenderDepthSurface();
    return depth != nullptr ? FindBySurface(depth) : nullptr;
}

// Null discards the back buffer. For a texture, the resolved surface goes with the colour, as both
// hold the same image.
void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    if (texture == nullptr)
    {
        RenderSurfaceBase* backColor = device->GetBackBufferColorSurface();
        RenderSurfaceBase* backDepth = device->GetBackBufferDepthSurface();
        if (color && backColor != nullptr)
            device->DiscardContents(backColor);
        if (depth && backDepth != nullptr)
            device->DiscardContents(backDepth);
        return;
    }
    if (color)
    {
        if (texture->m_ColorSurface != nullptr)
            device->DiscardContents(texture->m_ColorSurface);
        if (texture->m_ResolvedSurface != nullptr)
            device->DiscardContents(texture->m_ResolvedSurface);
    }
    if (depth && texture->m_DepthSurface != nullptr)
        device->DiscardContents(texture->m_DepthSurface);
}

void RenderTexture::DiscardContents(RenderTexture& texture)
{
    if (texture.IsCreated())
        DiscardContents(&texture, true, true);
}

void RenderTexture::SetTextureWithUnitScale(ShaderPropertySheet& sheet, int32_t nameID, Texture* texture)
{
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureAndScaleOffset(nameID, texture, scale, offset);
}

// Frees the surfaces of each listed texture but leaves the objects and their descriptions, so the
// next bind or grab creates them again. Walking by m_Next works because releasing does not unlink.
void RenderTexture::ReleaseAll()
{
    // Done first so that no texture is active in the loop, where each active one would log an
    // error.
    BindAsRenderTarget(nullptr, 0, -1, 0);
    for (RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_Next)
        texture->ReleaseActiveCheck();
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout. Dimension and volume depth are not among the
    // fields stored here.
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_AntiAliasing);
    TRANSFER(m_DepthFormat);
    TRANSFER(m_ColorFormat);
    TRANSFER(m_MipMap);
    TRANSFER(m_GenerateMips);
    TRANSFER(m_SRGB);
    // Brings the stream back to its alignment after the flags, before the settings block.
    transfer.Align();
    TRANSFER(m_TextureSettings);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RenderTexture)

RenderTexture* FindRenderTextureByTextureId(TextureId texture)
{
    Texture* found = TextureIdRegistry::Find(texture);
    // The registry holds other kinds of texture too, so the class is checked before the cast.
    if (found == nullptr || found->GetClassID() != RenderTexture::kClassID)
        return nullptr;
    auto* renderTexture = static_cast<RenderTexture*>(found);
    // The depth id finds the same object but does not equal its main id, so it gives null, as does
    // a texture whose surfaces are released.
    return renderTexture->GetTextureID() == texture && renderTexture->IsCreated() ? renderTexture : nullptr;
}

// Hands over the lookup as a function pointer, so code that only knows texture ids can ask for a
// format.
void InstallRenderTextureLookups()
{
    SetRenderTextureFormatLookup(&RenderTextureFormatOf);
}

// Only releases. The surfaces come back one by one, when each texture is next bound or grabbed
// into and Create runs.
void RecreateAllRenderTextures()
{
    RenderTexture::ReleaseAll();
}

void InstallDeviceResourceReloads()
{
    // Static because its address is handed over and must stay valid after this function returns.
    static const DeviceResourceReloadHooks s_Hooks = {&ReloadAllTextures, &RecreateAllRenderTextures};
    SetDeviceResourceReloadHooks(&s_Hooks);
}

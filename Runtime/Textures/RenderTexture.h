#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>

// The render texture: the texture cameras, image effects and scripts render into.

class ShaderPropertySheet;

// What GfxDevice::CreateRenderColorSurface and CreateRenderDepthSurface return: the device's
// record of the surface, null when there is none.
using RenderSurfaceHandle = RenderSurfaceBase*;

// The device memory a render texture of these settings is estimated to take, in bytes, saturating
// at the largest 64-bit value: colour (none for a depth or shadow-map format the device samples
// as depth), times 6 for a cube or the depth of a volume, a third more for mip maps, then the depth
// buffer, all times the sample count. Any thread once the device's capabilities are filled.
int64_t EstimateRenderTextureBytes(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                   int32_t depthFormat, int32_t dimension, bool mipMap, int32_t antiAliasing);

// The texture that cameras, image effects, grab passes and scripts render into. Its pixels live
// only on the device: it describes the wanted size, colour format (RenderTextureFormat 0 ... 21),
// depth buffer (0 none, 1 16-bit, 2 24-bit with stencil), anti-aliasing, mip maps and sRGB mode,
// makes the device's colour and depth surfaces on demand (Create) and can be made the active
// render target. Once the surfaces exist its properties are frozen: the setters refuse with an
// error until the texture is released.
//
// Every loaded render texture is in one process-wide list (ReleaseAll walks it when the device
// drops its resources), and a map from surface to render texture answers which one is active.
//
//   RenderTexture* target = ...;            // SetWidth, SetHeight, SetColorFormat ...
//   if (RenderTexture::BindAsRenderTarget(target, 0, -1, 0))
//       ... draw, then bind null for the back buffer ...
//
// Main thread; the list and the map are not locked.
class RenderTexture : public Texture
{
    MIREL_DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)

public:
    explicit RenderTexture(MemoryLabel label);
    ~RenderTexture() override;

    // The surface map's start-up and shut-down.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    // Holds the stored values to what can be made and (re)enters the texture at the list's front.
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    // The device memory the surfaces are estimated to take (64 bits: 4096² RGBA float with depth
    // and 8 samples passes 2^31).
    int64_t GetAllocatedBytes() const override;

    int32_t GetDimension() const override { return m_Dimension; }
    int32_t GetSamplerCompareMode() const override { return m_SamplerCompareMode; }
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    bool AllowsNonPowerOfTwoSize() const override { return true; }
    void ApplySettings() override;
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }

    // Makes the surfaces (Create's checks log their failure and answer false); true when created.
    // False without a message when the device cannot render to textures.
    bool Create();
    // Has a colour or a depth surface.
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Releases the surfaces; the active texture first gives way to the back buffer, with an error.
    void ReleaseActiveCheck();

    // Each refuses, with an error, once the texture is created; invalid values keep the old one.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetDimension(int32_t dimension);
    void SetAntiAliasing(int32_t samples);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetUseMipMap(bool mipMap);
    void SetDepthFormat(int32_t format);
    void SetColorFormat(int32_t format);
    void SetSamplerCompareMode(int32_t mode);
    void SetVolumeDepth(int32_t depth) { m_VolumeDepth = depth; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
    void SetDepthSurfaceFlag(bool flag) { m_DepthSurfaceFlag = flag; }

    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetVolumeDepth() const { return m_VolumeDepth; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    bool GetUseMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetCreatedFromScript() const { return m_CreatedFromScript; }
    bool GetDepthSurfaceFlag() const { return m_DepthSurfaceFlag; }
    bool IsDepthSampleable() const { return m_DepthSampleable; }
    TextureId GetDepthTextureID() const { return m_DepthTextureID; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolvedSurface() const { return m_ResolvedSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    // What Create added to the device's render-texture counter; 0 while not created.
    int64_t GetCountedBytes() const { return m_AllocatedBytes; }

    // Resolves the multisampled colour surface into the resolved one, when there is one.
    void ResolveAntiAliasedSurface();
    // Copies the rectangle of the active target into the texture (made first when needed),
    // clipped to the texture.
    void GrabPixelsFromActiveTarget(int32_t x, int32_t y, int32_t width, int32_t height);
    // Unless the device follows OpenGL conventions, the texel height's sign says whether the
    // contents are upright.
    void CorrectVerticalTexelSize(bool upright);

    // Makes the texture (created on demand) the active target, or the back buffer for null or a
    // texture that cannot be made. False when the target was refused.
    static bool BindAsRenderTarget(RenderTexture* texture, int32_t mipLevel, int32_t face, uint32_t flags);
    // The multiple-target form: count colour surfaces (null: the back buffer's), one depth
    // surface, the textures they belong to (textures[0] may be null).
    static bool SetActiveTargets(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                 RenderTexture* const* textures, int32_t mipLevel, int32_t face, uint32_t flags);
    // The render texture that owns active colour surface index, or (only when there is none) the
    // active depth surface; null for the back buffer.
    static RenderTexture* GetActive(int32_t index);
    // Contents of the colour (and resolved) and of the depth surface need not be kept; null is
    // the back buffer.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    static void DiscardContents(RenderTexture& texture);
    // Sets the texture property with scale (1, 1) and offset (0, 0).
    static void SetTextureWithUnitScale(ShaderPropertySheet& sheet, int32_t nameID, Texture* texture);
    // The back buffer becomes active, then every listed texture releases its surfaces.
    static void ReleaseAll();
    // The render texture that owns the surface, or null.
    static RenderTexture* FindBySurface(RenderSurfaceHandle surface);

private:
    void ReleaseSurfaces();
    void RefreshTexelSizeAndMipCount(bool mipMapped);
    bool MipMapsAllowed(bool request) const;
    // The created-texture test of every setter; logs the refusal.
    bool RefuseWhenCreated(const char* message) const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_SamplerCompareMode = 2;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_CreatedFromScript = false;
    bool m_DepthSurfaceFlag = false;
    bool m_InvertProjectionWhenActive = true;
    bool m_DepthSampleable = false;
    bool m_Listed = false;
    TextureId m_DepthTextureID = 0;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolvedSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int64_t m_AllocatedBytes = 0;
    // The process-wide list, most recently loaded first.
    RenderTexture* m_Previous = nullptr;
    RenderTexture* m_Next = nullptr;
};

// The created render texture whose texture id is the one given, or null.
RenderTexture* FindRenderTextureByTextureId(TextureId texture);
// Lets the device find a render texture's format by its texture id (graphics start-up).
void InstallRenderTextureLookups();

// Re-creates the surfaces of every render texture after a context loss: each releases the
// surfaces the lost context held; the next bind makes them again.
void RecreateAllRenderTextures();

// Lets the device's resource reload after a context loss reach the textures and the render
// textures (graphics start-up).
void InstallDeviceResourceReloads();

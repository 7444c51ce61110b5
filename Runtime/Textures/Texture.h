#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// The texture base class and the sampler settings every texture stores.

class GfxDevice;
class ImageBuffer;
class SharedTextureData;

// The sampler settings every texture stores and pushes to the device: filter (0 point, 1 bilinear,
// 2 trilinear), requested anisotropy, mip-map bias and wrap (0 repeat, 1 clamp). A plain value,
// owned by its texture; stored field by field, four bytes each.
struct GLTextureSettings
{
    MIREL_DECLARE_SERIALIZE(GLTextureSettings)

    GLTextureSettings() { Reset(); }

    // Bilinear, anisotropy 1, no bias, repeat.
    void Reset();
    // Holds the filter to 0 ... 2 and the wrap to 0 ... 1; loaded values may be anything.
    void CheckConsistency();
    // The anisotropy the device gets: 1 for point filtering or a requested 0, else the request
    // held to the global limits (should they cross, a request below the minimum gets the minimum).
    int32_t GetEffectiveAnisoLevel() const;
    // Pushes the settings to the device for the texture, filter and wrap held to their ranges as
    // CheckConsistency holds them. A texture that lives on the device at a size other than a power
    // of two is clamped when the device cannot repeat such 2D textures.
    void Apply(GfxDevice& device, TextureId textureID, int32_t dimension, bool hasMipMap, int32_t colorSpace,
               int32_t compareMode, bool nonPowerOfTwoImage) const;

    int32_t m_FilterMode;
    int32_t m_Aniso;
    float m_MipBias;
    int32_t m_WrapMode;
};

template <class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FilterMode);
    TRANSFER(m_Aniso);
    TRANSFER(m_MipBias);
    TRANSFER(m_WrapMode);
}

// The abstract base of every image resource the renderer samples (2D textures, cube maps, volume
// and render textures). It owns what they share: the device texture id under which the device
// knows the texture (taken at construction, given back at clean-up), the sampler settings, texel
// size and mip count, usage mode and stored colour space, and the operations through which
// materials and the device layer ask for sizes, bind settings, unload and reload.
//
// It also holds the process-wide texture state that quality settings push: the anisotropy limits
// with the anisotropic filtering mode, and the master texture limit. Main thread, except that
// construction (and with it the id) may run on the loading thread.
//
// Texture operations keep their slot order after the object's: GetDimension first, ExtractImage
// last; subclasses append theirs after it.
class Texture : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)

public:
    explicit Texture(MemoryLabel label);
    ~Texture() override;

    // The class's start-up and shut-down: they make and free the texture id registry.
    static void InitializeClass();
    static void CleanupClass();

    // Takes the id out of the registry, gives it back to the device and leaves 0. Subclasses free
    // their device copies before calling it.
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    // Usage mode and colour space back to 0; each subclass resets the sampler settings itself.
    void ResetToDefaults() override;
    bool TypeFlagQuery() const override { return true; }

    // 2 = 2D, 3 = volume, 4 = cube (kTexDim2D ...).
    virtual int32_t GetDimension() const = 0;
    // The device's depth-comparison sampling: 2 leaves it unchanged; only render textures differ.
    virtual int32_t GetSamplerCompareMode() const { return 2; }
    // The id of an unscaled copy when the texture uploads one, else the texture's own id.
    virtual TextureId GetUnscaledTextureID() const { return m_TextureID; }
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool AllowsNonPowerOfTwoSize() const { return false; }
    // The size on the device, which may be padded or scaled.
    virtual int32_t GetGLWidth() const { return GetWidth(); }
    virtual int32_t GetGLHeight() const { return GetHeight(); }
    // The size of the texture's data in texels: the image's own size for every kind so far.
    int32_t GetDataWidth() const { return GetWidth(); }
    int32_t GetDataHeight() const { return GetHeight(); }
    virtual bool HasMipMaps() const { return m_MipCount > 1; }
    virtual int32_t GetMipCount() const { return m_MipCount; }
    // Pushes the sampler settings to the current device (the stored colour space only when the
    // project renders in linear space); nothing without a device.
    virtual void ApplySettings();
    // Whether UnloadFromGfx followed by UploadToGfx restores the texture.
    virtual bool IsReloadable() const { return true; }
    // Frees the device copy; force asks for it even where the texture would rather keep it.
    virtual void UnloadFromGfx(bool forceUnloadAll) = 0;
    // Uploads again from the CPU copy, or reloads from disk.
    virtual void UploadToGfx() = 0;
    // Copies the top-level image (with matchMip the level nearest the destination's size) into
    // the caller's image; false when not possible.
    virtual bool ExtractImage(ImageBuffer& destination, int32_t blitMode, bool matchMip, int32_t imageIndex) const = 0;

    // Each setter returns at once when the value is the stored one (the bias compared exactly),
    // else stores it and applies the settings.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    void SetStoredColorSpace(int32_t colorSpace);
    // Stores without applying: for loads and uploads that apply the settings afterwards.
    void SetStoredColorSpaceNoDirty(int32_t colorSpace) { m_ColorSpace = colorSpace; }

    int32_t GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int32_t GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int32_t GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int32_t GetUsageMode() const { return m_UsageMode; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    TextureId GetTextureID() const { return m_TextureID; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    SharedTextureData* GetSharedData() const { return m_SharedData; }

    // The current device's native object for the texture id; null without a device.
    void* GetNativeTexturePtr() const;
    // Only a persistent texture can, and then when the persistent manager can load its id.
    bool CanReloadFromDisk() const;

    // The anisotropy limits that GetEffectiveAnisoLevel holds requests to. Stored as given: a
    // minimum below 1 or a maximum above 16 is only reported.
    static void SetGlobalAnisotropicLimits(int32_t minimum, int32_t maximum);
    static void GetGlobalAnisotropicLimits(int32_t& minimum, int32_t& maximum);
    // 0 disabled (limits 1, 1), 1 enabled (1, 16), 2 forced on (9, 16); other values take 1's
    // limits. A change (or force) re-applies the settings of every live texture.
    static void SetAnisotropicFilteringMode(int32_t mode, bool force = false);
    static int32_t GetAnisotropicFilteringMode();
    // The number of top mip levels 2D uploads skip. A change with reloadTextures uploads every
    // reloadable live texture again.
    static void SetMasterTextureLimit(int32_t limit, bool reloadTextures);
    static int32_t GetMasterTextureLimit();
    // For device resources rebuilt from scratch: every live texture in instance-id order unloads
    // (with the force flag) and uploads, as asked.
    static void ReloadAll(bool unload, bool load, bool forceUnload);
    // Run after every reload of all textures and every master texture limit change that reloads
    // them: the sprite classes, a layer above, install the marking of their texture coordinates as
    // stale. Null for none.
    using TexturesReloadedFunction = void (*)();
    static void SetTexturesReloadedFunction(TexturesReloadedFunction function);

    static constexpr int32_t kForcedMinimumAnisotropy = 9;
    static constexpr int32_t kMaximumAnisotropy = 16;

protected:
    GLTextureSettings m_TextureSettings;
    TextureId m_TextureID;
    // The reference-counted pixel store of the kinds that keep their pixels; null here.
    SharedTextureData* m_SharedData = nullptr;
    // Stored as "m_LightmapFormat" by the subclasses; 6 keeps 2D uploads at the padded size.
    int32_t m_UsageMode = 0;
    // Stored as "m_ColorSpace": 1 the texels are sRGB-encoded, 0 linear.
    int32_t m_ColorSpace = 0;
    // 1 / the device-side size; subclasses refresh them whenever that size changes.
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// From device texture id to the texture that uploaded under it: texture kinds enter their ids as
// they upload, clean-up takes them out. Exists from the Texture class's start-up to its shut-down;
// before and after, entries are ignored and nothing is found. Main thread.
class TextureIdRegistry
{
public:
    // An id already entered keeps its texture.
    static void Insert(TextureId id, Texture* texture);
    static void Erase(TextureId id);
    // Null when the id is not entered.
    static Texture* Find(TextureId id);
    static size_t Count();
};

// The colour surface of a frame rendered at reduced resolution, seen as a 2D texture so that it
// can be blitted to the screen. The screen manager owns the native texture and makes this wrapper
// (hidden, never saved); the presentation step points it at the frame before each blit. It answers
// class id 27, keeps its id out of the registry and never gives it back: the id names the native
// texture only while the wrapper is entered in the device's texture map.
class LowerResBlitTexture : public Texture
{
public:
    explicit LowerResBlitTexture(MemoryLabel label);

    // Leaves the device's texture map; the id stays taken.
    void CleanupBeforeDestroy() override;

    int32_t GetDimension() const override;
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    // The frame's sampler state is the screen manager's business.
    void ApplySettings() override {}
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }

    // Takes the frame's size and enters its native texture under the wrapper's id in the
    // device's texture map. Metal's frames run top row first, so there the vertical texel size is
    // negative.
    void SetFrameSurface(GfxDevice& device, void* nativeTexture, int32_t width, int32_t height);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// Whether scripts may read the screen back into a texture: 1 at start, cleared for good once a
// texture was made from downloaded bytes whose site did not allow it. Main thread.
extern uint8_t ScreenReadAllowed;

// The device's resource reload after a context loss: the device copies are gone, so every texture
// unloads whatever it still holds (forced) and uploads again.
void ReloadAllTextures();

#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"

#include <cstddef>
#include <cstdint>

// The 2D texture: CPU pixels with their mip chain, uploaded to the device.

class GfxDevice;
class SharedTextureData;
struct AsyncUploadRequest;
struct Rectf;

// Texture2D's creation flags.
enum Texture2DCreationFlags : uint32_t
{
    kTextureCreateMipMaps = 0x01,
    // Handed to the device as upload flag 0x04.
    kTextureCreateDeviceFlag = 0x08,
    // New pixel memory is not zero-filled.
    kTextureCreateUninitialized = 0x10,
    // Re-creation keeps the device texture; only the pixel data is dropped.
    kTextureCreateKeepDeviceTexture = 0x20,
    // The texture wraps a native texture and keeps no pixel data.
    kTextureCreateNativeTexture = 0x40,
};

// The largest edge Resize accepts.
constexpr int32_t kMaxTexture2DSize = 16384;

// A texture with CPU pixels: one image (six for cube maps) with its mip chain in one format, held in
// a SharedTextureData that uploads in flight share. It uploads at the size the device can hold:
// where the device cannot take the texture as it is (a size that is not a power of two without the
// support for it, a block-compressed size off the block grid), a copy scaled to the device size
// goes under the texture id and the image padded to that size under the unscaled id; usage mode 6
// keeps only the padded one. The master texture limit skips top levels at upload. The pixels may
// also lie in a stream file (m_StreamData), read and uploaded by the upload queue.
//
// Main thread, except PrepareAfterLoadThreaded (the loading thread; the texture's own fields only).
class Texture2D : public Texture
{
    MIREL_DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)

public:
    explicit Texture2D(MemoryLabel label);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    // A texture whose pixels lie in a stream file queues their upload here.
    void PrepareAfterLoadThreaded() override;
    void ResetToDefaults() override;
    int64_t GetAllocatedBytes() const override { return int64_t(sizeof(*this)); }

    int32_t GetDimension() const override { return m_TextureDimension; }
    TextureId GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTextureID : m_TextureID; }
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    bool AllowsNonPowerOfTwoSize() const override;
    int32_t GetGLWidth() const override { return m_GLWidth; }
    int32_t GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    bool IsReloadable() const override;
    void UnloadFromGfx(bool forceUnloadAll) override;
    void UploadToGfx() override;
    bool ExtractImage(ImageBuffer& destination, int32_t blitMode, bool matchMip, int32_t imageIndex) const override;

    // Texture2D's own operations, in slot order after ExtractImage.
    virtual void UploadTexture(bool force);
    // Fills a streamed upload's request with what the preparation rules decide for pixels that
    // are not yet in memory.
    virtual void FillUploadDesc(AsyncUploadRequest& request);
    // The pending streamed upload and the completion count it was queued with; null for none.
    virtual const AsyncUploadRequest* GetAsyncUploadHandle(int32_t& completionCount) const;
    virtual int32_t GetFormat() const { return m_TextureFormat; }
    // (Re)creates the texture. mipCount -1 asks for the default chain; imageCount images.
    virtual bool Resize(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                        int32_t mipCount, void* nativeTexture);
    virtual void Apply();
    virtual void UploadNow() { UploadTexture(false); }
    // Rebuilds mip levels 1 and up from level 0.
    virtual void UpdateMips();

    // A copy of the pixels replaces shared ones before any write.
    void UnshareData();
    // A writable view of one level of one image; false without pixels or for a block format.
    bool GetWritableImage(ImageBuffer& view, int32_t frame, int32_t mip);
    int32_t GetMipmapCount() const;
    int32_t GetImageCount() const;
    // Drops the pixels and the device copies.
    void ReleaseData();
    void DestroyGfxTexture();
    void UpdatePowerOfTwoFlag();

    // Pixel access (Texture2DPixels.cpp). frame is the image (the face of a cube map); reads give
    // opaque white on any failure; every failure is logged.
    // True with pixel data of a non-empty size; else logs (once per text) why not.
    bool CheckReadable() const;
    void SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBAf& colour);
    ColorRGBAf GetPixel(int32_t frame, int32_t x, int32_t y) const;
    ColorRGBAf GetPixelBilinear(int32_t frame, float u, float v) const;
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, const ColorRGBAf* colours,
                   int32_t colourCount, int32_t mip, int32_t frame);
    bool GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip, ColorRGBAf* colours,
                   int32_t frame) const;
    bool GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip, ColorRGBA32* colours,
                   int32_t frame) const;
    // Level mip of image 0 into destination (capacity colours), decompressing block formats.
    bool GetPixels32(int32_t mip, ColorRGBA32* destination, int32_t capacity) const;
    // Nothing unless count is the level's width x height.
    void SetPixels32(int32_t mip, const ColorRGBA32* colours, int32_t count);
    // A rectangle of the active render target into level 0 of image frame at (destX, destY),
    // clipped to the target and to the texture. Nothing is uploaded.
    void ReadPixels(int32_t frame, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t destX,
                    int32_t destY, bool flipVertically, bool recalculateMipMaps);
    bool EncodeToPNG(dynamic_array<uint8_t>& output);
    bool ResizeChecked(int32_t width, int32_t height, int32_t format, bool mipMapped);
    void ApplyWithOptions(bool updateMipmaps, bool makeNoLongerReadable);
    // Packs count textures (null entries allowed: they get an empty rectangle) into atlas, at most
    // maxAtlasSize (and the device's largest texture) an edge; rectsOut gets each one's rectangle
    // in normalised atlas coordinates. uploadWhenDone rebuilds the atlas's mips and uploads it
    // (TexturePacking.cpp).
    static bool PackTextures(Texture2D& atlas, int32_t maxAtlasSize, int32_t count, Texture2D* const* textures,
                             Rectf* rectsOut, int32_t padding, bool uploadWhenDone, bool makeNoLongerReadable);

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadAllowed() const { return m_ReadAllowed; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    // The id the padded copy goes under, whether or not it is uploaded.
    TextureId GetUnscaledTextureIDSlot() const { return m_UnscaledTextureID; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }

protected:
    // The first level of a readable image for a pixel read, or null after logging why not (the
    // caller's name goes into the message).
    const uint8_t* ReadableImageLevel(int32_t frame, const char* caller) const;
    // Stores the creation and its new pixels (Resize's last step).
    void InitTexture(int32_t width, int32_t height, int32_t format, int32_t imageSize, uint32_t flags,
                     int32_t imageCount, int32_t mipCount);
    // The levels every image of the pixels holds: the declared count, but never more than a chain
    // of the data's own size has.
    int32_t GetHeldMipCount() const;
    // The texture's format, or ARGB32 where neither pixels nor a stored format say.
    int32_t GetEffectiveFormat() const;
    void ApplySettingsFor(TextureId id, bool hasMipMap, bool nonPowerOfTwoImage);
    // Rebuilds one image's chain from its level 0.
    void RebuildMipChain(int32_t image, int32_t depth);

    // True when a read withheld the zeroed pixels of a header that stores no bytes (too large).
    template <class TransferFunction>
    bool TransferPixels(TransferFunction& transfer);

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_Unreloadable = false;
    TextureId m_UnscaledTextureID = 0;
    // What the stored header says of the pixels, kept while the texture holds none.
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    StreamingInfo m_StreamData;
    // The streamed upload queued by PrepareAfterLoadThreaded, waited for by InitializeAfterLoad.
    AsyncUploadRequest* m_AsyncUpload = nullptr;
    int32_t m_AsyncUploadCount = 0;
};

// The natives behind the script calls of MirelEngine.Texture2D (Texture2DPixels.cpp); the script
// layer raises its exceptions on what they answer.
// Internal_Create: Resize, the stored colour space (sRGB unless linear) and the initialisation of
// an object made from code. False when Resize refused: the caller destroys the texture.
bool InitializeScriptTexture2D(Texture2D& texture, int32_t width, int32_t height, int32_t format, bool mipMapped,
                               bool linear, void* nativeTexture);
// GetPixels32: the colours a level's result holds (each edge at least the format's block edge), or
// -1 for a mip level outside the chain (logged).
int32_t GetScriptPixels32Count(const Texture2D& texture, int32_t mip);
// ReadPixels on image 0, flipped when the device inverts its projection.
void ScriptReadPixels(Texture2D& texture, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                      int32_t destX, int32_t destY, bool recalculateMipMaps);
// PackTextures: textures that are not readable are logged and packed as null entries; the atlas is
// uploaded when done. False when the packing failed.
bool ScriptPackTextures(Texture2D& atlas, Texture2D* const* textures, int32_t count, int32_t padding,
                        int32_t maximumAtlasSize, bool makeNoLongerReadable, Rectf* rects);

// The device size of one edge: rounded up to the format's block, and to a power of two where the
// device needs one (block formats on devices that need it, mip-mapped textures without full
// non-power-of-two support, any texture without it).
int32_t GetGLSize(int32_t size, bool mipMapped, int32_t format);

// Uploads a 2D mip chain, skipping up to skipLevels top levels (never below 8 texels an edge) and
// any level larger than the device holds; a chain whose last level is still too large becomes a
// 1 x 1 placeholder. dataSize bounds every level read.
void UploadTexture2DData(TextureId textureID, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t mipCount, int32_t format, uint32_t uploadFlags, int32_t usageMode, int32_t colorSpace,
                         int32_t skipLevels, GfxDevice& device);

// The mip level of a source of sourceWidth x sourceHeight whose size best matches a destination
// of destinationWidth x destinationHeight (their powers of two compared), at most maxLevel.
int32_t MatchingMipLevel(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t maxLevel);

// A stream path read from a file, resolved for the reader: only a name inside the data folder or
// an archive path ("archive:/..."); absolute paths, other schemes and ".." components are refused
// (false, resolved left empty).
bool ResolveTextureStreamPath(const core::string& storedPath, core::string& resolved);

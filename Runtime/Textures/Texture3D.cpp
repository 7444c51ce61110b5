/*
 * Keeps a volume texture's pixels in CPU memory and mirrors them to the graphics device. Create
 * and the reading side of Transfer both replace the pixel block: they free the old one and drop
 * the device texture, which clears m_Uploaded. UploadTexture hands m_Data to the device and sets
 * that flag again; Apply and InitializeAfterLoad go through it. UpdateMips changes CPU memory
 * alone, so its result reaches the device with a later upload. Creation, the load check and the
 * mip rebuild take their sizes from one function, VolumeLevelsByteCount, and so agree on the
 * layout.
 */
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/TextureLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// IsVolumeFormat refuses format numbers above this even when they are valid and uncompressed.
constexpr int32_t kLastVolumeFormat = 9;
constexpr size_t kDataAlignment = 32;
// Create refuses sizes from this value up, so an accepted size fits both the unsigned m_DataSize
// and the signed byteCount in Transfer.
constexpr uint64_t kMaxDataSize = uint64_t(1) << 31;
constexpr uint32_t kHiddenField = 16;
constexpr uint32_t kTypelessField = 1;

bool IsPowerOfTwo(int32_t value)
{
    // A power of two has a single set bit: 8 & 7 is 0, while 6 & 5 is 4. Zero would pass the bit
    // test, so the sign test has to come first.
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsVolumeFormat(int32_t format)
{
    return format <= kLastVolumeFormat && IsValidTextureFormat(format) && !IsCompressedTextureFormat(format);
}

// Sums tightly packed levels, halving each edge but never below 1. For 4x2x1 at 4 bytes per pixel
// and 3 levels: 32 + 8 + 4 = 44. A mip count of zero or less gives 0.
uint64_t VolumeLevelsByteCount(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount)
{
    // A negative pixel size is clamped before the cast, which would otherwise wrap it to a huge
    // unsigned number.
    const uint64_t bytes = uint64_t(std::max(GetTextureFormatBytesPerPixel(format), 0));
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    uint64_t total = 0;
    // Stopping at 32 keeps the shifts below the width of int32_t, past which they are undefined.
    for (int32_t i = 0; i < mipCount && i < 32; ++i)
        total += uint64_t(std::max(width >> i, 1)) * uint64_t(std::max(height >> i, 1)) *
                 uint64_t(std::max(depth >> i, 1)) * bytes;
    return total;
}

uint8_t* AllocateVolume(uint64_t size, int32_t format)
{
    // The extra pixel is slack behind the last level. Callers pass the size without it, and
    // m_DataSize does not count it.
    const size_t bytes = size_t(size) + size_t(std::max(GetTextureFormatBytesPerPixel(format), 0));
    return static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemTexture, bytes, kDataAlignment));
}
} // namespace

Texture3D::Texture3D(MemoryLabel label) : Texture(label)
{
}

Texture3D::~Texture3D()
{
    // Releases the pixel block; the device texture is deleted in CleanupBeforeDestroy.
    FreeData();
}

// Nulling the pointer makes a repeated call harmless. m_DataSize is left as it was, so a caller
// that goes on using the object must set it.
void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        MIREL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

void Texture3D::CleanupBeforeDestroy()
{
    DestroyGfxTexture();
    Super::CleanupBeforeDestroy();
}

void Texture3D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

bool Texture3D::IsReloadable() const
{
    return m_Data != nullptr || CanReloadFromDisk();
}

uint64_t Texture3D::LevelsByteCount() const
{
    return VolumeLevelsByteCount(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

void Texture3D::DestroyGfxTexture()
{
    // Makes repeated calls harmless, for example an unload followed by CleanupBeforeDestroy.
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DeleteTexture(m_TextureID);
    // Cleared even when there is no device, so the next UploadTexture counts as a first upload.
    m_Uploaded = false;
}

bool Texture3D::Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMapped)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        LogTextureError("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (!IsVolumeFormat(format))
    {
        LogTextureError("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    // The power-of-two test has already refused zero and negative edges; this one stops larger
    // powers such as 4096.
    if (uint32_t(width) > uint32_t(kMaxSize) || uint32_t(height) > uint32_t(kMaxSize) ||
        uint32_t(depth) > uint32_t(kMaxSize))
    {
        LogTextureError("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    // LevelsByteCount reads the members, so the size, format and mip count must be set before it
    // is called.
    m_MipCount = mipMapped ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = LevelsByteCount();
    // Edges that pass one by one can still be too much together: 1024x1024x1024 at 2 bytes per
    // pixel is exactly 2^31 and is refused.
    if (size >= kMaxDataSize)
    {
        LogTextureError("Texture3D is too large", GetInstanceID());
        return false;
    }
    uint8_t* data = AllocateVolume(size, format);
    if (data == nullptr)
        return false;
    std::memset(data, 0xCD, size_t(size) + size_t(GetTextureFormatBytesPerPixel(format)));
    FreeData();
    // Also clears m_Uploaded, so the next upload passes 0x02 for the new block even without force.
    DestroyGfxTexture();
    m_Data = data;
    m_DataSize = uint32_t(size);
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

void Texture3D::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures)
        return;
    // The conditional binds more loosely than ||, so 0x02 goes with a forced or first upload, and
    // a repeated Apply passes 0.
    const uint32_t uploadFlags = force || !m_Uploaded ? 0x02 : 0;
    // Without a pixel block the size is passed as 0, because m_DataSize describes the block and
    // means nothing without one.
    device->UploadTexture3D(m_TextureID, m_Data, m_Data != nullptr ? m_DataSize : 0, m_Width, m_Height, m_Depth,
                            m_Format, GetMipCount(), uploadFlags);
    TextureIdRegistry::Insert(m_TextureID, this);
    ApplySettings();
    device->SetTextureName(m_TextureID, GetName());
    m_Uploaded = true;
}

void Texture3D::UpdateMips()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // GenerateMipChain is given no mip count, so the block it works on needs room for a full
    // chain. A 4x4x4 texture at 4 bytes per pixel needs 256 + 32 + 4 = 292 bytes; one loaded with
    // two levels may hold just 288 and takes the scratch path.
    const uint64_t full = VolumeLevelsByteCount(m_Width, m_Height, m_Depth, m_Format,
                                                CalculateMipMapCount(m_Width, m_Height, m_Depth));
    if (full <= m_DataSize)
    {
        GenerateMipChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
        return;
    }
    // Fewer levels than a full chain: made whole in scratch memory, the held levels kept.
    uint8_t* scratch = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(full) + 16));
    // Level 0 is the sole source of the rebuild, so the lower levels need not be copied in.
    const size_t top = size_t(VolumeLevelsByteCount(m_Width, m_Height, m_Depth, m_Format, 1));
    std::memcpy(scratch, m_Data, top);
    GenerateMipChain(scratch, m_Width, m_Height, m_Depth, m_Format);
    // Copies back no more than the block holds, 288 of the 292 bytes in the example above; the
    // smaller levels are dropped.
    std::memcpy(m_Data, scratch, size_t(std::min<uint64_t>(LevelsByteCount(), m_DataSize)));
    MIREL_FREE(kMemTempAlloc, scratch);
}

void Texture3D::Apply(bool updateMipmaps)
{
    // Must precede the upload, or the device would get the old levels.
    if (updateMipmaps)
        UpdateMips();
    UploadTexture(false);
}

bool Texture3D::ExtractImage(ImageBuffer& destination, int32_t blitMode, bool, int32_t) const
{
    if (m_Data == nullptr)
        return false;
    ImageBuffer slice;
    // Level 0 starts the block and its slices follow one another, so m_Data itself is the address
    // of the first slice.
    slice.Init(m_Width, m_Height, int32_t(GetTextureFormatRowBytes(m_Width, m_Format)), m_Format, m_Data);
    destination.CopyFrom(slice, false, blitMode);
    return true;
}

void Texture3D::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Without pixels, modes 0 and 0x04 upload nothing; any other mode bit still causes an upload,
    // with a size of 0.
    if (m_Data != nullptr || (awakeMode & ~0x04) != 0)
        UploadTexture(false);
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Width, "m_Width", kHiddenField);
        transfer.Transfer(m_Height, "m_Height", kHiddenField);
        transfer.Transfer(m_Depth, "m_Depth", kHiddenField);
        transfer.Transfer(m_Format, "m_Format");
        // Version 1 stored a yes/no mip flag where version 2 stores a count. The version is asked
        // for in converting reads alone; other transfers use the current layout.
        bool oldLayout = false;
        if constexpr (TransferFunction::IsConvertingRead())
            oldLayout = transfer.IsVersion(1);
        if (oldLayout)
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            // Relies on the three edges having been read above.
            m_MipCount = mipMap ? CalculateMipMapCount(m_Width, m_Height, m_Depth) : 1;
        }
        else
        {
            transfer.Transfer(m_MipCount, "m_MipCount", kHiddenField);
        }
        transfer.Align();
        // A texture without pixels is written with size 0, whatever m_DataSize says.
        uint32_t storedSize = m_Data != nullptr ? m_DataSize : 0;
        transfer.Transfer(storedSize, "m_DataSize", kHiddenField);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        int32_t byteCount = int32_t(storedSize);
        transfer.TransferTypelessSize(byteCount, "image data", kTypelessField);
        if constexpr (TransferFunction::IsReading())
        {
            // Remembered so that data already flagged as corrupt is refused below without a second
            // log message.
            const bool flaggedBefore = transfer.IsCorrupted();
            FreeData();
            DestroyGfxTexture();
            m_DataSize = 0;
            // The header is not checked yet, so a zero or negative width must not reach the
            // division.
            m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
            m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
            // The upload reads every level by its size: a block short of them, or a header no volume
            // texture can have, is refused here rather than read past later.
            const bool headerFits = uint32_t(m_Width) <= uint32_t(kMaxSize) && uint32_t(m_Height) <= uint32_t(kMaxSize) &&
                                    uint32_t(m_Depth) <= uint32_t(kMaxSize) && IsVolumeFormat(m_Format) &&
                                    m_MipCount >= 1 &&
                                    m_MipCount <= std::max(CalculateMipMapCount(m_Width, m_Height, m_Depth), 1);
            // The order matters: LevelsByteCount runs once headerFits has bounded the edges and
            // mip count. A 4x4x4 texture with 4-byte pixels and 3 levels needs 292 bytes, so 256
            // stored bytes are refused.
            if (flaggedBefore || !headerFits || uint64_t(uint32_t(byteCount)) < LevelsByteCount())
            {
                if (!flaggedBefore)
                {
                    char message[256];
                    std::snprintf(message, sizeof(message),
                                  "Texture3D '%s' has corrupt image data: %d bytes stored for %dx%dx%d, format %d, "
                                  "%d mips",
                                  GetName(), byteCount, m_Width, m_Height, m_Depth, m_Format, m_MipCount);
                    LogTextureError(message, GetInstanceID());
                }
                transfer.TransferTypelessBytes(byteCount, nullptr);
                // Replaces a count that may be out of range; m_Data stays null and m_DataSize 0.
                m_MipCount = 1;
                return;
            }
            if (byteCount > 0)
            {
                // Sized by the stored count, which may exceed what the levels need, so the
                // transfer below fits.
                m_Data = AllocateVolume(uint64_t(byteCount), m_Format);
                m_DataSize = uint32_t(byteCount);
            }
            transfer.TransferTypelessBytes(byteCount, m_Data);
        }
        else
        {
            transfer.TransferTypelessBytes(byteCount, m_Data);
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Texture3D)

/*
 * Keeps a 2D texture's pixels in a reference-counted CPU block and gets them onto the graphics
 * device, at the device's own size when it cannot take the stored one. Resize builds the CPU
 * block, Apply rebuilds the mips and uploads, and Transfer reads or writes the stored form. A
 * loaded texture takes one of two ways: pixels inside the record are uploaded by
 * InitializeAfterLoad, while streamed pixels are queued by PrepareAfterLoadThreaded and waited for
 * in InitializeAfterLoad. The CPU block may be shared, so code that writes to it calls UnshareData
 * first. The uploaded flags tell DestroyGfxTexture which device textures exist.
 */
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// In this usage mode the edge-padded copy goes up under the main texture id in place of a
// stretched one, and no texture is uploaded for the unscaled id.
constexpr int32_t kUsageModePadded = 6;
// The stored fields' meta flags.
constexpr uint32_t kHiddenField = 16;
constexpr uint32_t kTypelessField = 1;
// Sizes at or past this are refused before anything is allocated for them.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 31;
// The most zeroed pixel bytes a stored texture without bytes is given (a 4096 x 4096 RGBA32
// chain with its mips fits); see TransferPixels.
constexpr uint64_t kMaxUnstoredPixelBytes = uint64_t(128) << 20;

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero and negative edges count as not a power of two.
bool IsPowerOfTwoEdge(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Rounds up by copying the highest set bit into every lower bit and adding one: 100 becomes 99,
// then 127, then 128. Zero stays 0, 1 stays 1 and negative values give 0.
int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return value < 0 ? 0 : value;
    // Starting one below the value keeps an exact power where it is: 64 goes through 63 back to 64
    // and not on to 128.
    uint32_t v = uint32_t(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // Edges are held to 2^30 before they get here.
    return int32_t(v + 1);
}

int32_t RoundUpTo(int32_t value, int32_t multiple)
{
    // With a multiple of 4, an edge of 5 becomes 8 / 4 * 4 = 8. A multiple of 1 or less returns
    // the value as it is, which also keeps a zero out of the division.
    return multiple <= 1 ? value : (value + multiple - 1) / multiple * multiple;
}

// Without a resource device the id comes from TakeNextTextureID, so a texture can be constructed
// before graphics start or in a tool without them.
TextureId TakeUnscaledTextureID()
{
    GfxDevice* device = GetResourceGfxDevice();
    return device != nullptr ? device->CreateTextureID() : TakeNextTextureID();
}

// The levels a chain of width x height in format can hold in imageSize bytes, at most mipCount and
// at most the levels of a full chain of that size.
int32_t HeldLevels(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize)
{
    // The count stored with the data may exceed what the size allows, so the full chain of that
    // size is the upper bound.
    const int32_t most = std::min(mipCount, CalculateMipMapCount(width, height, 1));
    int32_t levels = 0;
    // The chain size is cumulative. For an 8 x 8 image of 4 bytes a pixel the sums are 256, 320
    // and 336 bytes, so 330 bytes hold two levels. A negative imageSize counts as 0.
    while (levels < most && GetMipChainImageSize(width, height, format, levels + 1) <= uint64_t(std::max(imageSize, 0)))
        ++levels;
    // At least one level is reported even when no level fits, so callers may use the result minus
    // one as the highest level index.
    return std::max(levels, 1);
}

// Gives the base-two logarithm of the size rounded up to a power of two: 100 becomes 128, which
// gives 7. Sizes below 1 count as 1, because __builtin_clz has no defined result for zero.
int32_t LevelBits(int32_t size)
{
    const int32_t p = NextPowerOfTwo(std::max(size, 1));
    return 31 - __builtin_clz(uint32_t(p));
}

// A block-compressed level decoded into 32-bit pixels (bytes R, G, B, A) of its size rounded up to
// whole 4 x 4 blocks; empty when the format has no decoder or the bytes are short.
struct DecodedLevel
{
    // Owned by this struct and freed in its destructor. Copying is deleted because two owners
    // would free the same pixels.
    ImageBuffer pixels;
    DecodedLevel() = default;
    DecodedLevel(const DecodedLevel&) = delete;
    DecodedLevel& operator=(const DecodedLevel&) = delete;
    ~DecodedLevel() { pixels.FreePixels(); }

    bool Decode(int32_t format, int32_t width, int32_t height, const uint8_t* data, size_t size)
    {
        // The target has to hold whole blocks, so a 5 x 3 level is decoded into 8 x 4 pixels and
        // View cuts it back to 5 x 3.
        const int32_t w = RoundUpTo(width, 4), h = RoundUpTo(height, 4);
        pixels.Allocate(w, h, kTexFormatRGBA32);
        if (pixels.GetImageData() == nullptr)
            return false;
        // Cleared first, so that pixels the decoder does not write are zero and not leftover
        // memory.
        std::memset(pixels.GetImageData(), 0, size_t(w) * size_t(h) * 4);
        return DecompressTextureImage(format, width, height, data, size, w, h, pixels.GetImageData());
    }
    // The decoded level cut to its own size.
    ImageBuffer View(int32_t width, int32_t height) const { return pixels.GetSubImage(0, 0, width, height); }
};

// The source level copied into the top-left corner of a larger destination level, the rest filled
// by repeating its last column and row.
void CopyPadded(const ImageReference& source, const ImageBuffer& destination)
{
    // The sub-image looks into the destination's memory, so copying into it fills the
    // destination's corner directly.
    ImageBuffer corner = destination.GetSubImage(0, 0, source.GetWidth(), source.GetHeight());
    corner.CopyFrom(source, false, kImageCopyConvert);
    // The edges start where the copied pixels end. For a 100 x 60 source in a 128 x 64 level,
    // columns 100 to 127 and rows 60 to 63 are filled. The minimum keeps the start inside a
    // destination smaller than the source.
    ExtendImageEdges(destination, std::min(source.GetWidth(), destination.GetWidth()),
                     std::min(source.GetHeight(), destination.GetHeight()));
}

// Tells whether the pixels being read are in the other byte order. The test is made at compile
// time, so a transfer type that does not read needs no ConvertEndianess method.
template <class TransferFunction>
bool ReadsSwapped(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        return transfer.ConvertEndianess();
    else
        return false;
}

// Big-endian files store multi-byte texels in their own order: 16-bit units for the 16-bit
// formats, 32-bit units for the float one.
void SwapPixelBytes(uint8_t* data, size_t size, int32_t format)
{
    // Formats that match neither branch are left as they are.
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        // The bound leaves a last odd byte alone, where a plain i < size would swap it with the
        // byte past the end.
        for (size_t i = 0; i + 2 <= size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        // Reverses each group of four, so bytes 0 1 2 3 become 3 2 1 0; up to three trailing bytes
        // stay untouched.
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}
} // namespace

// --- Free functions ---

int32_t GetGLSize(int32_t size, bool mipMapped, int32_t format)
{
    // Stored sizes are not trusted to be in range; anything past the largest texture is held there
    // so the rounding below cannot wrap.
    size = std::clamp(size, 0, kMaxTexture2DSize * 4);
    // Whole blocks come first and the power of two second. With blocks of 4, an edge of 130
    // becomes 132, and 256 if a power of two is needed as well.
    size = RoundUpTo(size, GetTextureFormatBlockSize(format));
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int32_t level = caps.npotSupport;
    if (IsCompressedTextureFormat(format) && level <= kNPOTRestricted && caps.compressedTexturesNeedPowerOfTwo)
        size = NextPowerOfTwo(size);
    // Mipmapped textures need full support to keep an odd size, the others need merely some. Under
    // restricted support an edge of 100 stays 100 without mips and becomes 128 with them.
    if ((mipMapped && level != kNPOTFull) || (!mipMapped && level == kNPOTNone))
        size = NextPowerOfTwo(size);
    return size;
}

// Sends a mip chain, stored largest level first, to the device after leaving out its top levels:
// first those the caller asks to skip, then those larger than the device accepts. What is left
// goes up as a shorter chain that starts at the first kept level.
void UploadTexture2DData(TextureId textureID, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t mipCount, int32_t format, uint32_t uploadFlags, int32_t usageMode, int32_t colorSpace,
                         int32_t skipLevels, GfxDevice& device)
{
    (void)usageMode;
    // The last level is not skipped, so at least one is left to upload.
    const int32_t last = mipCount - 1;
    int32_t skip = 0;
    // Looks for the largest allowed skip that leaves both edges at 8 or more. For 64 x 16 and
    // skipLevels 2, two levels would leave 16 x 4, so one is skipped and 32 x 8 remains. If no
    // skip qualifies, it stays 0.
    for (int32_t n = std::min(skipLevels, last); n >= 1; --n)
    {
        if ((width >> n) >= 8 && (height >> n) >= 8)
        {
            skip = n;
            break;
        }
    }
    size_t offset = 0;
    // Moves offset, width and height on together. The size of the current level must be added
    // before the edges are halved, or the offset would point into the wrong level.
    auto skipLevel = [&]() {
        offset += size_t(GetTextureFormatImageSize(width, height, format));
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    };
    for (int32_t i = 0; i < skip; ++i)
        skipLevel();
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    // Goes on from the skip above until the level fits the device or the last one is reached: with
    // a limit of 4096, an 8192 edge drops one level.
    while (skip < last && (width > maxSize || height > maxSize))
    {
        skipLevel();
        ++skip;
    }
    // Reached when even the last level is too large, as with a big texture that has no mips. A 1 x
    // 1 pixel goes up, so the id still gets a texture.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.UploadTexture2D(textureID, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1,
                               uploadFlags, colorSpace);
        return;
    }
    // The levels are read within the bytes given, however many the counts claim.
    offset = std::min(offset, dataSize);
    // Data, size, edges and level count all describe the chain from the first kept level on;
    // leaving one of them at its original value would make the device read the wrong bytes.
    device.UploadTexture2D(textureID, kTexDim2D, data + offset, dataSize - offset, width, height, format,
                           mipCount - skip, uploadFlags, colorSpace);
}

// Picks the source level nearest in size to the destination by comparing power-of-two steps on
// each axis and taking the larger difference. From 1024 x 512 to 200 x 200 the steps are 10 - 8 =
// 2 and 9 - 8 = 1, so level 2, 256 x 128, is used.
int32_t MatchingMipLevel(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t maxLevel)
{
    const int32_t level =
        std::max({0, LevelBits(sourceWidth) - LevelBits(destinationWidth), LevelBits(sourceHeight) - LevelBits(destinationHeight)});
    // An enlargement stays at level 0, and a source with too few levels gives its smallest one.
    return std::clamp(level, 0, std::max(maxLevel, 0));
}

// Turns a stored stream path into one that can be opened, accepting relative paths and paths under
// the archive root. On refusal it returns false with resolved left empty. The two arguments must
// be different strings, as resolved is cleared before storedPath is read.
bool ResolveTextureStreamPath(const core::string& storedPath, core::string& resolved)
{
    resolved.clear();
    static const char kArchiveRoot[] = "archive:/";
    const size_t rootLength = sizeof(kArchiveRoot) - 1;
    const char* path = storedPath.c_str();
    // The checks below stop at the first zero byte, so a path with one inside would be passed on
    // with a part nobody looked at.
    if (storedPath.empty() || std::memchr(path, '\0', storedPath.size()) != nullptr)
        return false;
    const bool inArchive = std::strncmp(path, kArchiveRoot, rootLength) == 0;
    // The archive root is stepped over here, because its own colon would fail the check for
    // schemes.
    const char* rest = path + (inArchive ? rootLength : 0);
    // Absolute paths, drive letters and schemes other than the archive root lead out of the data.
    if (*rest == '/' || *rest == '\\' || *rest == '\0' || std::strchr(rest, ':') != nullptr)
        return false;
    // No component may climb out of the folder it starts in.
    for (const char* component = rest; *component != '\0';)
    {
        // Components end at either kind of slash, whatever the platform.
        const char* end = component;
        while (*end != '\0' && *end != '/' && *end != '\\')
            ++end;
        // Just the exact name ".." is refused: "a/../b" fails, while "a/..b" passes.
        if (end - component == 2 && component[0] == '.' && component[1] == '.')
            return false;
        // Steps over the separator, or stays on the closing zero so that the loop ends.
        component = *end != '\0' ? end + 1 : end;
    }
    if (inArchive)
    {
        // Kept whole, root included, since the root is what marks the path as lying in an archive.
        resolved = storedPath;
        return true;
    }
    // A data file's name: beside the player's data (the current folder), or where the persistent
    // manager remaps it.
    PersistentManager* manager = GetPersistentManagerPtr();
    resolved = manager != nullptr ? manager->ResolveFilePath(storedPath) : PathToAbsolutePath(path);
    return true;
}

namespace
{
// Declared ahead because PrepareAfterLoadThreaded checks the header with it before the definition
// appears among the code for the stored form.
bool StoredHeaderFits(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                      int32_t imageCount);
} // namespace

// --- Texture2D ---

Texture2D::Texture2D(MemoryLabel label) : Texture(label), m_UnscaledTextureID(TakeUnscaledTextureID())
{
}

// Drops the CPU reference and nothing else. The device textures and the unscaled id are given back
// in CleanupBeforeDestroy, which has to run before this.
Texture2D::~Texture2D()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

// The order matters: the device textures are deleted while the unscaled id is still known, then
// its registry entry goes, and the id is handed back last, so that no entry points from a returned
// id to this object.
void Texture2D::CleanupBeforeDestroy()
{
    DestroyGfxTexture();
    TextureIdRegistry::Erase(m_UnscaledTextureID);
    if (GfxDevice* device = GetResourceGfxDevice())
        device->FreeTextureID(m_UnscaledTextureID);
    m_UnscaledTextureID = 0;
    Super::CleanupBeforeDestroy();
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

// Whether the device takes this texture at its own size. Under restricted support that holds for
// textures without mips, except compressed ones on devices that want those in powers of two.
bool Texture2D::AllowsNonPowerOfTwoSize() const
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int32_t level = caps.npotSupport;
    if (level == kNPOTNone)
        return false;
    if (level == kNPOTRestricted && caps.compressedTexturesNeedPowerOfTwo &&
        IsCompressedTextureFormat(GetEffectiveFormat()))
        return false;
    return HasMipMaps() ? level == kNPOTFull : level > kNPOTNone;
}

int32_t Texture2D::GetEffectiveFormat() const
{
    // Held pixels decide over the stored field, as they are what would be uploaded. Without them a
    // negative stored format falls back to ARGB32.
    if (m_SharedData != nullptr)
        return m_SharedData->GetFormat();
    return m_TextureFormat >= 0 ? m_TextureFormat : kTexFormatARGB32;
}

// Counts the levels the held bytes really contain, which can be fewer than the stored count. Level
// lookups are limited with this number, while GetMipmapCount gives the full chain for the
// texture's size whether or not pixels are held.
int32_t Texture2D::GetHeldMipCount() const
{
    if (m_SharedData == nullptr)
        return 1;
    return HeldLevels(m_SharedData->GetWidth(), m_SharedData->GetHeight(), m_SharedData->GetFormat(),
                      m_SharedData->GetMipCount(), m_SharedData->GetImageSize());
}

int32_t Texture2D::GetMipmapCount() const
{
    return HasMipMaps() ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

// Counts images in the CPU copy, so it becomes 0 once an unreadable texture has been uploaded,
// although m_ImageCount keeps its value.
int32_t Texture2D::GetImageCount() const
{
    return m_SharedData != nullptr ? m_SharedData->GetImageCount() : 0;
}

// Must run after size and mip count are set. Under restricted support a texture without mips may
// keep its odd size, but its wrap mode is then forced to 1, replacing the chosen one.
void Texture2D::UpdatePowerOfTwoFlag()
{
    m_IsPowerOfTwo = IsPowerOfTwoEdge(GetWidth()) && IsPowerOfTwoEdge(GetHeight());
    if (!m_IsPowerOfTwo && !HasMipMaps() && GetGraphicsCaps().npotSupport == kNPOTRestricted)
        m_TextureSettings.m_WrapMode = 1;
}

// Copy on write: a sole owner keeps its block, and a shared one is cloned so that changes do not
// show in the other holders' pixels.
void Texture2D::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The clone is made while this object still holds its reference, since the old block might
    // otherwise be gone before it is copied.
    SharedTextureData* copy = m_SharedData->Clone(kMemTexture);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Hands out a view that may be written to. Views taken before this call may look into the old
// shared block, and what is written reaches the device with the next upload, for example through
// Apply.
bool Texture2D::GetWritableImage(ImageBuffer& view, int32_t frame, int32_t mip)
{
    if (m_SharedData == nullptr)
        return false;
    UnshareData();
    return m_SharedData->GetImageView(view, frame, mip);
}

// Drops both sides, the CPU reference and the device textures; UnloadFromGfx is the one that keeps
// the pixels.
void Texture2D::ReleaseData()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
    DestroyGfxTexture();
}

// The uploaded flags are cleared even when there is no device, so a later call does not delete an
// id twice.
void Texture2D::DestroyGfxTexture()
{
    GfxDevice* device = GetGfxDevicePtr();
    if ((m_CreationFlags & kTextureCreateNativeTexture) != 0 && m_TextureID != 0 && device != nullptr)
        device->UnregisterNativeTexture(m_TextureID);
    if (m_Uploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TextureID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(GetUnscaledTextureID());
        m_UnscaledUploaded = false;
    }
}

// Checks everything before it changes anything, so a refused size, format or byte count leaves the
// texture as it was. On success the old pixels are gone and the new ones are not yet uploaded.
bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                       int32_t mipCount, void* nativeTexture)
{
    // As unsigned numbers negative edges become huge (-1 is 4294967295), so one comparison refuses
    // both ends.
    if (uint32_t(width) > uint32_t(kMaxTexture2DSize) || uint32_t(height) > uint32_t(kMaxTexture2DSize))
    {
        LogTextureError("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureError("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMapped = (flags & kTextureCreateMipMaps) != 0;
    uint64_t imageSize = mipMapped ? GetFullMipChainImageSize(width, height, format)
                                   : GetTextureFormatImageSize(width, height, format);
    // A count of -1 asks for the whole chain, counted from the device size: 100 x 100 with mips on
    // a device that needs powers of two counts from 128 x 128 and gives 8 levels.
    if (mipCount == -1)
        mipCount = mipMapped ? CalculateMipMapCount(GetGLSize(width, true, format), GetGLSize(height, true, format), 1) : 1;
    const uint64_t padding = uint64_t(SharedTextureData::GetPaddingBytes(format));
    // Reckoned in 64 bits, because the product can pass the 32-bit range: four images of 600 MiB
    // come to 2400 MiB and are refused.
    if (imageCount < 0 || imageSize * uint64_t(imageCount) + padding >= kMaxPixelBytes)
        return false;
    // A texture made elsewhere is registered under this object's id. The added flag makes
    // InitTexture allocate no pixels for it.
    if (nativeTexture != nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->RegisterNativeTexture(m_TextureID, nativeTexture, kTexDim2D);
        flags |= kTextureCreateNativeTexture;
    }
    InitTexture(width, height, format, int32_t(imageSize), flags, imageCount, mipCount);
    return true;
}

// Sets the fields and allocates the pixels without checking sizes, which is left to the caller, as
// Resize does. The keep flag drops the CPU data alone, so the device texture goes on being used
// until the next upload.
void Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, int32_t imageSize, uint32_t flags,
                            int32_t imageCount, int32_t mipCount)
{
    if ((flags & kTextureCreateKeepDeviceTexture) != 0)
    {
        if (m_SharedData != nullptr)
            m_SharedData->Release();
        m_SharedData = nullptr;
    }
    else
    {
        ReleaseData();
    }
    const bool mipMapped = (flags & kTextureCreateMipMaps) != 0;
    // Set after ReleaseData, which looks at the flags of the old texture to decide whether a
    // native one must be unregistered.
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_GLWidth = GetGLSize(width, mipMapped, format);
    m_GLHeight = GetGLSize(height, mipMapped, format);
    // A count outside the chain of the device size becomes 1, not the nearest valid number: for
    // 256 x 256, counts 1 to 9 are kept and 12 turns into 1.
    m_MipCount = mipCount > 0 && mipCount <= CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) ? mipCount : 1;
    m_CompleteImageSize = imageSize;
    m_ImageCount = imageCount;
    // A native texture has its pixels on the device, so m_SharedData stays null for it.
    if ((flags & kTextureCreateNativeTexture) == 0)
    {
        uint32_t allocation = SharedTextureData::kAllocatePixels;
        if ((flags & kTextureCreateUninitialized) == 0)
            allocation |= SharedTextureData::kZeroFillPixels;
        m_SharedData = MIREL_NEW(SharedTextureData, kMemTexture, kMemTexture, width, height, format, imageSize,
                                 imageCount, m_MipCount, allocation);
    }
    // One texel as a fraction of the device size, so 256 gives 1/256. An empty edge gives 1 and
    // avoids a division by zero.
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
    UpdatePowerOfTwoFlag();
}

void Texture2D::ApplySettingsFor(TextureId id, bool hasMipMap, bool nonPowerOfTwoImage)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // The texture's own colour space counts when the active one is 1; otherwise 0 is passed. Both
    // upload paths choose it the same way.
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(*device, id, GetDimension(), hasMipMap, colorSpace, GetSamplerCompareMode(),
                            nonPowerOfTwoImage);
}

// The unscaled texture has an id of its own on the device, so changed settings have to be applied
// to it separately.
void Texture2D::ApplySettings()
{
    Super::ApplySettings();
    if (m_UnscaledUploaded)
        ApplySettingsFor(GetUnscaledTextureID(), HasMipMaps(), false);
}

namespace
{
// The two images an upload hands the device: the one for the texture id (scaled to the device
// size, or the pixels themselves) and the padded one for the unscaled id. Each holds a reference.
struct UploadImages
{
    SharedTextureData* scaled = nullptr;
    SharedTextureData* unscaled = nullptr;
};
} // namespace

// Uploads the CPU pixels in one of three ways. A size the device takes goes up as it is. Otherwise
// a stretched copy goes to the main id and an edge-padded copy to the unscaled id, or, in the
// padded usage mode, the padded copy alone goes to the main id. Passing force uses the flags of a
// first upload even if the texture is marked as uploaded.
void Texture2D::UploadTexture(bool force)
{
    if (m_SharedData == nullptr)
    {
        LogTextureError("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_SharedData->GetWidth() == 0 || m_SharedData->GetHeight() == 0)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;

    // Preparing the images.
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    // Refers to the block m_SharedData holds and is still read near the end, so that reference
    // must not be dropped earlier.
    const SharedTextureData& source = *m_SharedData;
    const int32_t format = source.GetFormat();
    const bool compressed = IsCompressedTextureFormat(format);
    const int32_t block = GetTextureFormatBlockSize(format);
    const bool padded = m_UsageMode == kUsageModePadded;
    UploadImages images;
    // Three conditions for going up unchanged: whole blocks on both axes, and either power-of-two
    // edges or a device that takes others. FillUploadDesc makes the same choice and has to agree
    // with it.
    if (GetWidth() % block == 0 && GetHeight() % block == 0 && (m_IsPowerOfTwo || AllowsNonPowerOfTwoSize()))
    {
        // One reference for each of the two pointers, since they are given back separately below,
        // on top of the one this object keeps.
        m_SharedData->AddRef();
        m_SharedData->AddRef();
        images.scaled = images.unscaled = m_SharedData;
        m_TexelSizeX = GetWidth() > 0 ? 1.0f / float(GetWidth()) : 1.0f;
        m_TexelSizeY = GetHeight() > 0 ? 1.0f / float(GetHeight()) : 1.0f;
    }
    else
    {
        // The copies get a full chain at the device size, even when the source holds fewer levels.
        const int32_t levels = HasMipMaps() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
        const int32_t imageCount = source.GetImageCount();
        // Compressed blocks cannot be stretched, so the scaled copy holds decoded pixels. The
        // padded copy keeps the compressed format, as its blocks are moved whole.
        const int32_t scaledFormat = compressed ? kTexFormatRGBA32 : format;
        const uint32_t allocation = SharedTextureData::kAllocatePixels | SharedTextureData::kZeroFillPixels;
        // The device size may hold up to four times the pixels: a copy of 2 GiB or more is not made.
        const uint64_t largest =
            std::max(GetMipChainImageSize(m_GLWidth, m_GLHeight, scaledFormat, levels),
                     GetMipChainImageSize(m_GLWidth, m_GLHeight, format, levels)) * uint64_t(std::max(imageCount, 0)) +
            16;
        if (largest >= kMaxPixelBytes)
        {
            LogTextureError("Texture is too large to upload at its device size", GetInstanceID());
            return;
        }
        // The padded mode has no use for a stretched copy, so the pointer stays null until it is
        // set after the loop.
        if (!padded)
            images.scaled = MIREL_NEW(SharedTextureData, kMemTexture, kMemTexture, m_GLWidth, m_GLHeight, scaledFormat,
                                      int32_t(GetMipChainImageSize(m_GLWidth, m_GLHeight, scaledFormat, levels)),
                                      imageCount, levels, allocation);
        images.unscaled = MIREL_NEW(SharedTextureData, kMemTexture, kMemTexture, m_GLWidth, m_GLHeight, format,
                                    int32_t(GetMipChainImageSize(m_GLWidth, m_GLHeight, format, levels)), imageCount,
                                    levels, allocation);
        const int32_t held = GetHeldMipCount();
        for (int32_t i = 0; i < imageCount; ++i)
        {
            for (int32_t j = 0; j < levels; ++j)
            {
                const int32_t dw = std::max(m_GLWidth >> j, 1), dh = std::max(m_GLHeight >> j, 1);
                // Each target level is made from the source level of matching size, not from level
                // 0. With 100 x 100 going to 128 x 128, level 0 uses source level 0, and the 64 x
                // 64 level uses source level 1, which is 50 x 50.
                const int32_t m = MatchingMipLevel(source.GetWidth(), source.GetHeight(), dw, dh, held - 1);
                const int32_t sw = std::max(source.GetWidth() >> m, 1), sh = std::max(source.GetHeight() >> m, 1);
                const uint8_t* level = source.GetLevelData(i, m);
                // A level the source does not hold is passed over, and the copies keep the zeroes
                // they were allocated with.
                if (level == nullptr)
                    continue;
                const size_t levelBytes = size_t(GetTextureFormatImageSize(sw, sh, format));
                if (!padded)
                {
                    ImageBuffer destination;
                    if (images.scaled->GetImageView(destination, i, j))
                    {
                        if (compressed)
                        {
                            DecodedLevel decoded;
                            if (decoded.Decode(format, sw, sh, level, levelBytes))
                                destination.CopyFrom(decoded.View(sw, sh), false, kImageCopyBilinear);
                        }
                        else
                        {
                            ImageBuffer view;
                            if (source.GetImageView(view, i, m))
                                destination.CopyFrom(view, false, kImageCopyBilinear);
                        }
                    }
                }
                // Needs no decoding: the block rows are copied as they are into the larger level.
                if (compressed)
                {
                    if (uint8_t* to = images.unscaled->GetLevelData(i, j))
                        CopyBlockRows(format, level, sw, sh, to, dw, dh, false);
                }
                else
                {
                    ImageBuffer destination, view;
                    if (images.unscaled->GetImageView(destination, i, j) && source.GetImageView(view, i, m))
                        CopyPadded(view, destination);
                }
            }
        }
        // Swaps the roles: the padded copy takes the place uploaded to the main id, and the
        // original, with a reference added, fills the other place so that the release below stays
        // balanced.
        if (padded)
        {
            images.scaled = images.unscaled;
            m_SharedData->AddRef();
            images.unscaled = m_SharedData;
        }
    }

    if (padded)
    {
        m_GLWidth = images.scaled->GetWidth();
        m_GLHeight = images.scaled->GetHeight();
        m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
        m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
    }
    const int32_t mipCount = HasMipMaps() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
    // A first or forced upload differs from a later one by the bit 0x02.
    const bool firstUpload = force || !m_Uploaded;
    uint32_t uploadFlags = firstUpload ? 0x03 : 0x01;
    if ((m_CreationFlags & kTextureCreateDeviceFlag) != 0)
        uploadFlags |= 0x04;
    // Taken before the readable bit is added, which therefore goes with the main id alone.
    const uint32_t unscaledFlags = uploadFlags;
    if (m_IsReadable)
        uploadFlags |= 0x10;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const int32_t skipLevels = Texture::GetMasterTextureLimit();

    SharedTextureData& scaled = *images.scaled;
    // A negative image size is held at 0 before the cast, since size_t would turn it into an
    // enormous length.
    UploadTexture2DData(m_TextureID, scaled.GetData(), size_t(std::max(scaled.GetImageSize(), 0)), scaled.GetWidth(),
                        scaled.GetHeight(), mipCount, scaled.GetFormat(), uploadFlags, m_UsageMode, colorSpace,
                        skipLevels, *device);
    // Lets the texture be found from its device id. The asynchronous path makes the same entry in
    // InitializeAfterLoad.
    TextureIdRegistry::Insert(m_TextureID, this);
    m_TextureSettings.Apply(*device, m_TextureID, GetDimension(), scaled.GetMipCount() > 1, colorSpace,
                            GetSamplerCompareMode(),
                            !IsPowerOfTwoEdge(scaled.GetWidth()) || !IsPowerOfTwoEdge(scaled.GetHeight()));
    m_Uploaded = true;
    // Hands this function's reference over to the device, so the scaled image must not be touched
    // after this line.
    device->ReleaseSharedTextureData(images.scaled);

    // The second texture is needed where the device size differs from the real one. A 100 x 60
    // image on a 128 x 64 device is stretched under the main id and lies unstretched in the corner
    // under the unscaled id.
    if ((source.GetWidth() != m_GLWidth || source.GetHeight() != m_GLHeight) && !padded)
    {
        m_UnscaledUploaded = true;
        SharedTextureData& unscaled = *images.unscaled;
        UploadTexture2DData(GetUnscaledTextureID(), unscaled.GetData(), size_t(std::max(unscaled.GetImageSize(), 0)),
                            unscaled.GetWidth(), unscaled.GetHeight(), mipCount, unscaled.GetFormat(), unscaledFlags,
                            m_UsageMode, colorSpace, skipLevels, *device);
        TextureIdRegistry::Insert(GetUnscaledTextureID(), this);
        m_TextureSettings.Apply(*device, GetUnscaledTextureID(), GetDimension(), unscaled.GetMipCount() > 1,
                                colorSpace, GetSamplerCompareMode(),
                                !IsPowerOfTwoEdge(unscaled.GetWidth()) || !IsPowerOfTwoEdge(unscaled.GetHeight()));
        device->ReleaseSharedTextureData(images.unscaled);
    }
    else
    {
        // Nothing goes up for the unscaled id, so its reference is simply dropped here.
        images.unscaled->Release();
    }
    device->SetTextureName(m_TextureID, GetName());
    // Comes last because source still refers to these pixels. Afterwards they can be had again by
    // reading the object from its file, as UploadToGfx does.
    if (!m_IsReadable)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
}

// The mips are rebuilt first, or the device would get the smaller levels of the old picture.
void Texture2D::Apply()
{
    UpdateMips();
    UploadTexture(false);
}

// Needs m_SharedData to be set and unshared, since it writes straight into the block. An image
// with a single level has nothing to rebuild.
void Texture2D::RebuildMipChain(int32_t image, int32_t depth)
{
    SharedTextureData& data = *m_SharedData;
    const int32_t width = data.GetWidth(), height = data.GetHeight(), format = data.GetFormat();
    const int32_t levels = GetHeldMipCount();
    uint8_t* level0 = data.GetLevelData(image, 0);
    if (levels < 2 || level0 == nullptr)
        return;
    const uint64_t full = GetFullMipChainImageSize(width, height, format) * uint64_t(depth);
    // GenerateMipChain writes the whole chain, so it may work in place when the image has room for
    // it. With three levels, a 256 x 256 RGBA32 image has 344064 bytes where the full chain takes
    // 349524, and the rest would run into whatever follows the image.
    if (full <= uint64_t(data.GetImageSize()))
    {
        GenerateMipChain(level0, width, height, depth, format);
        return;
    }
    // A chain shorter than the full one: made whole in scratch memory, its first levels kept.
    const uint64_t kept = GetMipChainImageSize(width, height, format, levels) * uint64_t(depth);
    uint8_t* scratch = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(full) + 16));
    // Just the top level is carried over, as the others are made from it.
    const size_t top = size_t(GetTextureFormatImageSize(width, height, format)) * size_t(depth);
    std::memcpy(scratch, level0, top);
    GenerateMipChain(scratch, width, height, depth, format);
    // Held to the image's own size as well, so the copy back cannot reach the next image.
    std::memcpy(level0, scratch, size_t(std::min<uint64_t>(kept, uint64_t(data.GetImageSize()))));
    MIREL_FREE(kMemTempAlloc, scratch);
}

void Texture2D::UpdateMips()
{
    if (!HasMipMaps() || m_SharedData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_SharedData->GetFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Must come before the level pointers are fetched, as a clone puts the pixels at another
    // address.
    UnshareData();
    // The images lie one after another in the data: the first one it does not hold ends the walk,
    // however many a stored count claims.
    for (int32_t i = 0; i < m_SharedData->GetImageCount() && m_SharedData->GetLevelData(i, 0) != nullptr; ++i)
        RebuildMipChain(i, 1);
}

// Copies one image into the caller's buffer without changing the texture, decoding compressed
// formats on the way. It fails when the CPU pixels have been dropped, when the image or level is
// not held, or when it cannot be decoded.
bool Texture2D::ExtractImage(ImageBuffer& destination, int32_t blitMode, bool matchMip, int32_t imageIndex) const
{
    if (m_SharedData == nullptr)
    {
        LogTextureError("Texture is not accessible.", GetInstanceID());
        return false;
    }
    const SharedTextureData& data = *m_SharedData;
    // With matchMip the level closest to the destination's size is read, limited to the levels
    // held; otherwise level 0 is.
    const int32_t mip = matchMip ? MatchingMipLevel(data.GetWidth(), data.GetHeight(), destination.GetWidth(),
                                                    destination.GetHeight(), GetHeldMipCount() - 1)
                                 : 0;
    const uint8_t* level = data.GetLevelData(imageIndex, mip);
    if (level == nullptr)
        return false;
    const int32_t width = std::max(data.GetWidth() >> mip, 1), height = std::max(data.GetHeight() >> mip, 1);
    // Declared outside the branch because source looks into its pixels, which are freed when it
    // goes out of scope.
    DecodedLevel decoded;
    ImageBuffer source;
    if (IsCompressedTextureFormat(data.GetFormat()))
    {
        if (!decoded.Decode(data.GetFormat(), width, height, level,
                            size_t(GetTextureFormatImageSize(width, height, data.GetFormat()))))
            return false;
        source = decoded.View(width, height);
    }
    else if (!data.GetImageView(source, imageIndex, mip))
    {
        return false;
    }
    // The convert mode keeps the size and repeats the edges into the remaining space; other modes
    // are passed on to the copy.
    if (blitMode == kImageCopyConvert)
        CopyPadded(source, destination);
    else
        destination.CopyFrom(source, false, blitMode);
    return true;
}

// Whether the device texture can be made again after an unload: from CPU pixels, or failing those
// from the file.
bool Texture2D::IsReloadable() const
{
    if (m_Unreloadable)
        return false;
    if (m_SharedData != nullptr || m_IsReadable)
        return true;
    return CanReloadFromDisk();
}

// Frees the device textures but keeps the CPU pixels. A texture that cannot be reloaded stays
// unless the caller forces it, since UploadToGfx would not bring it back.
void Texture2D::UnloadFromGfx(bool forceUnloadAll)
{
    if (m_Unreloadable && !forceUnloadAll)
        return;
    DestroyGfxTexture();
}

void Texture2D::UploadToGfx()
{
    if (m_Unreloadable)
        return;
    if (m_SharedData != nullptr || m_IsReadable)
    {
        // Forced, so the device is given the flags of a first upload.
        UploadTexture(true);
        return;
    }
    // The CPU copy was dropped at upload: the file has the pixels. Sampler settings changed since
    // the load stay as they are.
    const GLTextureSettings kept = m_TextureSettings;
    if (IsPersistent())
    {
        // Reading the object again overwrites the sampler settings with the stored ones, which is
        // why they are saved above and put back below.
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->RereadObject(*this);
    }
    m_TextureSettings = kept;
    // The upload during the read may have used the stored settings, so the kept ones are sent to
    // the device once more.
    ApplySettings();
}

// Finishes the load. Pixels held in the record are uploaded here; for a streamed texture this
// waits for the request PrepareAfterLoadThreaded queued.
void Texture2D::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // With this bit set nothing is uploaded, and a queued request stays in m_AsyncUpload.
    if ((awakeMode & 0x20) != 0)
        return;
    if (m_AsyncUpload == nullptr)
    {
        if (m_SharedData != nullptr)
            UploadTexture(false);
        return;
    }
    // UploadTexture does not run on this path, so the ids are registered here.
    TextureIdRegistry::Insert(m_TextureID, this);
    if (m_UnscaledUploaded)
        TextureIdRegistry::Insert(GetUnscaledTextureID(), this);
    // Taken out of the member before the wait, so the object no longer hands out a request that is
    // done.
    AsyncUploadRequest* request = m_AsyncUpload;
    m_AsyncUpload = nullptr;
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        // Stands in for the current settings when none are loaded yet, so there is a buffer size
        // to wait with.
        const QualitySetting defaults;
        const QualitySetting& current = quality != nullptr ? quality->GetCurrent() : defaults;
        device->WaitForAsyncUpload(int32_t(m_TextureID), request, m_AsyncUploadCount, current.asyncUploadBufferSize);
    }
    // Streamed pixels went to the device through the queue, so a block made during the read is not
    // what was uploaded and is dropped.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

// Gives null once InitializeAfterLoad has taken the request, or if none was queued; the count then
// still has its last value.
const AsyncUploadRequest* Texture2D::GetAsyncUploadHandle(int32_t& completionCount) const
{
    completionCount = m_AsyncUploadCount;
    return m_AsyncUpload;
}

// Queues the upload of pixels stored in a separate stream, after checking the path and sizes the
// file gave. Every early return leaves m_AsyncUpload untouched, so a refused stream queues
// nothing.
void Texture2D::PrepareAfterLoadThreaded()
{
    Super::PrepareAfterLoadThreaded();
    // Without a path the texture is not streamed, and InitializeAfterLoad uploads whatever the
    // record held.
    if (m_StreamData.path.empty())
        return;
    // Without a device (tools, start-up without graphics) nothing would ever run the request.
    AsyncUploadQueue* queue = GetAsyncUploadQueuePtr();
    if (queue == nullptr || GetGfxDevicePtr() == nullptr)
        return;
    // The path and the sizes come from the file: a path that leaves the data, or a range that is
    // not the images the header describes, is not read at all.
    core::string path;
    char message[512];
    if (!ResolveTextureStreamPath(m_StreamData.path, path))
    {
        std::snprintf(message, sizeof(message),
                      "Texture '%s' has a stream path outside the player data: '%s'", GetName(),
                      m_StreamData.path.c_str());
        LogTextureError(message, GetInstanceID());
        return;
    }
    // Negative fields are held at 0 before the casts, and the product is made in 64 bits.
    const uint64_t bytes = uint64_t(std::max(m_CompleteImageSize, 0)) * uint64_t(std::max(m_ImageCount, 0));
    // The stream must be exactly as long as the images: two images of 1000 bytes need 2000, and
    // 1999 or 2001 is refused. An empty range is refused too, so the image count is at least 1
    // from here on.
    if (!StoredHeaderFits(m_Width, m_Height, m_TextureFormat, m_MipCount, m_CompleteImageSize, m_ImageCount) ||
        bytes != m_StreamData.size || bytes == 0)
    {
        std::snprintf(message, sizeof(message),
                      "Texture '%s' has a stream range of %u bytes for %d images of %d bytes (%dx%d, format %d, %d "
                      "mips)",
                      GetName(), m_StreamData.size, m_ImageCount, m_CompleteImageSize, m_Width, m_Height,
                      m_TextureFormat, m_MipCount);
        LogTextureError(message, GetInstanceID());
        return;
    }
    // The copies at the device size must be describable to the queue too.
    const int32_t levels = HasMipMaps() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
    const int32_t scaledFormat = IsCompressedTextureFormat(m_TextureFormat) ? int32_t(kTexFormatRGBA32) : m_TextureFormat;
    const uint64_t largest = std::max(GetMipChainImageSize(m_GLWidth, m_GLHeight, scaledFormat, levels),
                                      GetMipChainImageSize(m_GLWidth, m_GLHeight, m_TextureFormat, levels)) *
                             uint64_t(m_ImageCount);
    if (largest >= kMaxPixelBytes)
    {
        LogTextureError("Texture is too large to upload at its device size", GetInstanceID());
        return;
    }
    AsyncUploadRequest* request = queue->AllocateRequest();
    // A pooled request keeps what its last upload left; everything below is set again.
    request->unscaledTextureID = 0;
    request->faceSize = 0;
    request->ownData = nullptr;
    request->paddedImage = AsyncUploadImageSet();
    request->scaledImage = AsyncUploadImageSet();
    request->format = m_TextureFormat;
    request->path = path;
    request->name = core::string(GetName());
    request->fileOffset = m_StreamData.offset;
    request->textureWidth = GetWidth();
    request->textureHeight = GetHeight();
    request->texture = this;
    // The same choice of flags as in UploadTexture, made before m_Uploaded is set below.
    uint32_t uploadFlags = m_Uploaded ? 0x01 : 0x03;
    if (GetClassID() == kClassID && (m_CreationFlags & kTextureCreateDeviceFlag) != 0)
        uploadFlags |= 0x04;
    request->uploadFlags = uploadFlags;
    FillUploadDesc(*request);
    request->mipBias = m_TextureSettings.m_MipBias;
    request->textureID = m_TextureID;
    // Marked when queued and not when finished, so that DestroyGfxTexture deletes the device
    // texture from now on.
    m_Uploaded = true;
    m_AsyncUpload = request;
    // The returned count is kept with the request, because InitializeAfterLoad passes both to the
    // device's wait.
    m_AsyncUploadCount = queue->QueueRequest(request);
}

// Describes to the queue the copies UploadTexture would make itself, so a change to sizes, formats
// or conditions in one has to be made in the other. It relies on the caller's size checks for its
// casts to 32 bits, and it also updates the texel size and m_UnscaledUploaded.
void Texture2D::FillUploadDesc(AsyncUploadRequest& request)
{
    const int32_t format = m_TextureFormat;
    const bool compressed = IsCompressedTextureFormat(format);
    const int32_t block = GetTextureFormatBlockSize(format);
    request.imageSize = uint32_t(m_CompleteImageSize);
    request.imageCount = m_ImageCount;
    request.width = m_Width;
    request.height = m_Height;
    uint32_t flags = 0;
    const bool padded = m_UsageMode == kUsageModePadded;
    if (m_Width % block == 0 && m_Height % block == 0 && (m_IsPowerOfTwo || AllowsNonPowerOfTwoSize()))
    {
        m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
    }
    else
    {
        // Has the request carry both layouts, the stretched and the padded one, at the device
        // size.
        flags |= kAsyncUploadScaled;
        const int32_t levels = HasMipMaps() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
        const int32_t scaledFormat = compressed ? int32_t(kTexFormatRGBA32) : format;
        AsyncUploadImageSet& scaled = request.scaledImage;
        scaled.format = scaledFormat;
        scaled.width = m_GLWidth;
        scaled.height = m_GLHeight;
        scaled.imageCount = m_ImageCount;
        scaled.imageSize = uint32_t(GetMipChainImageSize(m_GLWidth, m_GLHeight, scaledFormat, levels));
        AsyncUploadImageSet& paddedImage = request.paddedImage;
        paddedImage.format = format;
        paddedImage.width = m_GLWidth;
        paddedImage.height = m_GLHeight;
        paddedImage.imageCount = m_ImageCount;
        paddedImage.imageSize = uint32_t(GetMipChainImageSize(m_GLWidth, m_GLHeight, format, levels));
        // The unscaled id is filled in on this condition alone; otherwise it keeps the 0 the
        // caller set.
        if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && !padded)
        {
            flags |= kAsyncUploadUnscaled;
            m_UnscaledUploaded = true;
            request.unscaledTextureID = GetUnscaledTextureID();
        }
        // In the padded mode the texture really has the device size, so a texel is measured
        // against that.
        if (padded)
        {
            m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
            m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
        }
    }
    const int32_t mipCount = HasMipMaps() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
    if (HasMipMaps())
        flags |= kAsyncUploadHasMipMaps;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // The sampler settings travel inside the request, as no ApplySettings call follows on this
    // path.
    request.SetPacked(mipCount, m_TextureSettings.GetEffectiveAnisoLevel(), GetDimension(), m_UsageMode,
                      m_TextureSettings.m_FilterMode, m_TextureSettings.m_WrapMode, colorSpace, flags);
}

// --- Stored form ---

namespace
{
// Whether a stored header describes pixels the reader may allocate: the size and format of a
// texture Resize would make, a mip count the device sizes allow, an image size that is the mip
// chain of that size, format and mips (the levels a chain of the size can have, or the whole
// chain, which textures made with mips and fewer levels hold), and everything below 2 GiB.
bool StoredHeaderFits(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                      int32_t imageCount)
{
    if (uint32_t(width) > uint32_t(kMaxTexture2DSize) || uint32_t(height) > uint32_t(kMaxTexture2DSize) ||
        !IsValidTextureFormat(format) || imageCount < 0 || imageSize < 0)
        return false;
    const int32_t block = GetTextureFormatBlockSize(format);
    // Counted from the rounded size, because textures are given the mip count of their device
    // size: 100 x 100 has 7 levels of its own, but 8 at 128 x 128, and a stored 8 must be
    // accepted.
    const int32_t mostLevels =
        CalculateMipMapCount(NextPowerOfTwo(RoundUpTo(width, block)), NextPowerOfTwo(RoundUpTo(height, block)), 1);
    if (mipCount < 1 || mipCount > std::max(mostLevels, 1))
        return false;
    // The bytes follow the texture's own size, so in that example a count of 8 is measured as a
    // chain of 7 levels.
    const int32_t levels = std::min(mipCount, CalculateMipMapCount(width, height, 1));
    const uint64_t chain = GetMipChainImageSize(width, height, format, levels);
    const bool isChain = uint64_t(imageSize) == chain ||
                         (mipCount > 1 && uint64_t(imageSize) == GetFullMipChainImageSize(width, height, format));
    if (!isChain)
        return false;
    return uint64_t(imageSize) * uint64_t(imageCount) + uint64_t(SharedTextureData::GetPaddingBytes(format)) <
           kMaxPixelBytes;
}
} // namespace

// Reads or writes the pixel bytes. It returns true in a single case, when the header is valid but
// its unstored pixels pass the cap; errors return false and are reported here or by the reader.
// The header fields must already be read, since they are checked against the byte count.
template <class TransferFunction>
bool Texture2D::TransferPixels(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        int32_t byteCount = 0;
        transfer.TransferTypelessSize(byteCount, "image data", kTypelessField);
        // Noted before the header is checked, so that damage the reader found itself is not
        // reported a second time.
        const bool flaggedBefore = transfer.IsCorrupted();
        // Whatever the object held belongs to the old header, so it goes before the new pixels are
        // allocated.
        ReleaseData();
        // A readable texture stored without its bytes gets zeroed pixels of the stored size; an
        // empty header describes none. (The option bit 0x01 is set on every read from a file, so
        // it cannot ask for pixels: it would give every streamed texture a zeroed block, uploaded
        // before its stream arrives.)
        const bool emptyHeader = m_Width == 0 && m_Height == 0 && m_CompleteImageSize == 0 && m_ImageCount == 0;
        const bool wanted = byteCount != 0 || (m_IsReadable && !emptyHeader);
        if (!wanted)
        {
            // Every path takes the byte step once after the size step, with a null target where no
            // bytes are kept.
            transfer.TransferTypelessBytes(byteCount, nullptr);
            return false;
        }
        const bool fits = !flaggedBefore &&
                          StoredHeaderFits(m_Width, m_Height, m_TextureFormat, m_MipCount, m_CompleteImageSize,
                                           m_ImageCount) &&
                          (byteCount == 0 || int64_t(byteCount) == int64_t(m_CompleteImageSize) * m_ImageCount);
        // A stored count must match the header exactly, image size times image count. A count of 0
        // passes, for a readable texture without stored bytes.
        if (!fits)
        {
            // The reader reports a count past the end itself; everything else is reported here once.
            if (!flaggedBefore)
            {
                char message[256];
                std::snprintf(message, sizeof(message),
                              "Texture '%s' has corrupt image data: %d bytes stored for %d images of %d bytes "
                              "(%dx%d, format %d, %d mips)",
                              GetName(), byteCount, m_ImageCount, m_CompleteImageSize, m_Width, m_Height,
                              m_TextureFormat, m_MipCount);
                LogTextureError(message, GetInstanceID());
            }
            transfer.TransferTypelessBytes(byteCount, nullptr);
            // What is left is an empty texture of the stored format, so that it writes a header
            // that reads back as itself.
            m_Width = m_Height = 0;
            m_CompleteImageSize = m_ImageCount = 0;
            m_MipCount = 1;
            return false;
        }
        // Zeroed pixels for a header without bytes are made up, not read: a record of a few dozen
        // bytes may describe up to 2 GiB, and every copy of the texture (a write, a read back)
        // would then be backed by real bytes. Past the cap the texture keeps its header and holds
        // no pixels, as an unreadable one after upload does, so it writes back as it was read; a
        // streamed texture loses nothing, as its pixels come from the stream.
        if (byteCount == 0 && uint64_t(m_CompleteImageSize) * uint64_t(m_ImageCount) > kMaxUnstoredPixelBytes)
        {
            transfer.TransferTypelessBytes(byteCount, nullptr);
            return true;
        }
        // Zero-filled, so when no bytes are stored these zeroes are the texture's pixels.
        m_SharedData = MIREL_NEW(SharedTextureData, kMemTexture, kMemTexture, m_Width, m_Height, m_TextureFormat,
                                 m_CompleteImageSize, m_ImageCount, m_MipCount,
                                 SharedTextureData::kAllocatePixels | SharedTextureData::kZeroFillPixels);
        transfer.TransferTypelessBytes(byteCount, m_SharedData->GetData());
        // Done in place once the bytes have arrived, as the units to swap depend on the format.
        if (ReadsSwapped(transfer) && byteCount > 0)
            SwapPixelBytes(m_SharedData->GetData(), size_t(byteCount), m_TextureFormat);
        return false;
    }
    else
    {
        int32_t byteCount = 0;
        uint8_t* bytes = nullptr;
        // A texture without CPU pixels writes a byte count of 0 after its full header, which is
        // the case the reader's cap and zero fill deal with.
        if (m_SharedData != nullptr)
        {
            byteCount = m_SharedData->GetImageSize() * m_SharedData->GetImageCount();
            bytes = m_SharedData->GetData();
        }
        transfer.TransferTypelessSize(byteCount, "image data", kTypelessField);
        transfer.TransferTypelessBytes(byteCount, bytes);
        return false;
    }
}

// One function for reading and writing, so the order of the calls is the stored layout: moving or
// adding one changes the format and needs a new version with a branch for the old one.
template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // No object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        UnshareData();
        if constexpr (!TransferFunction::IsReading())
        {
            // When pixels are held, the header is written from them so that it matches the bytes
            // that follow. Without them the fields keep what was last set or read.
            if (m_SharedData != nullptr)
            {
                m_CompleteImageSize = m_SharedData->GetImageSize();
                m_ImageCount = m_SharedData->GetImageCount();
            }
        }
        transfer.Transfer(m_Width, "m_Width", kHiddenField);
        transfer.Transfer(m_Height, "m_Height", kHiddenField);
        transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kHiddenField);
        transfer.Transfer(m_TextureFormat, "m_TextureFormat", kTypelessField);
        bool oldLayout = false;
        // Version 1 is asked about in converting reads alone; the other transfers use the current
        // layout.
        if constexpr (TransferFunction::IsConvertingRead())
            oldLayout = transfer.IsVersion(1);
        if (oldLayout)
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            // The old layout stored a yes or no where a count is now kept. Yes becomes the full
            // chain of the device size, so 256 x 256 gives 9 levels.
            m_MipCount = mipMap ? CalculateMipMapCount(GetGLSize(m_Width, true, m_TextureFormat),
                                                       GetGLSize(m_Height, true, m_TextureFormat), 1)
                                : 1;
        }
        else
        {
            transfer.Transfer(m_MipCount, "m_MipCount", kHiddenField);
        }
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kHiddenField);
        transfer.Align();
        transfer.Transfer(m_ImageCount, "m_ImageCount", kHiddenField);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kTypelessField);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        // Stands after the header fields it checks and before the derived values below, since it
        // may reset the size to zero for corrupt data.
        [[maybe_unused]] const bool pixelsWithheld = TransferPixels(transfer);
        if constexpr (TransferFunction::IsReading())
        {
            // These values depend on the device's abilities and are not stored, so they are worked
            // out anew on each read.
            const bool mipMapped = m_MipCount > 1;
            m_GLWidth = GetGLSize(m_Width, mipMapped, m_TextureFormat);
            m_GLHeight = GetGLSize(m_Height, mipMapped, m_TextureFormat);
            m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
            m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
            UpdatePowerOfTwoFlag();
        }
        transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
        // Told only now: a streamed texture is not short of anything.
        if constexpr (TransferFunction::IsReading())
        {
            if (pixelsWithheld && m_StreamData.path.empty() && !transfer.IsCorrupted())
            {
                char message[256];
                std::snprintf(message, sizeof(message),
                              "Texture '%s' stores no image data, and its %d images of %d bytes (%dx%d, format %d) "
                              "are too large to be given zeroed pixels: it holds none",
                              GetName(), m_ImageCount, m_CompleteImageSize, m_Width, m_Height, m_TextureFormat);
                LogTextureError(message, GetInstanceID());
            }
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Texture2D)

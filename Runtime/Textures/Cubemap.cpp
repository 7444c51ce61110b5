/*
 * Keeps six equal square faces one after another in one shared block of pixels. Resize accepts
 * only square power-of-two sizes, then has the base class allocate six images. The pixels reach
 * the device either directly through UploadTexture or through the request that FillUploadDesc
 * fills for the upload queue, and both set wrap mode 1 first. UpdateMips rebuilds the smaller
 * levels of each face, so it has to run before an upload when the top level has changed.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureLog.h"

#include <algorithm>

namespace
{
// A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero and
// negative sizes are refused first.
bool IsPowerOfTwoSize(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

Cubemap::Cubemap(MemoryLabel label) : Texture2D(label), m_SourceTextures(label)
{
    m_SourceTextures.resize(kFaceCount);
}

Cubemap::~Cubemap() = default;

bool Cubemap::Resize(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t, int32_t mipCount,
                     void* nativeTexture)
{
    // Both checks come before the base call, so a refused size leaves the present pixels as they
    // were.
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        LogTextureError("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        LogTextureError("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::Resize(width, width, format, flags, kFaceCount, mipCount, nativeTexture);
}

void Cubemap::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDevicePtr();
    // A texture that is not readable drops its pixels after an upload, so uploading it again
    // without new data ends here.
    if (GetGLWidth() != GetGLHeight() || m_SharedData == nullptr || GetImageCount() != kFaceCount)
    {
        LogMessage("GetGLWidth() != GetGLHeight() || GetImageCount() != 6", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        return;
    }
    if (device == nullptr)
        return;
    UnshareData();
    // For 64 x 64 faces at 4 bytes per pixel and one level this is 16384, and all six take 98304
    // bytes.
    const size_t faceSize = size_t(m_SharedData->GetImageSize());
    m_SharedData->AddRef();
    const uint32_t uploadFlags = force || !m_Uploaded ? 0x03 : 0x01;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // The faces lie one after another; a block shorter than six of them is never read past.
    const size_t dataSize = std::min(faceSize * kFaceCount, m_SharedData->GetDataSize());
    device->UploadTextureCube(m_TextureID, m_SharedData->GetData(), dataSize, faceSize, GetGLWidth(),
                              m_SharedData->GetFormat(), m_MipCount, uploadFlags, colorSpace);
    device->ReleaseSharedTextureData(m_SharedData);
    TextureIdRegistry::Insert(m_TextureID, this);
    // Set before ApplySettings, which would otherwise send the old wrap mode.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TextureID, GetName());
    if (!m_IsReadable)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
}

void Cubemap::FillUploadDesc(AsyncUploadRequest& request)
{
    request.faceSize = uint32_t(m_CompleteImageSize);
    request.imageSize = uint32_t(m_CompleteImageSize) * uint32_t(std::max(m_ImageCount, 0));
    // The six faces count as one image whose size is six face sizes, so one read covers them all.
    request.imageCount = 1;
    request.width = GetGLWidth();
    request.height = GetGLHeight();
    m_TextureSettings.m_WrapMode = 1;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    request.SetPacked(m_MipCount, m_TextureSettings.GetEffectiveAnisoLevel(), kTexDimCube, m_UsageMode,
                      m_TextureSettings.m_FilterMode, 1, colorSpace, HasMipMaps() ? uint32_t(kAsyncUploadHasMipMaps) : 0u);
}

void Cubemap::UpdateMips()
{
    if (!HasMipMaps())
        return;
    if (IsCompressedTextureFormat(GetEffectiveFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_SharedData == nullptr || m_SharedData->GetImageCount() != kFaceCount)
    {
        LogTextureError("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareData();
    for (int32_t face = 0; face < kFaceCount; ++face)
        RebuildMipChain(face, 1);
}

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Written after the base fields; this order is the stored layout.
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Cubemap)

#pragma once

// What the texture read targets do with a texture once it is read: upload it to a recording
// device whose capabilities make it scale and pad (restricted non-power-of-two support, a small
// largest size), rebuild its mips and copy its top level out. None of it may read or write
// outside the pixels, whatever the header said.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace fuzz
{
// Pixels of more than this are read but not uploaded: the scaled copies would only cost time.
constexpr size_t kLargestUploadedPixels = size_t(16) << 20;

inline void StartTextureDevice()
{
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.npotSupport = kNPOTRestricted;
    caps.maxTextureSize = 256;
    caps.compressedTexturesNeedPowerOfTwo = true;
    SetGfxDevice(s_Device);
}

// The pixel block holds every image the header describes, plus the padding pixel.
inline void RequirePixelsHeld(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
        return;
    Require(data->GetImageSize() >= 0 && data->GetImageCount() >= 0);
    Require(data->GetDataSize() == size_t(data->GetImageSize()) * size_t(data->GetImageCount()) +
                                       size_t(SharedTextureData::GetPaddingBytes(data->GetFormat())));
}

inline void ExerciseTexture2D(Texture2D& texture)
{
    RequirePixelsHeld(texture);
    const SharedTextureData* data = texture.GetSharedData();
    if (data != nullptr && data->GetDataSize() <= kLargestUploadedPixels)
    {
        ImageBuffer destination;
        destination.Allocate(16, 16, kTexFormatRGBA32);
        texture.ExtractImage(destination, 0, true, 0);
        texture.ExtractImage(destination, 2, false, 0);
        destination.FreePixels();
        texture.UpdateMips();
        texture.UploadTexture(false);
    }
    texture.UnloadFromGfx(true);
}
} // namespace fuzz

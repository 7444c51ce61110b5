// Any bytes loaded into a 2D texture as script loading does (PNG variants, cut JPEGs, other
// types). Whatever the input, the answer is true unless the texture ends in a DXT format, the
// texture holds an image of a size and format its pixels cover, and anything that did not decode
// leaves the 8 x 8 question mark. Images whose header asks for more than a million pixels are left
// out, for the run's speed only.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr uint64_t kMaxPixels = 1 << 20;

const int32_t kStartFormats[] = {kTexFormatARGB32, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatDXT5, kTexFormatAlpha8};

bool HeaderTooLarge(const dynamic_array<uint8_t>& input)
{
    PngDecoder png;
    JpegDecoder jpeg;
    ImageDecoder& decoder = input[0] == 0xFF ? static_cast<ImageDecoder&>(jpeg) : png;
    ImageDecoder::SetMemoryInput(decoder, input.data(), input.size());
    return uint64_t(decoder.GetWidth()) * uint64_t(decoder.GetHeight()) > kMaxPixels;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    if (!input.empty() && HeaderTooLarge(input))
        return 0;

    Texture2D* texture = static_cast<Texture2D*>(
        ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t startFormat = kStartFormats[selector % (sizeof(kStartFormats) / sizeof(kStartFormats[0]))];
    const int32_t edge = 1 + (selector >> 4);
    texture->Resize(edge, edge, startFormat, (selector & 8) != 0 ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, nullptr);

    const bool loaded = LoadImageIntoTexture(*texture, input.data(), input.size(), false, (selector & 4) != 0);
    const int32_t format = texture->GetFormat();
    fuzz::Require(loaded);
    fuzz::Require(format == kTexFormatARGB32 || format == kTexFormatRGB24);
    ImageBuffer view;
    fuzz::Require(texture->GetWritableImage(view, 0, 0));
    fuzz::Require(view.GetWidth() == texture->GetWidth() && view.GetHeight() == texture->GetHeight());
    // Every texel is there to read (the sanitizers see a short block).
    uint32_t sum = 0;
    for (int32_t y = 0; y < view.GetHeight(); ++y)
        for (int32_t i = 0; i < view.GetWidth() * GetTextureFormatBytesPerPixel(format); ++i)
            sum += view.GetRowPtr(y)[i];
    fuzz::Require(sum <= 255u * uint32_t(view.GetHeight()) * uint32_t(view.GetRowBytes()));
    if (format == kTexFormatRGB24 && texture->GetWidth() == 8 && texture->GetHeight() == 8 &&
        (input.empty() || (input[0] != 0xFF && input[0] != 0x89)))
        fuzz::Require(std::memcmp(view.GetImageData(), GetQuestionMarkImage(), kQuestionMarkImageBytes) == 0);
    DestroySingleObject(texture);
    return 0;
}

/*
 * Turns a JSON image description into the pixels of a 2D, cube or volume texture. The options are
 * checked and every source is decoded to RGBA32 before the texture is touched; then level 0 is
 * converted into the texture's format and the smaller levels are made from it. An ASTC texture is
 * first built uncompressed and then compressed level by level. Streaming comes last: it moves the
 * finished pixels into a buffer shared by the textures of one stream file and leaves the texture
 * with their offset, size and path.
 */
#include "Tools/ContentBuilder/TextureContent.h"

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <astcenc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
constexpr size_t kStreamAlignment = 16;

// One decoded source image, RGBA32, bottom row first.
struct DecodedImage
{
    // Stays 0 until a decoder has reported a usable size; DecodeFile takes 0 as failure.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    // The view is given a pointer into `pixels`, so this image must outlive it and `pixels` must
    // not be resized meanwhile. Rows are tightly packed at four bytes a texel.
    ImageBuffer View()
    {
        ImageBuffer view;
        view.Init(width, height, width * 4, kTexFormatRGBA32, pixels.data());
        return view;
    }
};

// The decoder is chosen by the file's first bytes, so the extension in the name does not matter.
DecodedImage DecodeFile(const ContentJson& name, const std::string& contentPath, const char* key,
                        const std::string& where)
{
    const std::string bytes = ReadFileBeside(name, contentPath, key, where);
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::unique_ptr<ImageDecoder> decoder;
    // The length is compared first so that a file shorter than the signature is not read past its
    // end.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        decoder = std::make_unique<PngDecoder>();
    else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
        decoder = std::make_unique<JpegDecoder>();
    else
        Fail(where + ": '" + name.get<std::string>() + "' is neither a PNG nor a JPEG file");
    // `bytes` is declared before `decoder` and so destroyed after it, which keeps this memory
    // valid for as long as the decoder exists.
    ImageDecoder::SetMemoryInput(*decoder, bytes.data(), bytes.size());
    DecodedImage image;
    // The size limit is applied before the buffer is allocated, so a header that claims huge
    // dimensions costs no memory. A refused size leaves the width at 0 and ends in the failure
    // below.
    if (!decoder->HasFailed() && decoder->GetWidth() > 0 && decoder->GetHeight() > 0 &&
        decoder->GetWidth() <= kMaxTexture2DSize && decoder->GetHeight() <= kMaxTexture2DSize)
    {
        image.width = decoder->GetWidth();
        image.height = decoder->GetHeight();
        image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
        decoder->Decode(image.pixels.data(), image.width * 4, true, kTexFormatRGBA32);
    }
    // HasFailed is asked a second time because decoding the pixels can fail after the header was
    // read well.
    if (decoder->HasFailed() || image.width == 0)
        Fail(where + ": '" + name.get<std::string>() + "' cannot be decoded");
    return image;
}

// Pixels given in the content itself (made by a generator, not drawn): "width", "height" and "rgba",
// two hex digits a channel, four channels a texel, bottom row first.
DecodedImage DecodeGivenPixels(const ContentJson& pixels, const std::string& where)
{
    // The order matters: each key is known to exist before operator[] reads it, and the values are
    // known to have the right type before they are fetched.
    if (!pixels.is_object() || !pixels.contains("width") || !pixels.contains("height") || !pixels.contains("rgba") ||
        !pixels["width"].is_number_integer() || !pixels["height"].is_number_integer() || !pixels["rgba"].is_string())
        Fail(where + ": 'pixels' must give an integer 'width' and 'height' and a hex string 'rgba'");
    DecodedImage image;
    image.width = pixels["width"].get<int32_t>();
    image.height = pixels["height"].get<int32_t>();
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxTexture2DSize || image.height > kMaxTexture2DSize)
        Fail(where + ": 'pixels' must be between 1 and " + std::to_string(kMaxTexture2DSize) + " texels a side");
    const std::string& hex = pixels["rgba"].get_ref<const std::string&>();
    const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
    // The length must match exactly, so the loop below cannot run past the string. An image of 2 x
    // 1 texels has 8 bytes and needs 16 digits.
    if (hex.size() != 2 * bytes)
        Fail(where + ": 'rgba' must hold " + std::to_string(2 * bytes) + " hex digits for " +
             std::to_string(image.width) + " x " + std::to_string(image.height) + " texels");
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        Fail(where + ": 'rgba' holds a character that is no hex digit");
    };
    image.pixels.resize(bytes);
    // The first digit of a pair is the high one: "8a" becomes 8 * 16 + 10 = 138.
    for (size_t i = 0; i < bytes; ++i)
        image.pixels[i] = uint8_t(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
    return image;
}

// Only a missing key gives the fallback. A key that is present with another type, including null
// or the number 1, is an error.
bool BoolOr(const ContentJson& image, const char* key, bool fallback, const std::string& where)
{
    if (!image.contains(key))
        return fallback;
    if (!image[key].is_boolean())
        Fail(where + ": '" + key + "' must be true or false");
    return image[key].get<bool>();
}

// Works like BoolOr; a number written with a fraction, such as 4.0, is not an integer and fails.
int32_t IntOr(const ContentJson& image, const char* key, int32_t fallback, const std::string& where)
{
    if (!image.contains(key))
        return fallback;
    if (!image[key].is_number_integer())
        Fail(where + ": '" + key + "' must be an integer");
    return image[key].get<int32_t>();
}

// Searches the RGBA ASTC formats for the one whose block edge matches, which relies on their enum
// values being consecutive. The result 0 means that no format has this edge, as for 7;
// ApplyTextureImage uses that to check the option.
int32_t ASTCFormatOfEdge(int32_t edge)
{
    for (int32_t format = kTexFormatASTC_4x4_RGBA; format <= kTexFormatASTC_12x12_RGBA; ++format)
    {
        if (GetTextureFormatASTCBlockSize(format) == edge)
            return format;
    }
    return 0;
}

// Compresses one RGBA32 level (bottom row first) into ASTC blocks of the edge.
class ASTCCompressor
{
public:
    // Makes one codec context that serves every level of every image in a texture. The context is
    // made for a single thread and for flat blocks (depth 1), and `linear` selects between the
    // plain and the sRGB profile.
    ASTCCompressor(int32_t edge, bool linear, const std::string& where) : m_Where(where)
    {
        astcenc_config config;
        if (astcenc_config_init(linear ? ASTCENC_PRF_LDR : ASTCENC_PRF_LDR_SRGB, unsigned(edge), unsigned(edge), 1,
                                ASTCENC_PRE_MEDIUM, 0, &config) != ASTCENC_SUCCESS ||
            astcenc_context_alloc(&config, 1, &m_Context) != ASTCENC_SUCCESS)
            Fail(where + ": the ASTC compressor cannot be made for blocks of " + std::to_string(edge));
    }
    ~ASTCCompressor()
    {
        if (m_Context != nullptr)
            astcenc_context_free(m_Context);
    }
    // The destructor frees the context, so a copy would free it a second time.
    ASTCCompressor(const ASTCCompressor&) = delete;
    ASTCCompressor& operator=(const ASTCCompressor&) = delete;

    // Writes the compressed blocks to `out`, which must have room for `size` bytes. The level must
    // be RGBA32, since four bytes a texel are copied from each row.
    void Compress(const ImageReference& level, uint8_t* out, size_t size)
    {
        // The codec takes tightly packed rows.
        std::vector<uint8_t> packed(size_t(level.GetWidth()) * size_t(level.GetHeight()) * 4);
        for (int32_t y = 0; y < level.GetHeight(); ++y)
            std::memcpy(packed.data() + size_t(y) * size_t(level.GetWidth()) * 4, level.GetRowPtr(y),
                        size_t(level.GetWidth()) * 4);
        void* slices[1] = {packed.data()};
        astcenc_image image;
        image.dim_x = unsigned(level.GetWidth());
        image.dim_y = unsigned(level.GetHeight());
        image.dim_z = 1;
        image.data_type = ASTCENC_TYPE_U8;
        image.data = slices;
        const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // The last argument is the thread index; 0 is the only one in a context made for one
        // thread.
        const astcenc_error status = astcenc_compress_image(m_Context, &image, &swizzle, out, size, 0);
        // The codec needs a reset between two images on the same context. It is done before the
        // status is looked at, so it happens after a failed compression as well.
        astcenc_compress_reset(m_Context);
        if (status != ASTCENC_SUCCESS)
            Fail(m_Where + ": ASTC compression failed: " + astcenc_get_error_string(status));
    }

private:
    astcenc_context* m_Context = nullptr;
    std::string m_Where;
};

// The images put into a 2D texture (one) or a cube map (six), each with its chain.
void FillTexture2D(Texture2D& texture, std::vector<DecodedImage>& images, int32_t format, int32_t astcEdge,
                   bool mipmaps, bool linear, const std::string& where)
{
    // The first image's size stands for all of them, so the list must not be empty and the sizes
    // must agree; ApplyTextureImage checks both.
    const int32_t width = images[0].width, height = images[0].height;
    const int32_t imageCount = int32_t(images.size());
    const uint32_t flags = mipmaps ? uint32_t(kTextureCreateMipMaps) : 0u;
    // The chain is made in RGBA32 first; an ASTC texture then compresses it level by level.
    Texture2D* target = &texture;
    // With an ASTC edge given, `format` plays no part in the pixels.
    if (!target->Resize(width, height, astcEdge != 0 ? int32_t(kTexFormatRGBA32) : format, flags, imageCount, -1,
                        nullptr))
        Fail(where + ": the texture cannot be made at " + std::to_string(width) + " x " + std::to_string(height));
    for (int32_t i = 0; i < imageCount; ++i)
    {
        ImageBuffer level0;
        if (!target->GetWritableImage(level0, i, 0))
            Fail(where + ": format " + std::to_string(format) + " is not an uncompressed image format");
        // Converts from the decoded RGBA32 to the texture's format.
        level0.CopyFrom(images[size_t(i)].View(), false, kImageCopyConvert);
    }
    // Must follow the loop above, because the smaller levels are computed from level 0 of each
    // image.
    target->UpdateMips();
    if (astcEdge == 0)
        return;

    // Copy the RGBA32 chain aside, make the texture again in ASTC and compress every level into it.
    SharedTextureData* rgba = target->GetSharedData();
    // The second Resize gives the texture new storage. This extra reference keeps the RGBA32 chain
    // alive as the source for the compressor.
    rgba->AddRef();
    const int32_t astcFormat = ASTCFormatOfEdge(astcEdge);
    // Taken from the uncompressed chain, before the texture is made again.
    const int32_t mipCount = target->GetMipCount();
    if (!target->Resize(width, height, astcFormat, flags, imageCount, -1, nullptr))
    {
        rgba->Release();
        Fail(where + ": the ASTC texture cannot be made");
    }
    ASTCCompressor compressor(astcEdge, linear, where);
    // Fetched only after the second Resize, so that it is the ASTC storage and not the chain held
    // in `rgba`.
    SharedTextureData* astc = target->GetSharedData();
    const int32_t levels = std::min(mipCount, CalculateMipMapCount(width, height, 1));
    for (int32_t i = 0; i < imageCount; ++i)
    {
        for (int32_t j = 0; j < levels; ++j)
        {
            ImageBuffer level;
            uint8_t* out = astc->GetLevelData(i, j);
            // A level is compressed only when both the source view and the destination exist.
            if (!rgba->GetImageView(level, i, j) || out == nullptr)
                continue;
            // Every ASTC block takes 16 bytes and partial blocks count as whole ones: a 128 x 128
            // level with edge 6 has 22 x 22 blocks, or 7744 bytes.
            compressor.Compress(level, out, size_t(GetTextureFormatImageSize(level.GetWidth(), level.GetHeight(),
                                                                             astcFormat)));
        }
    }
    rgba->Release();
}

// Appends the texture's pixels to the stream buffer, records where they lie and then drops them
// from the texture. It must run after the texture is completely filled.
void StreamPixels(Texture2D& texture, TextureStreamFile& stream, const std::string& where)
{
    SharedTextureData* data = texture.GetSharedData();
    const size_t size = size_t(data->GetImageSize()) * size_t(data->GetImageCount());
    // Rounds the end of the buffer up to the alignment, and the gap is filled with zeros: 100
    // bytes grow to 112, while 112 stay as they are.
    stream.bytes.resize((stream.bytes.size() + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment);
    // Offset and size are stored in 32 bits. Checking their sum covers both before either is
    // narrowed.
    if (stream.bytes.size() + size > UINT32_MAX)
        Fail(where + ": the stream file would pass 4 GiB");
    StreamingInfo& info = texture.GetStreamData();
    // Read after the padding and before the insert, so it is the position of this texture's first
    // byte.
    info.offset = uint32_t(stream.bytes.size());
    info.size = uint32_t(size);
    const std::string path = stream.dataName + ".resS";
    info.path = core::string(path.c_str());
    // The copy has to be made before ReleaseData, which lets go of the memory that `data`
    // describes.
    stream.bytes.insert(stream.bytes.end(), data->GetData(), data->GetData() + size);
    // The file holds the pixels now; the texture keeps only their description.
    texture.SetIsReadable(false);
    texture.ReleaseData();
}

// Makes a volume as deep as the number of slices and converts each decoded image into its own
// slice of level 0. The list must hold at least one image, and all must have the same size.
void FillTexture3D(Texture3D& texture, std::vector<DecodedImage>& slices, int32_t format, bool mipmaps,
                   const std::string& where)
{
    const int32_t width = slices[0].width, height = slices[0].height, depth = int32_t(slices.size());
    if (!texture.Create(width, height, depth, format, mipmaps))
        Fail(where + ": the volume texture cannot be made at " + std::to_string(width) + " x " +
             std::to_string(height) + " x " + std::to_string(depth) + " in format " + std::to_string(format));
    const int32_t rowBytes = int32_t(GetTextureFormatRowBytes(width, format));
    const size_t sliceBytes = size_t(rowBytes) * size_t(height);
    for (int32_t z = 0; z < depth; ++z)
    {
        ImageBuffer slice;
        // Slices lie one after another in the volume's data. In RGBA32 at 64 x 64, a row has 256
        // bytes and a slice 16384, so slice 3 starts at 49152.
        slice.Init(width, height, rowBytes, format, texture.GetData() + sliceBytes * size_t(z));
        // A null data pointer after Init is how a format that the image buffer does not take shows
        // itself.
        if (slice.GetImageData() == nullptr)
            Fail(where + ": format " + std::to_string(format) + " is not an uncompressed image format");
        slice.CopyFrom(slices[size_t(z)].View(), false, kImageCopyConvert);
    }
    texture.UpdateMips();
}
} // namespace

// The object must be a Texture2D, Cubemap or Texture3D, because the casts below rest on its class
// ID alone.
void ApplyTextureImage(Object& object, const ContentJson& image, const std::string& contentPath,
                       const std::string& where, TextureStreamFile& stream)
{
    if (!image.is_object())
        Fail(where + ": 'image' must be an object");
    for (auto it = image.begin(); it != image.end(); ++it)
    {
        // Unknown keys are refused so that a misspelt option is reported instead of quietly
        // falling back to its default.
        static const char* const kKeys[] = {"source", "pixels", "faces", "slices", "format",
                                            "astc",   "mipmaps", "linear", "stream"};
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* key) { return it.key() == key; }) ==
            std::end(kKeys))
            Fail(where + ": unknown key '" + it.key() + "'");
    }
    const ClassID classID = object.GetClassID();
    const char* sourceKey = classID == Cubemap::kClassID     ? "faces"
                            : classID == Texture3D::kClassID ? "slices"
                            : image.contains("pixels")       ? "pixels"
                                                             : "source";
    // Exactly one pixel key may be present, the one chosen above. A Texture2D with both "pixels"
    // and "source" chooses "pixels" and then fails on "source"; one with neither fails because
    // "source" is missing.
    for (const char* key : {"source", "pixels", "faces", "slices"})
    {
        if (image.contains(key) != (std::strcmp(key, sourceKey) == 0))
            Fail(where + ": this texture takes its pixels from '" + sourceKey + "'");
    }
    const int32_t format = IntOr(image, "format", kTexFormatRGBA32, where);
    const int32_t astcEdge = IntOr(image, "astc", 0, where);
    const bool mipmaps = BoolOr(image, "mipmaps", true, where);
    const bool linear = BoolOr(image, "linear", false, where);
    const bool streamed = BoolOr(image, "stream", false, where);
    if (!IsValidTextureFormat(format) || IsCompressedTextureFormat(format))
        Fail(where + ": 'format' must be an uncompressed texture format (use 'astc' for blocks)");
    // Checked here, before any file is decoded, so FillTexture2D can rely on finding a format for
    // a nonzero edge.
    if (astcEdge != 0 && ASTCFormatOfEdge(astcEdge) == 0)
        Fail(where + ": 'astc' must be a block edge of 4, 5, 6, 8, 10 or 12");
    if (classID == Texture3D::kClassID && (astcEdge != 0 || streamed))
        Fail(where + ": a volume texture is neither block-compressed nor streamed");

    std::vector<DecodedImage> images;
    // The key is known to exist after the loop over the pixel keys, so this lookup on a const
    // object is well defined.
    const ContentJson& source = image[sourceKey];
    if (classID == Texture2D::kClassID)
    {
        images.push_back(std::strcmp(sourceKey, "pixels") == 0 ? DecodeGivenPixels(source, where)
                                                               : DecodeFile(source, contentPath, sourceKey, where));
    }
    else
    {
        // A cube map needs exactly six entries and a volume at least one, which also guarantees
        // the images[0] used below.
        if (!source.is_array() || source.empty() || (classID == Cubemap::kClassID && source.size() != 6))
            Fail(where + ": '" + sourceKey + "' must list " + (classID == Cubemap::kClassID ? "six" : "the") +
                 " image files");
        for (const ContentJson& name : source)
            images.push_back(DecodeFile(name, contentPath, sourceKey, where));
        for (const DecodedImage& decoded : images)
        {
            if (decoded.width != images[0].width || decoded.height != images[0].height)
                Fail(where + ": every image of '" + sourceKey + "' must have the first one's size");
        }
    }

    Texture& texture = static_cast<Texture&>(object);
    // Done before the split by class because it applies to all three: 0 stands for linear texels
    // and 1 for sRGB.
    texture.SetStoredColorSpaceNoDirty(linear ? 0 : 1);
    if (classID == Texture3D::kClassID)
    {
        FillTexture3D(static_cast<Texture3D&>(object), images, format, mipmaps, where);
        // Volumes end here; the ASTC and stream options were already refused for them.
        return;
    }
    Texture2D& texture2D = static_cast<Texture2D&>(object);
    FillTexture2D(texture2D, images, format, astcEdge, mipmaps, linear, where);
    // Comes last because it takes the finished pixels, mip levels included, and releases them from
    // the texture.
    if (streamed)
        StreamPixels(texture2D, stream, where);
}

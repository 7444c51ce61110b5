/*
 * Builds a fixed set of small textures in code (flat colours, ramps, a halo, light attenuation,
 * dither masks, a highlight table), keeps them in one static set and gives their ids to the
 * device. GetBuiltinTextures builds once, then BindBuiltinTextures copies ids and dimensions into
 * the device's shader parameter values. Each 2D or cube texture is resized, filled pixel by pixel
 * through a fill function, then uploaded; 3D textures take a ready pixel block instead. The
 * getters only read the set, so before the build they give null or id 0. Clearing the set allows a
 * new build.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Graphics/LightAttenuationCurve.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Hidden, never saved, never unloaded.
constexpr uint32_t kBuiltinHideFlags = 61;
constexpr int kFromCode = 4;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kFilterPoint = 0;
// The dither masks keep the colour space a new texture has.
constexpr int32_t kKeepColorSpace = -1;
constexpr float kPi = 3.14159265358979323846f;

// Pixel address, x, y, width, height.
using FillFunction = void (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t);

// Holds plain pointers: assigning a fresh set forgets the textures without destroying them.
struct BuiltinTextureSet
{
    bool made = false;
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    // Their ids, to tell a destroyed texture (every object goes at shut-down) from a live one.
    InstanceID haloID = 0;
    InstanceID attenuationID = 0;
    Cubemap* blackCube = nullptr;
    Texture2D* default2D = nullptr;
    // This and ditherMask3D stay null on a device without 3D textures, so users must accept null.
    Texture3D* default3D = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    // Indexed by texture dimension. Entries with no texture stay null and read as id 0.
    Texture* defaultByDimension[6] = {};
    DefaultTextureEnvironment environments[6];
};

BuiltinTextureSet& Builtins()
{
    static BuiltinTextureSet set;
    return set;
}

// xorshift128, in the state seed 0 gives; set once, never reset, so every run makes the same
// rotation texture.
struct RotationRandom
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
// A second build in the same process continues the sequence where the first stopped, 256 draws
// further on, rather than repeating it.
RotationRandom g_RotationRandom;

// Clamps, then rounds to the nearest step, so the cast cannot overflow: 0.5 gives floor(127.5 +
// 0.5) = 128, and 1.7 gives 255.
uint8_t Quantise8(float v)
{
    return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

uint16_t Quantise16(float v)
{
    return uint16_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f));
}

// Writes four bytes, so it fits only formats of four bytes per pixel.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillConstant(uint8_t* pixel, int32_t, int32_t, int32_t, int32_t)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

void FillRandomRotation(uint8_t* pixel, int32_t, int32_t, int32_t, int32_t)
{
    // The low 23 random bits divided by 2^23 give a fraction in [0, 1), scaled here to a full
    // turn.
    const float angle = float(g_RotationRandom.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f) * 2.0f * kPi;
    const float c = 0.5f + std::cos(angle) * 0.5f;
    const float s = std::sin(angle) * 0.5f;
    // The four channels are the rotation matrix (cos, -sin, sin, cos) moved from [-1, 1] to [0,
    // 1]; a shader gets it back with 2v - 1. Angle 0 is stored as 255, 128, 128, 255.
    pixel[0] = Quantise8(c);
    pixel[1] = Quantise8(0.5f - s);
    pixel[2] = Quantise8(0.5f + s);
    pixel[3] = Quantise8(c);
}

void FillGrayscaleRamp(uint8_t* pixel, int32_t x, int32_t, int32_t, int32_t)
{
    // The column number is the grey value in all four channels. This needs a width of at most 256,
    // as memset keeps only the low byte of x.
    std::memset(pixel, x, 4);
}

void FillHalo(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float halfWidth = float(width / 2), halfHeight = float(height / 2);
    // The half-pixel offset samples pixel centres, which keeps the disc symmetric: at width 64,
    // column 0 gives -0.984 and column 63 gives +0.984. Sizes must be even and at least 2, or the
    // halved size is off centre or zero.
    const float u = (float(x) - halfWidth + 0.5f) / halfWidth;
    const float v = (float(y) - halfHeight + 0.5f) / halfHeight;
    const float r = u * u + v * v;
    // Falls off with the squared distance, from 255 at the middle to 0 at the unit circle; the
    // corners lie outside it and stay 0.
    pixel[0] = Quantise8(r <= 1.0f ? 1.0f - r : 0.0f);
}

float AttenuationValue(int32_t x, int32_t width)
{
    // Divides by the width, not by width - 1, so the last of 1024 texels samples the curve at
    // 1023/1024 and never at 1.
    return LightAttenuationCurve(float(x) / float(width));
}

void FillAttenuation8(uint8_t* pixel, int32_t x, int32_t, int32_t width, int32_t)
{
    pixel[0] = Quantise8(AttenuationValue(x, width));
}

void FillAttenuation16(uint8_t* pixel, int32_t x, int32_t, int32_t width, int32_t)
{
    const uint16_t value = Quantise16(AttenuationValue(x, width));
    // Copied as bytes because the pixel pointer promises no 16-bit alignment.
    std::memcpy(pixel, &value, 2);
}

float LinearToSRGB(float v)
{
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v >= 1.0f)
        return 1.0f;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// A table of a normalised Blinn-Phong highlight: x runs over the fourth power of N.H, which gives
// more texels to values near 1, and y over roughness. The result is sRGB-encoded, so a reader has
// to decode it.
float NHxRoughnessValue(int32_t x, int32_t y)
{
    const float n = std::pow(float(x) / 255.0f, 0.25f);
    // Dividing by 63.5 keeps r below 1 in the last row (63 gives 0.992).
    const float r = float(y) / 63.5f;
    // The logarithm's argument stays between about 0.038 and 0.998, so it is never 0 and its
    // logarithm is never 0 either. The root is negative, but squaring drops the sign: the exponent
    // p goes from about 3 million in row 0 to about 1.1 in row 63.
    const float root = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = root * root * 0.25f;
    float value = (p + 2.0f) / (2.0f * kPi) * std::pow(n, p) / 445.72195f;
    value = LinearToSRGB(std::clamp(value, 0.0f, 1.0f));
    // In the last column n is 1, so the smoothest rows would all clamp to full brightness. Rows 0
    // to 3 are faded instead: row 0 becomes 0, row 1 about 0.31 and row 3 about 0.94.
    if (x == 255 && r <= 0.05f)
        value *= r / 0.05f;
    return value;
}

void FillNHxRoughness8(uint8_t* pixel, int32_t x, int32_t y, int32_t, int32_t)
{
    pixel[0] = Quantise8(NHxRoughnessValue(x, y));
}

void FillNHxRoughness16(uint8_t* pixel, int32_t x, int32_t y, int32_t, int32_t)
{
    const uint16_t value = Quantise16(NHxRoughnessValue(x, y));
    std::memcpy(pixel, &value, 2);
}

void FillDitherMask(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t)
{
    // With a width of 4, every 16 pixels in row order form one 4x4 pattern, stacked downwards.
    // Pixel (1, 5) has index 21: entry 5 of pattern 1.
    const int32_t index = y * width + x;
    uint8_t pattern[16];
    BuildDitherPattern(index / 16, pattern);
    pixel[0] = pattern[index % 16];
}

// Expects tightly packed rows. Pixels are visited row by row, an order the random rotation fill
// depends on for a repeatable result.
void FillLevel(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerPixel, FillFunction fill)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            fill(data + (int64_t(y) * width + x) * bytesPerPixel, x, y, width, height);
}

// Runs InitializeAfterLoad before the caller sees the object; a null from ProduceObject is passed
// on.
template <class T>
T* Produce(int awakeMode, MemoryLabel label)
{
    T* texture = static_cast<T*>(ProduceObject(T::kClassID, 0, label, kCreateObjectDefault));
    if (texture != nullptr)
        texture->InitializeAfterLoad(awakeMode);
    return texture;
}

// Called after the storage is made and before the upload, so name, colour space and anisotropy are
// in place when the pixels go out.
void Prepare(Texture& texture, const char* name, int32_t colorSpace)
{
    texture.SetHideFlags(kBuiltinHideFlags);
    if (colorSpace != kKeepColorSpace)
        texture.SetStoredColorSpaceNoDirty(colorSpace);
    texture.SetName(name);
    texture.SetAnisoLevel(0);
}

Texture2D* CreateBuiltinTexture2D(const char* name, int32_t width, int32_t height, int32_t format, bool mipMapped,
                                  int32_t colorSpace, FillFunction fill, bool clamp = false, bool point = false)
{
    Texture2D* texture = CreateTexture2D(kFromCode, kMemTexture);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->Resize(width, height, format, mipMapped ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, nullptr);
    Prepare(*texture, name, colorSpace);
    if (point)
        texture->SetFilterMode(kFilterPoint);
    // Without shared data the fill is skipped. The fill function must write exactly the format's
    // bytes per pixel, or it runs into the neighbouring pixel or past the end.
    if (SharedTextureData* data = texture->GetSharedData())
        FillLevel(data->GetLevelData(0, 0), width, height, GetTextureFormatBytesPerPixel(format), fill);
    // Only level 0 was filled above; a mip-mapped texture goes through Apply instead of UploadNow.
    if (mipMapped)
        texture->Apply();
    else
        texture->UploadNow();
    // The wrap mode is set after the upload, hence the extra ApplySettings; the point filter is
    // set before it.
    if (clamp)
    {
        texture->SetWrapMode(kWrapClamp);
        texture->ApplySettings();
    }
    return texture;
}

Cubemap* CreateBuiltinCube(const char* name, int32_t colorSpace, FillFunction fill)
{
    constexpr int32_t kSize = 1;
    Cubemap* cube = CreateCubemap(kFromCode, kMemTexture);
    cube->SetHideFlags(kBuiltinHideFlags);
    cube->Resize(kSize, kSize, kTexFormatRGBA32, 0, Cubemap::kFaceCount, -1, nullptr);
    Prepare(*cube, name, colorSpace);
    // All faces get the same fill. The literal 4 is the pixel size of RGBA32 and must change with
    // the format.
    if (SharedTextureData* data = cube->GetSharedData())
        for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
            FillLevel(data->GetLevelData(face, 0), kSize, kSize, 4, fill);
    cube->SetWrapMode(kWrapClamp);
    cube->UploadNow();
    cube->ApplySettings();
    return cube;
}

// The pixels must hold width * height * depth tightly packed texels of the format. They are
// copied, so a caller's local array is enough.
Texture3D* CreateBuiltinTexture3D(const char* name, int32_t width, int32_t height, int32_t depth, int32_t format,
                                  int32_t colorSpace, const uint8_t* pixels, bool point)
{
    Texture3D* texture = CreateTexture3D(kFromCode, kMemTexture);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->Create(width, height, depth, format, false);
    Prepare(*texture, name, colorSpace);
    if (point)
        texture->SetFilterMode(kFilterPoint);
    if (texture->GetData() != nullptr)
        std::memcpy(texture->GetData(), pixels,
                    size_t(width) * height * depth * size_t(GetTextureFormatBytesPerPixel(format)));
    texture->UploadTexture(true);
    return texture;
}

TextureId IdOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureId(0);
}

void MakeBuiltinTextures(BuiltinTextureSet& set)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const bool hasR16 = caps.textureFormatSupport[kTexFormatR16];
    // The format and the fill functions below are chosen by the same flag and must stay paired: a
    // 16-bit fill writes two bytes per pixel, twice what Alpha8 has room for.
    const int32_t rampFormat = hasR16 ? kTexFormatR16 : kTexFormatAlpha8;
    constexpr int32_t kLinear = 0, kSRGB = 1;

    // A flat normal: 127 decodes to about 0 for x and y, and 255 to 1 for z. Alpha repeats the x
    // value.
    set.normalMap = CreateBuiltinTexture2D("MirelNormalMap", 4, 4, kTexFormatRGBA32, false, kLinear,
                                           FillConstant<127, 127, 255, 127>);
    set.white =
        CreateBuiltinTexture2D("MirelWhite", 4, 4, kTexFormatRGBA32, false, kSRGB, FillConstant<255, 255, 255, 255>);
    set.black = CreateBuiltinTexture2D("MirelBlack", 4, 4, kTexFormatRGBA32, false, kSRGB, FillConstant<0, 0, 0, 0>);
    set.randomRotation =
        CreateBuiltinTexture2D("MirelRandomRotation", 16, 16, kTexFormatRGBA32, false, kLinear, FillRandomRotation);
    set.red = CreateBuiltinTexture2D("MirelRed", 4, 4, kTexFormatRGBA32, true, kSRGB, FillConstant<255, 0, 0, 0>);
    set.grey =
        CreateBuiltinTexture2D("MirelGrey", 4, 4, kTexFormatRGBA32, false, kSRGB, FillConstant<127, 127, 127, 127>);
    set.grayscaleRamp =
        CreateBuiltinTexture2D("MirelGrayscaleRamp", 256, 2, kTexFormatRGBA32, false, kLinear, FillGrayscaleRamp, true);
    set.halo = CreateBuiltinTexture2D("MirelHalo", 64, 64, kTexFormatAlpha8, false, kLinear, FillHalo, true);
    set.attenuation = CreateBuiltinTexture2D("MirelAttenuation", 1024, 1, rampFormat, false, kLinear,
                                             hasR16 ? FillAttenuation16 : FillAttenuation8, true);
    // Taken while the textures are surely alive, as IfAlive later looks them up by id without
    // touching the pointer.
    set.haloID = set.halo != nullptr ? set.halo->GetInstanceID() : 0;
    set.attenuationID = set.attenuation != nullptr ? set.attenuation->GetInstanceID() : 0;
    set.blackCube = CreateBuiltinCube("MirelBlackCube", kSRGB, FillConstant<0, 0, 0, 0>);
    set.default2D = CreateBuiltinTexture2D("MirelDefault2D", 16, 16, kTexFormatRGBA32, false, kSRGB,
                                           FillConstant<128, 128, 128, 128>);
    if (caps.has3DTextures)
    {
        const uint8_t grey[4] = {128, 128, 128, 128};
        set.default3D = CreateBuiltinTexture3D("MirelDefault3D", 1, 1, 1, kTexFormatRGBA32, kSRGB, grey, false);
    }
    set.defaultCube = CreateBuiltinCube("MirelDefaultCube", kSRGB, FillConstant<128, 128, 128, 128>);

    set.defaultByDimension[kTexDim2D] = set.default2D;
    set.defaultByDimension[kTexDim3D] = set.default3D;
    set.defaultByDimension[kTexDimCube] = set.defaultCube;
    // The any-dimension entry is filled after the environments: its environment holds no texture.
    for (int32_t dimension = 0; dimension < 6; ++dimension)
    {
        set.environments[dimension].texture = IdOf(set.defaultByDimension[dimension]);
        set.environments[dimension].dimension = dimension;
    }

    set.ditherMask2D = CreateBuiltinTexture2D("MirelDitherMask2D", 4, 64, kTexFormatAlpha8, false, kKeepColorSpace,
                                              FillDitherMask, false, true);
    if (caps.has3DTextures)
    {
        // Sixteen patterns of 16 bytes, one for each depth slice of the 4x4x16 texture.
        uint8_t patterns[256];
        for (int32_t k = 0; k < 16; ++k)
            BuildDitherPattern(k, patterns + 16 * k);
        set.ditherMask3D =
            CreateBuiltinTexture3D("MirelDitherMask3D", 4, 4, 16, kTexFormatAlpha8, kKeepColorSpace, patterns, true);
    }
    set.nhxRoughness = CreateBuiltinTexture2D("MirelNHxRoughness", 256, 64, rampFormat, false, kLinear,
                                              hasR16 ? FillNHxRoughness16 : FillNHxRoughness8, true);
    // Set after the loop above, so GetDefaultTextureId gives the 2D texture for this dimension
    // while its environment keeps id 0.
    set.defaultByDimension[kTexDim2DArray] = set.default2D;
}
} // namespace

// Builds one of 16 coverage steps as a 4x4 mask of 0 and 255. Below 8, k pixels are lit; from 8
// on, k + 1 are, so step 7 lights 7, step 8 lights 9 and step 15 all 16.
void BuildDitherPattern(int32_t k, uint8_t pattern[16])
{
    static constexpr uint8_t kThreshold[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int32_t j = 0; j < 16; ++j)
    {
        // The eight entries of 9 are never lit in the lower half, since k stays under 8 there. The
        // upper half counts down from the top: k = 8 lights thresholds 7 and 9, none of which step
        // 7 lights.
        const bool lit = k < 8 ? kThreshold[j] < k : kThreshold[j] >= 15 - k;
        pattern[j] = lit ? 255 : 0;
    }
}

Texture2D* CreateTexture2D(int awakeMode, MemoryLabel label)
{
    return Produce<Texture2D>(awakeMode, label);
}

Texture3D* CreateTexture3D(int awakeMode, MemoryLabel label)
{
    return Produce<Texture3D>(awakeMode, label);
}

Cubemap* CreateCubemap(int awakeMode, MemoryLabel label)
{
    return Produce<Cubemap>(awakeMode, label);
}

void GetBuiltinTextures()
{
    BuiltinTextureSet& set = Builtins();
    if (set.made)
        return;
    // Set before the build, so a call that comes back here meanwhile returns at once instead of
    // building a second set.
    set.made = true;
    MakeBuiltinTextures(set);
    BindBuiltinTextures();
}

// Copies ids, not pointers, so it must run again whenever the set or the device changes. Without a
// device it does nothing.
void BindBuiltinTextures()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const BuiltinTextureSet& set = Builtins();
    // The position in this list is the device's slot number, so the order must match the slot
    // constants. Several slots share one texture.
    const Texture* slots[kBuiltinTextureSlotCount] = {
        set.white,         set.black,     set.red,       set.grey,         set.grey,         set.grayscaleRamp,
        set.grayscaleRamp, set.normalMap, set.blackCube, set.black,        set.black,        set.black,
        set.black,         set.black,     set.black,     set.ditherMask3D, set.ditherMask2D, set.randomRotation,
        set.nhxRoughness,  set.blackCube,
    };
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int32_t slot = 0; slot < kBuiltinTextureSlotCount; ++slot)
    {
        values.texEnvs[slot][0] = int32_t(IdOf(slots[slot]));
        // A missing texture, such as the 3D dither mask without 3D support, is bound as id 0 with
        // no dimension.
        values.texEnvs[slot][1] = slots[slot] != nullptr ? slots[slot]->GetDimension() : kTexDimNone;
    }
}

Texture2D* GetWhiteTexture()
{
    return Builtins().white;
}
Texture2D* GetBlackTexture()
{
    return Builtins().black;
}
namespace
{
// The stored pointer may dangle after its object is destroyed, so it is only compared, never
// dereferenced; the id lookup decides whether it is still this object.
Texture2D* IfAlive(Texture2D* texture, InstanceID id)
{
    return texture != nullptr && FindObjectInInstanceIDMap(id) == texture ? texture : nullptr;
}
} // namespace

Texture2D* GetAttenuationTexture()
{
    return IfAlive(Builtins().attenuation, Builtins().attenuationID);
}
Texture2D* GetHaloTexture()
{
    return IfAlive(Builtins().halo, Builtins().haloID);
}
Cubemap* GetBlackCube()
{
    return Builtins().blackCube;
}
TextureId GetBlackTextureId()
{
    return IdOf(Builtins().black);
}
TextureId GetBlackCubeTextureId()
{
    return IdOf(Builtins().blackCube);
}

// Gives 0 for a dimension outside 0 to 5 and for one with no default texture.
TextureId GetDefaultTextureId(int32_t dimension)
{
    if (dimension < 0 || dimension >= 6)
        return 0;
    return IdOf(Builtins().defaultByDimension[dimension]);
}

// The pointer leads into the static set and stays valid, but its contents change when the set is
// built or cleared.
const DefaultTextureEnvironment* GetDefaultTextureEnvironment(int32_t dimension)
{
    if (dimension < 0 || dimension >= 6)
        return nullptr;
    return &Builtins().environments[dimension];
}

// Destroys nothing and leaves the device's bound ids as they are. The next GetBuiltinTextures
// builds a new set.
void ForgetBuiltinTextures()
{
    Builtins() = BuiltinTextureSet();
}

void DestroyBuiltinTexturesForTesting()
{
    BuiltinTextureSet& set = Builtins();
    // Halo and attenuation come through their getters, which drop already destroyed ones; the
    // other pointers must be live or null. Textures shared between slots or dimensions are listed
    // once, so none is destroyed twice.
    Texture* all[] = {set.normalMap,   set.white,         set.black,        set.randomRotation,      set.red,
                      set.grey,        set.grayscaleRamp, GetHaloTexture(), GetAttenuationTexture(), set.blackCube,
                      set.default2D,   set.default3D,     set.defaultCube,  set.ditherMask2D,        set.ditherMask3D,
                      set.nhxRoughness};
    for (Texture* texture : all)
        if (texture != nullptr)
            DestroySingleObject(texture);
    set = BuiltinTextureSet();
    // With the set now empty, this resets every device slot to id 0, leaving none that names a
    // destroyed texture.
    BindBuiltinTextures();
}

#include "Runtime/Image/ImageBuffer.h"

#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct Pixel
{
    float r, g, b, a;
};

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half >> 15) << 31;
    const int32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa != 0 ? NAN : INFINITY;
    else
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return sign != 0 ? -value : value;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00);
    if (exponent <= 0)
    {
        if (exponent < -10)
            return sign;
        // Denormal: the implicit bit shifted in, truncated.
        return uint16_t(sign | ((mantissa | 0x800000) >> (14 - exponent)));
    }
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

uint32_t Quantize(float value, uint32_t maximum)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return maximum;
    return uint32_t(value * float(maximum) + 0.5f);
}

float Byte(uint8_t value)
{
    return float(value) / 255.0f;
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t v = uint16_t(value);
    std::memcpy(p, &v, 2);
}

float LoadFloat(const uint8_t* p, int index)
{
    float value;
    std::memcpy(&value, p + index * 4, 4);
    return value;
}

void StoreFloat(uint8_t* p, int index, float value)
{
    std::memcpy(p + index * 4, &value, 4);
}

float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Load16(p + index * 2));
}

void StoreHalf(uint8_t* p, int index, float value)
{
    Store16(p + index * 2, FloatToHalf(value));
}

Pixel Decode(const uint8_t* p, int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {0.0f, 0.0f, 0.0f, Byte(p[0])};
    case kTexFormatRGB24: return {Byte(p[0]), Byte(p[1]), Byte(p[2]), 1.0f};
    case kTexFormatBGR24: return {Byte(p[2]), Byte(p[1]), Byte(p[0]), 1.0f};
    case kTexFormatRGBA32: return {Byte(p[0]), Byte(p[1]), Byte(p[2]), Byte(p[3])};
    case kTexFormatARGB32: return {Byte(p[1]), Byte(p[2]), Byte(p[3]), Byte(p[0])};
    case kTexFormatBGRA32: return {Byte(p[2]), Byte(p[1]), Byte(p[0]), Byte(p[3])};
    case kTexFormatRGB565:
    {
        const uint16_t v = Load16(p);
        return {float(v >> 11) / 31.0f, float((v >> 5) & 63) / 63.0f, float(v & 31) / 31.0f, 1.0f};
    }
    case kTexFormatARGB4444:
    {
        const uint16_t v = Load16(p);
        return {float((v >> 8) & 15) / 15.0f, float((v >> 4) & 15) / 15.0f, float(v & 15) / 15.0f,
                float(v >> 12) / 15.0f};
    }
    case kTexFormatRGBA4444:
    {
        const uint16_t v = Load16(p);
        return {float(v >> 12) / 15.0f, float((v >> 8) & 15) / 15.0f, float((v >> 4) & 15) / 15.0f,
                float(v & 15) / 15.0f};
    }
    case kTexFormatR16: return {float(Load16(p)) / 65535.0f, 0.0f, 0.0f, 1.0f};
    case kTexFormatRHalf: return {LoadHalf(p, 0), 0.0f, 0.0f, 1.0f};
    case kTexFormatRGHalf: return {LoadHalf(p, 0), LoadHalf(p, 1), 0.0f, 1.0f};
    case kTexFormatRGBAHalf: return {LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)};
    case kTexFormatRFloat: return {LoadFloat(p, 0), 0.0f, 0.0f, 1.0f};
    case kTexFormatRGFloat: return {LoadFloat(p, 0), LoadFloat(p, 1), 0.0f, 1.0f};
    case kTexFormatRGBAFloat: return {LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3)};
    case kTexFormatARGBFloat: return {LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0)};
    default: return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void Encode(uint8_t* p, int32_t format, const Pixel& c)
{
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = uint8_t(Quantize(c.a, 255)); break;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    {
        const uint8_t r = uint8_t(Quantize(c.r, 255)), g = uint8_t(Quantize(c.g, 255)), b = uint8_t(Quantize(c.b, 255));
        p[0] = format == kTexFormatRGB24 ? r : b;
        p[1] = g;
        p[2] = format == kTexFormatRGB24 ? b : r;
        break;
    }
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    {
        const uint8_t r = uint8_t(Quantize(c.r, 255)), g = uint8_t(Quantize(c.g, 255)), b = uint8_t(Quantize(c.b, 255)),
                      a = uint8_t(Quantize(c.a, 255));
        const uint8_t rgba[4] = {r, g, b, a};
        const uint8_t argb[4] = {a, r, g, b};
        const uint8_t bgra[4] = {b, g, r, a};
        std::memcpy(p, format == kTexFormatRGBA32 ? rgba : format == kTexFormatARGB32 ? argb : bgra, 4);
        break;
    }
    case kTexFormatRGB565:
        Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31));
        break;
    case kTexFormatARGB4444:
        Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
        break;
    case kTexFormatRGBA4444:
        Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
        break;
    case kTexFormatR16: Store16(p, Quantize(c.r, 65535)); break;
    case kTexFormatRHalf: StoreHalf(p, 0, c.r); break;
    case kTexFormatRGHalf:
        StoreHalf(p, 0, c.r);
        StoreHalf(p, 1, c.g);
        break;
    case kTexFormatRGBAHalf:
        StoreHalf(p, 0, c.r);
        StoreHalf(p, 1, c.g);
        StoreHalf(p, 2, c.b);
        StoreHalf(p, 3, c.a);
        break;
    case kTexFormatRFloat: StoreFloat(p, 0, c.r); break;
    case kTexFormatRGFloat:
        StoreFloat(p, 0, c.r);
        StoreFloat(p, 1, c.g);
        break;
    case kTexFormatRGBAFloat:
    case kTexFormatARGBFloat:
    {
        const bool argb = format == kTexFormatARGBFloat;
        StoreFloat(p, 0, argb ? c.a : c.r);
        StoreFloat(p, 1, argb ? c.r : c.g);
        StoreFloat(p, 2, argb ? c.g : c.b);
        StoreFloat(p, 3, argb ? c.b : c.a);
        break;
    }
    default:
        break;
    }
}
} // namespace

bool IsImageFormatConvertible(int32_t format)
{
    return GetTextureFormatBytesPerPixel(format) != 0;
}

void ImageBuffer::CopyFrom(const ImageReference& source, uint32_t /*flags*/)
{
    const int32_t width = std::min(GetWidth(), source.GetWidth());
    const int32_t height = std::min(GetHeight(), source.GetHeight());
    const int32_t sourcePixel = GetTextureFormatBytesPerPixel(source.GetFormat());
    const int32_t destinationPixel = GetTextureFormatBytesPerPixel(GetFormat());
    if (width <= 0 || height <= 0 || sourcePixel == 0 || destinationPixel == 0 || GetImageData() == nullptr ||
        source.GetImageData() == nullptr)
        return;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = source.GetRowPtr(y);
        uint8_t* to = GetRowPtr(y);
        if (source.GetFormat() == GetFormat())
        {
            std::memmove(to, from, size_t(width) * size_t(sourcePixel));
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
            Encode(to + x * destinationPixel, GetFormat(), Decode(from + x * sourcePixel, source.GetFormat()));
    }
}

#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>
#include <cstring>

// The converting reads of the stored math values: each reads the children of the value's node,
// which the caller has opened, by name; a child that is absent leaves its component as it was, and
// one stored with another type is converted where the conversion table has a conversion. Any
// thread, on the read's own stack.

inline void TransferFloatsConvertingRead(float* components, const char* const* names, int count,
                                         TypeTreeConvertingRead& transfer)
{
    for (int i = 0; i < count; ++i)
        transfer.Transfer(components[i], names[i]);
}

namespace math_detail
{
inline constexpr const char* kXYZW[] = {"x", "y", "z", "w"};
inline constexpr const char* kRectNames[] = {"x", "y", "width", "height"};
inline constexpr const char* kColorNames[] = {"r", "g", "b", "a"};
} // namespace math_detail

// "x", "y", "z".
inline void TransferVector3fConvertingRead(Vector3f& value, TypeTreeConvertingRead& transfer)
{
    TransferFloatsConvertingRead(&value.x, math_detail::kXYZW, 3, transfer);
}

// Four floats "x", "y", "z", "w" (a stored "Vector4f").
inline void TransferVector4fConvertingRead(float* components, TypeTreeConvertingRead& transfer)
{
    TransferFloatsConvertingRead(components, math_detail::kXYZW, 4, transfer);
}

inline void TransferQuaternionfConvertingRead(Quaternionf& value, TypeTreeConvertingRead& transfer)
{
    TransferFloatsConvertingRead(&value.x, math_detail::kXYZW, 4, transfer);
}

// Looks up the named "Vector2f" itself (any stored type name) and reads "x", "y".
inline void TransferVector2fFieldConvertingRead(Vector2f& value, const char* name, TypeTreeConvertingRead& transfer)
{
    ConversionFunction conversion;
    if (transfer.BeginTransfer(name, "Vector2f", &conversion, kAcceptAnyTypeNameMetaFlag) ==
        TypeTreeConvertingRead::kNotFound)
        return;
    TransferFloatsConvertingRead(&value.x, math_detail::kXYZW, 2, transfer);
    transfer.EndTransfer();
}

// "x", "y", "width", "height".
inline void TransferRectfConvertingRead(Rectf& value, TypeTreeConvertingRead& transfer)
{
    TransferFloatsConvertingRead(&value.x, math_detail::kRectNames, 4, transfer);
}

// "e00" ... "e33", named by row then column, into the column-major matrix.
inline void TransferMatrix4x4fConvertingRead(Matrix4x4f& matrix, TypeTreeConvertingRead& transfer)
{
    char name[4] = {'e', '0', '0', '\0'};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            name[1] = char('0' + row);
            name[2] = char('0' + column);
            transfer.Transfer(matrix.Get(row, column), name);
        }
    }
}

// "m_Center" and "m_Extent", each a "Vector3f" of any stored type name.
inline void TransferAABBConvertingRead(AABB& bounds, TypeTreeConvertingRead& transfer)
{
    ConversionFunction conversion;
    for (Vector3f* part : {&bounds.m_Center, &bounds.m_Extent})
    {
        const char* name = part == &bounds.m_Center ? "m_Center" : "m_Extent";
        if (transfer.BeginTransfer(name, "Vector3f", &conversion, kAcceptAnyTypeNameMetaFlag) ==
            TypeTreeConvertingRead::kNotFound)
            continue;
        TransferVector3fConvertingRead(*part, transfer);
        transfer.EndTransfer();
    }
}

// "r", "g", "b", "a" of floats.
inline void TransferColorRGBAConvertingRead(ColorRGBAf& color, TypeTreeConvertingRead& transfer)
{
    TransferFloatsConvertingRead(&color.r, math_detail::kColorNames, 4, transfer);
}

// "rgba", one "unsigned int" whose bytes are r, g, b, a as they lie: data of the other byte order
// keeps the stored byte order.
inline void TransferColorRGBA32ConvertingRead(uint8_t (&rgba)[4], TypeTreeConvertingRead& transfer)
{
    ConversionFunction conversion;
    const int result = transfer.BeginTransfer("rgba", "unsigned int", &conversion, kNoTransferFlags);
    if (result == TypeTreeConvertingRead::kNotFound)
        return;
    if (result > 0)
    {
        BlockCacheReader& reader = transfer.GetCachedReader();
        reader.SetPosition(transfer.GetActivePosition());
        reader.Read(rgba, 4);
    }
    else if (conversion != nullptr)
    {
        uint32_t word = 0;
        conversion(&word, transfer);
        std::memcpy(rgba, &word, 4);
    }
    transfer.EndTransfer();
}

// "m_Bits"; a mask stored at version 1 with bit 5 set had one layer for what bits 16 to 31 are now.
inline void TransferBitFieldConvertingRead(uint32_t& bits, TypeTreeConvertingRead& transfer)
{
    const bool firstVersion = transfer.IsVersion(1);
    transfer.Transfer(bits, "m_Bits");
    if (firstVersion && (bits & 0x20u) != 0)
        bits |= 0xFFFF0000u;
}

#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstddef>
#include <cstdint>

// The stored "Vector2f", "Vector3f", "Vector4f" and "Quaternionf": the components of the value they stand for, so that
// the math types themselves stay plain. kValueNodeFlags are meta flags of the value's own node in
// built type trees, set on it alone and not on its components.
template <uint32_t kValueNodeFlags = 0>
struct StoredVector3f
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr size_t kMinimumStoredSize = 12;
    Vector3f* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        if constexpr (kValueNodeFlags != 0 && TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kValueNodeFlags);
    }
};

template <uint32_t kValueNodeFlags = 0>
struct StoredVector4f
{
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr size_t kMinimumStoredSize = 16;
    Vector4f* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        transfer.Transfer(value->w, "w");
        if constexpr (kValueNodeFlags != 0 && TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kValueNodeFlags);
    }
};

template <uint32_t kValueNodeFlags = 0>
struct StoredQuaternionf
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr size_t kMinimumStoredSize = 16;
    Quaternionf* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        transfer.Transfer(value->w, "w");
        if constexpr (kValueNodeFlags != 0 && TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kValueNodeFlags);
    }
};

template <uint32_t kValueNodeFlags = 0>
struct StoredVector2f
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr size_t kMinimumStoredSize = 8;
    Vector2f* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        if constexpr (kValueNodeFlags != 0 && TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kValueNodeFlags);
    }
};

// The stored "ColorRGBA" of float channels, over the colour it stands for.
struct StoredColorRGBAf
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr size_t kMinimumStoredSize = 16;
    ColorRGBAf* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->r, "r");
        transfer.Transfer(value->g, "g");
        transfer.Transfer(value->b, "b");
        transfer.Transfer(value->a, "a");
    }
};

// The stored "Rectf", at version 2, over the rectangle it stands for.
struct StoredRectf
{
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr size_t kMinimumStoredSize = 16;
    Rectf* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->width, "width");
        transfer.Transfer(value->height, "height");
    }
};

// Plain numbers: never a reference for the remap kind to visit.
template <uint32_t kValueNodeFlags>
struct SerializeTraits<StoredVector3f<kValueNodeFlags>>
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 12; }
    template <class TransferFunction>
    static void Transfer(StoredVector3f<kValueNodeFlags>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <uint32_t kValueNodeFlags>
struct SerializeTraits<StoredVector2f<kValueNodeFlags>>
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 8; }
    template <class TransferFunction>
    static void Transfer(StoredVector2f<kValueNodeFlags>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <uint32_t kValueNodeFlags>
struct SerializeTraits<StoredQuaternionf<kValueNodeFlags>>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 16; }
    template <class TransferFunction>
    static void Transfer(StoredQuaternionf<kValueNodeFlags>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The binary read of a stored "Matrix4x4f": 16 floats e00, e01, e02, e03, e10, ... e33 (row by
// row) into the column-major matrix; each float byte-swapped by the swapping kind.
template <bool kSwap>
void TransferMatrix4x4fRead(Matrix4x4f& matrix, StreamedBinaryRead<kSwap>& transfer)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.TransferBasicData(matrix.Get(row, column));
    }
}

// The binary read of a stored "ColorRGBA" of floats: r, g, b, a.
template <bool kSwap>
void TransferColorRGBARead(ColorRGBAf& color, StreamedBinaryRead<kSwap>& transfer)
{
    transfer.TransferBasicData(color.r);
    transfer.TransferBasicData(color.g);
    transfer.TransferBasicData(color.b);
    transfer.TransferBasicData(color.a);
}

inline void TransferColorRGBASwappedRead(ColorRGBAf& color, SwappedBinaryReadTransfer& transfer)
{
    TransferColorRGBARead(color, transfer);
}

// The binary write of a "Matrix4x4f", in the stored order of the read: row by row.
inline void TransferMatrix4x4fWrite(const Matrix4x4f& matrix, BinaryWriteTransfer& transfer)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.GetCachedWriter().WriteValue(matrix.Get(row, column));
    }
}

// The binary write of a "ColorRGBA" of floats: r, g, b, a.
inline void TransferColorRGBAWrite(const ColorRGBAf& color, BinaryWriteTransfer& transfer)
{
    BlockCacheWriter& writer = transfer.GetCachedWriter();
    writer.WriteValue(color.r);
    writer.WriteValue(color.g);
    writer.WriteValue(color.b);
    writer.WriteValue(color.a);
}

// Meta flag of stored vectors, quaternions and float colours in built trees: the value is one
// run of floats.
constexpr uint32_t kStoredFloatRunMetaFlag = 0x200000;

// The layout of a "Matrix4x4f" in the open node: "e00", "e01", ... "e33" ("float" each), row by
// row as the write stores them.
inline void TransferMatrix4x4fTypeTree(const Matrix4x4f&, TypeTreeBuildTransfer& transfer)
{
    static constexpr const char* kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (const char* name : kNames)
    {
        float element = 0.0f;
        transfer.Transfer(element, name);
    }
}

// The layout of a float "ColorRGBA" in the open node, which gets the float-run flag first:
// "r", "g", "b", "a" ("float", flags 1).
inline void TransferColorRGBATypeTree(const ColorRGBAf&, TypeTreeBuildTransfer& transfer)
{
    transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
    for (const char* name : {"r", "g", "b", "a"})
    {
        float channel = 0.0f;
        transfer.Transfer(channel, name, kAcceptAnyTypeNameMetaFlag);
    }
}

// The layout of an "AABB" in the open node: "m_Center" and "m_Extent", each a "Vector3f" with the
// float-run flag holding "x", "y", "z".
inline void TransferAABBTypeTree(const AABB&, TypeTreeBuildTransfer& transfer)
{
    for (const char* name : {"m_Center", "m_Extent"})
    {
        transfer.BeginTransfer(name, "Vector3f", nullptr, kNoTransferFlags);
        transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
        for (const char* axis : {"x", "y", "z"})
        {
            float component = 0.0f;
            transfer.Transfer(component, axis);
        }
        transfer.EndTransfer();
    }
}

// A plain Vector3f stored directly (in lists of positions and directions, say): "Vector3f" with
// "x", "y", "z", its node carrying the float-run flag, exactly as StoredVector3f of that flag.
template <>
struct SerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 12; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        StoredVector3f<kStoredFloatRunMetaFlag> stored{&data};
        stored.Transfer(transfer);
    }
};

#pragma once

// The field kinds as the converting read sees them, shared by its single-field and its array
// functions; included by those two sources only. Each kind names the stored type it expects, how
// it looks its node up (exact: another stored type is converted or left; structured: any stored
// type is taken and its children are matched by name), the native value it reads into and how it
// reads an opened node into that value.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/MathConvertingReads.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"

#include <cstdint>

namespace script_converting_read
{
using Read = TypeTreeConvertingRead;

// Exact numbers: the stored value when the type is the expected one, else the conversion.
template <class T>
void ReadNumber(T& value, Read& read, int result, ConversionFunction conversion)
{
    if (result > 0)
        read.ReadStoredValue(value);
    else if (conversion != nullptr)
        conversion(&value, read);
}

#define MIREL_CONVERTING_NUMBER_KIND(KindName, NativeType, StoredName)                                    \
    struct KindName                                                                                    \
    {                                                                                                  \
        using Native = NativeType;                                                                     \
        static constexpr const char* kTypeName = StoredName;                                           \
        static constexpr uint32_t kLookupFlags = kNoTransferFlags;                                     \
        static constexpr bool kBlockRead = true;                                                       \
        static void ReadOpened(Native& value, Read& read, int result, ConversionFunction conversion)   \
        {                                                                                              \
            ReadNumber(value, read, result, conversion);                                               \
        }                                                                                              \
        static void Normalize(Native*, size_t) {}                                                      \
    };

MIREL_CONVERTING_NUMBER_KIND(SByteKind, int8_t, "SInt8")
MIREL_CONVERTING_NUMBER_KIND(ByteKind, uint8_t, "UInt8")
MIREL_CONVERTING_NUMBER_KIND(ShortKind, int16_t, "SInt16")
MIREL_CONVERTING_NUMBER_KIND(UShortKind, uint16_t, "UInt16")
MIREL_CONVERTING_NUMBER_KIND(IntKind, int32_t, "int")
MIREL_CONVERTING_NUMBER_KIND(UIntKind, uint32_t, "unsigned int")
MIREL_CONVERTING_NUMBER_KIND(LongKind, int64_t, "SInt64")
MIREL_CONVERTING_NUMBER_KIND(ULongKind, uint64_t, "UInt64")
MIREL_CONVERTING_NUMBER_KIND(FloatKind, float, "float")
MIREL_CONVERTING_NUMBER_KIND(DoubleKind, double, "double")
#undef MIREL_CONVERTING_NUMBER_KIND

// A bool is stored as "UInt8"; whatever byte arrives, the managed bool holds 0 or 1.
struct BoolKind
{
    using Native = uint8_t;
    static constexpr const char* kTypeName = "UInt8";
    static constexpr uint32_t kLookupFlags = kNoTransferFlags;
    static constexpr bool kBlockRead = true;
    static void ReadOpened(Native& value, Read& read, int result, ConversionFunction conversion)
    {
        ReadNumber(value, read, result, conversion);
        value = value != 0 ? 1 : 0;
    }
    static void Normalize(Native* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            values[i] = values[i] != 0 ? 1 : 0;
    }
};

// Structured values read into the managed value's own layout.
struct Float4
{
    float v[4] = {};
};
struct Float16
{
    float v[16] = {};
};
struct Bytes4
{
    uint8_t v[4] = {};
};

#define MIREL_CONVERTING_VALUE_KIND(KindName, NativeType, StoredName, Body)                               \
    struct KindName                                                                                    \
    {                                                                                                  \
        using Native = NativeType;                                                                     \
        static constexpr const char* kTypeName = StoredName;                                           \
        static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;                           \
        static constexpr bool kBlockRead = false;                                                      \
        static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { Body; }           \
        static void Normalize(Native*, size_t) {}                                                      \
    };

MIREL_CONVERTING_VALUE_KIND(Vector3Kind, Vector3f, "Vector3f", TransferVector3fConvertingRead(value, read))
MIREL_CONVERTING_VALUE_KIND(Vector2Kind, Vector2f, "Vector2f",
                            TransferFloatsConvertingRead(&value.x, math_detail::kXYZW, 2, read))
MIREL_CONVERTING_VALUE_KIND(Vector4Kind, Float4, "Vector4f", TransferVector4fConvertingRead(value.v, read))
MIREL_CONVERTING_VALUE_KIND(RectKind, Rectf, "Rectf", TransferRectfConvertingRead(value, read))
MIREL_CONVERTING_VALUE_KIND(QuaternionKind, Float4, "Quaternionf",
                            TransferFloatsConvertingRead(value.v, math_detail::kXYZW, 4, read))
MIREL_CONVERTING_VALUE_KIND(BoundsKind, AABB, "AABB", TransferAABBConvertingRead(value, read))
MIREL_CONVERTING_VALUE_KIND(ColorKind, ColorRGBAf, "ColorRGBA", TransferColorRGBAConvertingRead(value, read))
MIREL_CONVERTING_VALUE_KIND(Color32Kind, Bytes4, "ColorRGBA", TransferColorRGBA32ConvertingRead(value.v, read))
MIREL_CONVERTING_VALUE_KIND(LayerMaskKind, uint32_t, "BitField", TransferBitFieldConvertingRead(value, read))
#undef MIREL_CONVERTING_VALUE_KIND

// The managed matrix is column-major, as the native one.
struct MatrixKind
{
    using Native = Float16;
    static constexpr const char* kTypeName = "Matrix4x4f";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static constexpr bool kBlockRead = false;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction)
    {
        Matrix4x4f matrix;
        std::memcpy(matrix.m_Data, value.v, sizeof(value.v));
        TransferMatrix4x4fConvertingRead(matrix, read);
        std::memcpy(value.v, matrix.m_Data, sizeof(value.v));
    }
    static void Normalize(Native*, size_t) {}
};

// The kinds read into a temporary.
struct StringKind
{
    using Native = core::string;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "string";
    static constexpr uint32_t kLookupFlags = kNoTransferFlags;
    // A node of another type is found all the same: the field becomes the empty string.
    static void ReadOpened(Native& value, Read& read, int result, ConversionFunction)
    {
        if (result > 0)
            SerializeTraits<core::string>::Transfer(value, read);
    }
};

struct CurveKind
{
    using Native = AnimationCurve;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "AnimationCurve";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { value.TransferConvertingRead(read); }
};

struct GradientKind
{
    using Native = Gradient;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "GradientNEW";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { value.Transfer(read); }
};

struct OffsetsKind
{
    using Native = RectOffset;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "RectOffset";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { value.TransferConvertingRead(read); }
};

struct StyleKind
{
    using Native = GUIStyle;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "GUIStyle";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { value.TransferConvertingRead(read); }
};

struct ObjectReferenceKind
{
    using Native = InstanceID;
    static constexpr bool kBlockRead = false;
    static void Normalize(Native*, size_t) {}
    static constexpr const char* kTypeName = "PPtr<$>";
    static constexpr uint32_t kLookupFlags = kAcceptAnyTypeNameMetaFlag;
    static void ReadOpened(Native& value, Read& read, int, ConversionFunction) { read.TransferPPtr(value); }
};

// The twin of the object the id names, or null: no object, or one of another class than the
// field's, which the field's type could not hold.
ManagedObject* ReferencedTwin(InstanceID instanceID, RuntimeClass* fieldClass, const Read& read);
} // namespace script_converting_read

#pragma once

// Typed value arrays: a ValueArrayConstant describes which values exist (id, kind, index in the
// array of its kind); a ValueArray holds them, one array per kind; masks and weight arrays of the
// same constant mark values and weigh them while blending (they have no bool part).

#include "Runtime/Veltrin/Blob.h"

#include <cstdint>

namespace veltrin
{
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ID);
        TRANSFER(m_TypeID);
        TRANSFER(m_Type);
        TRANSFER(m_Index);
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        TransferBlobArray(transfer, m_Count, m_ValueArray, "m_ValueArray", 4);
    }
};

// Six count/offset pairs: bools (and triggers), ints, floats, positions, quaternions, scales. The
// mask and the weight array have the same layout with one byte or one float per value.
template <class Bool, class Int, class Float, class Vector>
struct ValueArrayParts
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<Bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<Int> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<Float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<Vector> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<Vector> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<Vector> m_ScaleValues;
};

struct ValueArray : ValueArrayParts<bool, int32_t, float, float4>
{
    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr uint64_t kMinimumStoredSize = 24;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        TransferBlobArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues", 1);
        transfer.Align();
        TransferBlobArray(transfer, m_IntCount, m_IntValues, "m_IntValues", 4);
        TransferBlobArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues", 4);
        TransferBlobArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues", 16);
        TransferBlobArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues", 16);
        TransferBlobArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues", 16);
    }
};

struct ValueArrayMask : ValueArrayParts<uint8_t, uint8_t, uint8_t, uint8_t>
{
};
struct ValueArrayWeight : ValueArrayParts<float, float, float, float>
{
};

// Constants.
void InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
// Checked once after a load: every value of a kind with storage has an index below the number of
// values of that kind (bools and triggers share the bool numbering), and no two share one.
bool ValidateValueArrayConstant(const ValueArrayConstant& constant, const char*& error);

// Value arrays.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void CopyValueArray(const ValueArray& source, ValueArray& destination);
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Masks.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, bool value);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

// Weights.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight& weights, float value);

// Blending, per element over the output's counts.
void AccumulateValueArray(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& written, const ValueArray& input,
                          const ValueArrayMask& inputMask, float w);
void FinishValueArrayAccumulation(ValueArray& output, const ValueArrayMask& written, const ValueArrayWeight& weights,
                                  const ValueArray* defaults);
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                          ValueArray& output, ValueArrayMask& unwritten, float w);
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
void AddValueArrayOffset(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask, float w);

// The size pass of the relocatable image of a value array for the given pointer width.
size_t ValueArrayImageSize(size_t pointerSize);
} // namespace veltrin

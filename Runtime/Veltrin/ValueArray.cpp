/*
 * Stores animated values in one dense array per kind (bool, int, float, position, quaternion,
 * scale), and creates, copies, masks, blends and releases those arrays. A ValueArrayConstant
 * describes the values: each entry has an id, a type and an index, the index being the slot within
 * its kind's array. Masks and weights run parallel to the value arrays, slot for slot. A pose
 * blend clears its written mask, calls AccumulateValueArray once per input, then
 * FinishValueArrayAccumulation; layers are then stacked with BlendValueArrayLayer. Creation
 * returns null on a failed allocation after releasing what it had already taken.
 */
#include "Runtime/Veltrin/ValueArray.h"

#include "Runtime/Serialize/TransferKinds.h"

#include <cstring>

namespace veltrin
{
MIREL_INSTANTIATE_TRANSFERS(ValueConstant)
MIREL_INSTANTIATE_TRANSFERS(ValueArrayConstant)
MIREL_INSTANTIATE_TRANSFERS(ValueArray)

namespace
{
// The number of slots each kind needs. Triggers are stored with the bools and so share their count
// and index range.
struct KindCounts
{
    uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Derives array sizes by counting entries per type, not by looking at their indexes, so the sizes
// are enough only if the indexes of each kind stay below its count, which
// ValidateValueArrayConstant checks. A null constant gives all zeros, which leads to arrays with
// no values. Entries of an unknown type are not counted and get no storage.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts counts;
    if (constant == nullptr)
        return counts;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        switch (constant->m_ValueArray[i].m_Type)
        {
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            case kInt32Type: ++counts.ints; break;
            case kFloatType: ++counts.floats; break;
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            default: break;
        }
    }
    return counts;
}

// Allocates one part: count elements at the alignment, each set to value. False when exhausted.
template <class T>
bool AllocatePart(memory::Allocator& allocator, uint32_t count, uint32_t& countField, OffsetPtr<T>& data, size_t alignment,
                  const T& value)
{
    // Success is judged by ok, not by the pointer. The count and pointer fields are written only
    // after the allocation succeeded, so a failed part never ends up with a count that has no
    // elements behind it.
    bool ok;
    T* elements = memory::NewArray<T>(allocator, count, ok, alignment);
    if (!ok)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = value;
    countField = count;
    data = elements;
    return true;
}

// Shared by value arrays, masks and weights. The creation functions also call it on a partly built
// record, so it has to cope with parts that were never allocated. The record goes last because the
// part pointers are read from it. The allocator must be the one the parts came from.
template <class Parts>
void ReleaseParts(Parts* parts, memory::Allocator& allocator)
{
    if (parts == nullptr)
        return;
    memory::Delete(allocator, parts->m_ScaleValues.Get());
    memory::Delete(allocator, parts->m_QuaternionValues.Get());
    memory::Delete(allocator, parts->m_PositionValues.Get());
    memory::Delete(allocator, parts->m_FloatValues.Get());
    memory::Delete(allocator, parts->m_IntValues.Get());
    memory::Delete(allocator, parts->m_BoolValues.Get());
    memory::Delete(allocator, parts);
}

// A mask or weight array: the five parts without bools, each set to value.
template <class Parts, class T>
Parts* CreateUnboolParts(const ValueArrayConstant* constant, memory::Allocator& allocator, size_t alignment, T value)
{
    Parts* parts = memory::New<Parts>(allocator, 8);
    if (parts == nullptr)
        return nullptr;
    const KindCounts counts = CountKinds(constant);
    // The chain of || stops at the first part that fails; the parts allocated before it are then
    // released together with the record.
    if (!AllocatePart(allocator, counts.ints, parts->m_IntCount, parts->m_IntValues, alignment, value) ||
        !AllocatePart(allocator, counts.floats, parts->m_FloatCount, parts->m_FloatValues, alignment, value) ||
        !AllocatePart(allocator, counts.positions, parts->m_PositionCount, parts->m_PositionValues, alignment, value) ||
        !AllocatePart(allocator, counts.quaternions, parts->m_QuaternionCount, parts->m_QuaternionValues, alignment, value) ||
        !AllocatePart(allocator, counts.scales, parts->m_ScaleCount, parts->m_ScaleValues, alignment, value))
    {
        ReleaseParts(parts, allocator);
        return nullptr;
    }
    return parts;
}

// Hands each count and array to one visitor, so the visitor must accept the element type of all
// six parts. That holds for masks (bytes) and weights (floats), but not for a ValueArray, whose
// parts differ in type.
template <class Parts, class Visit>
void ForEachPart(Parts& parts, Visit visit)
{
    visit(parts.m_BoolCount, parts.m_BoolValues);
    visit(parts.m_IntCount, parts.m_IntValues);
    visit(parts.m_FloatCount, parts.m_FloatValues);
    visit(parts.m_PositionCount, parts.m_PositionValues);
    visit(parts.m_QuaternionCount, parts.m_QuaternionValues);
    visit(parts.m_ScaleCount, parts.m_ScaleValues);
}

uint32_t Min(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

// Copies the value of source entry s to destination entry d (same kind, checked by the caller).
void CopyValue(const ValueArray& source, const ValueConstant& s, ValueArray& destination, const ValueConstant& d)
{
    // The slots come from the two entries separately: a float at index 3 in the source may land at
    // index 0 in the destination. No index is checked against the counts here, so both constants
    // must describe the arrays passed with them.
    switch (s.m_Type)
    {
        case kBoolType:
        case kTriggerType: destination.m_BoolValues[d.m_Index] = source.m_BoolValues[s.m_Index]; break;
        case kInt32Type: destination.m_IntValues[d.m_Index] = source.m_IntValues[s.m_Index]; break;
        case kFloatType: destination.m_FloatValues[d.m_Index] = source.m_FloatValues[s.m_Index]; break;
        case kPositionType: destination.m_PositionValues[d.m_Index] = source.m_PositionValues[s.m_Index]; break;
        case kQuaternionType: destination.m_QuaternionValues[d.m_Index] = source.m_QuaternionValues[s.m_Index]; break;
        case kScaleType: destination.m_ScaleValues[d.m_Index] = source.m_ScaleValues[s.m_Index]; break;
        default: break;
    }
}
}

// Overwrites the constant's list pointer without releasing an earlier list. There is no return
// value: a failed allocation shows only as a count of 0.
void InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    bool ok;
    ValueConstant* entries = memory::NewArray<ValueConstant>(allocator, count, ok, 4);
    if (!ok)
    {
        constant.m_Count = 0;
        constant.m_ValueArray = nullptr;
        return;
    }
    // All entries have the same type, so the entry number can double as the index within the kind:
    // it is unique and below the count, as ValidateValueArrayConstant demands.
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = ValueConstant{0, 0, type, i};
    constant.m_Count = count;
    constant.m_ValueArray = entries;
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::New<ValueArrayConstant>(allocator, 8);
    if (constant == nullptr)
        return nullptr;
    InitValueArrayConstant(constant[0], type, count, allocator);
    // InitValueArrayConstant reports failure by leaving the count at 0, so a count other than the
    // requested one means the list could not be allocated.
    if (constant->m_Count != count)
    {
        memory::Delete(allocator, constant);
        return nullptr;
    }
    return constant;
}

// Copies the first count entries, which may be fewer than the source has; count must not exceed
// source.m_Count, since the loop does not check it. Types and indexes are kept as they are, not
// renumbered for the shorter list.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::New<ValueArrayConstant>(allocator, 8);
    if (constant == nullptr)
        return nullptr;
    bool ok;
    ValueConstant* entries = memory::NewArray<ValueConstant>(allocator, count, ok, 4);
    if (!ok)
    {
        memory::Delete(allocator, constant);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = source.m_ValueArray[i];
    constant->m_Count = count;
    constant->m_ValueArray = entries;
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::Delete(allocator, constant->m_ValueArray.Get());
    memory::Delete(allocator, constant);
}

// Returns the position of the entry in the constant, not its slot within its kind; the slot is
// that entry's m_Index. If an id occurs twice the first entry wins. The -1 for a miss is the same
// mark the copy maps use for "no counterpart".
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}

// Checks that the indexes of each kind are exactly 0 to count - 1 in some order: each must be
// below the count and none may occur twice. CountKinds sizes the arrays on that assumption and
// other code indexes them unchecked. The error text is set only when the result is false; a failed
// scratch allocation also counts as false.
bool ValidateValueArrayConstant(const ValueArrayConstant& constant, const char*& error)
{
    if (constant.m_Count != 0 && constant.m_ValueArray.IsNull())
    {
        error = "its value list is missing";
        return false;
    }
    const KindCounts counts = CountKinds(&constant);
    // One flag per index of each kind, to find two values at one index.
    uint32_t limits[6] = {counts.bools, counts.ints, counts.floats, counts.positions, counts.quaternions, counts.scales};
    uint32_t total = 0;
    for (uint32_t limit : limits)
        total += limit;
    if (total == 0)
        return true;
    // The constant is the caller's to keep; the check takes its flags from the heap once.
    memory::VeltrinAllocator scratch(kMemTempAlloc);
    bool ok;
    uint8_t* seen = memory::NewArray<uint8_t>(scratch, total, ok, 1);
    if (!ok)
    {
        error = "its values could not be checked";
        return false;
    }
    // All kinds share one flag array, each with its own range. With one int and two floats the
    // limits are 0, 1, 2, 0, 0, 0 and the starts 0, 0, 1, 3, 3, 3, so the float with index 1 uses
    // flag 1 + 1 = 2 of 3.
    uint32_t starts[6];
    uint32_t start = 0;
    for (int k = 0; k < 6; ++k)
    {
        starts[k] = start;
        start += limits[k];
    }
    bool valid = true;
    // The loop ends through valid instead of returning, so that the flags are released on the
    // failing path too.
    for (uint32_t i = 0; i < constant.m_Count && valid; ++i)
    {
        const ValueConstant& value = constant.m_ValueArray[i];
        int kind;
        switch (value.m_Type)
        {
            case kBoolType:
            case kTriggerType: kind = 0; break;
            case kInt32Type: kind = 1; break;
            case kFloatType: kind = 2; break;
            case kPositionType: kind = 3; break;
            case kQuaternionType: kind = 4; break;
            case kScaleType: kind = 5; break;
            // Continues the for loop, not just the switch: an entry of unknown type has no slot
            // and is not checked.
            default: continue;
        }
        if (value.m_Index >= limits[kind])
        {
            error = "a value's index lies outside the values of its kind";
            valid = false;
        }
        else if (seen[starts[kind] + value.m_Index] != 0)
        {
            error = "two values of one kind share an index";
            valid = false;
        }
        else
        {
            seen[starts[kind] + value.m_Index] = 1;
        }
    }
    memory::Delete(scratch, seen);
    return valid;
}

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArray* values = memory::New<ValueArray>(allocator, 8);
    if (values == nullptr)
        return nullptr;
    const KindCounts counts = CountKinds(constant);
    // The starting values are neutral: zero position, the identity rotation (0, 0, 0, 1) and scale
    // 1, so an untouched array is a usable pose. The four-component kinds are aligned to 16 bytes.
    if (!AllocatePart(allocator, counts.bools, values->m_BoolCount, values->m_BoolValues, 1, false) ||
        !AllocatePart(allocator, counts.ints, values->m_IntCount, values->m_IntValues, 4, int32_t(0)) ||
        !AllocatePart(allocator, counts.floats, values->m_FloatCount, values->m_FloatValues, 4, 0.0f) ||
        !AllocatePart(allocator, counts.positions, values->m_PositionCount, values->m_PositionValues, 16, float4(0, 0, 0, 0)) ||
        !AllocatePart(allocator, counts.quaternions, values->m_QuaternionCount, values->m_QuaternionValues, 16, float4(0, 0, 0, 1)) ||
        !AllocatePart(allocator, counts.scales, values->m_ScaleCount, values->m_ScaleValues, 16, float4(1, 1, 1, 1)))
    {
        ReleaseParts(values, allocator);
        return nullptr;
    }
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    ReleaseParts(values, allocator);
}

// Copies slot by slot without looking at ids, so it only makes sense for arrays laid out alike.
// When the counts differ the common front part is copied: with 3 source floats and 5 destination
// floats, slots 0 to 2 are replaced and 3 and 4 keep their values.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    for (uint32_t i = 0, n = Min(source.m_BoolCount, destination.m_BoolCount); i < n; ++i)
        destination.m_BoolValues[i] = source.m_BoolValues[i];
    for (uint32_t i = 0, n = Min(source.m_IntCount, destination.m_IntCount); i < n; ++i)
        destination.m_IntValues[i] = source.m_IntValues[i];
    for (uint32_t i = 0, n = Min(source.m_FloatCount, destination.m_FloatCount); i < n; ++i)
        destination.m_FloatValues[i] = source.m_FloatValues[i];
    for (uint32_t i = 0, n = Min(source.m_PositionCount, destination.m_PositionCount); i < n; ++i)
        destination.m_PositionValues[i] = source.m_PositionValues[i];
    for (uint32_t i = 0, n = Min(source.m_QuaternionCount, destination.m_QuaternionCount); i < n; ++i)
        destination.m_QuaternionValues[i] = source.m_QuaternionValues[i];
    for (uint32_t i = 0, n = Min(source.m_ScaleCount, destination.m_ScaleCount); i < n; ++i)
        destination.m_ScaleValues[i] = source.m_ScaleValues[i];
}

void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    // The map has one element per destination entry and gives the source entry to read, or -1 to
    // leave the destination value alone. One source entry may feed several destinations.
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j == -1)
            continue;
        const ValueConstant& d = destinationConstant.m_ValueArray[i];
        const ValueConstant& s = sourceConstant.m_ValueArray[j];
        // The types must be equal, not merely share storage: a bool mapped to a trigger is skipped
        // although both live in the bool array.
        if (s.m_Type == d.m_Type)
            CopyValue(source, s, destination, d);
    }
}

void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    // Here the map runs the other way, with one element per source entry naming the destination
    // entry. If two source entries name the same destination, the later one stays.
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j == -1)
            continue;
        const ValueConstant& s = sourceConstant.m_ValueArray[i];
        const ValueConstant& d = destinationConstant.m_ValueArray[j];
        if (s.m_Type == d.m_Type)
            CopyValue(source, s, destination, d);
    }
}

// The loops are bounded by the mask and the destination, so the source must have at least as many
// values of each kind. Bools and triggers are never copied.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    for (uint32_t i = 0, n = Min(mask.m_PositionCount, destination.m_PositionCount); i < n; ++i)
        if (mask.m_PositionValues[i])
            destination.m_PositionValues[i] = source.m_PositionValues[i];
    for (uint32_t i = 0, n = Min(mask.m_QuaternionCount, destination.m_QuaternionCount); i < n; ++i)
        if (mask.m_QuaternionValues[i])
            destination.m_QuaternionValues[i] = source.m_QuaternionValues[i];
    for (uint32_t i = 0, n = Min(mask.m_ScaleCount, destination.m_ScaleCount); i < n; ++i)
        if (mask.m_ScaleValues[i])
            destination.m_ScaleValues[i] = source.m_ScaleValues[i];
    for (uint32_t i = 0, n = Min(mask.m_FloatCount, destination.m_FloatCount); i < n; ++i)
        if (mask.m_FloatValues[i])
            destination.m_FloatValues[i] = source.m_FloatValues[i];
    for (uint32_t i = 0, n = Min(mask.m_IntCount, destination.m_IntCount); i < n; ++i)
        if (mask.m_IntValues[i])
            destination.m_IntValues[i] = source.m_IntValues[i];
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateUnboolParts<ValueArrayMask>(constant, allocator, 1, uint8_t(0));
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    ReleaseParts(mask, allocator);
}

// Writes 0 or 1 to every flag. InvertValueArrayMask also yields just these two, whatever nonzero
// byte it finds.
void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    ForEachPart(mask, [value](uint32_t count, OffsetPtr<uint8_t>& data) {
        for (uint32_t i = 0; i < count; ++i)
            data[i] = value ? 1 : 0;
    });
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    SetValueArrayMask(mask, false);
}

namespace
{
template <class Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Combine combine)
{
    // Only slots present in both masks are combined. Flags of a longer destination beyond the
    // source's count keep their value, also for the AND: a missing source flag does not count as
    // 0.
    auto part = [&](uint32_t count, OffsetPtr<uint8_t>& d, uint32_t sourceCount, const OffsetPtr<uint8_t>& s) {
        for (uint32_t i = 0, n = Min(count, sourceCount); i < n; ++i)
            d[i] = combine(d[i], s[i]);
    };
    part(destination.m_BoolCount, destination.m_BoolValues, source.m_BoolCount, source.m_BoolValues);
    part(destination.m_IntCount, destination.m_IntValues, source.m_IntCount, source.m_IntValues);
    part(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
    part(destination.m_PositionCount, destination.m_PositionValues, source.m_PositionCount, source.m_PositionValues);
    part(destination.m_QuaternionCount, destination.m_QuaternionValues, source.m_QuaternionCount, source.m_QuaternionValues);
    part(destination.m_ScaleCount, destination.m_ScaleValues, source.m_ScaleCount, source.m_ScaleValues);
}
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](uint8_t, uint8_t s) { return s; });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](uint8_t d, uint8_t s) { return uint8_t(d && s ? 1 : 0); });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachPart(mask, [](uint32_t count, OffsetPtr<uint8_t>& data) {
        for (uint32_t i = 0; i < count; ++i)
            data[i] = data[i] ? 0 : 1;
    });
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateUnboolParts<ValueArrayWeight>(constant, allocator, 4, 0.0f);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    ReleaseParts(weights, allocator);
}

void SetValueArrayWeight(ValueArrayWeight& weights, float value)
{
    ForEachPart(weights, [value](uint32_t count, OffsetPtr<float>& data) {
        for (uint32_t i = 0; i < count; ++i)
            data[i] = value;
    });
}

namespace
{
// Adds one weighted input to a running sum. A slot is reset when the first input reaches it, so
// the caller clears only the written mask before a new blend, not the output or the weights; slots
// that no input reaches keep stale output. Inputs of 2 at weight 0.25 and 4 at weight 0.5 give the
// sum 0.5 + 2 = 2.5 and the weight 0.75.
template <class T>
void AccumulateLinear(uint32_t count, T* output, float* weights, uint8_t* written, const T* input, const uint8_t* inputMask,
                      float w, const T& zero)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!inputMask[i])
            continue;
        if (!written[i])
        {
            weights[i] = 0.0f;
            output[i] = zero;
            written[i] = 1;
        }
        weights[i] += w;
        output[i] = output[i] + input[i] * w;
    }
}
}

// The loop bounds are the output's counts, so the input, its mask, the weights and the written
// mask must have at least as many slots. Bools take no part. The quaternion results are
// unnormalised sums until FinishValueArrayAccumulation has run.
void AccumulateValueArray(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& written, const ValueArray& input,
                          const ValueArrayMask& inputMask, float w)
{
    AccumulateLinear(output.m_PositionCount, output.m_PositionValues.Get(), weights.m_PositionValues.Get(),
                     written.m_PositionValues.Get(), input.m_PositionValues.Get(), inputMask.m_PositionValues.Get(), w,
                     float4(0, 0, 0, 0));
    AccumulateLinear(output.m_ScaleCount, output.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), written.m_ScaleValues.Get(),
                     input.m_ScaleValues.Get(), inputMask.m_ScaleValues.Get(), w, float4(0, 0, 0, 0));
    AccumulateLinear(output.m_FloatCount, output.m_FloatValues.Get(), weights.m_FloatValues.Get(), written.m_FloatValues.Get(),
                     input.m_FloatValues.Get(), inputMask.m_FloatValues.Get(), w, 0.0f);
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!inputMask.m_QuaternionValues[i])
            continue;
        if (!written.m_QuaternionValues[i])
        {
            weights.m_QuaternionValues[i] = 0.0f;
            output.m_QuaternionValues[i] = float4(0, 0, 0, 0);
            written.m_QuaternionValues[i] = 1;
        }
        weights.m_QuaternionValues[i] += w;
        // A quaternion and its negation are the same rotation, so the input goes through
        // quatAligned against the running sum before it is added; adding opposite signs as they
        // are would cancel instead of blend.
        output.m_QuaternionValues[i] =
            output.m_QuaternionValues[i] + quatAligned(output.m_QuaternionValues[i], input.m_QuaternionValues[i]) * w;
    }
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
    {
        if (!inputMask.m_IntValues[i])
            continue;
        if (!written.m_IntValues[i])
        {
            // Ints cannot be mixed, so this slot holds the best weight so far, not a sum. It
            // starts at -1 so that even a first input of weight 0 beats it and supplies its value;
            // starting at 0 would leave the output at 0.
            weights.m_IntValues[i] = -1.0f;
            output.m_IntValues[i] = 0;
            written.m_IntValues[i] = 1;
        }
        // The input with the largest weight wins; on equal weights the earlier input stays.
        if (w > weights.m_IntValues[i])
        {
            weights.m_IntValues[i] = w;
            output.m_IntValues[i] = input.m_IntValues[i];
        }
    }
}

void FinishValueArrayAccumulation(ValueArray& output, const ValueArrayMask& written, const ValueArrayWeight& weights,
                                  const ValueArray* defaults)
{
    // Fills the weight missing up to 1 with the default: a sum of 2.5 at weight 0.75 with default
    // 1 becomes 2.5 + 1 * 0.25 = 2.75. Without defaults the sum stays as it is, and sums whose
    // weight is above 1 are not scaled back. The weights are not updated, so a second call would
    // add the defaults again.
    if (defaults != nullptr)
    {
        for (uint32_t i = 0; i < output.m_PositionCount; ++i)
            if (written.m_PositionValues[i] && weights.m_PositionValues[i] < 1.0f)
                output.m_PositionValues[i] = output.m_PositionValues[i] + defaults->m_PositionValues[i] * (1.0f - weights.m_PositionValues[i]);
        for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
            if (written.m_ScaleValues[i] && weights.m_ScaleValues[i] < 1.0f)
                output.m_ScaleValues[i] = output.m_ScaleValues[i] + defaults->m_ScaleValues[i] * (1.0f - weights.m_ScaleValues[i]);
        for (uint32_t i = 0; i < output.m_FloatCount; ++i)
            if (written.m_FloatValues[i] && weights.m_FloatValues[i] < 1.0f)
                output.m_FloatValues[i] += defaults->m_FloatValues[i] * (1.0f - weights.m_FloatValues[i]);
        for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
            if (written.m_QuaternionValues[i] && weights.m_QuaternionValues[i] < 1.0f)
                output.m_QuaternionValues[i] =
                    output.m_QuaternionValues[i] +
                    quatAligned(output.m_QuaternionValues[i], defaults->m_QuaternionValues[i]) * (1.0f - weights.m_QuaternionValues[i]);
    }
    // Runs after the defaults were added, because the missing share must be added to the raw
    // weighted sum; normalising first would change the proportions. Ints need no finishing.
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
        if (written.m_QuaternionValues[i])
            output.m_QuaternionValues[i] = normalize4(output.m_QuaternionValues[i]);
}

// Puts one layer on top of the result so far. A set unwritten flag means the output slot holds
// nothing usable yet, so the first layer to reach it builds on the default and later ones on the
// output; the caller sets the flags before the first layer. Slots outside the layer's mask keep
// both their value and their flag, so after the last layer a flag still set marks a slot no layer
// wrote.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                          ValueArray& output, ValueArrayMask& unwritten, float w)
{
    auto vectors = [&](uint32_t count, const float4* d, const float4* l, const uint8_t* m, float4* o, uint8_t* u) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!m[i])
                continue;
            // With default 10, a layer value of 20 at weight 0.25 gives 10 + 10 * 0.25 = 12.5, and
            // a following additive layer of 2 at weight 0.5 gives 13.5. From weight 1 on, a
            // non-additive layer replaces the base outright, so it cannot overshoot; an additive
            // one has no such limit.
            const float4 base = u[i] ? d[i] : o[i];
            if (additive)
                o[i] = base + l[i] * w;
            else if (w < 1.0f)
                o[i] = base + (l[i] - base) * w;
            else
                o[i] = l[i];
            u[i] = 0;
        }
    };
    vectors(output.m_PositionCount, defaults.m_PositionValues.Get(), layer.m_PositionValues.Get(), layerMask.m_PositionValues.Get(),
            output.m_PositionValues.Get(), unwritten.m_PositionValues.Get());
    vectors(output.m_ScaleCount, defaults.m_ScaleValues.Get(), layer.m_ScaleValues.Get(), layerMask.m_ScaleValues.Get(),
            output.m_ScaleValues.Get(), unwritten.m_ScaleValues.Get());
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        const float4 base = unwritten.m_QuaternionValues[i] ? defaults.m_QuaternionValues[i] : output.m_QuaternionValues[i];
        const float4& l = layer.m_QuaternionValues[i];
        if (additive)
            output.m_QuaternionValues[i] = qmul(base, quatWeight(l, w));
        else if (w < 1.0f)
            output.m_QuaternionValues[i] = normalize4(base + (quatAligned(base, l) - base) * w);
        else
            output.m_QuaternionValues[i] = l;
        unwritten.m_QuaternionValues[i] = 0;
    }
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
    {
        if (!layerMask.m_FloatValues[i])
            continue;
        const float base = unwritten.m_FloatValues[i] ? defaults.m_FloatValues[i] : output.m_FloatValues[i];
        const float l = layer.m_FloatValues[i];
        if (additive)
            output.m_FloatValues[i] = l * w + base;
        else if (w < 1.0f)
            output.m_FloatValues[i] = l * w + (1.0f - w) * base;
        else
            output.m_FloatValues[i] = l;
        unwritten.m_FloatValues[i] = 0;
    }
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        const int32_t base = unwritten.m_IntValues[i] ? defaults.m_IntValues[i] : output.m_IntValues[i];
        // An int is switched, not blended, and the additive flag makes no difference: the layer
        // wins only above one half, and at exactly 0.5 the base stays. The base is still written,
        // so the default reaches the output before the flag is cleared.
        output.m_IntValues[i] = w > 0.5f ? layer.m_IntValues[i] : base;
        unwritten.m_IntValues[i] = 0;
    }
}

// Turns values in place into offsets from the reference, the form an additive layer expects. Scale
// is a difference, not a ratio, because BlendValueArrayLayer adds it back. Ints are unchanged.
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            values.m_PositionValues[i] = values.m_PositionValues[i] - reference.m_PositionValues[i];
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            values.m_ScaleValues[i] = values.m_ScaleValues[i] - reference.m_ScaleValues[i];
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] = normalize4(qmul(qconj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
}

// Adds the weighted difference from b to a onto the output: with a = 5, b = 3 and weight 0.5 an
// output of 10 becomes 11. The rotation offset is formed as in SubtractValueArrayReference and
// applied on the right. Ints and bools are left alone.
void AddValueArrayOffset(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask, float w)
{
    for (uint32_t i = 0; i < output.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            output.m_PositionValues[i] = output.m_PositionValues[i] + (a.m_PositionValues[i] - b.m_PositionValues[i]) * w;
    for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            output.m_ScaleValues[i] = output.m_ScaleValues[i] + (a.m_ScaleValues[i] - b.m_ScaleValues[i]) * w;
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            output.m_FloatValues[i] += w * (a.m_FloatValues[i] - b.m_FloatValues[i]);
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            output.m_QuaternionValues[i] = normalize4(
                qmul(output.m_QuaternionValues[i], quatWeight(qmul(qconj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]), w)));
}

size_t ValueArrayImageSize(size_t pointerSize)
{
    // Six pairs: the count, then the pointer aligned to 8; the record ends on a multiple of 16.
    size_t size = 0;
    // With 8-byte pointers each pair takes 16 bytes, 96 in all, already a multiple of 16. With
    // 4-byte pointers the pairs end at 12, 20, 28, 36, 44 and 52, and the result is rounded up to
    // 64.
    for (int i = 0; i < 6; ++i)
    {
        size += 4;
        size = (size + 7) & ~size_t(7);
        size += pointerSize;
    }
    return (size + 15) & ~size_t(15);
}
} // namespace veltrin

/*
 * Writes runtime records as relocatable byte images and checks such images before they are used in
 * place. A write function sizes the record's own fields for the target's pointer width, reserves
 * that space and writes the fields in order; an array's offset pointer reserves a further block,
 * fills it and returns to the field after the pointer. The size pass and the write pass have to
 * agree on field order and alignment, which is also the layout the checks read the bytes with. The
 * checks go from the outside in: the record's bounds, then a block's bounds, then what lies in the
 * block.
 */
#include "Runtime/Veltrin/BlobImage.h"

#include <cstring>
#include <initializer_list>

namespace veltrin
{
namespace
{
// The mask works only when alignment is a power of two: RoundUp(20, 16) is 35 with its low four
// bits cleared, 32. A value already on a multiple is returned unchanged.
size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}

// Padding goes in front of the field, so the total depends on the order of the calls: a byte and
// then a scalar give 8, a scalar and then a byte give 5.
void BlobImageSizer::Scalar()
{
    m_Size = RoundUp(m_Size, 4) + 4;
}
void BlobImageSizer::Byte()
{
    m_Size += 1;
}
void BlobImageSizer::Float4()
{
    m_Size = RoundUp(m_Size, 16) + 16;
}
void BlobImageSizer::Xform()
{
    Float4();
    Float4();
    Float4();
}
// The field sits on 8 even when the pointer is 4 bytes wide, so only its end differs: a count at 0
// and its pointer end at 12 for 4-byte pointers and at 16 for 8-byte ones.
void BlobImageSizer::Pointer()
{
    m_Size = RoundUp(m_Size, 8) + m_PointerSize;
}
void BlobImageSizer::Array()
{
    Scalar();
    Pointer();
}
// The tail padding is added to the result only; m_Size keeps the unpadded end of the last field.
size_t BlobImageSizer::GetSize() const
{
    return RoundUp(m_Size, 16);
}

namespace
{
// The write pass over the landed blob builder, with the context's cursor mirrored here so that
// the position of each offset pointer is known for folding.
class ImageWriter
{
public:
    ImageWriter(dynamic_array<uint8_t>& data, const BlobImageOptions& options)
        : m_Data(data), m_Builder(data, options.options, options.targetPlatform), m_Fold(options.fold),
          m_Swap((options.options & kSwapEndianess) != 0)
    {
        // The builder decides the width from the options and the platform. Sizes, strides and the
        // cursor all use this value, so they match the pointers that are really written.
        m_PointerSize = m_Builder.GetPointerSize();
    }

    size_t GetPointerSize() const { return m_PointerSize; }

    // start is a position in the whole buffer and cursor counts from start, so their sum is where
    // the next field goes. Positions are kept instead of addresses because the buffer can move
    // when it grows.
    struct Context
    {
        size_t start;
        size_t cursor;
    };

    Context Reserve(size_t size, size_t alignment)
    {
        // Read before the push: the new block goes to the end of the buffer, and once it is
        // reserved the size no longer tells where it began.
        const size_t start = RoundUp(m_Data.size(), alignment);
        m_Builder.Push(size, nullptr, alignment);
        return Context{start, 0};
    }
    void Pop() { m_Builder.Pop(); }

    // The cursor has to advance by exactly what the builder writes, padding included. If the two
    // drift apart, a later pointer position is wrong and Fold would overwrite other bytes.
    void Scalar(Context& context, uint32_t value)
    {
        Align(context, 4);
        m_Builder.Transfer(value);
        context.cursor += 4;
    }
    void Scalar(Context& context, int32_t value) { Scalar(context, uint32_t(value)); }
    // The float travels as its bit pattern, so negative zero and NaN payloads are kept and it
    // shares the path of the 4-byte integers.
    void Scalar(Context& context, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Scalar(context, bits);
    }
    void Byte(Context& context, uint8_t value)
    {
        m_Builder.Transfer(value);
        context.cursor += 1;
    }
    void Float4(Context& context, const float4& value)
    {
        Align(context, 16);
        const float lanes[4] = {value.x, value.y, value.z, value.w};
        for (float lane : lanes)
        {
            uint32_t bits;
            std::memcpy(&bits, &lane, 4);
            m_Builder.Transfer(bits);
        }
        context.cursor += 16;
    }
    void Xform(Context& context, const xform& value)
    {
        Float4(context, value.t);
        Float4(context, value.q);
        Float4(context, value.s);
    }

    // The count, then the offset pointer on 8, then the element block at the end of the image.
    template <class WriteElement>
    void Array(Context& context, uint32_t count, size_t elementSize, size_t elementAlignment, WriteElement writeElement)
    {
        Scalar(context, count);
        Pointer(context, count, elementSize, elementAlignment, writeElement);
    }

    // An offset pointer to one record that the caller pushes next.
    void TargetPointer(Context& context, bool hasTarget, size_t alignment)
    {
        Align(context, 8);
        // No block is reserved here, so the caller must reserve the target before it writes
        // another pointer, and with the same alignment as passed here.
        m_Builder.WriteOffsetPointer(hasTarget, alignment);
        context.cursor += m_PointerSize;
    }

    // An offset pointer whose count stands elsewhere (a second array sharing one count).
    // A pointer field sits on 8; an element of a block of pointers on the pointer width.
    template <class WriteElement>
    void Pointer(Context& context, uint32_t count, size_t elementSize, size_t elementAlignment, WriteElement writeElement,
                 size_t pointerAlignment = 8)
    {
        Align(context, pointerAlignment);
        // Taken after the alignment and before the cursor moves on, so it is the first byte of the
        // pointer itself, which Fold may rewrite.
        const size_t pointerPosition = context.start + context.cursor;
        m_Builder.WriteOffsetPointer(count != 0, elementAlignment);
        context.cursor += m_PointerSize;
        // An empty array is a null offset with no block. writeElement is not called, so a null
        // source pointer is never followed.
        if (count == 0)
            return;
        // This is the end of the buffer before the block's padding. With 20 bytes in the buffer
        // and an alignment of 16 the block starts at 32, and a fold cuts back to 20, dropping the
        // padding too.
        const size_t before = m_Data.size();
        Context block = Reserve(size_t(count) * elementSize, elementAlignment);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Set from the index, not carried over, because an element may end in tail padding
            // that no field write accounts for.
            block.cursor = size_t(i) * elementSize;
            writeElement(block, i);
        }
        // The block is closed before folding, since Fold may cut its bytes off the buffer.
        Pop();
        if (m_Fold)
            Fold(pointerPosition, block.start, size_t(count) * elementSize, elementAlignment, before);
    }

private:
    // The cursor is rounded relative to the block's start. That equals rounding the position in
    // the buffer only if the block itself starts on at least this alignment, so float4 fields need
    // a block reserved on 16.
    void Align(Context& context, size_t alignment)
    {
        context.cursor = RoundUp(context.cursor, alignment);
        m_Builder.Align(alignment - 1);
    }

    // Points the offset at an identical earlier run at the block's alignment and drops the block.
    void Fold(size_t pointerPosition, size_t blockStart, size_t size, size_t alignment, size_t before)
    {
        const uint8_t* bytes = m_Data.data();
        // The candidate must end at or before the block, otherwise the block would match itself.
        // Stepping by the alignment keeps the shared run aligned for its element type; the first
        // match wins, and without one the block stays.
        for (size_t p = 0; p + size <= blockStart; p += alignment)
        {
            if (std::memcmp(bytes + p, bytes + blockStart, size) != 0)
                continue;
            // The offset counts from the pointer field and may have either sign: a pointer at 40
            // folded onto a run at 16 gets -24, one at 8 folded onto a run at 64 gets 56.
            const int64_t offset = int64_t(p) - int64_t(pointerPosition);
            if (m_PointerSize == 8)
            {
                uint64_t value = uint64_t(offset);
                if (m_Swap)
                    value = __builtin_bswap64(value);
                std::memcpy(m_Data.data() + pointerPosition, &value, 8);
            }
            else
            {
                uint32_t value = uint32_t(int32_t(offset));
                if (m_Swap)
                    value = __builtin_bswap32(value);
                std::memcpy(m_Data.data() + pointerPosition, &value, 4);
            }
            // The pointer lies in a block reserved earlier, below this size, so the patched offset
            // survives the cut.
            m_Data.resize_uninitialized(before);
            return;
        }
    }

    dynamic_array<uint8_t>& m_Data;
    BlobBuilder m_Builder;
    size_t m_PointerSize = 8;
    bool m_Fold;
    bool m_Swap;
};

// The offset pointer is taken by reference because its target is computed from its own address.
template <class T, class WriteOne>
void VectorPart(ImageWriter& writer, ImageWriter::Context& context, uint32_t count, const OffsetPtr<T>& values,
                size_t elementSize, size_t alignment, WriteOne writeOne)
{
    writer.Array(context, count, elementSize, alignment, [&](ImageWriter::Context& block, uint32_t i) { writeOne(block, values[i]); });
}
}

namespace
{
// The value array record and its blocks at the record's alignment (16 at the top, 8 inside a
// controller memory).
void WriteValueArrayRecord(ImageWriter& writer, const ValueArray& values, size_t alignment)
{
    // The alignment argument places only the record; the float4 blocks below are reserved on 16 in
    // either case.
    ImageWriter::Context context = writer.Reserve(ValueArrayImageSize(writer.GetPointerSize()), alignment);
    // Bools are stored as one byte of exactly 0 or 1, the only values that ValueArrayInside
    // accepts.
    VectorPart(writer, context, values.m_BoolCount, values.m_BoolValues, 1, 1,
               [&](ImageWriter::Context& block, bool value) { writer.Byte(block, value ? 1 : 0); });
    VectorPart(writer, context, values.m_IntCount, values.m_IntValues, 4, 4,
               [&](ImageWriter::Context& block, int32_t value) { writer.Scalar(block, value); });
    VectorPart(writer, context, values.m_FloatCount, values.m_FloatValues, 4, 4,
               [&](ImageWriter::Context& block, float value) { writer.Scalar(block, value); });
    auto vector = [&](ImageWriter::Context& block, const float4& value) { writer.Float4(block, value); };
    VectorPart(writer, context, values.m_PositionCount, values.m_PositionValues, 16, 16, vector);
    VectorPart(writer, context, values.m_QuaternionCount, values.m_QuaternionValues, 16, 16, vector);
    VectorPart(writer, context, values.m_ScaleCount, values.m_ScaleValues, 16, 16, vector);
    writer.Pop();
}

size_t RoundUpTo8(size_t value)
{
    return (value + 7) & ~size_t(7);
}

// The controller memory's records start and end on a multiple of 8.
size_t StateMachineMemoryImageSize(size_t pointerSize)
{
    // Count, pointer, 18 scalars (6 integers and 12 floats) and 5 flags. With 8-byte pointers that
    // is 8 + 8 + 72 + 5 = 93, with 4-byte pointers 89; both round up to 96. A field added to the
    // write below has to be added here as well.
    return RoundUpTo8(RoundUpTo8(4) + pointerSize + 18 * 4 + 5);
}
size_t ControllerMemoryImageSize(size_t pointerSize)
{
    // Two count and pointer pairs, the values pointer, one scalar and one flag. With 8-byte
    // pointers the size runs 16, 32, 40 and ends at 48; with 4-byte pointers it runs 12, 20, 28
    // and ends at 40.
    size_t size = RoundUpTo8(4) + pointerSize;
    size = RoundUpTo8(size + 4) + pointerSize;
    size = RoundUpTo8(size) + pointerSize;
    return RoundUpTo8(size + 4 + 1);
}
} // namespace

void WriteValueArrayImage(const ValueArray& values, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    WriteValueArrayRecord(writer, values, 16);
}

void WriteAvatarMemoryImage(const AvatarMemory& memory, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    BlobImageSizer sizer(writer.GetPointerSize());
    SizeAvatarMemoryImage(sizer);
    // The writes below take 3 * 48 + 16 + 4 + 2 = 166 bytes, which the sizer's final rounding
    // turns into 176.
    ImageWriter::Context context = writer.Reserve(sizer.GetSize(), 16);
    writer.Xform(context, memory.m_AvatarX);
    writer.Xform(context, memory.m_LeftFootX);
    writer.Xform(context, memory.m_RightFootX);
    writer.Float4(context, memory.m_Pivot);
    writer.Scalar(context, memory.m_PivotWeight);
    writer.Byte(context, memory.m_FirstEval ? 1 : 0);
    writer.Byte(context, memory.m_SkeletonPoseOutputReady ? 1 : 0);
    writer.Pop();
}

size_t SizeControllerMemoryImage(const BlobImageOptions& options)
{
    dynamic_array<uint8_t> probe;
    // The writer over an empty buffer serves only to learn the pointer width; no record is
    // written.
    ImageWriter writer(probe, options);
    return ControllerMemoryImageSize(writer.GetPointerSize());
}

void WriteControllerMemoryImage(const animation::ControllerMemory& memory, dynamic_array<uint8_t>& data,
                                const BlobImageOptions& options)
{
    BlobImageOptions unfolded = options;
    // Blocks here can hold self-relative pointers. The same offset bytes at another position reach
    // another target, so equal bytes would not mean equal content.
    unfolded.fold = false;
    ImageWriter writer(data, unfolded);
    const size_t pointerSize = writer.GetPointerSize();
    ImageWriter::Context context = writer.Reserve(ControllerMemoryImageSize(pointerSize), 8);
    writer.Array(context, memory.m_StateMachineCount, pointerSize, 8, [&](ImageWriter::Context& block, uint32_t i) {
        // Each of the first m_StateMachineCount pointers must be non-null, since it is followed
        // without a test.
        const animation::StateMachineMemory& machine = *memory.m_StateMachineMemory[i];
        // A count of 1 makes this a pointer to a single record. It is aligned on the pointer
        // width, because elements are pointerSize apart: with 4-byte pointers the second one
        // belongs at 4, and aligning on 8 would move it to 8.
        writer.Pointer(
            block, 1, StateMachineMemoryImageSize(pointerSize), 8,
            [&](ImageWriter::Context& record, uint32_t) {
            writer.Array(record, machine.m_MotionSetCount, 4, 4, [&](ImageWriter::Context& weights, uint32_t k) {
                writer.Scalar(weights, machine.m_MotionSetAutoWeightArray[k]);
            });
            for (int32_t value : {machine.m_CurrentStateIndex, machine.m_NextStateIndex, machine.m_ExitStateIndex,
                                  machine.m_TransitionIndex, machine.m_TransitionSourceStateIndex, machine.m_TransitionType})
                writer.Scalar(record, value);
            for (float value : {machine.m_CurrentStatePreviousTime, machine.m_NextStatePreviousTime, machine.m_CurrentStateDuration,
                                machine.m_NextStateDuration, machine.m_ExitStateDuration, machine.m_CurrentStateSpeedModifier,
                                machine.m_NextStateSpeedModifier, machine.m_ExitStateSpeedModifier, machine.m_TransitionStartTime,
                                machine.m_TransitionTime, machine.m_TransitionDuration, machine.m_TransitionOffset})
                writer.Scalar(record, value);
            for (bool flag : {machine.m_InInterruptedTransition, machine.m_InTransition, machine.m_InDynamicTransition,
                              machine.m_ActiveGotoState, machine.m_FixedTransition})
                writer.Byte(record, flag ? 1 : 0);
            },
            pointerSize);
    });
    writer.Array(context, memory.m_LayerCount, 4, 4,
                 [&](ImageWriter::Context& block, uint32_t i) { writer.Scalar(block, memory.m_LayerWeights[i]); });
    // The value array record is written between its pointer and the remaining fields; its Pop
    // returns the writer to this record, where context still holds the right cursor.
    writer.TargetPointer(context, !memory.m_Values.IsNull(), 8);
    if (!memory.m_Values.IsNull())
        WriteValueArrayRecord(writer, *memory.m_Values, 8);
    // This field takes four bytes, unlike the one of the same name in AvatarMemory, which is
    // written as a single byte.
    writer.Scalar(context, memory.m_FirstEval);
    writer.Byte(context, memory.m_InPlayback ? 1 : 0);
    writer.Pop();
}

void WriteSkeletonImage(const Skeleton& skeleton, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    // The calls mirror the three writes below: nodes with their count, IDs without one, axes with
    // their count. The fields end at 40 with 8-byte pointers and at 28 with 4-byte ones, so the
    // record takes 48 or 32 bytes.
    BlobImageSizer sizer(writer.GetPointerSize());
    sizer.Array();
    sizer.Pointer();
    sizer.Array();
    ImageWriter::Context context = writer.Reserve(sizer.GetSize(), 16);
    writer.Array(context, skeleton.m_Count, sizeof(skeleton::Node), 4, [&](ImageWriter::Context& block, uint32_t i) {
        writer.Scalar(block, skeleton.m_Node[i].m_ParentId);
        writer.Scalar(block, skeleton.m_Node[i].m_AxesId);
    });
    // The IDs share m_Count with the nodes, so m_ID must hold as many elements as m_Node.
    writer.Pointer(context, skeleton.m_Count, 4, 4,
                   [&](ImageWriter::Context& block, uint32_t i) { writer.Scalar(block, skeleton.m_ID[i]); });
    // The fields of one element fill 5 * 16 + 8 = 88 bytes; the stride is the size of the struct,
    // and the next element's first float4 is aligned to 16 again.
    writer.Array(context, skeleton.m_AxesCount, sizeof(skeleton::Axes), 16, [&](ImageWriter::Context& block, uint32_t i) {
        const skeleton::Axes& axes = skeleton.m_AxesArray[i];
        writer.Float4(block, axes.m_PreQ);
        writer.Float4(block, axes.m_PostQ);
        writer.Float4(block, axes.m_Sgn);
        writer.Float4(block, axes.m_Limit.m_Min);
        writer.Float4(block, axes.m_Limit.m_Max);
        writer.Scalar(block, axes.m_Length);
        writer.Scalar(block, axes.m_Type);
    });
    writer.Pop();
}

void WriteSkeletonPoseImage(const SkeletonPose& pose, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    BlobImageSizer sizer(writer.GetPointerSize());
    sizer.Array();
    ImageWriter::Context context = writer.Reserve(sizer.GetSize(), 16);
    // An element is three float4 values, 48 bytes, so consecutive elements need no padding between
    // them.
    writer.Array(context, pose.m_Count, sizeof(xform), 16,
                 [&](ImageWriter::Context& block, uint32_t i) { writer.Xform(block, pose.m_X[i]); });
    writer.Pop();
}
namespace
{
// The block an offset pointer of the image reaches, count elements of the size, lies inside.
template <class T>
bool BlockInside(const uint8_t* base, size_t size, uint32_t count, const OffsetPtr<T>& pointer, size_t elementSize,
                 size_t alignment)
{
    // An empty array must have a null pointer; a leftover offset is rejected even though nothing
    // would be read through it.
    if (count == 0)
        return pointer.IsNull();
    // Only the offset is read, not the target, so the caller must already know that the pointer
    // field itself lies inside the image.
    const intptr_t field = reinterpret_cast<intptr_t>(&pointer);
    const int64_t offset = pointer.GetOffset();
    int64_t start;
    // The sum is checked for overflow because the offset can be any 64-bit value. start > size is
    // ruled out here so that the subtraction below cannot wrap. The alignment is tested on the
    // position, which suffices because RecordInside requires a base on 16.
    if (offset == 0 || __builtin_add_overflow(int64_t(field - reinterpret_cast<intptr_t>(base)), offset, &start) || start < 0 ||
        uint64_t(start) > size || (uint64_t(start) & (alignment - 1)) != 0)
        return false;
    // Dividing the remaining bytes avoids a product that could overflow: with size 160, start 64
    // and 16-byte elements, up to 96 / 16 = 6 elements fit.
    return uint64_t(count) <= (size - uint64_t(start)) / elementSize;
}

bool RecordInside(const void* image, size_t size, size_t recordSize)
{
    return image != nullptr && (reinterpret_cast<uintptr_t>(image) & 15) == 0 && size >= recordSize;
}
}

namespace
{
bool ValueArrayInside(const uint8_t* base, size_t size, const ValueArray& v)
{
    // The bounds come first, because the loop below reads the block.
    if (!BlockInside(base, size, v.m_BoolCount, v.m_BoolValues, 1, 1))
        return false;
    // A bool is one byte, 0 or 1.
    const uint8_t* bools = reinterpret_cast<const uint8_t*>(&v.m_BoolValues) + v.m_BoolValues.GetOffset();
    // The values are read as bytes, since loading a bool that holds anything but 0 or 1 is
    // undefined behaviour.
    for (uint32_t i = 0; i < v.m_BoolCount; ++i)
        if (bools[i] > 1)
            return false;
    return BlockInside(base, size, v.m_IntCount, v.m_IntValues, 4, 4) &&
           BlockInside(base, size, v.m_FloatCount, v.m_FloatValues, 4, 4) &&
           BlockInside(base, size, v.m_PositionCount, v.m_PositionValues, 16, 16) &&
           BlockInside(base, size, v.m_QuaternionCount, v.m_QuaternionValues, 16, 16) &&
           BlockInside(base, size, v.m_ScaleCount, v.m_ScaleValues, 16, 16);
}

// Takes addresses and copies the byte out, so that no flag is loaded as a bool before its value is
// known to be 0 or 1.
bool FlagsAreBools(std::initializer_list<const bool*> flags)
{
    for (const bool* flag : flags)
    {
        uint8_t byte;
        std::memcpy(&byte, flag, 1);
        if (byte > 1)
            return false;
    }
    return true;
}
} // namespace

bool CheckValueArrayImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(ValueArray)))
        return false;
    return ValueArrayInside(static_cast<const uint8_t*>(image), size, *static_cast<const ValueArray*>(image));
}

bool CheckAvatarMemoryImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(AvatarMemory)))
        return false;
    const AvatarMemory& memory = *static_cast<const AvatarMemory*>(image);
    return FlagsAreBools({&memory.m_FirstEval, &memory.m_SkeletonPoseOutputReady});
}

bool CheckControllerMemoryImage(const void* image, size_t size)
{
    using animation::ControllerMemory;
    using animation::StateMachineMemory;
    if (!RecordInside(image, size, sizeof(ControllerMemory)))
        return false;
    const uint8_t* base = static_cast<const uint8_t*>(image);
    const ControllerMemory& memory = *static_cast<const ControllerMemory*>(image);
    // The order matters: m_Values is followed only after its record is known to lie inside. The
    // count of 1 also makes a null m_Values fail, although the writer can produce one. Alignment 8
    // matches how the writer places that record.
    if (!FlagsAreBools({&memory.m_InPlayback}) ||
        !BlockInside(base, size, memory.m_StateMachineCount, memory.m_StateMachineMemory, sizeof(OffsetPtr<StateMachineMemory>), 8) ||
        !BlockInside(base, size, memory.m_LayerCount, memory.m_LayerWeights, 4, 4) ||
        !BlockInside(base, size, 1, memory.m_Values, sizeof(ValueArray), 8) || !ValueArrayInside(base, size, *memory.m_Values))
        return false;
    for (uint32_t i = 0; i < memory.m_StateMachineCount; ++i)
    {
        // The pointer array was bounded above, so the pointer can be read here; its target still
        // needs its own check before it is followed. The reference matters, as the offset counts
        // from this field's address.
        const OffsetPtr<StateMachineMemory>& pointer = memory.m_StateMachineMemory[i];
        if (!BlockInside(base, size, 1, pointer, sizeof(StateMachineMemory), 8))
            return false;
        const StateMachineMemory& machine = *pointer;
        if (!BlockInside(base, size, machine.m_MotionSetCount, machine.m_MotionSetAutoWeightArray, 4, 4) ||
            !FlagsAreBools({&machine.m_InInterruptedTransition, &machine.m_InTransition, &machine.m_InDynamicTransition,
                            &machine.m_ActiveGotoState, &machine.m_FixedTransition, &machine.m_PromotePending}))
            return false;
    }
    return true;
}

bool CheckSkeletonImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(Skeleton)))
        return false;
    const uint8_t* base = static_cast<const uint8_t*>(image);
    const Skeleton& s = *static_cast<const Skeleton*>(image);
    if (!BlockInside(base, size, s.m_Count, s.m_Node, sizeof(skeleton::Node), 4) ||
        !BlockInside(base, size, s.m_Count, s.m_ID, 4, 4) ||
        !BlockInside(base, size, s.m_AxesCount, s.m_AxesArray, sizeof(skeleton::Axes), 16))
        return false;
    // Runs last because it works on the skeleton's contents, which may be reached only once the
    // three blocks are known to lie inside. The error text is dropped; callers get only the
    // result.
    const char* error = nullptr;
    return skeleton::ValidateSkeleton(s, error);
}

bool CheckSkeletonPoseImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(SkeletonPose)))
        return false;
    const SkeletonPose& p = *static_cast<const SkeletonPose*>(image);
    // The bounds and the alignment decide alone; the float values of the pose are not examined.
    return BlockInside(static_cast<const uint8_t*>(image), size, p.m_Count, p.m_X, sizeof(xform), 16);
}
} // namespace veltrin

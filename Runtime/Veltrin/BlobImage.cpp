#include "Runtime/Veltrin/BlobImage.h"

#include <cstring>

namespace veltrin
{
namespace
{
size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}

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
void BlobImageSizer::Pointer()
{
    m_Size = RoundUp(m_Size, 8) + m_PointerSize;
}
void BlobImageSizer::Array()
{
    Scalar();
    Pointer();
}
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
        m_PointerSize = m_Builder.GetPointerSize();
    }

    size_t GetPointerSize() const { return m_PointerSize; }

    struct Context
    {
        size_t start;
        size_t cursor;
    };

    Context Reserve(size_t size, size_t alignment)
    {
        const size_t start = RoundUp(m_Data.size(), alignment);
        m_Builder.Push(size, nullptr, alignment);
        return Context{start, 0};
    }
    void Pop() { m_Builder.Pop(); }

    void Scalar(Context& context, uint32_t value)
    {
        Align(context, 4);
        m_Builder.Transfer(value);
        context.cursor += 4;
    }
    void Scalar(Context& context, int32_t value) { Scalar(context, uint32_t(value)); }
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

    // An offset pointer whose count stands elsewhere (a second array sharing one count).
    template <class WriteElement>
    void Pointer(Context& context, uint32_t count, size_t elementSize, size_t elementAlignment, WriteElement writeElement)
    {
        Align(context, 8);
        const size_t pointerPosition = context.start + context.cursor;
        m_Builder.WriteOffsetPointer(count != 0, elementAlignment);
        context.cursor += m_PointerSize;
        if (count == 0)
            return;
        const size_t before = m_Data.size();
        Context block = Reserve(size_t(count) * elementSize, elementAlignment);
        for (uint32_t i = 0; i < count; ++i)
        {
            block.cursor = size_t(i) * elementSize;
            writeElement(block, i);
        }
        Pop();
        if (m_Fold)
            Fold(pointerPosition, block.start, size_t(count) * elementSize, elementAlignment, before);
    }

private:
    void Align(Context& context, size_t alignment)
    {
        context.cursor = RoundUp(context.cursor, alignment);
        m_Builder.Align(alignment - 1);
    }

    // Points the offset at an identical earlier run at the block's alignment and drops the block.
    void Fold(size_t pointerPosition, size_t blockStart, size_t size, size_t alignment, size_t before)
    {
        const uint8_t* bytes = m_Data.data();
        for (size_t p = 0; p + size <= blockStart; p += alignment)
        {
            if (std::memcmp(bytes + p, bytes + blockStart, size) != 0)
                continue;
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

template <class T, class WriteOne>
void VectorPart(ImageWriter& writer, ImageWriter::Context& context, uint32_t count, const OffsetPtr<T>& values,
                size_t elementSize, size_t alignment, WriteOne writeOne)
{
    writer.Array(context, count, elementSize, alignment, [&](ImageWriter::Context& block, uint32_t i) { writeOne(block, values[i]); });
}
}

void WriteValueArrayImage(const ValueArray& values, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    ImageWriter::Context context = writer.Reserve(ValueArrayImageSize(writer.GetPointerSize()), 16);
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

void WriteSkeletonImage(const Skeleton& skeleton, dynamic_array<uint8_t>& data, const BlobImageOptions& options)
{
    ImageWriter writer(data, options);
    BlobImageSizer sizer(writer.GetPointerSize());
    sizer.Array();
    sizer.Pointer();
    sizer.Array();
    ImageWriter::Context context = writer.Reserve(sizer.GetSize(), 16);
    writer.Array(context, skeleton.m_Count, sizeof(skeleton::Node), 4, [&](ImageWriter::Context& block, uint32_t i) {
        writer.Scalar(block, skeleton.m_Node[i].m_ParentId);
        writer.Scalar(block, skeleton.m_Node[i].m_AxesId);
    });
    writer.Pointer(context, skeleton.m_Count, 4, 4,
                   [&](ImageWriter::Context& block, uint32_t i) { writer.Scalar(block, skeleton.m_ID[i]); });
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
    if (count == 0)
        return pointer.IsNull();
    const intptr_t field = reinterpret_cast<intptr_t>(&pointer);
    const int64_t offset = pointer.GetOffset();
    int64_t start;
    if (offset == 0 || __builtin_add_overflow(int64_t(field - reinterpret_cast<intptr_t>(base)), offset, &start) || start < 0 ||
        uint64_t(start) > size || (uint64_t(start) & (alignment - 1)) != 0)
        return false;
    return uint64_t(count) <= (size - uint64_t(start)) / elementSize;
}

bool RecordInside(const void* image, size_t size, size_t recordSize)
{
    return image != nullptr && (reinterpret_cast<uintptr_t>(image) & 15) == 0 && size >= recordSize;
}
}

bool CheckValueArrayImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(ValueArray)))
        return false;
    const uint8_t* base = static_cast<const uint8_t*>(image);
    const ValueArray& v = *static_cast<const ValueArray*>(image);
    if (!BlockInside(base, size, v.m_BoolCount, v.m_BoolValues, 1, 1))
        return false;
    // A bool is one byte, 0 or 1.
    const uint8_t* bools = reinterpret_cast<const uint8_t*>(&v.m_BoolValues) + v.m_BoolValues.GetOffset();
    for (uint32_t i = 0; i < v.m_BoolCount; ++i)
        if (bools[i] > 1)
            return false;
    return BlockInside(base, size, v.m_IntCount, v.m_IntValues, 4, 4) &&
           BlockInside(base, size, v.m_IntCount, v.m_IntValues, 4, 4) &&
           BlockInside(base, size, v.m_FloatCount, v.m_FloatValues, 4, 4) &&
           BlockInside(base, size, v.m_PositionCount, v.m_PositionValues, 16, 16) &&
           BlockInside(base, size, v.m_QuaternionCount, v.m_QuaternionValues, 16, 16) &&
           BlockInside(base, size, v.m_ScaleCount, v.m_ScaleValues, 16, 16);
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
    const char* error = nullptr;
    return skeleton::ValidateSkeleton(s, error);
}

bool CheckSkeletonPoseImage(const void* image, size_t size)
{
    if (!RecordInside(image, size, sizeof(SkeletonPose)))
        return false;
    const SkeletonPose& p = *static_cast<const SkeletonPose*>(image);
    return BlockInside(static_cast<const uint8_t*>(image), size, p.m_Count, p.m_X, sizeof(xform), 16);
}
} // namespace veltrin

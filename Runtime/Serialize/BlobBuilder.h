#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Size and alignment of a structure as stored in a blob for a given pointer width.
struct BlobLayout
{
    size_t size;
    size_t alignment;
};

class BlobBuilder;

// A structure that writes itself into a blob: WriteBlob writes its members in declaration order
// (values with BlobBuilder::Transfer, pointers with BlobBuilder::TransferPointer, embedded
// structures with BlobBuilder::TransferStructure). Its stored layout is sizeof/alignof unless it
// declares `static BlobLayout GetBlobLayout(size_t pointerSize)`, which a structure holding
// pointers must do to be written for a target whose pointers are narrower than ours.
template <class T>
concept BlobWritable = requires(const T& structure, BlobBuilder& builder) { structure.WriteBlob(builder); };

template <class T>
concept HasBlobLayout = requires(size_t pointerSize) {
    { T::GetBlobLayout(pointerSize) } -> std::same_as<BlobLayout>;
};

// Builds one relocatable block of bytes from live structures: every structure sits at its natural
// alignment, and every pointer is stored as a signed offset from the pointer's own position, so
// the bytes can be copied anywhere and used in place. The caller owns the output array (appended
// to) and keeps it after the build; the builder lives for one build and belongs to the thread
// that runs it.
class BlobBuilder
{
public:
    // kSwapEndianess in options writes the blob byte-swapped.
    BlobBuilder(dynamic_array<uint8_t>& data, TransferOptions options, int32_t targetPlatform);
    ~BlobBuilder();
    BlobBuilder(const BlobBuilder&) = delete;
    BlobBuilder& operator=(const BlobBuilder&) = delete;

    // Opens the block of a structure at the array's end rounded up to alignment and grows the
    // array, zero-filled, to cover it.
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    // Advances the top block's write position to the next multiple of mask + 1 in the array.
    void Align(size_t mask);
    // Writes the offset from the pointer's position to where the target's block will be pushed
    // (0 without a target) at the pointer width, and arms the next structure to push its block.
    void WriteOffsetPointer(bool hasTarget, size_t alignment);

    // Writes a value member at the top block's write position. Scalars are reversed as a whole
    // under the swap flag, arrays element by element; a class value counts as one scalar of its
    // size, so a structure of several members is written member by member instead.
    template <class T>
    void Transfer(const T& value);

    // A pointer member: aligned to the pointer width, then the target's own routine appends it.
    template <class T>
    void TransferPointer(const T* target);

    // Runs a structure's routine: the outermost structure and pointer targets push their own
    // block; an embedded structure writes into its parent's block.
    template <class T>
    void TransferStructure(const T& structure);

    template <class T>
    static BlobLayout LayoutOf(size_t pointerSize)
    {
        if constexpr (HasBlobLayout<T>)
            return T::GetBlobLayout(pointerSize);
        else
            return BlobLayout{sizeof(T), alignof(T)};
    }

    TransferOptions GetOptions() const { return m_Options; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool GetAllocateNext() const { return m_AllocateNext; }
    bool GetSwapEndian() const { return m_SwapEndian; }
    size_t GetPointerSize() const { return m_PointerSize; }
    size_t GetDepth() const { return m_Depth; }

private:
    struct BlockRecord
    {
        size_t start;
        size_t offset;
        const void* source;
        size_t size;
    };
    // Records live in fixed chunks linked into a list, so a push never moves an open record.
    static constexpr size_t kBlocksPerChunk = 128;
    struct BlockChunk
    {
        BlockRecord records[kBlocksPerChunk];
        BlockChunk* previous;
        BlockChunk* next;
    };

    BlockRecord& Top();
    // The array position of `size` bytes at the top block's write position, advancing past them;
    // false when the routine writes past the block it pushed.
    bool Claim(size_t size, size_t& position);
    void WriteBytes(const void* bytes, size_t size);

    template <class T>
    void WriteValue(const T& value);

    dynamic_array<uint8_t>& m_Data;
    TransferOptions m_Options;
    int32_t m_TargetPlatform;
    size_t m_PointerSize;
    bool m_SwapEndian;
    bool m_AllocateNext = true;

    BlockChunk* m_FirstChunk = nullptr;
    BlockChunk* m_TopChunk = nullptr;
    size_t m_Depth = 0;
};

template <class T>
void BlobBuilder::WriteValue(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "blob values are copied bytewise");
    if constexpr (std::is_array_v<T>)
    {
        for (const auto& element : value)
            WriteValue(element);
    }
    else
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_SwapEndian)
            std::reverse(bytes, bytes + sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }
}

template <class T>
void BlobBuilder::Transfer(const T& value)
{
    // Raw addresses mean nothing once the blob moves; they are stored as offsets instead.
    static_assert(!std::is_pointer_v<T>, "pointer members are written with TransferPointer");
    static_assert(!BlobWritable<T>, "structures are written with TransferStructure");
    WriteValue(value);
}

template <class T>
void BlobBuilder::TransferPointer(const T* target)
{
    Align(m_PointerSize - 1);
    WriteOffsetPointer(target != nullptr, LayoutOf<T>(m_PointerSize).alignment);
    if (target != nullptr)
        TransferStructure(*target);
}

template <class T>
void BlobBuilder::TransferStructure(const T& structure)
{
    const bool pushed = m_AllocateNext;
    if (pushed)
    {
        const BlobLayout layout = LayoutOf<T>(m_PointerSize);
        Push(layout.size, &structure, layout.alignment);
    }
    if constexpr (BlobWritable<T>)
        structure.WriteBlob(*this);
    else
        Transfer(structure);
    if (pushed)
        Pop();
}

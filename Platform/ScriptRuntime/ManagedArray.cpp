#include "Platform/ScriptRuntime/ManagedArray.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Mirel::ScriptRuntime
{

int64_t ArrayTotalLength(const int32_t* lengths, int32_t rank, size_t elementSize)
{
    bool empty = false;
    for (int32_t i = 0; i < rank; ++i)
    {
        if (lengths[i] < 0)
            return -1;
        empty = empty || lengths[i] == 0;
    }
    if (empty)
        return 0;
    // Each product is checked before it is formed: lengths of 2^20, 2^20 and 2^24 multiply to
    // 2^64, which wraps to an empty array whose bounds describe more than the heap could hold.
    int64_t total = 1;
    for (int32_t i = 0; i < rank; ++i)
    {
        if (total > kMaxArrayLength / lengths[i])
            return -1;
        total *= lengths[i];
    }
    if (elementSize != 0 && static_cast<uint64_t>(total) > kMaxArrayDataSize / elementSize)
        return -1;
    return total;
}

static System::Array* AllocateArray(RuntimeClass* arrayClass, const int32_t* lengths, int32_t rank)
{
    const size_t elementSize = static_cast<size_t>(RuntimeApiClassGetElementSize(arrayClass->elementClass));
    const int64_t length = ArrayTotalLength(lengths, rank, elementSize);
    if (length < 0)
        Raise<System::OverflowException>("Arithmetic operation resulted in an overflow.");
    const size_t boundsSize = rank > 1 ? sizeof(ArrayBounds) * static_cast<size_t>(rank) : 0;
    // The bounds follow the elements, on their own alignment (elements of one byte leave the end
    // of the data unaligned).
    const size_t dataEnd = System::Array::kDataOffset + static_cast<size_t>(length) * elementSize;
    const size_t boundsOffset = rank > 1 ? (dataEnd + alignof(ArrayBounds) - 1) / alignof(ArrayBounds) * alignof(ArrayBounds) : dataEnd;
    const size_t size = boundsOffset + boundsSize;
    void* memory = AllocateObjectMemory(arrayClass, size);
    System::Array* array;
    {
        ConstructionScope scope(arrayClass);
        arrayClass->constructUninitialized(memory);
        array = static_cast<System::Array*>(memory);
    }
    array->m_Length = static_cast<int32_t>(length);
    array->m_Bounds = nullptr;
    if (rank > 1)
    {
        array->m_Bounds = reinterpret_cast<ArrayBounds*>(static_cast<char*>(memory) + boundsOffset);
        for (int32_t i = 0; i < rank; ++i)
            array->m_Bounds[i] = ArrayBounds{lengths[i], 0};
    }
    return array;
}

System::Array* RuntimeApiArrayNew(RuntimeClass* elementClass, int32_t length)
{
    RuntimeClass* arrayClass = RuntimeApiClassGetArrayClass(elementClass, 1);
    if (arrayClass == nullptr)
        return nullptr;
    return AllocateArray(arrayClass, &length, 1);
}

System::Array* RuntimeApiArrayNewMultiDimensional(RuntimeClass* elementClass, const int32_t* lengths, int32_t rank)
{
    RuntimeClass* arrayClass = RuntimeApiClassGetArrayClass(elementClass, rank);
    if (arrayClass == nullptr)
        return nullptr;
    return AllocateArray(arrayClass, lengths, rank);
}

int32_t RuntimeApiArrayLength(const System::Array* array)
{
    return array ? array->GetLength() : 0;
}

} // namespace Mirel::ScriptRuntime

int32_t System::Array::GetRank() const
{
    return GetRuntimeClass()->rank;
}

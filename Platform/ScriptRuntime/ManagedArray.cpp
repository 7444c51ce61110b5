#include "Platform/ScriptRuntime/ManagedArray.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <limits>

namespace Mirel::ScriptRuntime
{

static System::Array* AllocateArray(RuntimeClass* arrayClass, int64_t length, int32_t rank)
{
    const size_t elementSize = static_cast<size_t>(RuntimeApiClassGetElementSize(arrayClass->elementClass));
    const size_t boundsSize = rank > 1 ? sizeof(ArrayBounds) * static_cast<size_t>(rank) : 0;
    if (length < 0 || static_cast<uint64_t>(length) > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(length) * elementSize > (size_t{1} << 40))
        Raise<System::OverflowException>("Arithmetic operation resulted in an overflow.");
    const size_t size = System::Array::kDataOffset + static_cast<size_t>(length) * elementSize + boundsSize;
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
        array->m_Bounds = reinterpret_cast<ArrayBounds*>(static_cast<char*>(memory) + size - boundsSize);
    return array;
}

System::Array* RuntimeApiArrayNew(RuntimeClass* elementClass, int32_t length)
{
    RuntimeClass* arrayClass = RuntimeApiClassGetArrayClass(elementClass, 1);
    if (arrayClass == nullptr)
        return nullptr;
    return AllocateArray(arrayClass, length, 1);
}

System::Array* RuntimeApiArrayNewMultiDimensional(RuntimeClass* elementClass, const int32_t* lengths, int32_t rank)
{
    RuntimeClass* arrayClass = RuntimeApiClassGetArrayClass(elementClass, rank);
    if (arrayClass == nullptr)
        return nullptr;
    int64_t total = 1;
    for (int32_t i = 0; i < rank; ++i)
    {
        if (lengths[i] < 0)
            total = -1;
        else if (total >= 0)
            total = std::min<int64_t>(total * lengths[i], int64_t{1} << 40);
    }
    System::Array* array = AllocateArray(arrayClass, total, rank);
    for (int32_t i = 0; i < rank; ++i)
        array->m_Bounds[i] = ArrayBounds{lengths[i], 0};
    return array;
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

#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// Managed arrays: one- and two-dimensional arrays of the script runtime, and their size limits.

namespace Mirel::ScriptRuntime
{
[[noreturn]] void ThrowIndexOutOfRange();

// One dimension of a multi-dimensional array.
struct ArrayBounds
{
    int32_t length;
    int32_t lowerBound;
};

// An array holds at most kMaxArrayLength elements (its length is a signed 32-bit count) in at most
// kMaxArrayDataSize bytes; making a larger one raises OverflowException.
constexpr int64_t kMaxArrayLength = INT32_MAX;
constexpr uint64_t kMaxArrayDataSize = uint64_t{1} << 40;

// The total length of an array with these dimension lengths and element size, or -1 when a length
// is negative or the array passes either limit. A zero length makes the array empty whatever the
// others are.
int64_t ArrayTotalLength(const int32_t* lengths, int32_t rank, size_t elementSize);
} // namespace Mirel::ScriptRuntime

namespace System
{

// The base of every managed array: the header, the bounds (null for one-dimensional arrays) at
// offset 16, the signed 32-bit total length at offset 24, the elements from offset 32.
class Array : public Object
{
public:
    explicit Array(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    static Mirel::ScriptRuntime::RuntimeClass* StaticClass();

    static constexpr size_t kDataOffset = 32;

    int32_t GetLength() const { return m_Length; }
    int32_t GetRank() const;
    void* GetData() { return reinterpret_cast<char*>(this) + kDataOffset; }
    const void* GetData() const { return reinterpret_cast<const char*>(this) + kDataOffset; }

    Mirel::ScriptRuntime::ArrayBounds* m_Bounds;
    int32_t m_Length;
    int32_t m_Reserved;
};

} // namespace System

namespace Mirel::ScriptRuntime
{

// Arrays made after a C++ array type first named their class are objects of that C++ type, so
// typed access to them is a plain down-cast.
RuntimeClass* TypedArrayClass(RuntimeClass* elementClass, int32_t rank, ConstructFunction construct);

static_assert(sizeof(System::Array) == System::Array::kDataOffset, "array elements start at offset 32");

// A one-dimensional array of T (T[]): references are Ref<U>, values are stored packed.
template <class T>
class ManagedArray final : public System::Array
{
public:
    explicit ManagedArray(UninitializedTag tag)
        : System::Array(tag)
    {
    }
    static RuntimeClass* StaticClass()
    {
        return TypedArrayClass(ResolveClass<T>(), 1, [](void* memory) { new (memory) ManagedArray(UninitializedTag{}); });
    }

    static ManagedArray* New(int32_t length)
    {
        StaticClass();
        return static_cast<ManagedArray*>(RuntimeApiArrayNew(ResolveClass<T>(), length));
    }

    T* Data() { return static_cast<T*>(GetData()); }
    const T* Data() const { return static_cast<const T*>(GetData()); }
    T& operator[](int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_Length))
            ThrowIndexOutOfRange();
        return Data()[index];
    }
    T* begin() { return Data(); }
    T* end() { return Data() + m_Length; }
};

// A two-dimensional array of T (T[,]), stored row by row.
template <class T>
class ManagedArray2D final : public System::Array
{
public:
    explicit ManagedArray2D(UninitializedTag tag)
        : System::Array(tag)
    {
    }
    static RuntimeClass* StaticClass()
    {
        return TypedArrayClass(ResolveClass<T>(), 2, [](void* memory) { new (memory) ManagedArray2D(UninitializedTag{}); });
    }

    static ManagedArray2D* New(int32_t rows, int32_t columns)
    {
        StaticClass();
        const int32_t lengths[2] = {rows, columns};
        return static_cast<ManagedArray2D*>(RuntimeApiArrayNewMultiDimensional(ResolveClass<T>(), lengths, 2));
    }

    int32_t GetLength(int32_t dimension) const { return m_Bounds[dimension].length; }
    T& operator()(int32_t row, int32_t column)
    {
        if (static_cast<uint32_t>(row) >= static_cast<uint32_t>(m_Bounds[0].length) ||
            static_cast<uint32_t>(column) >= static_cast<uint32_t>(m_Bounds[1].length))
            ThrowIndexOutOfRange();
        return static_cast<T*>(GetData())[row * m_Bounds[1].length + column];
    }
};

} // namespace Mirel::ScriptRuntime

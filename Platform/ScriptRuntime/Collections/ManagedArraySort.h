#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstdint>
#include <utility>

// The class library's Array.Sort with a comparer: sorts a one-dimensional array in place by a
// comparison (int(T, T): negative, zero or positive). Not stable: elements that compare equal may
// end in any order. Heap sort, so every element stays in the array (where the collector sees it)
// while the comparison runs, and a comparison that answers inconsistently, or raises part-way,
// leaves the elements in some order instead of reading past the array. Any thread that may touch
// the array.
namespace Mirel::ScriptRuntime
{

template <class T, class Comparison>
void SortArray(ManagedArray<T>& array, Comparison compare)
{
    T* data = array.Data();
    const int32_t size = array.GetLength();
    auto less = [&compare](const T& a, const T& b) { return compare(a, b) < 0; };
    auto siftDown = [&](int32_t root, int32_t end) {
        while (true)
        {
            int32_t largest = root;
            const int32_t left = 2 * root + 1;
            const int32_t right = left + 1;
            if (left < end && less(data[largest], data[left]))
                largest = left;
            if (right < end && less(data[largest], data[right]))
                largest = right;
            if (largest == root)
                return;
            std::swap(data[root], data[largest]);
            root = largest;
        }
    };
    for (int32_t i = size / 2 - 1; i >= 0; --i)
        siftDown(i, size);
    for (int32_t end = size - 1; end > 0; --end)
    {
        std::swap(data[0], data[end]);
        siftDown(0, end);
    }
}

} // namespace Mirel::ScriptRuntime

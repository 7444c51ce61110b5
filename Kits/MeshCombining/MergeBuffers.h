#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"

#include <algorithm>
#include <cstdint>

// Block copies between the merger's managed buffers, checked against both arrays' lengths the way
// the class library's array copy is (a range outside raises the index error), so a stale range
// can never write past a buffer. Only the merger's sources include this.
namespace Kits::MeshCombining
{

template <class T>
void CopyRange(const Mirel::ScriptRuntime::Ref<Mirel::ScriptRuntime::ManagedArray<T>>& source, int32_t sourceIndex,
               const Mirel::ScriptRuntime::Ref<Mirel::ScriptRuntime::ManagedArray<T>>& target, int32_t targetIndex,
               int32_t count)
{
    if (count <= 0)
        return;
    if (sourceIndex < 0 || targetIndex < 0 || sourceIndex > source->GetLength() - count ||
        targetIndex > target->GetLength() - count)
        Mirel::ScriptRuntime::ThrowIndexOutOfRange();
    std::copy(source->begin() + sourceIndex, source->begin() + sourceIndex + count, target->begin() + targetIndex);
}

// The whole source array at the target index.
template <class T>
void CopyAll(const Mirel::ScriptRuntime::Ref<Mirel::ScriptRuntime::ManagedArray<T>>& source,
             const Mirel::ScriptRuntime::Ref<Mirel::ScriptRuntime::ManagedArray<T>>& target, int32_t targetIndex)
{
    CopyRange(source, 0, target, targetIndex, source->GetLength());
}

} // namespace Kits::MeshCombining

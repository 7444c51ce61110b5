#pragma once

// Small helpers the spline kit's own sources share: whether an engine object still exists, a value
// wrapped into 0..1, a curve that stays at one value, and an output array kept at a length.
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Object.h"

#include <cmath>

namespace Kits::Splines
{
// False for null and for an object the engine has destroyed.
inline bool Alive(const Mirel::ScriptRuntime::Ref<MirelEngine::Object>& object)
{
    return MirelEngine::IsAlive(object);
}

// t - floor(t): 1.25 gives 0.25, -0.25 gives 0.75.
inline float Wrap(float t)
{
    return t - std::floor(t);
}

// A new array when the array is missing or of another length (true), else the one there is kept.
template <class T>
bool Fit(Mirel::ScriptRuntime::Ref<Mirel::ScriptRuntime::ManagedArray<T>>& array, int32_t length)
{
    if (!array.IsNull() && array->GetLength() == length)
        return false;
    array = Mirel::ScriptRuntime::ManagedArray<T>::New(length);
    return true;
}

// Keys at 0 and 1, both of the value.
Mirel::ScriptRuntime::Ref<MirelEngine::AnimationCurve> FlatCurve(float value);
} // namespace Kits::Splines

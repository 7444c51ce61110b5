#pragma once

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"

// The set-if-changed helpers every property setter of the canvas UI stores through: each writes
// the new value only when it differs from the stored one and says whether it did, so that the
// setter runs its follow-up (dirty marks, events, a refresh) only on a real change. Any thread;
// no state.
namespace MirelEngine::UI
{

// Value types and enumerations, by the type's own equality.
template <class T>
bool UISetValueIfChanged(T& stored, const T& value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// References: none over none is no change, and so is an engine-equal reference over a live one.
template <class T>
bool UISetReferenceIfChanged(Ref<T>& stored, const Ref<T>& value)
{
    if (stored.IsNull() && value.IsNull())
        return false;
    if (!stored.IsNull() && stored.GetObject() == value.GetObject())
        return false;
    stored = value;
    return true;
}

// Colours compare channel by channel exactly, not with the tolerant colour equality.
inline bool UISetColorIfChanged(Color& stored, const Color& value)
{
    if (stored.r == value.r && stored.g == value.g && stored.b == value.b && stored.a == value.a)
        return false;
    stored = value;
    return true;
}

} // namespace MirelEngine::UI

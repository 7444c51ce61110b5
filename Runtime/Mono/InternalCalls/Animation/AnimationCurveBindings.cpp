/*
 * Lets scripts work on a native AnimationCurve through the pointer kept in their managed object.
 * Calls that read or edit a curve resolve that pointer with Curve, or with CurveAndKey when a key
 * index must be checked too, and then forward to the curve. Single keys cross as BindingKeyframe
 * and are converted field by field, while whole arrays are copied as raw 16-byte records. Init has
 * to come first, because it creates the curve and hands it to the holder; Cleanup ends that
 * ownership.
 */
#include "Runtime/Mono/InternalCalls/Animation/AnimationCurveBindings.h"

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A managed Keyframe: time, value, inSlope, outSlope.
static_assert(sizeof(Keyframe) == 16, "scripts pass keys in their plain float layout");
constexpr int kManagedKeyframeSize = int(sizeof(Keyframe));
using Mirel::ScriptRuntime::BindingKeyframe;
// Both structs describe the record that scripts pass, so their fields must stay in the same
// places. A reordering on one side would exchange values, such as a slope for a time.
MIREL_BINDING_SAME_FIELD(Keyframe, time, BindingKeyframe, time);
MIREL_BINDING_SAME_FIELD(Keyframe, value, BindingKeyframe, value);
MIREL_BINDING_SAME_FIELD(Keyframe, inSlope, BindingKeyframe, inSlope);
MIREL_BINDING_SAME_FIELD(Keyframe, outSlope, BindingKeyframe, outSlope);

Keyframe FromBinding(const BindingKeyframe& key)
{
    Keyframe result;
    result.time = key.time;
    result.value = key.value;
    result.inSlope = key.inSlope;
    result.outSlope = key.outSlope;
    return result;
}

// Raises when the holder has no curve, so callers use the result without a null check.
AnimationCurve* Curve(ManagedObject* self)
{
    return GetPointerHolderNative<AnimationCurve>(&self, kPointerHolderReleasedMessage);
}

// A negative index is refused before the curve is looked at, an index past the keys after.
AnimationCurve* CurveAndKey(ManagedObject* self, int32_t index, const char* callName)
{
    // Because this test comes first, index -1 raises IndexOutOfRangeException even when the curve
    // is already released.
    if (index < 0)
        RaiseIndexOutOfRangeException("%s", callName);
    AnimationCurve* curve = Curve(self);
    // With three keys, index 2 passes and 3 raises; with no keys, 0 raises as well.
    if (index >= curve->GetKeyCount())
        RaiseIndexOutOfRangeException("%s", callName);
    return curve;
}

// The slopes are not tested, so a key with an infinite slope passes.
bool IsValidKey(const Keyframe& key)
{
    return std::isfinite(key.time) && std::isfinite(key.value);
}

// Replaces all keys of the curve. Times 2, NaN, 0, 1 end up as 0, 1, 2.
void SetKeysFromScripting(AnimationCurve& curve, ScriptingArray* keys)
{
    const int32_t count = GetScriptingArrayLength(keys);
    // The clamp matters because a negative count turned into size_t would ask for an enormous
    // vector; the loop below skips such a count by itself.
    std::vector<Keyframe> copied(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&copied[size_t(i)], ScriptingArrayElementPtr(keys, i, kManagedKeyframeSize), sizeof(Keyframe));
    // Must precede the sort: a NaN time compares false with everything, which breaks the ordering
    // std::sort requires.
    std::erase_if(copied, [](const Keyframe& key) { return !IsValidKey(key); });
    // Keys of equal time are all kept, but std::sort promises no order among them.
    std::sort(copied.begin(), copied.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.Assign(copied.data(), copied.data() + copied.size());
    // The caches belong to the previous keys, so they are reset once the new ones are in place.
    curve.ResetCaches();
}

void AnimationCurve_Init(ManagedObject* self, ScriptingArray* keys)
{
    AnimationCurve* curve = MIREL_NEW(AnimationCurve, kMemAnimation);
    // From here the holder owns the curve, so Cleanup can release it even if reading the keys
    // raises. Null keys leave the curve as constructed.
    AdoptPointerHolderNative<AnimationCurve, kMemAnimation>(self, curve);
    if (keys != nullptr)
        SetKeysFromScripting(*curve, keys);
}

// Called from the managed finaliser. The field is cleared, so a call that still reaches the
// curve raises "GetRef" instead of touching freed memory.
void AnimationCurve_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<AnimationCurve>(self, kMemAnimation);
}

float AnimationCurve_Evaluate(ManagedObject* self, float time)
{
    return Curve(self)->Evaluate(time);
}

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(ManagedObject* self, const BindingKeyframe* key)
{
    return Curve(self)->AddKey(FromBinding(*key));
}

// Returns the curve's answer rather than the given index, since a new time can change the key's
// place in the time order.
int32_t AnimationCurve_INTERNAL_CALL_MoveKey(ManagedObject* self, int32_t index, const BindingKeyframe* key)
{
    return CurveAndKey(self, index, "MoveKey")->MoveKey(index, FromBinding(*key));
}

void AnimationCurve_RemoveKey(ManagedObject* self, int32_t index)
{
    // The range is half open: index 2 removes [2, 3), a single key.
    CurveAndKey(self, index, "RemoveKey")->RemoveKeys(index, index + 1);
}

int32_t AnimationCurve_get_length(ManagedObject* self)
{
    return Curve(self)->GetKeyCount();
}

void AnimationCurve_INTERNAL_CALL_GetKey_Internal(ManagedObject* self, int32_t index, BindingKeyframe* result)
{
    const Keyframe& key = CurveAndKey(self, index, "GetKey")->GetKey(index);
    *result = BindingKeyframe{key.time, key.value, key.inSlope, key.outSlope};
}

// Builds a new array on each call, so scripts that change its elements do not change the curve.
ScriptingArray* AnimationCurve_GetKeys(ManagedObject* self)
{
    const AnimationCurve* curve = Curve(self);
    const int32_t count = curve->GetKeyCount();
    ScriptingArray* array = ScriptingArrayNew(GetCommonScriptingClasses().keyframe, kManagedKeyframeSize, count);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementPtr(array, i, kManagedKeyframeSize), &curve->GetKey(i), sizeof(Keyframe));
    return array;
}
} // namespace

void RegisterAnimationCurveBindings()
{
    RegisterInternalCall("MirelEngine.AnimationCurve::Init", &AnimationCurve_Init);
    RegisterInternalCall("MirelEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup);
    RegisterInternalCall("MirelEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate);
    RegisterInternalCall("MirelEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
                         &AnimationCurve_INTERNAL_CALL_AddKey_Internal);
    RegisterInternalCall("MirelEngine.AnimationCurve::INTERNAL_CALL_MoveKey", &AnimationCurve_INTERNAL_CALL_MoveKey);
    RegisterInternalCall("MirelEngine.AnimationCurve::RemoveKey", &AnimationCurve_RemoveKey);
    RegisterInternalCall("MirelEngine.AnimationCurve::get_length", &AnimationCurve_get_length);
    RegisterInternalCall("MirelEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal",
                         &AnimationCurve_INTERNAL_CALL_GetKey_Internal);
    RegisterInternalCall("MirelEngine.AnimationCurve::GetKeys", &AnimationCurve_GetKeys);
}

/*
 * Carries the scripts' tween calls to the tween registry and its answers back. The functions keep
 * no state of their own: tweens, sequences and settings live behind the Mirel::Tween functions,
 * and a script refers to a tween or sequence by its id alone. On the way in, ids, vectors, colours
 * and enumerations are converted to the registry's types; on the way out, results become an id, a
 * count capped to 32 bits, or 0 or 1. A script starts a tween, adjusts it through the id it got
 * back, and sees it move only when one of the step calls runs.
 */
#include "Runtime/Mono/InternalCalls/Tween/TweenBindings.h"

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/Tween/TweenRegistry.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <cstdint>
#include <limits>

namespace
{
using Mirel::ScriptRuntime::BindingColor;
using Mirel::ScriptRuntime::BindingVector3;
namespace Tween = Mirel::Tween;

// Caps the count at the largest int32_t, so a script never sees a negative number of tweens:
// 3000000000 gives 2147483647, where a bare cast would give -1294967296.
int32_t CountToScript(size_t count)
{
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(count < kMax ? count : kMax);
}

// Scripts hold ids as 32-bit signed values: the same bits both ways.
int32_t IdToScript(Tween::TweenId id)
{
    // An id with its top bit set shows as negative in scripts, 0x80000001 as -2147483647, and
    // IdFromScript restores it. Script code therefore can't take a negative id for a failure.
    return static_cast<int32_t>(id);
}
Tween::TweenId IdFromScript(int32_t id)
{
    return static_cast<Tween::TweenId>(id);
}

// A null pointer becomes a default TweenVector instead of being dereferenced. For a real vector
// only three of the four components are given, as GetValue later reads only x, y and z.
Tween::TweenVector FromBinding(const BindingVector3* value)
{
    return value == nullptr ? Tween::TweenVector{} : Tween::TweenVector{value->x, value->y, value->z};
}

void TweenKit_Init(int32_t recyclable, int32_t safeMode, int32_t logBehaviour)
{
    Tween::KitSettings settings;
    // Booleans arrive as 32-bit integers, and whatever is not zero counts as true.
    settings.recyclable = recyclable != 0;
    settings.safeMode = safeMode != 0;
    // A value outside the enumeration logs as the kit does by default.
    settings.logBehaviour = logBehaviour >= 0 && logBehaviour <= static_cast<int32_t>(Tween::LogBehaviour::ErrorsOnly)
                                ? static_cast<Tween::LogBehaviour>(logBehaviour)
                                : Tween::LogBehaviour::Default;
    Tween::InitTweenKit(settings);
}

int32_t TweenKit_get_safeMode()
{
    return Tween::GetKitSettings().safeMode ? 1 : 0;
}

int32_t TweenKit_Clear()
{
    return CountToScript(Tween::ClearTweens());
}

int32_t TweenKit_get_liveCount()
{
    return CountToScript(Tween::GetLiveTweenCount());
}

int32_t TweenKit_INTERNAL_Start(const BindingVector3* start, const BindingVector3* end, float duration)
{
    return IdToScript(Tween::StartVectorTween(FromBinding(start), FromBinding(end), duration));
}

// Overload for colours: r, g, b and a travel as x, y, z and w, so colours and vectors share
// StartVectorTween. INTERNAL_GetColor undoes the mapping in the same order; the two must change
// together.
Tween::TweenVector FromBinding(const BindingColor* value)
{
    return value == nullptr ? Tween::TweenVector{} : Tween::TweenVector{value->r, value->g, value->b, value->a};
}

int32_t TweenKit_INTERNAL_StartColor(const BindingColor* start, const BindingColor* end, float duration)
{
    return IdToScript(Tween::StartVectorTween(FromBinding(start), FromBinding(end), duration));
}

int32_t TweenKit_INTERNAL_GetColor(int32_t id, BindingColor* value)
{
    Tween::TweenVector current;
    // The pointer is tested first, so a null target returns 0 without asking the registry. When 0
    // is returned, the caller's colour is left as it was.
    if (value == nullptr || !Tween::GetTweenValue(IdFromScript(id), current))
        return 0;
    *value = BindingColor{current.x, current.y, current.z, current.w};
    return 1;
}

void TweenKit_Step(float seconds)
{
    // Passes a single time. StepFrame reaches the same registry function with two, so running both
    // in one frame advances the tweens twice.
    Tween::StepTweens(seconds);
}

int32_t TweenKit_INTERNAL_GetValue(int32_t id, BindingVector3* value)
{
    Tween::TweenVector current;
    // Follows the same rule as INTERNAL_GetColor, but drops w: reading a colour tween through this
    // call yields its r, g and b only.
    if (value == nullptr || !Tween::GetTweenValue(IdFromScript(id), current))
        return 0;
    *value = BindingVector3{current.x, current.y, current.z};
    return 1;
}

int32_t TweenKit_IsAlive(int32_t id)
{
    // The registry's bool is written out as 1 or 0, the form in which the calls below also report
    // whether the registry accepted a change.
    return Tween::IsTweenAlive(IdFromScript(id)) ? 1 : 0;
}

int32_t TweenKit_Kill(int32_t id)
{
    return Tween::KillTween(IdFromScript(id)) ? 1 : 0;
}

int32_t TweenKit_SetRelative(int32_t id, int32_t relative)
{
    return Tween::SetTweenRelative(IdFromScript(id), relative != 0) ? 1 : 0;
}

int32_t TweenKit_SetLoops(int32_t id, int32_t loops, int32_t loopType)
{
    // Only the number of Yoyo is compared, so no unknown value is ever cast into the enumeration.
    // The loop count itself is passed on unchanged.
    const Tween::LoopType type =
        loopType == static_cast<int32_t>(Tween::LoopType::Yoyo) ? Tween::LoopType::Yoyo : Tween::LoopType::Restart;
    return Tween::SetTweenLoops(IdFromScript(id), loops, type) ? 1 : 0;
}
int32_t TweenKit_SetEase(int32_t id, int32_t ease)
{
    // A number outside the enumeration plays straight (Platform/Tween).
    return Tween::SetTweenEase(IdFromScript(id), static_cast<Tween::Ease>(ease)) ? 1 : 0;
}

int32_t TweenKit_SetDelay(int32_t id, float delay)
{
    return Tween::SetTweenDelay(IdFromScript(id), delay) ? 1 : 0;
}

int32_t TweenKit_SetFrom(int32_t id, int32_t from, int32_t relative)
{
    const Tween::TweenId tween = IdFromScript(id);
    // Relative is set first, and a refusal ends the call before the from setting is touched. The
    // flag is written even when false, so SetFrom(id, true, false) after SetRelative(id, true)
    // hands the registry false for relative.
    if (!Tween::SetTweenRelative(tween, relative != 0))
        return 0;
    return Tween::SetTweenFrom(tween, from != 0) ? 1 : 0;
}

int32_t TweenKit_SetIndependentUpdate(int32_t id, int32_t independent)
{
    return Tween::SetTweenIndependentUpdate(IdFromScript(id), independent != 0) ? 1 : 0;
}

int32_t TweenKit_IsComplete(int32_t id)
{
    return Tween::IsTweenComplete(IdFromScript(id)) ? 1 : 0;
}

int32_t TweenKit_StartSequence()
{
    // Sequence ids go through the same conversion as tween ids and have the same type, so calls
    // that take an id can't tell by type which of the two they were given.
    return IdToScript(Tween::StartSequence());
}

int32_t TweenKit_Append(int32_t sequence, int32_t tween)
{
    // The sequence comes first and the tween second, here as in Join and Insert; both are plain
    // int32_t, so swapping them would compile without complaint.
    return Tween::AppendToSequence(IdFromScript(sequence), IdFromScript(tween)) ? 1 : 0;
}

int32_t TweenKit_Join(int32_t sequence, int32_t tween)
{
    return Tween::JoinToSequence(IdFromScript(sequence), IdFromScript(tween)) ? 1 : 0;
}

int32_t TweenKit_Insert(int32_t sequence, float at, int32_t tween)
{
    return Tween::InsertInSequence(IdFromScript(sequence), at, IdFromScript(tween)) ? 1 : 0;
}

int32_t TweenKit_HasPlayed(int32_t id)
{
    return Tween::HasTweenPlayed(IdFromScript(id)) ? 1 : 0;
}

int32_t TweenKit_INTERNAL_SetStart(int32_t id, const BindingVector3* start)
{
    // A null start isn't refused: it becomes the default vector and replaces the start. The result
    // tells only whether the registry accepted the id and value.
    return Tween::SetTweenStart(IdFromScript(id), FromBinding(start)) ? 1 : 0;
}

void TweenKit_StepFrame(float seconds, float unscaledSeconds)
{
    // Both times go down in one call, so the registry can choose per tween which of them applies.
    Tween::StepTweens(seconds, unscaledSeconds);
}
} // namespace

void RegisterTweenBindings()
{
    // The names are bound as plain text: a managed method that is renamed has to be renamed here
    // too, or its call is no longer found.
    RegisterInternalCall("MirelTween.TweenKit::Init", &TweenKit_Init);
    RegisterInternalCall("MirelTween.TweenKit::get_safeMode", &TweenKit_get_safeMode);
    RegisterInternalCall("MirelTween.TweenKit::Clear", &TweenKit_Clear);
    RegisterInternalCall("MirelTween.TweenKit::get_liveCount", &TweenKit_get_liveCount);
    RegisterInternalCall("MirelTween.TweenKit::INTERNAL_Start", &TweenKit_INTERNAL_Start);
    RegisterInternalCall("MirelTween.TweenKit::INTERNAL_StartColor", &TweenKit_INTERNAL_StartColor);
    RegisterInternalCall("MirelTween.TweenKit::INTERNAL_GetColor", &TweenKit_INTERNAL_GetColor);
    RegisterInternalCall("MirelTween.TweenKit::Step", &TweenKit_Step);
    RegisterInternalCall("MirelTween.TweenKit::INTERNAL_GetValue", &TweenKit_INTERNAL_GetValue);
    RegisterInternalCall("MirelTween.TweenKit::IsAlive", &TweenKit_IsAlive);
    RegisterInternalCall("MirelTween.TweenKit::Kill", &TweenKit_Kill);
    RegisterInternalCall("MirelTween.TweenKit::SetRelative", &TweenKit_SetRelative);
    RegisterInternalCall("MirelTween.TweenKit::SetLoops", &TweenKit_SetLoops);
    RegisterInternalCall("MirelTween.TweenKit::SetEase", &TweenKit_SetEase);
    RegisterInternalCall("MirelTween.TweenKit::SetDelay", &TweenKit_SetDelay);
    RegisterInternalCall("MirelTween.TweenKit::SetFrom", &TweenKit_SetFrom);
    RegisterInternalCall("MirelTween.TweenKit::SetIndependentUpdate", &TweenKit_SetIndependentUpdate);
    RegisterInternalCall("MirelTween.TweenKit::IsComplete", &TweenKit_IsComplete);
    RegisterInternalCall("MirelTween.TweenKit::StartSequence", &TweenKit_StartSequence);
    RegisterInternalCall("MirelTween.TweenKit::Append", &TweenKit_Append);
    RegisterInternalCall("MirelTween.TweenKit::Join", &TweenKit_Join);
    RegisterInternalCall("MirelTween.TweenKit::Insert", &TweenKit_Insert);
    RegisterInternalCall("MirelTween.TweenKit::HasPlayed", &TweenKit_HasPlayed);
    RegisterInternalCall("MirelTween.TweenKit::INTERNAL_SetStart", &TweenKit_INTERNAL_SetStart);
    RegisterInternalCall("MirelTween.TweenKit::StepFrame", &TweenKit_StepFrame);
}

#pragma once

#include <cstdint>

// The state an animator layer plays as it crosses an internal call by reference
// ("MirelEngine.AnimatorStateInfo&"): its name, path and full path hashes, normalised time, length,
// speed, speed multiplier, tag hash and loop flag. Layout only, spelt the same by the script API's
// call site and the engine's native (see BindingValueTypes.h).
namespace Mirel::ScriptRuntime
{
namespace BindingLayouts
{
struct BindingAnimatorStateInfo
{
    int32_t name, path, fullPath;
    float normalizedTime, length, speed, speedMultiplier;
    int32_t tag, loop;
};
static_assert(sizeof(BindingAnimatorStateInfo) == 36);
} // namespace BindingLayouts

using BindingLayouts::BindingAnimatorStateInfo;
} // namespace Mirel::ScriptRuntime

#pragma once

#include <cstdint>

// The animator's value records as they cross an internal call by value: layout only. Both the
// engine's native and the script API's call site spell the call with these, so that the
// internal-call table finds one function type on both sides.
namespace Mirel::ScriptRuntime
{
namespace BindingLayouts
{

// The state an animator layer plays ("MirelEngine.Animator::GetCurrentAnimatorStateInfo"): nine
// four-byte fields.
struct BindingAnimatorStateInfo
{
    int32_t nameHash, pathHash, fullPathHash;
    float normalizedTime, length, speed, speedMultiplier;
    int32_t tagHash, loop;
};

} // namespace BindingLayouts

using BindingLayouts::BindingAnimatorStateInfo;

} // namespace Mirel::ScriptRuntime

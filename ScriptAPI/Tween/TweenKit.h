#pragma once

#include "ScriptAPI/Core/BoundMember.h"

#include <cstdint>

// MirelTween.TweenKit: the scripts' side of the tween kit. What stands here so far is the clear that
// a restart of the game runs, and the count of live tweens. Every member is one internal call.
// Main thread.
namespace MirelTween
{
using Mirel::ScriptRuntime::Ref;

class TweenKit : public System::Object
{
    MIREL_CLASS(TweenKit, System::Object, "MirelTween", "TweenKit")

public:
    // Kills every live tween and resets the kit's defaults; answers how many were killed.
    static int32_t Clear() { return s_Clear(); }
    static int32_t get_liveCount() { return s_GetLiveCount(); }
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_liveCount)

    MIREL_BOUND_MEMBER(s_Clear, int32_t(), "MirelTween.TweenKit::Clear()");
    MIREL_BOUND_MEMBER(s_GetLiveCount, int32_t(), "MirelTween.TweenKit::get_liveCount()");
};

} // namespace MirelTween

#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Tween/TweenKit.h"

// A decoration of the level screens that bobs and turns on a looping tween sequence: up its local y
// to 2 while turning to 135 degrees about z, then down to 0.2, drifting along its local x to 4 over
// the whole pass; four passes, each running the last one back. Built at start. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SequenceDecoration : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SequenceDecoration, MirelEngine::MonoBehaviour, "Game", "SequenceDecoration")

    static constexpr float kStepSeconds = 1.0f;
    static constexpr float kRise = 2.0f;
    static constexpr float kFall = 0.2f;
    static constexpr float kTurn = 135.0f;
    static constexpr float kDrift = 4.0f;
    static constexpr int32_t kLoops = 4;

    void Start() { BuildSequence(); }
    // Starts the sequence on the object's transform and answers it.
    Ref<MirelTween::Tweener> BuildSequence();
    MIREL_METHOD(BuildSequence)
};

} // namespace Game

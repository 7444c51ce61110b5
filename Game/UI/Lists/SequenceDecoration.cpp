/*
 * Builds one two-second pass: the turn joins the rise, the fall follows, and the drift is inserted
 * at 0 to span both. Four alternating passes take 8 seconds and end where they began.
 */
#include "Game/UI/Lists/SequenceDecoration.h"

namespace Game
{
namespace ME = MirelEngine;
namespace MT = MirelTween;

Ref<MT::Tweener> SequenceDecoration::BuildSequence()
{
    Ref<ME::Transform> own = get_transform();
    Ref<MT::Tweener> sequence = MT::TweenKit::Sequence();
    sequence->Append(MT::TweenKit::LocalMoveY(own, kRise, kStepSeconds))
        ->Join(MT::TweenKit::Rotate(own, ME::Vector3{0.0f, 0.0f, kTurn}, kStepSeconds))
        ->Append(MT::TweenKit::LocalMoveY(own, kFall, kStepSeconds))
        ->Insert(0.0f, MT::TweenKit::LocalMoveX(own, kDrift, 2.0f * kStepSeconds))
        ->SetLoops(kLoops, MT::LoopType::Yoyo);
    return sequence;
}

} // namespace Game

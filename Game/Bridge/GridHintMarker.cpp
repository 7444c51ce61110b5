/*
 * Starts two endless back-and-forth tweens with the same offset and duration, one on each
 * transform.
 */
#include "Game/Bridge/GridHintMarker.h"

#include "ScriptAPI/Tween/TweenKit.h"

namespace Game
{
namespace MT = MirelTween;
namespace ME = MirelEngine;

void GridHintMarker::Start()
{
    MT::TweenKit::Init(false, true, MT::LogBehaviour::ErrorsOnly);
    // Relative: a target starting at (4, 0, 0) swings to (2, 2, 0) and back.
    MT::TweenKit::Move(target, Offset(), kDuration)->SetRelative(true)->SetLoops(-1, MT::LoopType::Yoyo);

    // The lambdas outlive this call, so they hold a Ref and read secondTarget afresh each time.
    Ref<GridHintMarker> self(this);
    Ref<MT::Vector3Getter> getter(
        MT::Vector3Getter::FromLambda([self]() { return self->secondTarget->get_position(); }));
    Ref<MT::Vector3Setter> setter(
        MT::Vector3Setter::FromLambda([self](ME::Vector3 value) { self->secondTarget->set_position(value); }));
    MT::TweenKit::To(getter, setter, Offset(), kDuration)->SetRelative(true)->SetLoops(-1, MT::LoopType::Yoyo);
}

} // namespace Game

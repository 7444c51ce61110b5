/*
 * Starts tweens in a native registry and copies their values onto script objects. A start call
 * such as Move reads the present value first, registers start and end, and lets Track wrap the
 * returned id in a Tweener and add it to the shared applied list; the caller then fills in kind
 * and target. Settings go to the registry by id, while the callback and the placement flags stay
 * on the Tweener. ApplyFrame walks the list after the registry has stepped, has Apply write each
 * value, and drops entries that are dead, lost their target or raised.
 */
#include "ScriptAPI/Tween/TweenKit.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>

namespace MirelTween
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::BindingOf;
using SR::BindingColor;
using SR::BindingVector3;

// --- Tweener ----------------------------------------------------------------------------------

Ref<Tweener> Tweener::SetRelative(bool relative)
{
    // The order in a chain matters: From(true) followed by SetRelative(false) leaves the registry
    // as From set it.
    if (!isFrom && kind != kBlendableColour)
        TweenKit::SetTweenRelative(id, relative);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::SetLoops(int32_t loops, LoopType type)
{
    TweenKit::SetTweenLoops(id, loops, type);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::SetEase(Ease ease)
{
    TweenKit::SetTweenEase(id, ease);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::SetDelay(float delay)
{
    TweenKit::SetTweenDelay(id, delay);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::From(bool isRelative)
{
    if (kind == kBlendableColour || !TweenKit::IsTweenActive(id))
        return Ref<Tweener>(this);
    // With start x 1 and end x 3, a relative call runs from 4 back to 1, a plain one from 3 back
    // to 1. The registry must be switched before Apply reads the value, or the old start would be
    // shown. On a setter tween Apply calls the setter right here, so what it raises reaches the
    // caller of From.
    TweenKit::SetTweenFrom(id, isRelative);
    isFrom = true;
    // The far end shows at once, not one frame later.
    Apply();
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::SetUpdate(bool isIndependentUpdate)
{
    TweenKit::SetTweenIndependentUpdate(id, isIndependentUpdate);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::OnComplete(Ref<TweenCallback> action)
{
    // The last callback given wins, and null removes it. One set after completionCalled is true is
    // not called.
    onComplete = action;
    return Ref<Tweener>(this);
}

bool Tweener::IsActive()
{
    return TweenKit::IsTweenActive(id);
}

void Tweener::Kill()
{
    // Only the registry entry goes here; the Tweener stays in the applied list until the next
    // ApplyFrame finds its id inactive.
    TweenKit::KillTween(id);
}

Ref<Tweener> Tweener::Placed(Ref<Tweener> tween, bool placed)
{
    // A refused tween keeps inSequence false, so it goes on applying itself and calling its own
    // callback. The answer is this sequence, not the placed tween, so that further Append or Join
    // calls chain on the sequence.
    if (placed)
        tween->inSequence = true;
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::Append(Ref<Tweener> tween)
{
    // Checked before tween->id is read. The registry places the tween first, and its answer
    // decides whether Placed marks it.
    if (tween.IsNull())
        SR::ThrowArgumentNullParameter("t");
    return Placed(tween, TweenKit::s_Append(id, tween->id) != 0);
}

Ref<Tweener> Tweener::Join(Ref<Tweener> tween)
{
    if (tween.IsNull())
        SR::ThrowArgumentNullParameter("t");
    return Placed(tween, TweenKit::s_Join(id, tween->id) != 0);
}

Ref<Tweener> Tweener::Insert(float atPosition, Ref<Tweener> tween)
{
    if (tween.IsNull())
        SR::ThrowArgumentNullParameter("t");
    return Placed(tween, TweenKit::s_Insert(id, atPosition, tween->id) != 0);
}

namespace
{
float& Coordinate(ME::Vector3& value, int32_t axis)
{
    // Answers a reference into the caller's vector, so it serves for reading and writing. Any axis
    // other than 0 or 1 means z.
    return axis == 0 ? value.x : axis == 1 ? value.y : value.z;
}
} // namespace

ME::Vector3 Tweener::ReadTarget()
{
    // Must give the same layout as the start calls: a one-axis tween keeps its coordinate in x
    // whatever the axis, so y = 2 is read as (2, 0, 0).
    if (kind == kPositionAxis || kind == kLocalPositionAxis)
    {
        ME::Vector3 position = kind == kPositionAxis ? target->get_position() : target->get_localPosition();
        return ME::Vector3{Coordinate(position, axis), 0.0f, 0.0f};
    }
    if (kind == kRotation)
        return target->get_rotation().QuaternionGetEulerAngles();
    if (kind == kAnchoredPosition)
    {
        const ME::Vector2 anchored = Ref<ME::RectTransform>::FromObject(target.GetObject())->get_anchoredPosition();
        return ME::Vector3{anchored.x, anchored.y, 0.0f};
    }
    return target->get_position();
}

bool Tweener::Apply()
{
    // Answering true keeps the sequence listed; ApplyFrame removes it once its id is inactive.
    if (kind == kSequence)
        return true;
    // A placed tween starts from where its target is when the sequence first reaches it, and
    // leaves the target alone until then.
    if (inSequence && !startRead && kind != kSetter && kind != kBlendableColour)
    {
        // Not reached yet: the target stays untouched, and the tween stays listed as long as its
        // id is active.
        if (TweenKit::s_HasPlayed(id) == 0)
            return TweenKit::IsTweenActive(id);
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
            return false;
        const ME::Vector3 start = ReadTarget();
        // Handed over before s_GetValue below, so that the value applied in this same call already
        // runs from the new start.
        TweenKit::s_SetStart(id, BindingOf<BindingVector3>(start));
        startRead = true;
    }
    if (kind == kBlendableColour)
    {
        // The change since the value last applied, so that applying twice between two steps adds
        // nothing the second time.
        BindingColor value{};
        if (TweenKit::s_GetColour(id, &value) == 0 || !ME::EngineObjectIsAlive(Ref<ME::Object>(graphic.Get())))
            return false;
        // If red was last applied at 0.3 and the tween now stands at 0.5, 0.2 is added to whatever
        // red the graphic has now, including what other tweens added.
        const ME::Color present = graphic->get_color();
        graphic->set_color(ME::Color{present.r + value.r - appliedColour.r, present.g + value.g - appliedColour.g,
                                     present.b + value.b - appliedColour.b, present.a + value.a - appliedColour.a});
        appliedColour = ME::Color{value.r, value.g, value.b, value.a};
        return true;
    }
    BindingVector3 value{};
    if (TweenKit::s_GetValue(id, &value) == 0)
        return false;
    const ME::Vector3 position{value.x, value.y, value.z};
    if (inSequence)
    {
        if (startRead && position.x == appliedValue.x && position.y == appliedValue.y && position.z == appliedValue.z)
            return true;
        appliedValue = position;
    }
    if (kind == kSetter)
    {
        setter->Invoke(position);
        return true;
    }
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
        return false;
    if (kind == kRotation)
        target->set_rotation(ME::QuaternionEulerVector(position));
    else if (kind == kAnchoredPosition)
    {
        // Rounding touches only what is written; the registry's value keeps its fraction.
        // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        ME::Vector2 anchored{position.x, position.y};
        if (snapping)
            anchored = ME::Vector2{std::round(anchored.x), std::round(anchored.y)};
        Ref<ME::RectTransform>::FromObject(target.GetObject())->set_anchoredPosition(anchored);
    }
    else if (kind == kPositionAxis || kind == kLocalPositionAxis)
    {
        // Read back at each step, so that the other coordinates keep what others gave them.
        const bool local = kind == kLocalPositionAxis;
        ME::Vector3 present = local ? target->get_localPosition() : target->get_position();
        Coordinate(present, axis) = position.x;
        if (local)
            target->set_localPosition(present);
        else
            target->set_position(present);
    }
    else
        target->set_position(position);
    return true;
}

// --- TweenRunner ------------------------------------------------------------------------------

void TweenRunner::LateUpdate()
{
    // Applies without stepping, since the player loop has already stepped the registry this frame;
    // UpdateFrame here would advance the tweens twice.
    TweenKit::ApplyFrame();
}

// --- TweenKit ---------------------------------------------------------------------------------

int32_t TweenKit::Clear()
{
    // Tweener objects that scripts still hold keep their old ids. The runner is left in place for
    // the next tween.
    const int32_t killed = s_Clear();
    if (!applied.IsNull())
        applied->Clear();
    return killed;
}

Ref<Tweener> TweenKit::Track(int32_t id)
{
    EnsureRunner();
    if (applied.IsNull())
        applied = SR::New<TweenerList>();
    // A new Tweener has kind kPosition, which is why Move sets only the target while the other
    // start calls set the kind too.
    Ref<Tweener> tweener = SR::New<Tweener>();
    tweener->id = id;
    applied->Add(tweener);
    return tweener;
}

Ref<Tweener> TweenKit::Start(ME::Vector3 start, ME::Vector3 end, float duration)
{
    return Track(s_Start(BindingOf<BindingVector3>(start), BindingOf<BindingVector3>(end), duration));
}

Ref<Tweener> TweenKit::Move(Ref<ME::Transform> target, ME::Vector3 endValue, float duration)
{
    // The start is read now, as the managed null check raises for a missing target.
    Ref<Tweener> tweener = Start(target->get_position(), endValue, duration);
    tweener->target = target;
    return tweener;
}

Ref<Tweener> TweenKit::Rotate(Ref<ME::Transform> target, ME::Vector3 endValue, float duration)
{
    Ref<Tweener> tweener = Start(target->get_rotation().QuaternionGetEulerAngles(), endValue, duration);
    tweener->target = target;
    tweener->kind = Tweener::kRotation;
    return tweener;
}

Ref<Tweener> TweenKit::MoveAxis(Ref<ME::Transform> target, int32_t axis, bool local, float endValue, float duration)
{
    // MoveY to 5 from (1, 2, 3) registers (2, 0, 0) to (5, 0, 0); at 3.5 Apply writes only y and
    // keeps the x and z it finds then.
    ME::Vector3 present = local ? target->get_localPosition() : target->get_position();
    Ref<Tweener> tweener =
        Start(ME::Vector3{Coordinate(present, axis), 0.0f, 0.0f}, ME::Vector3{endValue, 0.0f, 0.0f}, duration);
    tweener->target = target;
    tweener->kind = local ? Tweener::kLocalPositionAxis : Tweener::kPositionAxis;
    tweener->axis = axis;
    return tweener;
}

Ref<Tweener> TweenKit::AnchorPos(Ref<ME::RectTransform> target, ME::Vector2 endValue, float duration, bool snapping)
{
    const ME::Vector2 start = target->get_anchoredPosition();
    Ref<Tweener> tweener = Start(ME::Vector3{start.x, start.y, 0.0f}, ME::Vector3{endValue.x, endValue.y, 0.0f}, duration);
    tweener->target = Ref<ME::Transform>::FromObject(target.GetObject());
    tweener->kind = Tweener::kAnchoredPosition;
    tweener->snapping = snapping;
    return tweener;
}

Ref<Tweener> TweenKit::BlendableColor(Ref<ME::UI::Graphic> target, ME::Color endValue, float duration)
{
    // The tween runs over the difference from the present colour to the end; each step's change
    // is what gets added.
    const ME::Color present = target->get_color();
    const BindingColor zero{0.0f, 0.0f, 0.0f, 0.0f};
    // From red 0.2 to 1.0 the tween runs from 0 to 0.8, so appliedColour has to begin at zero as
    // well.
    const BindingColor difference{endValue.r - present.r, endValue.g - present.g, endValue.b - present.b,
                                  endValue.a - present.a};
    Ref<Tweener> tweener = Track(s_StartColour(&zero, &difference, duration));
    tweener->graphic = target;
    tweener->kind = Tweener::kBlendableColour;
    return tweener;
}

Ref<Tweener> TweenKit::Sequence()
{
    Ref<Tweener> sequence = Track(s_StartSequence());
    sequence->kind = Tweener::kSequence;
    return sequence;
}

Ref<Tweener> TweenKit::To(Ref<Vector3Getter> getter, Ref<Vector3Setter> setter, ME::Vector3 endValue, float duration)
{
    // Checked before the getter runs and before anything is registered, so a missing setter leaves
    // no tween behind.
    if (setter.IsNull())
        SR::ThrowArgumentNullParameter("setter");
    Ref<Tweener> tweener = Start(getter->Invoke(), endValue, duration);
    tweener->setter = setter;
    tweener->kind = Tweener::kSetter;
    return tweener;
}

void TweenKit::EnsureRunner()
{
    // Runs for each tween started, so a runner that was destroyed is replaced at the next start.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(runner.Get())))
        return;
    Ref<ME::GameObject> host =
        SR::New<ME::GameObject>(Ref<System::String>(System::String::New(TweenRunner::kObjectName)));
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
    runner = host->AddComponent<TweenRunner>();
}

void TweenKit::UpdateFrame(float seconds, float unscaledSeconds)
{
    // Stepping comes first, so that the values applied are those of this step.
    s_StepFrame(seconds, unscaledSeconds);
    ApplyFrame();
}

void TweenKit::ApplyFrame()
{
    if (applied.IsNull())
        return;
    // Walked by index against the count read each time: a setter may start or kill tweens.
    for (int32_t i = 0; i < applied->Count();)
    {
        Ref<Tweener> tweener = (*applied)[i];
        if (!IsTweenActive(tweener->id))
        {
            // The index stays: after B is removed from A, B, C at 1, C stands at 1 and is looked
            // at next.
            applied->RemoveAt(i);
            continue;
        }
        bool live = false;
        try
        {
            live = tweener->Apply();
        }
        catch (const SR::ManagedException&)
        {
            // Only a setter raises here.
            s_Kill(tweener->id);
            // Removed before the rethrow, so the next frame does not meet it again. Outside safe
            // mode the throw ends the walk, and the tweens after this one wait for the next
            // ApplyFrame.
            applied->RemoveAt(i);
            if (!get_safeMode())
                throw;
            continue;
        }
        if (!live)
        {
            s_Kill(tweener->id);
            applied->RemoveAt(i);
            // Unlike a raising setter, a lost target does not end the walk: the error is logged
            // and the next tween follows.
            if (!get_safeMode())
                ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kTargetGone)));
            continue;
        }
        if (!tweener->inSequence && !tweener->completionCalled && !tweener->onComplete.IsNull() &&
            s_IsComplete(tweener->id) != 0)
        {
            // Marked first: a callback that updates the kit again does not call back twice.
            tweener->completionCalled = true;
            try
            {
                // Runs after Apply, so the callback sees the final value in place. If it raises,
                // the tween is not killed, and the mark set above keeps the callback from running
                // again.
                tweener->onComplete->Invoke();
            }
            catch (const SR::ManagedException&)
            {
                if (!get_safeMode())
                    throw;
            }
        }
        ++i;
    }
}

} // namespace MirelTween

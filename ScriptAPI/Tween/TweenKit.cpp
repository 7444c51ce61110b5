#include "ScriptAPI/Tween/TweenKit.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

namespace MirelTween
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::BindingOf;
using SR::BindingVector3;

// --- Tweener ----------------------------------------------------------------------------------

Ref<Tweener> Tweener::SetRelative(bool relative)
{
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
    TweenKit::SetTweenFrom(id, isRelative);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::SetUpdate(bool isIndependentUpdate)
{
    TweenKit::SetTweenIndependentUpdate(id, isIndependentUpdate);
    return Ref<Tweener>(this);
}

Ref<Tweener> Tweener::OnComplete(Ref<TweenCallback> action)
{
    onComplete = action;
    return Ref<Tweener>(this);
}

bool Tweener::IsActive()
{
    return TweenKit::IsTweenActive(id);
}

void Tweener::Kill()
{
    TweenKit::KillTween(id);
}

// --- TweenRunner ------------------------------------------------------------------------------

void TweenRunner::Update()
{
    TweenKit::UpdateFrame(ME::Time::get_deltaTime(), ME::Time::get_unscaledDeltaTime());
}

// --- TweenKit ---------------------------------------------------------------------------------

int32_t TweenKit::Clear()
{
    const int32_t killed = s_Clear();
    if (!applied.IsNull())
        applied->Clear();
    return killed;
}

Ref<Tweener> TweenKit::Start(ME::Vector3 start, ME::Vector3 end, float duration)
{
    EnsureRunner();
    if (applied.IsNull())
        applied = SR::New<TweenerList>();
    Ref<Tweener> tweener = SR::New<Tweener>();
    tweener->id = s_Start(BindingOf<BindingVector3>(start), BindingOf<BindingVector3>(end), duration);
    applied->Add(tweener);
    return tweener;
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
    tweener->rotates = true;
    return tweener;
}

Ref<Tweener> TweenKit::To(Ref<Vector3Getter> getter, Ref<Vector3Setter> setter, ME::Vector3 endValue, float duration)
{
    if (setter.IsNull())
        SR::ThrowArgumentNullParameter("setter");
    Ref<Tweener> tweener = Start(getter->Invoke(), endValue, duration);
    tweener->setter = setter;
    return tweener;
}

void TweenKit::EnsureRunner()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(runner.Get())))
        return;
    Ref<ME::GameObject> host =
        SR::New<ME::GameObject>(Ref<System::String>(System::String::New(TweenRunner::kObjectName)));
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
    runner = host->AddComponent<TweenRunner>();
}

void TweenKit::UpdateFrame(float seconds, float unscaledSeconds)
{
    s_StepFrame(seconds, unscaledSeconds);
    if (applied.IsNull())
        return;
    // Walked by index against the count read each time: a setter may start or kill tweens.
    for (int32_t i = 0; i < applied->Count();)
    {
        Ref<Tweener> tweener = (*applied)[i];
        BindingVector3 value{};
        if (s_GetValue(tweener->id, &value) == 0)
        {
            applied->RemoveAt(i);
            continue;
        }
        const ME::Vector3 position{value.x, value.y, value.z};
        if (!tweener->setter.IsNull())
        {
            try
            {
                tweener->setter->Invoke(position);
            }
            catch (const SR::ManagedException&)
            {
                s_Kill(tweener->id);
                applied->RemoveAt(i);
                if (!get_safeMode())
                    throw;
                continue;
            }
        }
        else if (ME::EngineObjectIsAlive(Ref<ME::Object>(tweener->target.Get())))
        {
            if (tweener->rotates)
                tweener->target->set_rotation(ME::QuaternionEulerVector(position));
            else
                tweener->target->set_position(position);
        }
        else
        {
            s_Kill(tweener->id);
            applied->RemoveAt(i);
            if (!get_safeMode())
                ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kTargetGone)));
            continue;
        }
        if (!tweener->completionCalled && !tweener->onComplete.IsNull() && s_IsComplete(tweener->id) != 0)
        {
            // Marked first: a callback that updates the kit again does not call back twice.
            tweener->completionCalled = true;
            try
            {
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

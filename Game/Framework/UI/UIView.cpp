/*
 * Turns visibility requests into activation of the child objects, with a count of running tweens
 * deciding when a change is complete. SetVisible activates the content, whose animations register
 * as they are enabled, and then plays them. Each reports back through BeginRunning and EndRunning,
 * and the end that brings the count to zero finishes the change. During an animated hide, shown is
 * already false while contentActive is still true.
 */
#include "Game/Framework/UI/UIView.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

// --- UIView ---

UIView::UIView() : InjectableBehaviour()
{
    animations = SR::New<AnimationList>();
}

Ref<DependencySet> UIView::DeclareDependencies()
{
    // Set to true first so that the next call does not return early: the children are deactivated
    // whatever state they were in.
    contentActive = true;
    SetContentActive(false);
    return Empty();
}

void UIView::OnDisableEx()
{
    visible = OptionalBool::None();
    SetContentActive(false);
    // SetContentActive returns early when the content is already inactive, so the count is cleared
    // here as well.
    runningAnimations = 0;
    InjectableBehaviour::OnDisableEx();
}

void UIView::SetVisible(OptionalBool value)
{
    if (Ref<UIView>(this) == nullptr)
        return;
    // Only a change between two known states animates: never the first request, never "no value".
    const bool animate = visible.hasValue && value.hasValue;
    const bool changed = !(value == visible);
    if (changed)
        visible = value;
    // With invertVisibility set, false shows the view and true hides it; no value hides it either
    // way.
    const bool show = value.hasValue && value.value != invertVisibility;
    if (show == shown)
    {
        if (changed)
            NotifyChanged();
        return;
    }
    shown = show;
    if (show)
    {
        // Raised only around the activation, so that animations registering during it learn that
        // Play follows and do not skip to their rest state.
        animatingIn = animate;
        SetContentActive(true);
        animatingIn = false;
        if (animate)
            PlayAnimations(true);
        if (runningAnimations <= 0)
            OnVisibilityChanged();
    }
    else
    {
        if (animate)
            PlayAnimations(false);
        // Otherwise the content stays active until the last running animation ends.
        if (runningAnimations <= 0)
        {
            SetContentActive(false);
            OnVisibilityChanged();
        }
    }
    NotifyChanged();
}

void UIView::PlayAnimations(bool show)
{
    for (int32_t i = 0; i < animations->Count(); ++i)
        if (Ref<UIViewAnimation> animation = (*animations)[i]; !animation.IsNull())
            animation->Play(show);
}

void UIView::SetContentActive(bool active)
{
    if (active == contentActive)
        return;
    // Stored before the loop: disabling a child can end a running animation, which may call back
    // into this method, and that call must find the state already changed.
    contentActive = active;
    shown = active;
    Ref<MirelEngine::Transform> root = get_transform();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        Ref<MirelEngine::Transform> child = root->GetChild(i);
        if (child == nullptr)
            continue;
        Ref<MirelEngine::GameObject> content = child->get_gameObject();
        if (content->get_activeSelf() != active)
            content->SetActive(active);
    }
    if (!active)
        runningAnimations = 0;
}

bool UIView::AddAnimation(Ref<UIViewAnimation> animation)
{
    animations->Add(animation);
    return animatingIn;
}

void UIView::RemoveAnimation(Ref<UIViewAnimation> animation)
{
    for (int32_t i = 0; i < animations->Count(); ++i)
        if ((*animations)[i].GetObject() == animation.GetObject())
        {
            animations->RemoveAt(i);
            return;
        }
}

void UIView::AnimationStarted()
{
    if (IsEnableStepDone())
        ++runningAnimations;
}

void UIView::AnimationFinished()
{
    if (!IsEnableStepDone())
        return;
    // With two running, the first end leaves 1 and returns; the second reaches 0 and completes the
    // show or hide.
    if (--runningAnimations != 0)
        return;
    if (!shown)
        SetContentActive(false);
    OnVisibilityChanged();
    NotifyChanged();
}

// --- UIViewAnimation ---

Ref<DependencySet> UIViewAnimation::DeclareDependencies()
{
    Ref<System::String> name = viewName;
    // An empty name is treated like a null one.
    if (!name.IsNull() && name->GetLength() == 0)
        name = nullptr;
    return Combine2(Empty(), Inject<UIView>(Ref<InjectableBehaviour>(this), view, name));
}

void UIViewAnimation::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (view.IsNull())
        SR::ThrowNullReference();
    if (!view->AddAnimation(Ref<UIViewAnimation>(this)))
        SkipToShown();
    showCompletedFlag = true;
    hideCompletedFlag = false;
}

void UIViewAnimation::OnDisableEx()
{
    Stop();
    EndRunning();
    if (view.IsNull())
        SR::ThrowNullReference();
    view->RemoveAnimation(Ref<UIViewAnimation>(this));
    InjectableBehaviour::OnDisableEx();
}

void UIViewAnimation::OnDestroyEx()
{
    InjectableBehaviour::OnDestroyEx();
    if (running)
    {
        Stop();
        EndRunning();
    }
    if (!view.IsNull())
        view->RemoveAnimation(Ref<UIViewAnimation>(this));
}

void UIViewAnimation::BeginRunning()
{
    if (running)
        return;
    running = true;
    view->AnimationStarted();
}

void UIViewAnimation::EndRunning()
{
    if (!running)
        return;
    // Cleared before the view is told, because the last end of a hide deactivates the content and
    // so disables this animation, which calls EndRunning again; that second call must return
    // without counting.
    running = false;
    view->AnimationFinished();
}

void UIViewAnimation::OnShowComplete()
{
    // The view is told first, so handlers of the event run after it has counted this end.
    EndRunning();
    showCompletedFlag = true;
    ShowCompleted.Raise();
}

void UIViewAnimation::OnHideComplete()
{
    EndRunning();
    hideCompletedFlag = true;
    HideCompleted.Raise();
}

void UIViewAnimation::RaiseStarted()
{
    Started.Raise();
}

} // namespace Tarnwell

#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Persistence/SavedBool.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

// The base of the game's views: a behaviour on the root object of a piece of canvas UI that owns
// the visibility of its content, the direct children of its transform, which it activates and
// deactivates as a whole. Visibility is asked for as an optional bool: a value that differs from
// invertVisibility shows the view, the other value or none hides it. The first request only sets
// the state; a later change between two known states plays the view's animations, components
// inside the content that register with the view while they are enabled, and a hide keeps the
// content active until every running animation has reported its end. Every change of the asked
// visibility or of the shown state is told to the view's change listeners, so behaviours that
// depend on the view refresh. The declaration starts every view hidden; subclasses combine their
// own dependencies with it. The framework's views derive from it, so the framework registers it.
// Main thread only.
namespace Tarnwell
{
class UIViewAnimation;

class UIView : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIView, InjectableBehaviour, "Tarnwell", "UIView")
    UIView();

    using AnimationList = System::Collections::Generic::List<Ref<UIViewAnimation>>;

    MIREL_FIELD_F(bool, invertVisibility, Mirel::ScriptRuntime::kFieldPublic) = false;
    // Set only while an animated show activates the content; read by animations as they register.
    MIREL_FIELD_F(bool, animatingIn, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<AnimationList>, animations, Mirel::ScriptRuntime::kFieldPrivate);
    // Registered animations whose tween runs.
    MIREL_FIELD_F(int32_t, runningAnimations, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, contentActive, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(OptionalBool, visible, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, shown, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The last asked visibility and the shown state, without side effects.
    OptionalBool get_Visible() { return visible; }
    void set_Visible(OptionalBool value) { visible = value; }
    bool get_IsShown() { return shown; }
    void set_IsShown(bool value) { shown = value; }
    bool get_IsAnimating() { return runningAnimations > 0; }
    MIREL_METHOD(get_Visible)
    MIREL_METHOD(set_Visible)
    MIREL_METHOD(get_IsShown)
    MIREL_METHOD(set_IsShown)
    MIREL_METHOD(get_IsAnimating)

    // Marks the view initialised: its content starts deactivated, and the view waits for its
    // first SetVisible.
    Ref<DependencySet> DeclareDependencies() override;
    // Forgets the asked visibility, deactivates the content and its running count, then the base;
    // the next SetVisible is therefore never animated.
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)

    // Called after a show or hide has completed.
    virtual void OnVisibilityChanged() {}
    MIREL_METHOD(OnVisibilityChanged)

    // The one way to change the visibility. Does nothing on a destroyed view.
    void SetVisible(OptionalBool value);
    // Activates or deactivates the direct children; the child count is read again on every pass,
    // since activating a child may run code that changes the hierarchy.
    void SetContentActive(bool active);
    MIREL_METHOD(SetVisible)
    MIREL_METHOD(SetContentActive)

    // An animation's registration: answers whether the activation that enables it is animated.
    bool AddAnimation(Ref<UIViewAnimation> animation);
    void RemoveAnimation(Ref<UIViewAnimation> animation);
    // An animation's tween started or ended; the last end completes a show or hide.
    void AnimationStarted();
    void AnimationFinished();
    MIREL_METHOD(AddAnimation)
    MIREL_METHOD(RemoveAnimation)
    MIREL_METHOD(AnimationStarted)
    MIREL_METHOD(AnimationFinished)

private:
    // Calls Play on every registered animation in list order, the count read again each time.
    void PlayAnimations(bool show);
};

using ViewEvent = Mirel::ScriptRuntime::Event<void()>;
using ViewEventHandler = Mirel::ScriptRuntime::Delegate<void()>;

// An animation of an element of a view's content, played when the view shows or hides. It finds
// its view (by type, and by viewName when that is set) as a required dependency, registers with it
// while enabled, and tells it when its tween starts and ends, so that the view keeps its content
// active until the end. The base finishes at once; subclasses animate. Main thread only.
class UIViewAnimation : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIViewAnimation, InjectableBehaviour, "Tarnwell", "UIViewAnimation")
    UIViewAnimation() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, viewName);
    MIREL_FIELD_F(Ref<UIView>, view, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ViewEvent, ShowCompleted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ViewEvent, HideCompleted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ViewEvent, Started, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, showCompletedFlag, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, hideCompletedFlag, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, running, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_showCompletedFlag() { return showCompletedFlag; }
    void set_showCompletedFlag(bool value) { showCompletedFlag = value; }
    bool get_hideCompletedFlag() { return hideCompletedFlag; }
    void set_hideCompletedFlag(bool value) { hideCompletedFlag = value; }
    bool get_running() { return running; }
    void set_running(bool value) { running = value; }
    MIREL_METHOD(get_showCompletedFlag)
    MIREL_METHOD(set_showCompletedFlag)
    MIREL_METHOD(get_hideCompletedFlag)
    MIREL_METHOD(set_hideCompletedFlag)
    MIREL_METHOD(get_running)
    MIREL_METHOD(set_running)

    // Puts the element into its shown rest state without animating.
    virtual void SkipToShown() {}
    // Starts the show (true) or hide (false) animation; the base only ends the running state, so
    // an animation that does not override it finishes at once.
    virtual void Play(bool /*show*/) { EndRunning(); }
    // Aborts the animation.
    virtual void Stop() {}
    MIREL_METHOD(SkipToShown)
    MIREL_METHOD(Play)
    MIREL_METHOD(Stop)

    Ref<DependencySet> DeclareDependencies() override;
    // Registers with the view; an activation that is not animated puts the element at rest.
    void OnEnableEx() override;
    // Stops, ends the running state and leaves the view.
    void OnDisableEx() override;
    // A destroyed animation counts as ended, so that its view does not wait for it.
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)

    void BeginRunning();
    void EndRunning();
    void OnShowComplete();
    void OnHideComplete();
    void RaiseStarted();
    void ClearShowCompleted() { ShowCompleted.m_Handlers = nullptr; }
    MIREL_METHOD(BeginRunning)
    MIREL_METHOD(EndRunning)
    MIREL_METHOD(OnShowComplete)
    MIREL_METHOD(OnHideComplete)
    MIREL_METHOD(RaiseStarted)
    MIREL_METHOD(ClearShowCompleted)

    void add_ShowCompleted(Ref<ViewEventHandler> handler) { ShowCompleted += handler.Get(); }
    void remove_ShowCompleted(Ref<ViewEventHandler> handler) { ShowCompleted -= handler.Get(); }
    void add_HideCompleted(Ref<ViewEventHandler> handler) { HideCompleted += handler.Get(); }
    void remove_HideCompleted(Ref<ViewEventHandler> handler) { HideCompleted -= handler.Get(); }
    void add_Started(Ref<ViewEventHandler> handler) { Started += handler.Get(); }
    void remove_Started(Ref<ViewEventHandler> handler) { Started -= handler.Get(); }
    MIREL_METHOD(add_ShowCompleted)
    MIREL_METHOD(remove_ShowCompleted)
    MIREL_METHOD(add_HideCompleted)
    MIREL_METHOD(remove_HideCompleted)
    MIREL_METHOD(add_Started)
    MIREL_METHOD(remove_Started)
};

// Behaviours of the view family without behaviour of their own, found by type: a flag base whose
// only subclass sets its flag, and two markers.
class UIViewFlag : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIViewFlag, MirelEngine::MonoBehaviour, "Tarnwell", "UIViewFlag")
    UIViewFlag() {}
    MIREL_FIELD(bool, flag) = false;
};

class UIViewFlagSet final : public UIViewFlag
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIViewFlagSet, UIViewFlag, "Tarnwell", "UIViewFlagSet")
    UIViewFlagSet() { flag = true; }
};

class UIViewMarker final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIViewMarker, InjectableBehaviour, "Tarnwell", "UIViewMarker")
    UIViewMarker() : InjectableBehaviour() {}
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class UIViewTag final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIViewTag, MirelEngine::MonoBehaviour, "Tarnwell", "UIViewTag")
    UIViewTag() {}
};

} // namespace Tarnwell

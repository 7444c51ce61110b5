/*
 * Moves and fades view elements with tweens that start from a rest state recorded while
 * dependencies are declared, so declaration has to run before the first Play. Play puts the
 * element on its starting value, builds the tween, stores it in the animation's own field and
 * hooks a completion callback to it. Stop kills that stored tween and then lets the base finish.
 * The directional slide also waits for its injected settings and screen scale before its distances
 * are final.
 */
#include "Game/UI/Fading/ViewAnimations.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace MT = MirelTween;
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;

namespace
{
// Takes the field by reference so that it is cleared as well; a second Stop then finds null and
// does nothing.
void KillTween(Ref<MT::Tweener>& tween)
{
    if (tween.IsNull())
        return;
    tween->Kill();
    tween = nullptr;
}

// A missing rect transform throws here, during declaration, instead of surfacing at the first
// Play.
Ref<ME::RectTransform> OwnRectTransform(ME::Component& component)
{
    Ref<ME::RectTransform> rect = component.GetComponent<ME::RectTransform>();
    if (rect.IsNull())
        SR::ThrowNullReference();
    return rect;
}
} // namespace

// --- AnchoredSlideAnimation ---

Ref<DependencySet> AnchoredSlideAnimation::DeclareDependencies()
{
    rectTransform = OwnRectTransform(*this);
    // Read once, before any slide has moved the element. Play puts the element back here, so a
    // position set by other code later is overwritten.
    restPosition = rectTransform->get_anchoredPosition();
    return UIViewAnimation::DeclareDependencies();
}

void AnchoredSlideAnimation::Play(bool show)
{
    if (running)
        return;
    showCompletedFlag = false;
    // Both directions are relative to the current position, so the element has to be at rest
    // first. With rest (10, 50) and offset (0, -200), a hide ends at (10, -150); a second hide
    // started from there would end at (10, -350).
    rectTransform->set_anchoredPosition(restPosition);
    Ref<AnchoredSlideAnimation> self(this);
    tween = MT::TweenKit::AnchorPos(rectTransform, offset, duration, false);
    if (show)
        tween->From(true)->SetDelay(delay)->OnComplete(
            MT::TweenCallback::Bind<&AnchoredSlideAnimation::OnShowComplete>(self));
    else
        tween->SetDelay(delay)
            ->OnComplete(MT::TweenCallback::Bind<&AnchoredSlideAnimation::OnHideComplete>(self))
            ->SetRelative(true);
    if (ignoreTimeScale)
        tween->SetUpdate(true);
    BeginRunning();
}

void AnchoredSlideAnimation::Stop()
{
    KillTween(tween);
    UIViewAnimation::Stop();
}

// --- DirectionalSlideAnimation ---

Ref<System::Collections::IEnumerator> DirectionalSlideAnimation::Declare(Ref<DirectionalSlideAnimation> self)
{
    // The parameter is a counted reference held in the coroutine's frame, so the component stays
    // referenced while the coroutine is suspended at the yield.
    self->rectTransform = OwnRectTransform(*self);
    self->restPosition = self->rectTransform->get_anchoredPosition();
    Ref<InjectableBehaviour> requester(self.Get());
    co_yield InjectableBehaviour::Combine3(self->UIViewAnimation::DeclareDependencies(),
                                           InjectableBehaviour::Inject<SlideDirections>(requester, self->directions),
                                           InjectableBehaviour::Inject<ScreenSizeUiScale>(requester, self->screenScale));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(self->screenScale.Get())))
    {
        // A scale not measured yet (no screen) is 0; the distances then stay as configured rather
        // than shrinking the slide to nothing.
        const float scale = self->screenScale->get_Scale();
        // NaN already fails the first comparison; isfinite stops an infinite scale, which would
        // make the distances infinite.
        if (scale > 0.0f && std::isfinite(scale))
        {
            // The configured distances are overwritten, so OffsetFor reads scaled values: 1000 at
            // a scale of 1.5 becomes 1500.
            self->distanceX *= scale;
            self->distanceY *= scale;
        }
    }
}

Ref<DependencySet> DirectionalSlideAnimation::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = Declare(Ref<DirectionalSlideAnimation>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

// The position of the matching name selects the offset, so both name tables must keep the order of
// this array. With distanceX at 1500, "Left" is the second hide name and gives (-1500, 0).
ME::Vector2 DirectionalSlideAnimation::OffsetFor(Ref<System::String> direction, const char* const (&names)[4]) const
{
    const ME::Vector2 offsets[4] = {{distanceX, 0.0f}, {-distanceX, 0.0f}, {0.0f, distanceY}, {0.0f, -distanceY}};
    for (int i = 0; i < 4; ++i)
        if (System::String::Equals(direction, Ref<System::String>(System::String::New(names[i]))))
            return offsets[i];
    // With a zero offset Play still builds its tween, so the completion callback stays in use
    // although nothing moves.
    return ME::Vector2{0.0f, 0.0f};
}

void DirectionalSlideAnimation::Play(bool show)
{
    if (running)
        return;
    showCompletedFlag = false;
    rectTransform->set_anchoredPosition(restPosition);
    // Checked before the tween is created, so missing settings throw without leaving a tween
    // behind.
    if (directions.IsNull())
        SR::ThrowNullReference();
    const ME::Vector2 slide = show ? OffsetFor(directions->showDirection, SlideDirections::kShowDirections)
                                   : OffsetFor(directions->hideDirection, SlideDirections::kHideDirections);
    Ref<DirectionalSlideAnimation> self(this);
    tween = MT::TweenKit::AnchorPos(rectTransform, slide, duration, false);
    if (show)
        tween->From(true)
            ->SetEase(static_cast<MT::Ease>(showEase))
            ->SetDelay(delay)
            ->OnComplete(MT::TweenCallback::Bind<&DirectionalSlideAnimation::OnShowComplete>(self));
    else
        tween->SetDelay(delay)
            ->OnComplete(MT::TweenCallback::Bind<&DirectionalSlideAnimation::OnHideComplete>(self))
            ->SetEase(static_cast<MT::Ease>(hideEase))
            ->SetRelative(true);
    BeginRunning();
    // Raised last, when the tween is stored and BeginRunning has been called.
    RaiseStarted();
}

void DirectionalSlideAnimation::Stop()
{
    KillTween(tween);
    UIViewAnimation::Stop();
}

// --- ColourFadeAnimation ---

Ref<DependencySet> ColourFadeAnimation::DeclareDependencies()
{
    graphic = GetComponent<ME::UI::Graphic>();
    if (graphic.IsNull())
        SR::ThrowNullReference();
    shownColour = graphic->get_color();
    // Only alpha differs between the two colours, so the hue holds during the fade: (1, 0.5, 0,
    // 0.8) becomes (1, 0.5, 0, 0).
    hiddenColour = ME::Color{shownColour.r, shownColour.g, shownColour.b, 0.0f};
    return UIViewAnimation::DeclareDependencies();
}

void ColourFadeAnimation::Play(bool show)
{
    if (running)
        return;
    Ref<ColourFadeAnimation> self(this);
    graphic->set_color(show ? hiddenColour : shownColour);
    // Kept in a field because the completion callback takes no argument and has to know which end
    // this fade was heading for.
    fadeTarget = show ? shownColour : hiddenColour;
    tween = MT::TweenKit::BlendableColor(graphic, fadeTarget, duration);
    tween->SetDelay(delay)
        ->SetEase(MT::Ease::InOutQuad)
        ->OnComplete(MT::TweenCallback::Bind<&ColourFadeAnimation::OnFadeComplete>(self))
        ->SetRelative(true);
    // The view waits for the fade-in only.
    if (show)
        BeginRunning();
}

void ColourFadeAnimation::OnFadeComplete()
{
    // The graphic may have been destroyed during the fade; the colour is then skipped, but
    // EndRunning is still called.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(graphic.Get())))
        graphic->set_color(fadeTarget);
    EndRunning();
}

void ColourFadeAnimation::Stop()
{
    KillTween(tween);
    UIViewAnimation::Stop();
}

} // namespace Game

#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "ScriptAPI/UI/Graphic.h"

// The view animations of the game's screens, each on an element of a view's content: a slide of
// the element's anchored position by a fixed offset, a slide in and out along one of four screen
// directions scaled to the screen size, and a fade of a UI graphic's colour. Each Play starts from
// the element's rest state; a Play while the animation runs is ignored, in either direction.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A show brings the element from rest + offset back to rest; a hide moves it from rest to
// rest + offset.
class AnchoredSlideAnimation : public Tarnwell::UIViewAnimation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnchoredSlideAnimation, Tarnwell::UIViewAnimation, "Game", "AnchoredSlideAnimation")
    AnchoredSlideAnimation() : UIViewAnimation() {}

    MIREL_FIELD(float, duration) = 0.2f;
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD(bool, ignoreTimeScale) = false;
    MIREL_FIELD_F(Ref<MirelTween::Tweener>, tween, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::RectTransform>, rectTransform, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector2, restPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, offset) = MirelEngine::Vector2{0.0f, 0.0f};

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SkipToShown() override { UIViewAnimation::SkipToShown(); }
    void Play(bool show) override;
    void Stop() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SkipToShown)
    MIREL_METHOD(Play)
    MIREL_METHOD(Stop)
};

// The show and hide directions of a directional slide, by name: a show comes in from
// kShowDirections' right, left, top or bottom, a hide goes out by kHideDirections' right, left, up
// or down. Any other text does not move.
class SlideDirections : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SlideDirections, Tarnwell::InjectableBehaviour, "Game", "SlideDirections")
    SlideDirections() : InjectableBehaviour() {}

    // In the order of the offsets: (+x, 0), (-x, 0), (0, +y), (0, -y).
    static constexpr const char* kShowDirections[4] = {"FromRight", "FromLeft", "FromTop", "FromBottom"};
    static constexpr const char* kHideDirections[4] = {"Right", "Left", "Up", "Down"};

    MIREL_FIELD(Ref<System::String>, showDirection);
    MIREL_FIELD(Ref<System::String>, hideDirection);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A slide by the screen-scaled distance along the direction the settings name.
class DirectionalSlideAnimation : public Tarnwell::UIViewAnimation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DirectionalSlideAnimation, Tarnwell::UIViewAnimation, "Game",
                                    "DirectionalSlideAnimation")
    DirectionalSlideAnimation() : UIViewAnimation() {}

    MIREL_FIELD(float, duration) = 0.2f;
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD_F(Ref<MirelTween::Tweener>, tween, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::RectTransform>, rectTransform, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector2, restPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(Ref<SlideDirections>, directions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ScreenSizeUiScale>, screenScale, Mirel::ScriptRuntime::kFieldPrivate);
    // Canvas units before the screen's scale.
    MIREL_FIELD(float, distanceX) = 1000.0f;
    MIREL_FIELD(float, distanceY) = 1000.0f;
    MIREL_FIELD(int32_t, showEase) = static_cast<int32_t>(MirelTween::Ease::InQuad);
    MIREL_FIELD(int32_t, hideEase) = static_cast<int32_t>(MirelTween::Ease::OutQuad);

    // Two steps: the rest position, then, once the settings and the scale are injected, the
    // distances scaled by the screen's factor.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SkipToShown() override { UIViewAnimation::SkipToShown(); }
    void Play(bool show) override;
    void Stop() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SkipToShown)
    MIREL_METHOD(Play)
    MIREL_METHOD(Stop)

    // The offset a direction name stands for: the first of the four names gives (+distanceX, 0),
    // the second (-distanceX, 0), the third (0, +distanceY), the fourth (0, -distanceY).
    MirelEngine::Vector2 OffsetFor(Ref<System::String> direction, const char* const (&names)[4]) const;
    static Ref<System::Collections::IEnumerator> Declare(Ref<DirectionalSlideAnimation> self);
};

// A fade of the graphic between its colour at declaration and the same colour transparent. The
// view waits for the fade-in only: a hide fade is seen while another animation keeps the content
// active.
class ColourFadeAnimation : public Tarnwell::UIViewAnimation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ColourFadeAnimation, Tarnwell::UIViewAnimation, "Game", "ColourFadeAnimation")
    ColourFadeAnimation() : UIViewAnimation() {}

    MIREL_FIELD(float, duration) = 0.2f;
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD_F(Ref<MirelTween::Tweener>, tween, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Color, shownColour, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Color, hiddenColour, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Graphic>, graphic, Mirel::ScriptRuntime::kFieldPrivate);
    // The colour the running fade ends on.
    MIREL_FIELD_F(MirelEngine::Color, fadeTarget, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void SkipToShown() override { UIViewAnimation::SkipToShown(); }
    void Play(bool show) override;
    void Stop() override;
    // Puts the graphic exactly on the fade's target (the blended steps' float sums may end a
    // rounding off), then ends the running state.
    void OnFadeComplete();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SkipToShown)
    MIREL_METHOD(Play)
    MIREL_METHOD(Stop)
    MIREL_METHOD(OnFadeComplete)
};

} // namespace Game

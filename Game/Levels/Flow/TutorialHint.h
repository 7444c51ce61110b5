#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"

// The tutorial's hint overlay: the model the tutorial fills (where to point, how big, which
// arrow) and the view that draws it from its parts set up in the scene. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// What the hint shows; hidden until the tutorial shows it. Screen pixels; an outer size of (0, 0)
// means the inner size.
class TutorialHint : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialHint, Tarnwell::InjectableBehaviour, "Game", "TutorialHint")
    TutorialHint() : InjectableBehaviour() {}

    MIREL_FIELD(bool, visible) = false;
    MIREL_FIELD(MirelEngine::Vector2, position) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, size) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, outerSize) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(bool, sizedBlocker) = false;
    MIREL_FIELD(bool, hasTarget) = false;
    MIREL_FIELD(int32_t, arrowKind) = 0;
    MIREL_FIELD(bool, sizeInPixels) = false;

    bool get_Visible() { return visible; }
    void set_Visible(bool value) { visible = value; }
    MirelEngine::Vector2 get_Position() { return position; }
    void set_Position(MirelEngine::Vector2 value) { position = value; }
    MirelEngine::Vector2 get_Size() { return size; }
    void set_Size(MirelEngine::Vector2 value) { size = value; }
    MirelEngine::Vector2 get_OuterSize() { return outerSize; }
    void set_OuterSize(MirelEngine::Vector2 value) { outerSize = value; }
    bool get_SizedBlocker() { return sizedBlocker; }
    void set_SizedBlocker(bool value) { sizedBlocker = value; }
    bool get_HasTarget() { return hasTarget; }
    void set_HasTarget(bool value) { hasTarget = value; }
    int32_t get_ArrowKind() { return arrowKind; }
    void set_ArrowKind(int32_t value) { arrowKind = value; }
    bool get_SizeInPixels() { return sizeInPixels; }
    void set_SizeInPixels(bool value) { sizeInPixels = value; }
    MIREL_METHOD(get_Visible)
    MIREL_METHOD(set_Visible)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)
    MIREL_METHOD(get_Size)
    MIREL_METHOD(set_Size)
    MIREL_METHOD(get_OuterSize)
    MIREL_METHOD(set_OuterSize)
    MIREL_METHOD(get_SizedBlocker)
    MIREL_METHOD(set_SizedBlocker)
    MIREL_METHOD(get_HasTarget)
    MIREL_METHOD(set_HasTarget)
    MIREL_METHOD(get_ArrowKind)
    MIREL_METHOD(set_ArrowKind)
    MIREL_METHOD(get_SizeInPixels)
    MIREL_METHOD(set_SizeInPixels)

    // Stores everything, shows the hint and notifies.
    void Show(MirelEngine::Vector2 atPosition, MirelEngine::Vector2 withSize, MirelEngine::Vector2 withOuterSize,
              bool blocker, bool target, int32_t arrow, bool pixels);
    void Hide();
    MIREL_METHOD(Show)
    MIREL_METHOD(Hide)

    // Nothing to wait for; the hint starts hidden.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Draws the hint: hidden, every direct child of the view goes inactive; shown, the inner frame's
// edges are placed (and active again) and the outer frame's arrows placed around the view's
// origin, the blocker takes the inner size when the hint asks for a sized one, one arrow at most
// is on, and the view moves to the hint's screen position through the camera (without one to that
// point itself, as on an overlay canvas, whose units are pixels). Sizes are scaled by uiScale
// unless the hint's are pixels already.
class TutorialHintView : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialHintView, Tarnwell::InjectableBehaviour, "Game", "TutorialHintView")
    TutorialHintView() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<TutorialHint>, hint, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(float, uiScale) = 1.0f;
    MIREL_FIELD(Ref<MirelEngine::Camera>, camera);
    MIREL_FIELD(Ref<MirelEngine::RectTransform>, blocker);
    MIREL_FIELD(Ref<MirelEngine::Transform>, topEdge);
    MIREL_FIELD(Ref<MirelEngine::Transform>, bottomEdge);
    MIREL_FIELD(Ref<MirelEngine::Transform>, leftEdge);
    MIREL_FIELD(Ref<MirelEngine::Transform>, rightEdge);
    MIREL_FIELD(Ref<MirelEngine::Transform>, rightArrow);
    MIREL_FIELD(Ref<MirelEngine::Transform>, leftArrow);
    MIREL_FIELD(Ref<MirelEngine::Transform>, topArrow);
    MIREL_FIELD(Ref<MirelEngine::Transform>, bottomArrow);

    void Refresh();
    MIREL_METHOD(Refresh)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override { Refresh(); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game

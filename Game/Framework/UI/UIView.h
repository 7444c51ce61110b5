#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Persistence/SavedBool.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

// The base of the game's views: a behaviour on the root object of a piece of canvas UI that owns
// the visibility of its content, the direct children of its transform, which it activates and
// deactivates as a whole. Visibility is asked for as an optional bool: a value that differs from
// invertVisibility shows the view, the other value or none hides it. Every change of the asked
// visibility or of the shown state is told to the view's change listeners, so behaviours that
// depend on the view refresh. The declaration starts every view hidden; subclasses combine their
// own dependencies with it. The framework's views derive from it, so the framework registers it.
// Main thread only.
namespace Tarnwell
{

class UIView : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UIView, InjectableBehaviour, "Tarnwell", "UIView")
    UIView() : InjectableBehaviour() {}

    MIREL_FIELD_F(bool, invertVisibility, Mirel::ScriptRuntime::kFieldPublic) = false;
    MIREL_FIELD_F(bool, contentActive, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(OptionalBool, visible, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, shown, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The last asked visibility, without side effects.
    OptionalBool get_Visible() { return visible; }
    bool get_IsShown() { return shown; }
    MIREL_METHOD(get_Visible)
    MIREL_METHOD(get_IsShown)

    // Marks the view initialised: its content starts deactivated, and the view waits for its
    // first SetVisible.
    Ref<DependencySet> DeclareDependencies() override
    {
        contentActive = true;
        SetContentActive(false);
        return Empty();
    }
    MIREL_METHOD(DeclareDependencies)

    // Forgets the asked visibility and deactivates the content, then the base.
    void OnDisableEx() override
    {
        visible = OptionalBool::None();
        SetContentActive(false);
        InjectableBehaviour::OnDisableEx();
    }
    MIREL_METHOD(OnDisableEx)

    // Called after a show or hide has completed.
    virtual void OnVisibilityChanged() {}
    MIREL_METHOD(OnVisibilityChanged)

    // The one way to change the visibility. Does nothing on a destroyed view.
    void SetVisible(OptionalBool value)
    {
        if (Ref<UIView>(this) == nullptr)
            return;
        const bool changed = !(value == visible);
        if (changed)
            visible = value;
        const bool show = value.hasValue && value.value != invertVisibility;
        if (show == shown)
        {
            if (changed)
                NotifyChanged();
            return;
        }
        SetContentActive(show);
        OnVisibilityChanged();
        NotifyChanged();
    }
    MIREL_METHOD(SetVisible)

    // Activates or deactivates the direct children; the child count is read again on every pass,
    // since activating a child may run code that changes the hierarchy.
    void SetContentActive(bool active)
    {
        if (active == contentActive)
            return;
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
    }
    MIREL_METHOD(SetContentActive)
};

} // namespace Tarnwell

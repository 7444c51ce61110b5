/*
 * Turns pointer, selection and property changes into one visible state per control, and finds the
 * neighbour that a move goes to. The event handlers set an input flag and call
 * EvaluateAndApplyState, which derives the stored state and passes it through ApplyCurrentState to
 * ApplyStateTransition, where the transition kind picks tint, sprite or trigger. Property setters
 * enter at ApplyCurrentState and so show the stored state again without deriving it anew. OnEnable
 * and OnDisable add and remove the control in one shared list, which the geometric search walks.
 */
#include "ScriptAPI/UI/Controls/Selectable.h"

#include "ScriptAPI/UI/EventSystem/EventSystem.h"

#include <limits>

namespace MirelEngine::UI
{
namespace
{
bool SameEngineObject(const Ref<MirelEngine::Object>& a, const Ref<MirelEngine::Object>& b)
{
    return EngineObjectEquals(a, b);
}

// Horizontal is 1 and Vertical is 2, so Automatic (3) passes for both bits: 3 & 2 = 2. Explicit
// (4) shares neither bit, and None has no bit at all.
bool HasModeBit(NavigationMode mode, int32_t bit)
{
    return (static_cast<int32_t>(mode) & bit) != 0;
}
} // namespace

// --- Records ---

StateColors StateColors::get_defaultColors()
{
    StateColors colors;
    colors.m_NormalColor = Color32ToColor(Color32Ctor(255, 255, 255, 255));
    colors.m_HighlightedColor = Color32ToColor(Color32Ctor(245, 245, 245, 255));
    colors.m_PressedColor = Color32ToColor(Color32Ctor(200, 200, 200, 255));
    colors.m_DisabledColor = Color32ToColor(Color32Ctor(200, 200, 200, 128));
    colors.m_ColorMultiplier = 1.0f;
    colors.m_FadeDuration = 0.1f;
    return colors;
}

// All six stored fields take part. A field added to the record must be added here too, or two
// records that differ only in it compare equal.
bool operator==(const StateColors& a, const StateColors& b)
{
    return a.m_NormalColor == b.m_NormalColor && a.m_HighlightedColor == b.m_HighlightedColor &&
           a.m_PressedColor == b.m_PressedColor && a.m_DisabledColor == b.m_DisabledColor &&
           a.m_ColorMultiplier == b.m_ColorMultiplier && a.m_FadeDuration == b.m_FadeDuration;
}

bool operator==(const SpriteState& a, const SpriteState& b)
{
    return SameEngineObject(a.m_HighlightedSprite, b.m_HighlightedSprite) &&
           SameEngineObject(a.m_PressedSprite, b.m_PressedSprite) &&
           SameEngineObject(a.m_DisabledSprite, b.m_DisabledSprite);
}

// The four neighbours are compared in every mode, so two Automatic records with different
// neighbours are unequal although the search ignores them.
bool operator==(const Navigation& a, const Navigation& b)
{
    return a.m_Mode == b.m_Mode && SameEngineObject(a.m_SelectOnUp, b.m_SelectOnUp) &&
           SameEngineObject(a.m_SelectOnDown, b.m_SelectOnDown) &&
           SameEngineObject(a.m_SelectOnLeft, b.m_SelectOnLeft) &&
           SameEngineObject(a.m_SelectOnRight, b.m_SelectOnRight);
}

AnimationTriggers::AnimationTriggers()
{
    m_NormalTrigger = System::String::New(kDefaultNormalTrigger);
    m_HighlightedTrigger = System::String::New(kDefaultHighlightedTrigger);
    m_PressedTrigger = System::String::New(kDefaultPressedTrigger);
    m_DisabledTrigger = System::String::New(kDefaultDisabledTrigger);
}

// --- Selectable ---

Selectable::Selectable()
{
    m_Colors = StateColors::get_defaultColors();
    m_AnimationTriggers = Mirel::ScriptRuntime::New<AnimationTriggers>();
    m_CanvasGroupScratch = CanvasGroupList::New();
}

Ref<Selectable::SelectableList> Selectable::get_allSelectables()
{
    // Created on first use, so OnEnable, OnDisable and the search can use the result without a
    // null check.
    if (s_AllSelectables.IsNull())
        s_AllSelectables = SelectableList::New();
    return s_AllSelectables;
}

void Selectable::set_navigation(Navigation value)
{
    if (UISetValueIfChanged(m_Navigation, value))
        OnPropertyChanged();
}

void Selectable::set_transition(TransitionKind value)
{
    if (UISetValueIfChanged(m_Transition, value))
        OnPropertyChanged();
}

// get_colors returns the record by value, so a caller that alters one colour has to write the
// whole record back here for it to show.
void Selectable::set_colors(StateColors value)
{
    if (UISetValueIfChanged(m_Colors, value))
        OnPropertyChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (UISetValueIfChanged(m_SpriteState, value))
        OnPropertyChanged();
}

// Renaming a trigger inside the existing AnimationTriggers object does not pass through here, so
// nothing is shown again until the next state change.
void Selectable::set_animationTriggers(Ref<AnimationTriggers> value)
{
    if (UISetReferenceIfChanged(m_AnimationTriggers, value))
        OnPropertyChanged();
}

void Selectable::set_targetGraphic(Ref<Graphic> value)
{
    if (UISetReferenceIfChanged(m_TargetGraphic, value))
        OnPropertyChanged();
}

void Selectable::set_interactable(bool value)
{
    if (!UISetValueIfChanged(m_Interactable, value))
        return;
    // A control that can no longer be used must not keep the selection (keyboard submits would
    // still reach it); turning interaction back on leaves the selection alone.
    Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    // m_Interactable already holds the new value here, so this tests for a control just switched
    // off. The selection is cleared only if this very object holds it.
    if (!m_Interactable && current && SameEngineObject(current->get_currentSelectedGameObject(), get_gameObject()))
        current->SetSelectedGameObject(nullptr);
    OnPropertyChanged();
}

Ref<Animator> Selectable::get_animator()
{
    return GetComponent<Animator>();
}

bool Selectable::IsInteractable()
{
    // The canvas group part is a cached result, refreshed by OnCanvasGroupChanged, so asking is
    // cheap and does not walk the parents.
    return m_CanvasGroupsAllowInteraction && m_Interactable;
}

bool Selectable::IsPressed()
{
    // Both flags are needed: a press dragged off the control stops being Pressed, and
    // IsHighlighted takes over for as long as the button is held.
    return IsActive() && m_PointerInside && m_PointerDown;
}

bool Selectable::IsPressed(Ref<EventSystems::EventDataBase> /*eventData*/)
{
    return IsPressed();
}

bool Selectable::IsHighlighted(Ref<EventSystems::EventDataBase> eventData)
{
    // Pressed excludes Highlighted, so the two are never true together.
    if (!IsActive() || IsPressed())
        return false;
    const bool selected = m_SelectedByEventSystem;
    Ref<PointerEventData> pointer = Mirel::ScriptRuntime::RefCast<PointerEventData>(eventData);
    // Without pointer data, as on a select or deselect event, there is no press object to compare,
    // so the flags alone decide.
    if (pointer.IsNull())
        return selected || m_PointerInside;
    Ref<GameObject> press = pointer->get_pointerPress();
    const bool pressedHere = SameEngineObject(press, get_gameObject());
    // Besides selection, three cases highlight: a press begun here and dragged outside, a pointer
    // inside whose press object is still this one after release, and a plain hover with no press.
    // A pointer that enters while dragging from another object has a press that is not this one,
    // and does not highlight.
    return selected || (m_PointerDown && !m_PointerInside && pressedHere) ||
           (!m_PointerDown && m_PointerInside && pressedHere) || (!m_PointerDown && m_PointerInside && !press);
}

void Selectable::Select()
{
    Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    // While the event system is in the middle of a selection the request is dropped, not queued.
    if (!current || current->get_alreadySelecting())
        return;
    current->SetSelectedGameObject(get_gameObject());
}

// --- Navigation ---

Ref<Selectable> Selectable::FindSelectableLeft()
{
    // Explicit is tested first because it has no direction bit and would otherwise fall through to
    // null. An unset neighbour gives null; there is no fallback to the search.
    if (m_Navigation.m_Mode == NavigationMode::Explicit)
        return m_Navigation.m_SelectOnLeft;
    // Left means the control's own left. Its rotation turns the local axis into the world
    // direction that the search expects.
    if (HasModeBit(m_Navigation.m_Mode, 1))
        return FindSelectableInDirection(get_transform()->get_rotation() * Vector3{-1.0f, 0.0f, 0.0f});
    return nullptr;
}

Ref<Selectable> Selectable::FindSelectableRight()
{
    if (m_Navigation.m_Mode == NavigationMode::Explicit)
        return m_Navigation.m_SelectOnRight;
    if (HasModeBit(m_Navigation.m_Mode, 1))
        return FindSelectableInDirection(get_transform()->get_rotation() * Vector3{1.0f, 0.0f, 0.0f});
    return nullptr;
}

Ref<Selectable> Selectable::FindSelectableUp()
{
    if (m_Navigation.m_Mode == NavigationMode::Explicit)
        return m_Navigation.m_SelectOnUp;
    if (HasModeBit(m_Navigation.m_Mode, 2))
        return FindSelectableInDirection(get_transform()->get_rotation() * Vector3{0.0f, 1.0f, 0.0f});
    return nullptr;
}

Ref<Selectable> Selectable::FindSelectableDown()
{
    if (m_Navigation.m_Mode == NavigationMode::Explicit)
        return m_Navigation.m_SelectOnDown;
    if (HasModeBit(m_Navigation.m_Mode, 2))
        return FindSelectableInDirection(get_transform()->get_rotation() * Vector3{0.0f, -1.0f, 0.0f});
    return nullptr;
}

Ref<Selectable> Selectable::FindSelectableInDirection(Vector3 dir)
{
    // The score below equals cos(angle) / distance only for a unit direction.
    dir = Vector3NormalizeStatic(dir);
    Ref<Transform> own = get_transform();
    // Back to local space to pick the edge point. For a control turned by 90 degrees, its own
    // right is world up, and the inverse rotation gives (1, 0) again, the right edge.
    const Vector3 localDir = Quaternion::Inverse(own->get_rotation()) * dir;
    const Vector3 origin = own->TransformPoint(
        PointOnRectEdge(Mirel::ScriptRuntime::RefCast<RectTransform>(own), Vector2{localDir.x, localDir.y}));
    Ref<Selectable> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<SelectableList> all = get_allSelectables();
    for (int32_t i = 0; i < all->Count(); ++i)
    {
        Ref<Selectable> candidate = (*all)[i];
        if (candidate.Get() == this || !candidate)
            continue;
        // Uses the candidate's virtual IsInteractable, so an override in a derived control counts.
        // Mode None also hides a control from the searches of others, not just from its own moves.
        if (!candidate->IsInteractable() || candidate->m_Navigation.m_Mode == NavigationMode::None)
            continue;
        Ref<Transform> transform = candidate->get_transform();
        Ref<RectTransform> rect = Mirel::ScriptRuntime::RefCast<RectTransform>(transform);
        // A candidate without a RectTransform is measured at its pivot, the local origin.
        Vector3 centre{0.0f, 0.0f, 0.0f};
        if (!rect.IsNull())
        {
            const Vector2 c = rect->get_rect().RectGetCenter();
            centre = Vector3{c.x, c.y, 0.0f};
        }
        const Vector3 v = transform->TransformPoint(centre) - origin;
        const float dot = Vector3Dot(dir, v);
        // Drops whatever lies behind or exactly sideways. It also drops a centre that coincides
        // with the origin, which keeps the division below from being 0 / 0.
        if (dot <= 0.0f)
            continue;
        // Near and straight ahead beat far or oblique. With dir (1, 0), a centre at (100, 0)
        // scores 100 / 10000 = 0.01; one at (50, 50) scores 50 / 5000 = 0.01 as well, so half the
        // forward distance makes up for 45 degrees off the axis.
        const float score = dot / Vector3SqrMagnitudeStatic(v);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Vector3 Selectable::PointOnRectEdge(Ref<RectTransform> rect, Vector2 dir)
{
    if (rect.IsNull())
        return Vector3{0.0f, 0.0f, 0.0f};
    // The zero test avoids dividing by zero; a zero direction then yields the centre. Otherwise
    // (0.6, 0.8) becomes (0.75, 1), and on a 160 by 30 rectangle centred on 0 the point is (60,
    // 15), on the top edge.
    if (dir != Vector2{0.0f, 0.0f})
        dir = dir / MathfMax(MathfAbs(dir.x), MathfAbs(dir.y));
    const Rect r = rect->get_rect();
    const Vector2 c = r.RectGetCenter();
    return Vector3{c.x + r.RectGetWidth() * dir.x * 0.5f, c.y + r.RectGetHeight() * dir.y * 0.5f, 0.0f};
}

void Selectable::NavigateTo(Ref<EventSystems::EventDataBase> eventData, Ref<Selectable> target)
{
    // The configured neighbour of Explicit mode may be inactive. The move then ends here and the
    // selection stays where it was.
    if (!target || !target->IsActive())
        return;
    Ref<SystemEventData> data = Mirel::ScriptRuntime::RefCast<SystemEventData>(eventData);
    if (!data.IsNull())
        data->set_selectedObject(target->get_gameObject());
}

// --- Event handlers ---

void Selectable::OnMove(Ref<MoveEventData> eventData)
{
    switch (eventData->get_moveDir())
    {
    case EventSystems::MoveDirection::Left:
        NavigateTo(eventData, FindSelectableLeft());
        break;
    case EventSystems::MoveDirection::Up:
        NavigateTo(eventData, FindSelectableUp());
        break;
    case EventSystems::MoveDirection::Right:
        NavigateTo(eventData, FindSelectableRight());
        break;
    case EventSystems::MoveDirection::Down:
        NavigateTo(eventData, FindSelectableDown());
        break;
    default:
        break;
    }
}

void Selectable::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (eventData->button != EventSystems::PointerButton::Left)
        return;
    Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    // Selecting comes before the press flag is set, so a handler that runs inside this call still
    // sees the control as not pressed.
    if (IsInteractable() && m_Navigation.m_Mode != NavigationMode::None && current)
        current->SetSelectedGameObject(get_gameObject(), eventData);
    // Recorded even when the control is not interactable. The stored state may then become Pressed
    // while ApplyCurrentState shows Disabled.
    m_PointerDown = true;
    EvaluateAndApplyState(eventData);
}

void Selectable::OnPointerUp(Ref<PointerEventData> eventData)
{
    // Matches the test in OnPointerDown, so releasing another button does not end a left press.
    if (eventData->button != EventSystems::PointerButton::Left)
        return;
    m_PointerDown = false;
    EvaluateAndApplyState(eventData);
}

void Selectable::OnPointerEnter(Ref<PointerEventData> eventData)
{
    m_PointerInside = true;
    EvaluateAndApplyState(eventData);
}

void Selectable::OnPointerExit(Ref<PointerEventData> eventData)
{
    m_PointerInside = false;
    EvaluateAndApplyState(eventData);
}

void Selectable::OnSelect(Ref<SystemEventData> eventData)
{
    m_SelectedByEventSystem = true;
    EvaluateAndApplyState(eventData);
}

void Selectable::OnDeselect(Ref<SystemEventData> eventData)
{
    m_SelectedByEventSystem = false;
    EvaluateAndApplyState(eventData);
}

// --- The state machine ---

void Selectable::ComputeSelectionState(Ref<EventSystems::EventDataBase> eventData)
{
    // Pressed is asked first and wins over a selected control.
    if (IsPressed())
        m_SelectionState = SelectionState::Pressed;
    else if (IsHighlighted(eventData))
        m_SelectionState = SelectionState::Highlighted;
    else
        m_SelectionState = SelectionState::Normal;
}

void Selectable::EvaluateAndApplyState(Ref<EventSystems::EventDataBase> eventData)
{
    // The handlers have already set their flag by now, so an inactive control keeps the flag but
    // leaves its stored state and look alone.
    if (!IsActive())
        return;
    ComputeSelectionState(eventData);
    ApplyCurrentState(false);
}

void Selectable::ApplyCurrentState(bool instant)
{
    // Works on a local copy. Overwriting the stored state with Disabled would lose what to show
    // once interaction comes back.
    SelectionState state = m_SelectionState;
    if (IsActive() && !IsInteractable())
        state = SelectionState::Disabled;
    ApplyStateTransition(state, instant);
}

void Selectable::ApplyStateTransition(SelectionState state, bool instant)
{
    Color tint{0.0f, 0.0f, 0.0f, 1.0f};
    // Stays null for Normal, and SwapSprite then removes the override so that the image's own
    // sprite shows.
    Ref<Sprite> sprite;
    Ref<System::String> trigger = System::String::New("");
    switch (state)
    {
    case SelectionState::Normal:
        tint = m_Colors.m_NormalColor;
        trigger = m_AnimationTriggers->m_NormalTrigger;
        break;
    case SelectionState::Highlighted:
        tint = m_Colors.m_HighlightedColor;
        sprite = m_SpriteState.m_HighlightedSprite;
        trigger = m_AnimationTriggers->m_HighlightedTrigger;
        break;
    case SelectionState::Pressed:
        tint = m_Colors.m_PressedColor;
        sprite = m_SpriteState.m_PressedSprite;
        trigger = m_AnimationTriggers->m_PressedTrigger;
        break;
    case SelectionState::Disabled:
        tint = m_Colors.m_DisabledColor;
        sprite = m_SpriteState.m_DisabledSprite;
        trigger = m_AnimationTriggers->m_DisabledTrigger;
        break;
    }
    // In an inactive hierarchy nothing is shown. ClearStateInstantly does not pass through this
    // test, as it calls the three output methods directly.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case TransitionKind::Tint:
        // The factor reaches alpha too: with a multiplier of 2, the default disabled alpha of
        // about 0.5 becomes about 1.
        TweenTargetColor(tint * m_Colors.m_ColorMultiplier, instant);
        break;
    case TransitionKind::Sprite:
        SwapSprite(sprite);
        break;
    case TransitionKind::Trigger:
        FireAnimationTrigger(trigger);
        break;
    default:
        break;
    }
}

void Selectable::ClearStateInstantly()
{
    m_PointerInside = false;
    m_PointerDown = false;
    m_SelectedByEventSystem = false;
    switch (m_Transition)
    {
    case TransitionKind::Tint:
        TweenTargetColor(ColorWhite(), true);
        break;
    case TransitionKind::Sprite:
        SwapSprite(nullptr);
        break;
    case TransitionKind::Trigger:
        FireAnimationTrigger(m_AnimationTriggers->m_NormalTrigger);
        break;
    default:
        break;
    }
}

void Selectable::TweenTargetColor(Color target, bool instant)
{
    if (!m_TargetGraphic)
        return;
    m_TargetGraphic->CrossFadeColor(target, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::SwapSprite(Ref<Sprite> sprite)
{
    // A target graphic that is not an Image gives null, so the sprite transition does nothing on
    // it.
    Ref<Image> target = get_image();
    if (!target)
        return;
    target->set_overrideSprite(sprite);
}

void Selectable::FireAnimationTrigger(Ref<System::String> triggerName)
{
    Ref<Animator> animator = get_animator();
    if (!animator || !animator->get_isActiveAndEnabled() || triggerName.IsNull() || triggerName->GetLength() == 0)
        return;
    // Clears all four first, so that a trigger set earlier and not yet consumed cannot fire after
    // the new one.
    animator->ResetTrigger(m_AnimationTriggers->m_NormalTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_PressedTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_HighlightedTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_DisabledTrigger);
    animator->SetTrigger(triggerName);
}

Ref<Image> Selectable::get_image()
{
    return Mirel::ScriptRuntime::RefCast<Image>(m_TargetGraphic);
}

void Selectable::set_image(Ref<Image> value)
{
    m_TargetGraphic = value;
}

// --- Engine messages ---

void Selectable::Awake()
{
    // A graphic that was assigned beforehand is kept; the one on the same object is only the
    // fallback.
    if (m_TargetGraphic.IsNull())
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIBehaviour::OnEnable();
    get_allSelectables()->Add(Ref<Selectable>(this));
    // Derived from the selection flag alone. OnDisable clears that flag, but OnSelect can set it
    // again while the control is inactive. The look is then applied without a fade.
    m_SelectionState = m_SelectedByEventSystem ? SelectionState::Highlighted : SelectionState::Normal;
    ApplyCurrentState(true);
}

void Selectable::OnDisable()
{
    Ref<SelectableList> all = get_allSelectables();
    for (int32_t i = 0; i < all->Count(); ++i)
    {
        if ((*all)[i].Get() == this)
        {
            // Removing while counting up is fine because the loop ends at once. The others keep
            // their order, on which ties in the search depend.
            all->RemoveAt(i);
            break;
        }
    }
    ClearStateInstantly();
    UIBehaviour::OnDisable();
}

void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    // Walks from the control itself up to the root. A group that forbids interaction settles the
    // answer; one that ignores its parents ends the walk, so a forbidding group above it has no
    // effect.
    for (Ref<Transform> t = get_transform(); t; t = t->get_parent())
    {
        t->GetComponents<CanvasGroup>(m_CanvasGroupScratch);
        bool stop = false;
        // All groups on one object are looked at even after stop is set, so a forbidding group
        // counts whichever order they come in.
        for (int32_t i = 0; i < m_CanvasGroupScratch->Count(); ++i)
        {
            Ref<CanvasGroup> group = (*m_CanvasGroupScratch)[i];
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    // Emptied so that the reused list does not hold on to the canvas groups between calls.
    m_CanvasGroupScratch->Clear();
    if (allow != m_CanvasGroupsAllowInteraction)
    {
        m_CanvasGroupsAllowInteraction = allow;
        OnPropertyChanged();
    }
}

void Selectable::OnDidApplyAnimationProperties()
{
    // Animation can write the fields without going through the setters, so the stored state is
    // shown again without checking for a change.
    OnPropertyChanged();
}

} // namespace MirelEngine::UI

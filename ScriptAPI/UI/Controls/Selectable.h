#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Controls/SetIfChanged.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.UI.Selectable ("UI/Selectable"): the base of every interactive control of the canvas
// UI. It keeps three input flags (pointer inside, pointer down, selected by the event system),
// derives one SelectionState from them and shows it on its target graphic by a colour tint, a
// sprite swap or an animator trigger; Disabled is never stored, only shown while the control is
// active but not interactable (its own flag or an enclosing canvas group). It also names its
// navigation neighbour in each of the four directions, configured or found by a geometric search
// over every enabled selectable. The records that configure it (StateColors, SpriteState,
// AnimationTriggers, Navigation) live here too. Main thread only.
namespace MirelEngine::UI
{

using EventSystems::MoveEventData;
using EventSystems::PointerEventData;
using EventSystems::SystemEventData;

enum class SelectionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};
MIREL_ENUM(SelectionState, "MirelEngine.UI", "SelectionState")
MIREL_ENUM_VALUES(SelectionState, {"Normal", SelectionState::Normal}, {"Highlighted", SelectionState::Highlighted},
                  {"Pressed", SelectionState::Pressed}, {"Disabled", SelectionState::Disabled})

enum class TransitionKind : int32_t
{
    None = 0,
    Tint = 1,
    Sprite = 2,
    Trigger = 3,
};
MIREL_ENUM(TransitionKind, "MirelEngine.UI", "TransitionKind")
MIREL_ENUM_VALUES(TransitionKind, {"None", TransitionKind::None}, {"Tint", TransitionKind::Tint},
                  {"Sprite", TransitionKind::Sprite}, {"Trigger", TransitionKind::Trigger})

// Bit 1 allows the automatic search left and right, bit 2 up and down.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};
MIREL_ENUM(NavigationMode, "MirelEngine.UI", "NavigationMode")
MIREL_ENUM_VALUES(NavigationMode, {"None", NavigationMode::None}, {"Horizontal", NavigationMode::Horizontal},
                  {"Vertical", NavigationMode::Vertical}, {"Automatic", NavigationMode::Automatic},
                  {"Explicit", NavigationMode::Explicit})

// The tints of the four states, a factor on all four channels and the fade time. Copied whole.
struct StateColors
{
    MIREL_VALUE_TYPE(StateColors, "MirelEngine.UI", "StateColors")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD_F(Color, m_NormalColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"normalColor">){1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD_F(Color, m_HighlightedColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"highlightedColor">,
                  Serialization::FormerlySerializedAs<"m_SelectedColor">){245.0f / 255.0f, 245.0f / 255.0f,
                                                                          245.0f / 255.0f, 1.0f};
    MIREL_FIELD_F(Color, m_PressedColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"pressedColor">){200.0f / 255.0f, 200.0f / 255.0f,
                                                                       200.0f / 255.0f, 1.0f};
    MIREL_FIELD_F(Color, m_DisabledColor, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"disabledColor">){200.0f / 255.0f, 200.0f / 255.0f,
                                                                        200.0f / 255.0f, 128.0f / 255.0f};
    // Edited within 1..5; not enforced at run time.
    MIREL_FIELD_F(float, m_ColorMultiplier, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    MIREL_FIELD_F(float, m_FadeDuration, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"fadeDuration">) = 0.1f;

    // Bytes 255 / 245 / 200 / 200 (alpha 128 for disabled) over 255, factor 1, fade 0.1 s.
    static StateColors get_defaultColors();
    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }
    MIREL_METHOD(get_defaultColors)
    MIREL_METHOD(get_normalColor)
    MIREL_METHOD(set_normalColor)
    MIREL_METHOD(get_highlightedColor)
    MIREL_METHOD(set_highlightedColor)
    MIREL_METHOD(get_pressedColor)
    MIREL_METHOD(set_pressedColor)
    MIREL_METHOD(get_disabledColor)
    MIREL_METHOD(set_disabledColor)
    MIREL_METHOD(get_colorMultiplier)
    MIREL_METHOD(set_colorMultiplier)
    MIREL_METHOD(get_fadeDuration)
    MIREL_METHOD(set_fadeDuration)
};
// Colours by the tolerant colour equality, the factor and the fade exactly.
bool operator==(const StateColors& a, const StateColors& b);

// The sprites of the states other than Normal (whose look is the image's own sprite).
struct SpriteState
{
    MIREL_VALUE_TYPE(SpriteState, "MirelEngine.UI", "SpriteState")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD_F(Ref<Sprite>, m_HighlightedSprite, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"highlightedSprite">,
                  Serialization::FormerlySerializedAs<"m_SelectedSprite">);
    MIREL_FIELD_F(Ref<Sprite>, m_PressedSprite, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"pressedSprite">);
    MIREL_FIELD_F(Ref<Sprite>, m_DisabledSprite, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"disabledSprite">);

    Ref<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Ref<Sprite> value) { m_HighlightedSprite = value; }
    Ref<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Ref<Sprite> value) { m_PressedSprite = value; }
    Ref<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Ref<Sprite> value) { m_DisabledSprite = value; }
    MIREL_METHOD(get_highlightedSprite)
    MIREL_METHOD(set_highlightedSprite)
    MIREL_METHOD(get_pressedSprite)
    MIREL_METHOD(set_pressedSprite)
    MIREL_METHOD(get_disabledSprite)
    MIREL_METHOD(set_disabledSprite)
};
// The three references by engine object equality.
bool operator==(const SpriteState& a, const SpriteState& b);

// The animator trigger names of the four states; one instance per selectable.
class AnimationTriggers final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnimationTriggers, System::Object, "MirelEngine.UI", "AnimationTriggers")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    AnimationTriggers();

    static constexpr const char* kDefaultNormalTrigger = "Normal";
    static constexpr const char* kDefaultHighlightedTrigger = "Highlighted";
    static constexpr const char* kDefaultPressedTrigger = "Pressed";
    static constexpr const char* kDefaultDisabledTrigger = "Disabled";

    MIREL_FIELD_F(Ref<System::String>, m_NormalTrigger, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"normalTrigger">);
    MIREL_FIELD_F(Ref<System::String>, m_HighlightedTrigger, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"highlightedTrigger">,
                  Serialization::FormerlySerializedAs<"m_SelectedTrigger">);
    MIREL_FIELD_F(Ref<System::String>, m_PressedTrigger, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"pressedTrigger">);
    MIREL_FIELD_F(Ref<System::String>, m_DisabledTrigger, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"disabledTrigger">);

    Ref<System::String> get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(Ref<System::String> value) { m_NormalTrigger = value; }
    Ref<System::String> get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(Ref<System::String> value) { m_HighlightedTrigger = value; }
    Ref<System::String> get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(Ref<System::String> value) { m_PressedTrigger = value; }
    Ref<System::String> get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(Ref<System::String> value) { m_DisabledTrigger = value; }
    MIREL_METHOD(get_normalTrigger)
    MIREL_METHOD(set_normalTrigger)
    MIREL_METHOD(get_highlightedTrigger)
    MIREL_METHOD(set_highlightedTrigger)
    MIREL_METHOD(get_pressedTrigger)
    MIREL_METHOD(set_pressedTrigger)
    MIREL_METHOD(get_disabledTrigger)
    MIREL_METHOD(set_disabledTrigger)
};

class Selectable;

// How a control hands on the selection; the four neighbours count in Explicit mode only.
struct Navigation
{
    MIREL_VALUE_TYPE(Navigation, "MirelEngine.UI", "Navigation")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD_F(NavigationMode, m_Mode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"mode">) = NavigationMode::Automatic;
    MIREL_FIELD_F(Ref<Selectable>, m_SelectOnUp, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"selectOnUp">);
    MIREL_FIELD_F(Ref<Selectable>, m_SelectOnDown, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"selectOnDown">);
    MIREL_FIELD_F(Ref<Selectable>, m_SelectOnLeft, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"selectOnLeft">);
    MIREL_FIELD_F(Ref<Selectable>, m_SelectOnRight, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"selectOnRight">);

    // Automatic, no neighbours.
    static Navigation get_defaultNavigation() { return Navigation{}; }
    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Ref<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Ref<Selectable> value) { m_SelectOnUp = value; }
    Ref<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Ref<Selectable> value) { m_SelectOnDown = value; }
    Ref<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Ref<Selectable> value) { m_SelectOnLeft = value; }
    Ref<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Ref<Selectable> value) { m_SelectOnRight = value; }
    MIREL_METHOD(get_defaultNavigation)
    MIREL_METHOD(get_mode)
    MIREL_METHOD(set_mode)
    MIREL_METHOD(get_selectOnUp)
    MIREL_METHOD(set_selectOnUp)
    MIREL_METHOD(get_selectOnDown)
    MIREL_METHOD(set_selectOnDown)
    MIREL_METHOD(get_selectOnLeft)
    MIREL_METHOD(set_selectOnLeft)
    MIREL_METHOD(get_selectOnRight)
    MIREL_METHOD(set_selectOnRight)
};
// Modes equal and the four references equal (engine object equality).
bool operator==(const Navigation& a, const Navigation& b);

class Selectable : public UIBehaviour,
                   public EventSystems::IMoveHandler,
                   public EventSystems::IPointerDownHandler,
                   public EventSystems::IPointerUpHandler,
                   public EventSystems::IPointerEnterHandler,
                   public EventSystems::IPointerExitHandler,
                   public EventSystems::ISelectHandler,
                   public EventSystems::IDeselectHandler
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Selectable, UIBehaviour, "MirelEngine.UI", "Selectable")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Selectable", 70>)
    MIREL_IMPLEMENTS(EventSystems::IMoveHandler)
    MIREL_IMPLEMENTS(EventSystems::IPointerDownHandler)
    MIREL_IMPLEMENTS(EventSystems::IPointerUpHandler)
    MIREL_IMPLEMENTS(EventSystems::IPointerEnterHandler)
    MIREL_IMPLEMENTS(EventSystems::IPointerExitHandler)
    MIREL_IMPLEMENTS(EventSystems::ISelectHandler)
    MIREL_IMPLEMENTS(EventSystems::IDeselectHandler)
    using SelectableList = System::Collections::Generic::List<Ref<Selectable>>;
    using CanvasGroupList = System::Collections::Generic::List<Ref<CanvasGroup>>;
    Selectable();

    // --- Stored ---
    MIREL_FIELD_F(Navigation, m_Navigation, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"navigation">);
    MIREL_FIELD_F(TransitionKind, m_Transition, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"transition">) = TransitionKind::Tint;
    MIREL_FIELD_F(StateColors, m_Colors, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"colors">);
    MIREL_FIELD_F(SpriteState, m_SpriteState, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"spriteState">);
    MIREL_FIELD_F(Ref<AnimationTriggers>, m_AnimationTriggers, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"animationTriggers">);
    MIREL_FIELD_F(bool, m_Interactable, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Tooltip<"Can the Selectable be interacted with?">) = true;
    MIREL_FIELD_F(Ref<Graphic>, m_TargetGraphic, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_HighlightGraphic">,
                  Serialization::FormerlySerializedAs<"highlightGraphic">);

    // --- Run time ---
    MIREL_FIELD_F(bool, m_CanvasGroupsAllowInteraction, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = true;
    MIREL_FIELD_F(SelectionState, m_SelectionState, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = SelectionState::Normal;
    MIREL_FIELD_F(Ref<CanvasGroupList>, m_CanvasGroupScratch, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_PointerInside, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_PointerDown, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_SelectedByEventSystem, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = false;

    // Every enabled selectable in the order they were enabled.
    MIREL_STATIC_FIELD_F(Ref<SelectableList>, s_AllSelectables, Mirel::ScriptRuntime::kFieldPrivate);

    static constexpr const char* kIsPressedObsoleteNote = "Is Pressed no longer requires eventData";

    // The list itself, not a copy.
    static Ref<SelectableList> get_allSelectables();
    MIREL_METHOD(get_allSelectables)

    // --- Properties: a changed value re-shows the stored state ---
    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    TransitionKind get_transition() { return m_Transition; }
    void set_transition(TransitionKind value);
    StateColors get_colors() { return m_Colors; }
    void set_colors(StateColors value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    Ref<AnimationTriggers> get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(Ref<AnimationTriggers> value);
    Ref<Graphic> get_targetGraphic() { return m_TargetGraphic; }
    void set_targetGraphic(Ref<Graphic> value);
    bool get_interactable() { return m_Interactable; }
    // A control that stops being interactable while it holds the selection gives it up.
    void set_interactable(bool value);
    // The target graphic when it is an image; the setter stores without re-showing.
    Ref<Image> get_image();
    void set_image(Ref<Image> value);
    // Looked up on every call.
    Ref<Animator> get_animator();
    SelectionState get_currentSelectionState() { return m_SelectionState; }
    bool get_pointerInside() { return m_PointerInside; }
    void set_pointerInside(bool value) { m_PointerInside = value; }
    bool get_pointerDown() { return m_PointerDown; }
    void set_pointerDown(bool value) { m_PointerDown = value; }
    bool get_selectedByEventSystem() { return m_SelectedByEventSystem; }
    void set_selectedByEventSystem(bool value) { m_SelectedByEventSystem = value; }
    MIREL_METHOD(get_navigation)
    MIREL_METHOD(set_navigation)
    MIREL_METHOD(get_transition)
    MIREL_METHOD(set_transition)
    MIREL_METHOD(get_colors)
    MIREL_METHOD(set_colors)
    MIREL_METHOD(get_spriteState)
    MIREL_METHOD(set_spriteState)
    MIREL_METHOD(get_animationTriggers)
    MIREL_METHOD(set_animationTriggers)
    MIREL_METHOD(get_targetGraphic)
    MIREL_METHOD(set_targetGraphic)
    MIREL_METHOD(get_interactable)
    MIREL_METHOD(set_interactable)
    MIREL_METHOD(get_image)
    MIREL_METHOD(set_image)
    MIREL_METHOD(get_animator)
    MIREL_METHOD(get_currentSelectionState)
    MIREL_METHOD(get_pointerInside)
    MIREL_METHOD(set_pointerInside)
    MIREL_METHOD(get_pointerDown)
    MIREL_METHOD(set_pointerDown)
    MIREL_METHOD(get_selectedByEventSystem)
    MIREL_METHOD(set_selectedByEventSystem)

    // --- Queries ---
    // Its own flag and every enclosing canvas group allow interaction.
    virtual bool IsInteractable();
    bool IsPressed();
    // Kept for old callers; the event data plays no part.
    bool IsPressed(Ref<EventSystems::EventDataBase> eventData);
    bool IsHighlighted(Ref<EventSystems::EventDataBase> eventData);
    // Asks the current event system to select this control, unless it is selecting already.
    void Select();
    MIREL_METHOD(IsInteractable)
    MIREL_METHOD_SIG(IsPressed, bool (Selectable::*)())
    MIREL_METHOD_SIG(IsPressed, bool (Selectable::*)(Ref<EventSystems::EventDataBase>))
    MIREL_METHOD(IsHighlighted)
    MIREL_METHOD(Select)

    // --- The state machine ---
    // Flags cleared and the plain look shown at once (white tint, own sprite, normal trigger);
    // the stored state stays.
    virtual void ClearStateInstantly();
    virtual void ApplyStateTransition(SelectionState state, bool instant);
    // The stored state, shown as Disabled while active and not interactable.
    void ApplyCurrentState(bool instant);
    void EvaluateAndApplyState(Ref<EventSystems::EventDataBase> eventData);
    void ComputeSelectionState(Ref<EventSystems::EventDataBase> eventData);
    MIREL_METHOD(ClearStateInstantly)
    MIREL_METHOD(ApplyStateTransition)
    MIREL_METHOD(ApplyCurrentState)
    MIREL_METHOD(EvaluateAndApplyState)
    MIREL_METHOD(ComputeSelectionState)

    // --- Navigation ---
    // Explicit mode: the configured neighbour (interactable or not); a mode with the direction's
    // bit: the search; otherwise none.
    virtual Ref<Selectable> FindSelectableLeft();
    virtual Ref<Selectable> FindSelectableRight();
    virtual Ref<Selectable> FindSelectableUp();
    virtual Ref<Selectable> FindSelectableDown();
    // The enabled, interactable, navigable selectable ahead in the world direction with the best
    // cos(angle) / distance from this control's rectangle edge; the earlier enabled wins a tie.
    Ref<Selectable> FindSelectableInDirection(Vector3 dir);
    // The point on the rectangle's edge in the direction, dir scaled so its larger component is 1.
    static Vector3 PointOnRectEdge(Ref<RectTransform> rect, Vector2 dir);
    MIREL_METHOD(FindSelectableLeft)
    MIREL_METHOD(FindSelectableRight)
    MIREL_METHOD(FindSelectableUp)
    MIREL_METHOD(FindSelectableDown)
    MIREL_METHOD(FindSelectableInDirection)
    MIREL_METHOD(PointOnRectEdge)

    // --- Event handlers ---
    void OnMove(Ref<MoveEventData> eventData) override;
    void OnPointerDown(Ref<PointerEventData> eventData) override;
    void OnPointerUp(Ref<PointerEventData> eventData) override;
    void OnPointerEnter(Ref<PointerEventData> eventData) override;
    void OnPointerExit(Ref<PointerEventData> eventData) override;
    void OnSelect(Ref<SystemEventData> eventData) override;
    void OnDeselect(Ref<SystemEventData> eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    void OnDidApplyAnimationProperties() override;

    void OnPropertyChanged() { ApplyCurrentState(false); }
    void NavigateTo(Ref<EventSystems::EventDataBase> eventData, Ref<Selectable> target);
    void TweenTargetColor(Color target, bool instant);
    void SwapSprite(Ref<Sprite> sprite);
    void FireAnimationTrigger(Ref<System::String> triggerName);
};

} // namespace MirelEngine::UI

#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/FloatTween.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Text.h"
#include "ScriptAPI/UI/TweenRunner.h"

// MirelEngine.UI.Dropdown ("UI/Dropdown"): the option picker of the canvas UI. Closed, its caption
// shows the chosen option's text and sprite. Clicked or submitted, it copies its inactive template
// (a panel whose content holds one row with a toggle) into a list of rows, one per option, shown
// on its own canvas sorted above everything else and faded in; a transparent blocker just below
// the list covers the rest of the canvas, so a click elsewhere closes it. A list that would leave
// the canvas is mirrored on that axis (a list too low opens upwards). Choosing a row sets the
// value, calls the value-changed listeners and closes the list, which fades out and is destroyed
// after 0.15 s of real time. A template that cannot serve logs one error per attempt to show it
// and nothing is left active. Main thread only.
namespace MirelEngine::UI
{

// One option: a text, a sprite, both or neither.
class DropdownOption final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DropdownOption, System::Object, "MirelEngine.UI", "DropdownOption")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    DropdownOption() {}
    explicit DropdownOption(Ref<System::String> text) { m_Text = text; }
    explicit DropdownOption(Ref<Sprite> image) { m_Image = image; }
    DropdownOption(Ref<System::String> text, Ref<Sprite> image)
    {
        m_Text = text;
        m_Image = image;
    }

    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Sprite>, m_Image, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Sprite> get_image() { return m_Image; }
    void set_image(Ref<Sprite> value) { m_Image = value; }
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_image)
    MIREL_METHOD(set_image)
};

// The stored holder of the option list.
class DropdownOptionList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DropdownOptionList, System::Object, "MirelEngine.UI", "DropdownOptionList")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    using OptionList = System::Collections::Generic::List<Ref<DropdownOption>>;
    DropdownOptionList() { m_Options = OptionList::New(); }

    MIREL_FIELD_F(Ref<OptionList>, m_Options, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<OptionList> get_options() { return m_Options; }
    void set_options(Ref<OptionList> value) { m_Options = value; }
    MIREL_METHOD(get_options)
    MIREL_METHOD(set_options)
};

// Raised with the newly chosen index.
class IndexEvent final : public SerializedEventT<int32_t>
{
    MIREL_CLASS(IndexEvent, SerializedEventT<int32_t>, "MirelEngine.UI", "IndexEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

// One row of a shown list, put on the template row's toggle object when the template is first
// prepared. Hovering a row selects it; cancel on a row closes its dropdown.
class DropdownItem : public MonoBehaviour,
                     public EventSystems::IPointerEnterHandler,
                     public EventSystems::ICancelHandler
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DropdownItem, MonoBehaviour, "MirelEngine.UI", "DropdownItem")
    MIREL_IMPLEMENTS(EventSystems::IPointerEnterHandler)
    MIREL_IMPLEMENTS(EventSystems::ICancelHandler)
    DropdownItem() {}

    MIREL_FIELD_F(Ref<Text>, m_Text, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Image>, m_Image, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<RectTransform>, m_RectTransform, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Toggle>, m_Toggle, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<Text> get_text() { return m_Text; }
    void set_text(Ref<Text> value) { m_Text = value; }
    Ref<Image> get_image() { return m_Image; }
    void set_image(Ref<Image> value) { m_Image = value; }
    Ref<RectTransform> get_rectTransform() { return m_RectTransform; }
    void set_rectTransform(Ref<RectTransform> value) { m_RectTransform = value; }
    Ref<Toggle> get_toggle() { return m_Toggle; }
    void set_toggle(Ref<Toggle> value) { m_Toggle = value; }
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_image)
    MIREL_METHOD(set_image)
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(set_rectTransform)
    MIREL_METHOD(get_toggle)
    MIREL_METHOD(set_toggle)

    void OnPointerEnter(Ref<EventSystems::PointerEventData> eventData) override;
    void OnCancel(Ref<EventSystems::SystemEventData> eventData) override;
    MIREL_METHOD(OnPointerEnter)
    MIREL_METHOD(OnCancel)
};

class Dropdown : public Selectable,
                 public EventSystems::IPointerClickHandler,
                 public EventSystems::ISubmitHandler,
                 public EventSystems::ICancelHandler
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Dropdown, Selectable, "MirelEngine.UI", "Dropdown")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Dropdown", 35>)
    MIREL_IMPLEMENTS(EventSystems::IPointerClickHandler)
    MIREL_IMPLEMENTS(EventSystems::ISubmitHandler)
    MIREL_IMPLEMENTS(EventSystems::ICancelHandler)
    using OptionList = DropdownOptionList::OptionList;
    using ItemList = System::Collections::Generic::List<Ref<DropdownItem>>;
    using StringList = System::Collections::Generic::List<Ref<System::String>>;
    using SpriteList = System::Collections::Generic::List<Ref<Sprite>>;
    using AlphaTweenRunner = TweenRunner<FloatTween>;
    using Enumerator = System::Collections::IEnumerator;
    Dropdown();

    static constexpr float kFadeSeconds = 0.15f;
    static constexpr int32_t kListSortingOrder = 30000;
    static constexpr const char* kListName = "Option List";
    static constexpr const char* kBlockerName = "List Blocker";
    static constexpr const char* kRowPrefix = "Row ";
    static constexpr const char* kRowSeparator = " - ";
    // The five template errors, and a list copied from a template that lost its row.
    static constexpr const char* kNoTemplate = "Dropdown: no list template is set, so there is nothing to show.";
    static constexpr const char* kNoRow = "Dropdown: the list template needs a child object with a toggle to copy "
                                          "as each row.";
    static constexpr const char* kRowParentNotRect = "Dropdown: the parent of the template's toggle row has no rect "
                                                     "transform.";
    static constexpr const char* kItemTextOutside = "Dropdown: the row text lies outside the template's toggle row.";
    static constexpr const char* kItemImageOutside = "Dropdown: the row image lies outside the template's toggle row.";
    static constexpr const char* kListWithoutRow = "Dropdown: the copied list has no row to copy; it is not shown.";

    // --- Stored ---
    MIREL_FIELD_F(Ref<RectTransform>, m_Template, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Text>, m_CaptionText, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Image>, m_CaptionImage, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Text>, m_ItemText, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Image>, m_ItemImage, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(int32_t, m_Value, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(Ref<DropdownOptionList>, m_Options, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<IndexEvent>, m_OnValueChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    // --- Run time ---
    MIREL_FIELD_F(Ref<GameObject>, m_ListObject, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<GameObject>, m_Blocker, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<ItemList>, m_Items, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<AlphaTweenRunner>, m_AlphaTweens, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_TemplateReady, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;

    // Shown in the caption when there are no options.
    MIREL_STATIC_FIELD_F(Ref<DropdownOption>, s_EmptyOption, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Properties ---
    Ref<RectTransform> get_template() { return m_Template; }
    void set_template(Ref<RectTransform> value);
    Ref<Text> get_captionText() { return m_CaptionText; }
    void set_captionText(Ref<Text> value);
    Ref<Image> get_captionImage() { return m_CaptionImage; }
    void set_captionImage(Ref<Image> value);
    Ref<Text> get_itemText() { return m_ItemText; }
    void set_itemText(Ref<Text> value);
    Ref<Image> get_itemImage() { return m_ItemImage; }
    void set_itemImage(Ref<Image> value);
    Ref<OptionList> get_options() { return m_Options->get_options(); }
    void set_options(Ref<OptionList> value);
    Ref<IndexEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<IndexEvent> value) { m_OnValueChanged = value; }
    int32_t get_value() { return m_Value; }
    // While playing, the value it has or any value without options changes nothing; otherwise the
    // value is clamped to the options, the caption refreshed and the listeners called.
    void set_value(int32_t value);
    MIREL_METHOD(get_template)
    MIREL_METHOD(set_template)
    MIREL_METHOD(get_captionText)
    MIREL_METHOD(set_captionText)
    MIREL_METHOD(get_captionImage)
    MIREL_METHOD(set_captionImage)
    MIREL_METHOD(get_itemText)
    MIREL_METHOD(set_itemText)
    MIREL_METHOD(get_itemImage)
    MIREL_METHOD(set_itemImage)
    MIREL_METHOD(get_options)
    MIREL_METHOD(set_options)
    MIREL_METHOD(get_onValueChanged)
    MIREL_METHOD(set_onValueChanged)
    MIREL_METHOD(get_value)
    MIREL_METHOD(set_value)

    // --- Operations ---
    void Show();
    void Hide();
    void RefreshCaption();
    // None of these changes the value or calls the listeners.
    void AddOptions(Ref<OptionList> options);
    void AddOptions(Ref<StringList> options);
    void AddOptions(Ref<SpriteList> options);
    void ClearOptions();
    MIREL_METHOD(Show)
    MIREL_METHOD(Hide)
    MIREL_METHOD(RefreshCaption)
    MIREL_METHOD_SIG(AddOptions, void (Dropdown::*)(Ref<OptionList>))
    MIREL_METHOD_SIG(AddOptions, void (Dropdown::*)(Ref<StringList>))
    MIREL_METHOD_SIG(AddOptions, void (Dropdown::*)(Ref<SpriteList>))
    MIREL_METHOD(ClearOptions)

    // Any button shows the list; submit shows it, cancel hides it.
    void OnPointerClick(Ref<PointerEventData> eventData) override;
    void OnSubmit(Ref<SystemEventData> eventData) override;
    void OnCancel(Ref<SystemEventData> eventData) override;
    MIREL_METHOD(OnPointerClick)
    MIREL_METHOD(OnSubmit)
    MIREL_METHOD(OnCancel)

    // The object's component of that type, added when it has none.
    template <class T>
    static Ref<T> GetOrAddComponent(Ref<GameObject> gameObject)
    {
        Ref<T> found = gameObject->GetComponent<T>();
        if (found.IsNull())
            found = gameObject->AddComponent<T>();
        return found;
    }

    // --- Hooks derived controls may replace ---
    // A transparent full-canvas button just below the list that hides it when clicked.
    virtual Ref<GameObject> CreateBlocker(Ref<Canvas> rootCanvas);
    virtual void DestroyBlocker(Ref<GameObject> blocker);
    virtual Ref<GameObject> CreateListObject(Ref<GameObject> templateObject);
    virtual void DestroyListObject(Ref<GameObject> listObject);
    virtual Ref<DropdownItem> CreateListItem(Ref<DropdownItem> itemTemplate);
    virtual void DestroyListItem(Ref<DropdownItem> item);
    MIREL_METHOD(CreateBlocker)
    MIREL_METHOD(DestroyBlocker)
    MIREL_METHOD(CreateListObject)
    MIREL_METHOD(DestroyListObject)
    MIREL_METHOD(CreateListItem)
    MIREL_METHOD(DestroyListItem)

    // A row's toggle changed: the row it belongs to becomes the value and the list closes.
    void OnItemChosen(Ref<Toggle> toggle);
    MIREL_METHOD(OnItemChosen)
    void SetListAlpha(float alpha);
    MIREL_METHOD(SetListAlpha)

protected:
    void Awake() override;

private:
    static Ref<DropdownOption> EmptyOption();
    // Checks the template and equips its row; logs one error and leaves it inactive on failure.
    void PrepareTemplate();
    // Builds the list from the prepared template on the canvas; false (nothing logged) when
    // the copy has no row to copy from.
    bool BuildList(Ref<Canvas> rootCanvas);
    // Destroys a list that could not be finished, with every row made for it.
    void DiscardList();
    Ref<DropdownItem> AddListItem(Ref<DropdownOption> option, Ref<DropdownItem> itemTemplate, Ref<ItemList> items);
    void FadeList(float duration, float alpha);
    void FadeList(float duration, float start, float end);
    static Ref<Enumerator> DelayedDestroyRoutine(Ref<Dropdown> dropdown, float delay);
    void DestroyShownList();
};

} // namespace MirelEngine::UI

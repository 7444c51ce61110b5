#include "ScriptAPI/UI/Controls/Dropdown.h"

#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/ListPool.h"

#include <algorithm>
#include <string>

namespace MirelEngine::UI
{
namespace
{
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::RefCast;

int32_t ClampIndex(int32_t value, int32_t min, int32_t max)
{
    // The order of the two tests matters for an empty range (max below min): max wins.
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
    return value;
}

void LogError(const char* message, Ref<Object> context)
{
    Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(message)), context);
}

Ref<RectTransform> RectOf(Ref<Transform> transform)
{
    return RefCast<RectTransform>(transform);
}
} // namespace

// --- DropdownItem ---

void DropdownItem::OnPointerEnter(Ref<EventSystems::PointerEventData> /*eventData*/)
{
    Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    if (system)
        system->SetSelectedGameObject(get_gameObject());
}

void DropdownItem::OnCancel(Ref<EventSystems::SystemEventData> /*eventData*/)
{
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (dropdown)
        dropdown->Hide();
}

// --- Dropdown ---

Dropdown::Dropdown()
{
    m_Options = New<DropdownOptionList>();
    m_OnValueChanged = New<IndexEvent>();
    m_Items = ItemList::New();
}

Ref<DropdownOption> Dropdown::EmptyOption()
{
    if (s_EmptyOption.IsNull())
        s_EmptyOption = New<DropdownOption>();
    return s_EmptyOption;
}

void Dropdown::set_template(Ref<RectTransform> value)
{
    m_Template = value;
    RefreshCaption();
}

void Dropdown::set_captionText(Ref<Text> value)
{
    m_CaptionText = value;
    RefreshCaption();
}

void Dropdown::set_captionImage(Ref<Image> value)
{
    m_CaptionImage = value;
    RefreshCaption();
}

void Dropdown::set_itemText(Ref<Text> value)
{
    m_ItemText = value;
    RefreshCaption();
}

void Dropdown::set_itemImage(Ref<Image> value)
{
    m_ItemImage = value;
    RefreshCaption();
}

void Dropdown::set_options(Ref<OptionList> value)
{
    m_Options->set_options(value);
    RefreshCaption();
}

void Dropdown::set_value(int32_t value)
{
    const int32_t count = get_options()->get_Count();
    if (Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    m_Value = ClampIndex(value, 0, count - 1);
    RefreshCaption();
    m_OnValueChanged->Invoke(m_Value);
}

void Dropdown::RefreshCaption()
{
    Ref<OptionList> options = get_options();
    const int32_t count = options->get_Count();
    Ref<DropdownOption> shown = count == 0 ? EmptyOption() : (*options)[ClampIndex(m_Value, 0, count - 1)];
    if (shown.IsNull())
        shown = EmptyOption();
    if (m_CaptionText)
    {
        Ref<System::String> text = shown->get_text();
        m_CaptionText->set_text(text.IsNull() ? System::String::New("") : text);
    }
    if (m_CaptionImage)
    {
        m_CaptionImage->set_sprite(shown->get_image());
        m_CaptionImage->set_enabled(bool(shown->get_image()));
    }
}

void Dropdown::AddOptions(Ref<OptionList> options)
{
    Ref<OptionList> list = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add((*options)[i]);
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<StringList> options)
{
    Ref<OptionList> list = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add(New<DropdownOption>((*options)[i]));
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<SpriteList> options)
{
    Ref<OptionList> list = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add(New<DropdownOption>((*options)[i]));
    RefreshCaption();
}

void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

void Dropdown::OnPointerClick(Ref<PointerEventData> /*eventData*/)
{
    Show();
}

void Dropdown::OnSubmit(Ref<SystemEventData> /*eventData*/)
{
    Show();
}

void Dropdown::OnCancel(Ref<SystemEventData> /*eventData*/)
{
    Hide();
}

void Dropdown::Awake()
{
    Selectable::Awake();
    m_AlphaTweens = New<AlphaTweenRunner>();
    m_AlphaTweens->Init(Ref<MonoBehaviour>(this));
    if (m_CaptionImage)
        m_CaptionImage->set_enabled(bool(m_CaptionImage->get_sprite()));
    if (m_Template)
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::PrepareTemplate()
{
    m_TemplateReady = false;
    if (!m_Template)
    {
        LogError(kNoTemplate, Ref<Object>(this));
        return;
    }
    Ref<GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    Ref<Toggle> row = m_Template->GetComponentInChildren<Toggle>();
    m_TemplateReady = true;

    const char* failure = nullptr;
    Ref<RectTransform> rowRect = row ? RectOf(row->get_transform()) : Ref<RectTransform>();
    if (!row || row->get_transform().Get() == m_Template.Get())
        failure = kNoRow;
    else if (!RectOf(row->get_transform()->get_parent()))
        failure = kRowParentNotRect;
    else if (m_ItemText && !m_ItemText->get_transform()->IsChildOf(row->get_transform()))
        failure = kItemTextOutside;
    else if (m_ItemImage && !m_ItemImage->get_transform()->IsChildOf(row->get_transform()))
        failure = kItemImageOutside;
    if (failure != nullptr)
    {
        m_TemplateReady = false;
        LogError(failure, Ref<Object>(m_Template));
        templateObject->SetActive(false);
        return;
    }

    Ref<DropdownItem> item = row->get_gameObject()->AddComponent<DropdownItem>();
    item->set_text(m_ItemText);
    item->set_image(m_ItemImage);
    item->set_toggle(row);
    item->set_rectTransform(rowRect);

    Ref<Canvas> listCanvas = GetOrAddComponent<Canvas>(templateObject);
    listCanvas->set_overrideSorting(true);
    listCanvas->set_sortingOrder(kListSortingOrder);
    GetOrAddComponent<GraphicRaycaster>(templateObject);
    GetOrAddComponent<CanvasGroup>(templateObject);

    templateObject->SetActive(false);
    m_TemplateReady = true;
}

void Dropdown::Show()
{
    if (!IsActive() || !IsInteractable() || m_ListObject)
        return;
    if (!m_TemplateReady)
    {
        PrepareTemplate();
        if (!m_TemplateReady)
            return;
    }

    Ref<Canvas> rootCanvas;
    {
        PooledList<Ref<Canvas>> canvases;
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
        if (canvases->get_Count() == 0)
            return;
        rootCanvas = canvases[0];
    }

    // A list that cannot be finished is taken down again, rows and all, so nothing of it stays
    // active; the template goes back to sleep.
    try
    {
        if (!BuildList(rootCanvas))
        {
            DiscardList();
            LogError(kListWithoutRow, Ref<Object>(m_Template));
            return;
        }
        m_Blocker = CreateBlocker(rootCanvas);
    }
    catch (...)
    {
        DiscardList();
        throw;
    }
}

bool Dropdown::BuildList(Ref<Canvas> rootCanvas)
{
    Ref<GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    m_ListObject = CreateListObject(templateObject);
    m_ListObject->set_name(System::String::New(kListName));
    m_ListObject->SetActive(true);
    Ref<RectTransform> listRect = RectOf(m_ListObject->get_transform());
    listRect->SetParent(m_Template->get_parent(), false);

    Ref<DropdownItem> itemTemplate = m_ListObject->GetComponentInChildren<DropdownItem>(true);
    if (!itemTemplate || !itemTemplate->get_rectTransform())
        return false;
    Ref<RectTransform> itemRect = itemTemplate->get_rectTransform();
    Ref<RectTransform> content = RectOf(itemRect->get_parent());
    if (!content)
        return false;
    itemTemplate->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect itemArea = itemRect->get_rect();
    const Vector3 local = itemRect->get_localPosition();
    const Vector2 offsetMin =
        Vector2Add(Vector2Subtract(itemArea.RectGetMin(), contentRect.RectGetMin()), Vector2{local.x, local.y});
    const Vector2 offsetMax =
        Vector2Add(Vector2Subtract(itemArea.RectGetMax(), contentRect.RectGetMax()), Vector2{local.x, local.y});
    const float rowHeight = itemArea.RectGetHeight();

    m_Items->Clear();
    Ref<OptionList> options = get_options();
    Ref<Toggle> previous;
    Ref<Dropdown> self(this);
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        Ref<DropdownItem> row = AddListItem((*options)[i], itemTemplate, m_Items);
        if (!row)
            continue;
        Ref<Toggle> toggle = row->get_toggle();
        if (!toggle)
            continue;
        toggle->set_isOn(m_Value == i);
        toggle->onValueChanged->AddRuntimeListener(
            ToggleValueEvent::Action::FromLambda([self, toggle](bool) { self->OnItemChosen(toggle); }));
        if (toggle->get_isOn())
            toggle->Select();
        if (previous)
        {
            Navigation previousNavigation = previous->get_navigation();
            Navigation navigation = toggle->get_navigation();
            previousNavigation.set_mode(NavigationMode::Explicit);
            navigation.set_mode(NavigationMode::Explicit);
            previousNavigation.set_selectOnDown(Ref<Selectable>(toggle));
            previousNavigation.set_selectOnRight(Ref<Selectable>(toggle));
            navigation.set_selectOnLeft(Ref<Selectable>(previous));
            navigation.set_selectOnUp(Ref<Selectable>(previous));
            previous->set_navigation(previousNavigation);
            toggle->set_navigation(navigation);
        }
        previous = toggle;
    }

    const int32_t rows = m_Items->get_Count();
    Vector2 contentSize = content->get_sizeDelta();
    contentSize.y = rowHeight * float(rows) + offsetMin.y - offsetMax.y;
    content->set_sizeDelta(contentSize);

    const float extra = listRect->get_rect().RectGetHeight() - content->get_rect().RectGetHeight();
    if (extra > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extra;
        listRect->set_sizeDelta(listSize);
    }

    // Mirror the list on each axis on which a corner leaves the canvas.
    Ref<RectTransform> canvasRect = RectOf(rootCanvas->get_transform());
    Ref<RectTransform::Vector3Array> corners = RectTransform::Vector3Array::New(4);
    listRect->FillWorldCorners(corners);
    const Rect canvasArea = canvasRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t c = 0; c < 4 && !outside; ++c)
        {
            const Vector3 corner = canvasRect->InverseTransformPoint((*corners)[c]);
            const float at = axis == 0 ? corner.x : corner.y;
            const float min = axis == 0 ? canvasArea.RectGetXMin() : canvasArea.RectGetYMin();
            const float max = axis == 0 ? canvasArea.RectGetXMax() : canvasArea.RectGetYMax();
            outside = at < min || at > max;
        }
        if (outside)
            RectTransformUtility::MirrorLayoutOnAxis(listRect, axis, false, false);
    }

    for (int32_t k = 0; k < rows; ++k)
    {
        Ref<RectTransform> rowRect = (*m_Items)[k]->get_rectTransform();
        if (!rowRect)
            continue;
        Vector2 anchorMin = rowRect->get_anchorMin();
        Vector2 anchorMax = rowRect->get_anchorMax();
        anchorMin.y = 0.0f;
        anchorMax.y = 0.0f;
        rowRect->set_anchorMin(anchorMin);
        rowRect->set_anchorMax(anchorMax);
        Vector2 position = rowRect->get_anchoredPosition();
        position.y = offsetMin.y + rowHeight * float(rows - 1 - k) + rowHeight * rowRect->get_pivot().y;
        rowRect->set_anchoredPosition(position);
        Vector2 size = rowRect->get_sizeDelta();
        size.y = rowHeight;
        rowRect->set_sizeDelta(size);
    }

    FadeList(kFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    itemTemplate->get_gameObject()->SetActive(false);
    return true;
}

void Dropdown::DiscardList()
{
    if (m_ListObject)
        m_ListObject->SetActive(false);
    DestroyShownList();
    if (m_Template)
        m_Template->get_gameObject()->SetActive(false);
}

Ref<DropdownItem> Dropdown::AddListItem(Ref<DropdownOption> option, Ref<DropdownItem> itemTemplate, Ref<ItemList> items)
{
    Ref<DropdownItem> row = CreateListItem(itemTemplate);
    if (!row)
        return row;
    row->get_rectTransform()->SetParent(itemTemplate->get_rectTransform()->get_parent(), false);
    row->get_gameObject()->SetActive(true);

    std::string name = std::string(kRowPrefix) + std::to_string(items->get_Count());
    Ref<System::String> text = option.IsNull() ? Ref<System::String>() : option->get_text();
    if (!text.IsNull())
        name += std::string(kRowSeparator) + text->ToUTF8();
    row->get_gameObject()->set_name(System::String::New(name.c_str()));

    if (row->get_toggle())
        row->get_toggle()->set_isOn(false);
    if (row->get_text())
        row->get_text()->set_text(text);
    if (row->get_image())
    {
        Ref<Sprite> sprite = option.IsNull() ? Ref<Sprite>() : option->get_image();
        row->get_image()->set_sprite(sprite);
        row->get_image()->set_enabled(bool(sprite));
    }
    items->Add(row);
    return row;
}

Ref<GameObject> Dropdown::CreateBlocker(Ref<Canvas> rootCanvas)
{
    Ref<GameObject> blocker = New<GameObject>(System::String::New(kBlockerName));
    Ref<RectTransform> rect = blocker->AddComponent<RectTransform>();
    rect->SetParent(rootCanvas->get_transform(), false);
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});

    Ref<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = m_ListObject->GetComponent<Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);

    blocker->AddComponent<GraphicRaycaster>();
    blocker->AddComponent<CanvasRenderer>();
    Ref<Image> image = blocker->AddComponent<Image>();
    image->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    Ref<Button> button = blocker->AddComponent<Button>();
    button->get_onClick()->AddRuntimeListener(EventAction::Bind<&Dropdown::Hide>(Ref<Dropdown>(this)));
    return blocker;
}

void Dropdown::DestroyBlocker(Ref<GameObject> blocker)
{
    Object::ObjectDestroyOneArg(blocker);
}

Ref<GameObject> Dropdown::CreateListObject(Ref<GameObject> templateObject)
{
    return Object::Instantiate(templateObject);
}

void Dropdown::DestroyListObject(Ref<GameObject> listObject)
{
    Object::ObjectDestroyOneArg(listObject);
}

Ref<DropdownItem> Dropdown::CreateListItem(Ref<DropdownItem> itemTemplate)
{
    return Object::Instantiate(itemTemplate);
}

void Dropdown::DestroyListItem(Ref<DropdownItem> /*item*/)
{
}

void Dropdown::OnItemChosen(Ref<Toggle> toggle)
{
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Ref<Transform> row = toggle->get_transform();
    Ref<Transform> parent = row->get_parent();
    int32_t index = -1;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        if (parent->GetChild(i).Get() == row.Get())
        {
            // The content's first child is the inactive row template.
            index = i - 1;
            break;
        }
    }
    if (index < 0)
        return;
    set_value(index);
    Hide();
}

void Dropdown::Hide()
{
    if (m_ListObject)
    {
        FadeList(kFadeSeconds, 0.0f);
        if (IsActive())
            StartCoroutine(DelayedDestroyRoutine(Ref<Dropdown>(this), kFadeSeconds));
    }
    if (m_Blocker)
        DestroyBlocker(m_Blocker);
    m_Blocker = nullptr;
    Select();
}

void Dropdown::FadeList(float duration, float alpha)
{
    Ref<CanvasGroup> group = m_ListObject->GetComponent<CanvasGroup>();
    FadeList(duration, group ? group->get_alpha() : 1.0f, alpha);
}

void Dropdown::FadeList(float duration, float start, float end)
{
    if (end == start)
        return;
    FloatTween tween{};
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    tween.set_ignoreTimeScale(true);
    tween.AddOnChangedCallback(FloatTweenCallback::Action::Bind<&Dropdown::SetListAlpha>(Ref<Dropdown>(this)));
    m_AlphaTweens->StartTween(tween);
}

void Dropdown::SetListAlpha(float alpha)
{
    if (!m_ListObject)
        return;
    Ref<CanvasGroup> group = m_ListObject->GetComponent<CanvasGroup>();
    if (group)
        group->set_alpha(alpha);
}

Ref<Dropdown::Enumerator> Dropdown::DelayedDestroyRoutine(Ref<Dropdown> dropdown, float delay)
{
    const float end = Time::get_realtimeSinceStartup() + delay;
    while (Time::get_realtimeSinceStartup() < end)
        co_yield nullptr;
    dropdown->DestroyShownList();
}

void Dropdown::DestroyShownList()
{
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
    {
        if ((*m_Items)[i])
            DestroyListItem((*m_Items)[i]);
    }
    m_Items->Clear();
    if (m_ListObject)
        DestroyListObject(m_ListObject);
    m_ListObject = nullptr;
}

} // namespace MirelEngine::UI

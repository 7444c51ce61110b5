#include "ScriptAPI/IMGUI/GUILayoutUtility.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"

#include <algorithm>

namespace MirelEngine
{
namespace
{
float Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
} // namespace

LayoutRecord::LayoutRecord()
{
    currentBox = Mirel::ScriptRuntime::New<LayoutBox>();
    boxStack = Mirel::ScriptRuntime::New<GUIObjectStack>();
    freeBoxes = Mirel::ScriptRuntime::New<LayoutBox>();
    boxStack->Push(currentBox);
}

int32_t GUILayoutUtility::CurrentEventType()
{
    Ref<Event> current = Event::get_current();
    return current.IsNull() ? 0 : current->get_type();
}

Ref<LayoutRecord> GUILayoutUtility::Current()
{
    if (s_Current.IsNull())
        s_Current = Mirel::ScriptRuntime::New<LayoutRecord>(true);
    return s_Current;
}

Ref<GUIStyle> GUILayoutUtility::GapStyle()
{
    if (s_GapStyle.IsNull())
        s_GapStyle = Mirel::ScriptRuntime::New<GUIStyle>();
    s_GapStyle->set_stretchWidth(false);
    return s_GapStyle;
}

Ref<LayoutRecord> GUILayoutUtility::RecordFor(int32_t id, bool isWindow)
{
    Ref<RecordTable>& table = isWindow ? s_StoredWindows : s_StoredLayouts;
    if (table.IsNull())
        table = RecordTable::New();
    Ref<LayoutRecord> record;
    if (!table->TryGetValue(id, record))
    {
        record = Mirel::ScriptRuntime::New<LayoutRecord>();
        table->Set(id, record);
    }
    return record;
}

void GUILayoutUtility::Repoint(Ref<LayoutRecord> record)
{
    Ref<LayoutRecord> current = Current();
    current->currentBox = record->currentBox;
    current->boxStack = record->boxStack;
    current->freeBoxes = record->freeBoxes;
}

Ref<LayoutRecord> GUILayoutUtility::SelectRecord(int32_t ownerID, bool isWindow)
{
    Ref<LayoutRecord> record = RecordFor(ownerID, isWindow);
    Repoint(record);
    return record;
}

void GUILayoutUtility::BeginRecord(int32_t ownerID)
{
    Ref<LayoutRecord> record = SelectRecord(ownerID, false);
    if (CurrentEventType() != kLayoutEvent)
        return;
    // Each layout event builds the tree anew; the previous one is dropped.
    record->currentBox = Mirel::ScriptRuntime::New<LayoutBox>();
    record->boxStack->Clear();
    record->boxStack->Push(record->currentBox);
    record->freeBoxes = Mirel::ScriptRuntime::New<LayoutBox>();
    Repoint(record);
}

void GUILayoutUtility::BeginWindowRecord(int32_t windowID, Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
{
    Ref<LayoutRecord> record = SelectRecord(windowID, true);
    if (CurrentEventType() != kLayoutEvent)
        return;
    record->currentBox = Mirel::ScriptRuntime::New<LayoutBox>();
    record->currentBox->set_style(style);
    record->currentBox->windowId = windowID;
    if (!options.IsNull())
        record->currentBox->AdoptOptions(options);
    record->boxStack->Clear();
    record->boxStack->Push(record->currentBox);
    record->freeBoxes = Mirel::ScriptRuntime::New<LayoutBox>();
    Repoint(record);
}

void GUILayoutUtility::LayoutScreen()
{
    Ref<LayoutRecord> current = Current();
    LayoutBox& root = *current->currentBox;
    const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
    root.ComputeWidth();
    root.PlaceX(0.0f, float(Screen::get_width()) / pixelsPerPoint);
    root.ComputeHeight();
    root.PlaceY(0.0f, float(Screen::get_height()) / pixelsPerPoint);
    LayoutFreeBoxes(current->freeBoxes);
}

void GUILayoutUtility::LayoutWindowOrScreen()
{
    Ref<LayoutRecord> current = Current();
    Ref<LayoutBox> root = current->currentBox;
    if (root->windowId == -1)
    {
        const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
        root->ComputeWidth();
        root->PlaceX(0.0f, std::min(float(Screen::get_width()) / pixelsPerPoint, root->maxWidth));
        root->ComputeHeight();
        root->PlaceY(0.0f, std::min(float(Screen::get_height()) / pixelsPerPoint, root->maxHeight));
    }
    else
    {
        LayoutOneBox(root);
    }
    LayoutFreeBoxes(current->freeBoxes);
}

void GUILayoutUtility::LayoutFreeBoxes(Ref<LayoutBox> holder)
{
    const int32_t count = holder->items->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<LayoutItem> item = (*holder->items)[i];
        LayoutOneBox(TypedResults::CastTo<LayoutBox>(Ref<System::Object>(item.Get())));
    }
    holder->Rewind();
}

void GUILayoutUtility::LayoutOneBox(Ref<LayoutBox> box)
{
    if (box->isWindow)
    {
        box->ComputeWidth();
        const Rect r = GetWindowRect(box->windowId);
        box->PlaceX(r.m_XMin, Clamp(r.m_Width, box->minWidth, box->maxWidth));
        box->ComputeHeight();
        box->PlaceY(r.m_YMin, Clamp(r.m_Height, box->minHeight, box->maxHeight));
        MoveWindow(box->windowId, box->rect);
        return;
    }
    // An area keeps to the size it was given, whatever its contents need.
    const float keptMinWidth = box->minWidth;
    const float keptMaxWidth = box->maxWidth;
    box->ComputeWidth();
    box->PlaceX(box->rect.m_XMin, Clamp(box->maxWidth, keptMinWidth, keptMaxWidth));
    const float keptMinHeight = box->minHeight;
    const float keptMaxHeight = box->maxHeight;
    box->ComputeHeight();
    box->PlaceY(box->rect.m_YMin, Clamp(box->maxHeight, keptMinHeight, keptMaxHeight));
}

Ref<LayoutBox> GUILayoutUtility::OpenBox(Ref<LayoutBox> box)
{
    Ref<LayoutRecord> current = Current();
    current->boxStack->Push(box);
    current->currentBox = box;
    return box;
}

namespace
{
[[noreturn]] void RaiseNotABox()
{
    Mirel::ScriptRuntime::Raise<System::ArgumentException>(
        "Layout mismatch: a box was opened where a control was recorded, in event type %d",
        GUILayoutUtility::CurrentEventType());
}
} // namespace

Ref<LayoutBox> GUILayoutUtility::BeginBox(Ref<GUIStyle> style, Ref<LayoutOptionArray> options, BoxFactory make)
{
    Ref<LayoutRecord> current = Current();
    const int32_t type = CurrentEventType();
    Ref<LayoutBox> box;
    if (type == kLayoutEvent || type == kUsedEvent)
    {
        box = make();
        box->set_style(style);
        if (!options.IsNull())
            box->AdoptOptions(options);
        current->currentBox->Add(Ref<LayoutItem>(box.Get()));
    }
    else
    {
        Ref<LayoutItem> item = current->currentBox->Next();
        if (!Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(item->GetRuntimeClass(), LayoutBox::StaticClass(),
                                                               false))
            RaiseNotABox();
        box = Ref<LayoutBox>(static_cast<LayoutBox*>(item.Get()));
        box->Rewind();
    }
    return OpenBox(box);
}

Ref<LayoutBox> GUILayoutUtility::BeginFreeBox(Ref<GUIStyle> style, BoxFactory make)
{
    Ref<LayoutRecord> current = Current();
    const int32_t type = CurrentEventType();
    Ref<LayoutBox> box;
    if (type == kLayoutEvent || type == kUsedEvent)
    {
        box = make();
        box->set_style(style);
        current->freeBoxes->Add(Ref<LayoutItem>(box.Get()));
    }
    else
    {
        Ref<LayoutItem> item = current->freeBoxes->Next();
        if (!Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(item->GetRuntimeClass(), LayoutBox::StaticClass(),
                                                               false))
            RaiseNotABox();
        box = Ref<LayoutBox>(static_cast<LayoutBox*>(item.Get()));
        box->Rewind();
    }
    return OpenBox(box);
}

void GUILayoutUtility::EndBox()
{
    Ref<LayoutRecord> current = Current();
    current->boxStack->Pop();
    current->currentBox = Mirel::ScriptRuntime::RefCast<LayoutBox>(current->boxStack->Peek());
}

Rect GUILayoutUtility::ReserveContentRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
{
    GUIUtility::CheckOnGUI();
    const int32_t type = CurrentEventType();
    if (type == kUsedEvent)
        return DummyRect();
    Ref<LayoutBox> box = Current()->currentBox;
    if (type != kLayoutEvent)
        return box->Next()->rect;
    if (style->DependsOnWidth())
    {
        box->Add(Ref<LayoutItem>(Mirel::ScriptRuntime::New<WrappedLayoutItem>(style, content, options)));
        return DummyRect();
    }
    Vector2 constraints{0.0f, 0.0f};
    if (!options.IsNull())
    {
        const int32_t count = options->GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutOption& option = *Ref<LayoutOption>((*options)[i]);
            if (LayoutOptionKind(option.kind) == LayoutOptionKind::MaxWidth)
                constraints.x = Mirel::ScriptRuntime::Unbox<float>(option.value);
            else if (LayoutOptionKind(option.kind) == LayoutOptionKind::MaxHeight)
                constraints.y = Mirel::ScriptRuntime::Unbox<float>(option.value);
        }
    }
    const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
    box->Add(Ref<LayoutItem>(Mirel::ScriptRuntime::New<LayoutItem>(size.x, size.x, size.y, size.y, style, options)));
    return DummyRect();
}

Rect GUILayoutUtility::ReserveSizedRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                        Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
{
    const int32_t type = CurrentEventType();
    if (type == kUsedEvent)
        return DummyRect();
    Ref<LayoutBox> box = Current()->currentBox;
    if (type != kLayoutEvent)
        return box->Next()->rect;
    box->Add(Ref<LayoutItem>(
        Mirel::ScriptRuntime::New<LayoutItem>(minWidth, maxWidth, minHeight, maxHeight, style, options)));
    return DummyRect();
}

} // namespace MirelEngine

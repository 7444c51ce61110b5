#include "ScriptAPI/IMGUI/GUILayout.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/Input/Input.h"

namespace MirelEngine
{
namespace
{
Ref<GUISkin> Skin()
{
    return GUI::get_skin();
}

Ref<LayoutOption> MakeOption(LayoutOptionKind kind, Ref<System::Object> value)
{
    return Mirel::ScriptRuntime::New<LayoutOption>(int32_t(kind), value);
}
} // namespace

GUILayout::Options GUILayout::MakeOptions(std::initializer_list<Ref<LayoutOption>> options)
{
    Options array = LayoutOptionArray::New(int32_t(options.size()));
    int32_t i = 0;
    for (const Ref<LayoutOption>& option : options)
        (*array)[i++] = option;
    return array;
}

void GUILayout::Label(Ref<System::String> text, Options options)
{
    Label(GUIContent::Temp(text), Skin()->get_label(), options);
}

void GUILayout::Label(Ref<System::String> text, Ref<GUIStyle> style, Options options)
{
    Label(GUIContent::Temp(text), style, options);
}

void GUILayout::Label(Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}

void GUILayout::Box(Ref<System::String> text, Options options)
{
    Box(GUIContent::Temp(text), Skin()->get_box(), options);
}

void GUILayout::Box(Ref<System::String> text, Ref<GUIStyle> style, Options options)
{
    Box(GUIContent::Temp(text), style, options);
}

void GUILayout::Box(Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    GUI::Box(GUILayoutUtility::GetRect(content, style, options), content, style);
}

bool GUILayout::Button(Ref<System::String> text, Options options)
{
    return Button(GUIContent::Temp(text), Skin()->get_button(), options);
}

bool GUILayout::Button(Ref<System::String> text, Ref<GUIStyle> style, Options options)
{
    return Button(GUIContent::Temp(text), style, options);
}

bool GUILayout::Button(Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
}

Ref<System::String> GUILayout::TextField(Ref<System::String> text, int32_t maxLength, Options options)
{
    return EditText(text, maxLength, false, Skin()->get_textField(), options);
}

Ref<System::String> GUILayout::TextField(Ref<System::String> text, Ref<GUIStyle> style, Options options)
{
    return EditText(text, -1, false, style, options);
}

Ref<System::String> GUILayout::EditText(Ref<System::String> text, int32_t maxLength, bool multiline,
                                        Ref<GUIStyle> style, Options options)
{
    const int32_t id = GUIUtility::GetControlID(FocusType::kKeyboard);
    const bool focused = id == GUIUtility::get_keyboardControl();
    Ref<GUIContent> content;
    if (focused)
    {
        // The reserved room grows with what is being composed; the editor never sees it.
        content = GUIContent::Temp(System::String::Concat(text, Input::get_compositionString()));
    }
    else
    {
        content = GUIContent::Temp(text);
    }
    const Rect r = GUILayoutUtility::GetRect(content, style, options);
    if (focused)
        content = GUIContent::Temp(text);
    GUI::TextFieldCore(r, id, content, multiline, maxLength, style, nullptr, 0);
    return content->get_text();
}

bool GUILayout::Toggle(bool value, Ref<System::String> text, Options options)
{
    return Toggle(value, GUIContent::Temp(text), Skin()->get_toggle(), options);
}

bool GUILayout::Toggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, options), value, content, style);
}

int32_t GUILayout::ChoiceGrid(int32_t selected, Ref<TextArray> texts, int32_t columns, Options options)
{
    return ChoiceGrid(selected, GUIContent::TempArray(texts), columns, Skin()->get_button(), options);
}

int32_t GUILayout::ChoiceGrid(int32_t selected, Ref<ContentArray> contents, int32_t columns, Ref<GUIStyle> style,
                              Options options)
{
    const Rect r = GridLayoutItem::GridRect(contents, columns, style, options);
    return GUI::SelectionGrid(r, selected, contents, columns, style);
}

void GUILayout::Gap(float pixels)
{
    GUIUtility::CheckOnGUI();
    if (GUILayoutUtility::Current()->currentBox->vertical)
        GUILayoutUtility::GetRect(0.0f, pixels, GUILayoutUtility::GapStyle(), MakeOptions({HeightOption(pixels)}));
    else
        GUILayoutUtility::GetRect(pixels, 0.0f, GUILayoutUtility::GapStyle(), MakeOptions({WidthOption(pixels)}));
}

void GUILayout::Spring()
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutOption> option =
        GUILayoutUtility::Current()->currentBox->vertical ? FillHeightOption(true) : FillWidthOption(true);
    option->value = Mirel::ScriptRuntime::Box(int32_t(10000));
    GUILayoutUtility::GetRect(0.0f, 0.0f, GUILayoutUtility::GapStyle(), MakeOptions({option}));
}

void GUILayout::BeginRow(Options options)
{
    BeginRow(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginRow(Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    Ref<LayoutBox> box = GUILayoutUtility::BeginBox<LayoutBox>(style, options);
    box->vertical = false;
    if (style.Get() != GUIStyle::get_none().Get() || content.Get() != GUIContent::get_none().Get())
        GUI::Box(box->rect, content, style);
}

void GUILayout::BeginColumn(Options options)
{
    BeginColumn(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginColumn(Ref<GUIStyle> style, Options options)
{
    BeginColumn(GUIContent::get_none(), style, options);
}

void GUILayout::BeginColumn(Ref<GUIContent> content, Ref<GUIStyle> style, Options options)
{
    Ref<LayoutBox> box = GUILayoutUtility::BeginBox<LayoutBox>(style, options);
    box->vertical = true;
    if (style.Get() != GUIStyle::get_none().Get())
        GUI::Box(box->rect, content, style);
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none());
}

void GUILayout::BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutBox> box = GUILayoutUtility::BeginFreeBox(style, &GUILayoutUtility::CreateBox<LayoutBox>);
    if (GUILayoutUtility::CurrentEventType() == GUILayoutUtility::kLayoutEvent)
    {
        box->resetOrigin = true;
        box->minWidth = box->maxWidth = screenRect.m_Width;
        box->minHeight = box->maxHeight = screenRect.m_Height;
        box->rect =
            RectMinMaxRect(screenRect.m_XMin, screenRect.m_YMin, box->rect.RectGetXMax(), box->rect.RectGetYMax());
    }
    GUI::BeginGroup(box->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    if (GUILayoutUtility::CurrentEventType() == GUILayoutUtility::kUsedEvent)
        return;
    GUILayoutUtility::EndBox();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollPane(Vector2 scrollPosition, Options options)
{
    Ref<GUISkin> skin = Skin();
    return BeginScrollPane(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), options);
}

Vector2 GUILayout::BeginScrollPane(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   Ref<GUIStyle> horizontalBarStyle, Ref<GUIStyle> verticalBarStyle,
                                   Ref<GUIStyle> background, Options options)
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutBox> opened = GUILayoutUtility::BeginBox<ScrollLayoutBox>(background, nullptr);
    Ref<ScrollLayoutBox> box = TypedResults::CastTo<ScrollLayoutBox>(Ref<System::Object>(opened.Get()));
    if (GUILayoutUtility::CurrentEventType() == GUILayoutUtility::kLayoutEvent)
    {
        box->resetOrigin = true;
        box->vertical = true;
        box->stretchX = 1;
        box->stretchY = 1;
        box->horizontalBarStyle = horizontalBarStyle;
        box->verticalBarStyle = verticalBarStyle;
        box->verticalBarShown = alwaysShowVertical;
        box->horizontalBarShown = alwaysShowHorizontal;
        box->AdoptOptions(options);
    }
    return GUI::BeginScrollView(box->rect, scrollPosition, RectCtor(0.0f, 0.0f, box->clientWidth, box->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalBarStyle, verticalBarStyle,
                                background);
}

void GUILayout::EndScrollPane(bool handleScrollWheel)
{
    GUILayoutUtility::EndBox();
    GUI::EndScrollView(handleScrollWheel);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<WindowFunction> function, Ref<System::String> text,
                       Options options)
{
    return Window(id, screenRect, function, GUIContent::Temp(text), Skin()->get_window(), options);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<WindowFunction> function, Ref<GUIContent> content,
                       Ref<GUIStyle> style, Options options)
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutWindowBinding> binding = Mirel::ScriptRuntime::New<LayoutWindowBinding>();
    binding->userFunction = function;
    binding->screenRect = screenRect;
    binding->options = options;
    binding->style = style;
    Ref<WindowFunction> run(WindowFunction::Bind<&LayoutWindowBinding::Run>(binding));
    return GUI::Window(id, screenRect, run, content, style);
}

void LayoutWindowBinding::Run(int32_t windowId)
{
    Ref<LayoutBox> box = GUILayoutUtility::Current()->currentBox;
    if (GUILayoutUtility::CurrentEventType() == GUILayoutUtility::kLayoutEvent)
    {
        box->resetOrigin = true;
        box->rect = screenRect;
        if (!options.IsNull())
            box->AdoptOptions(options);
        box->isWindow = true;
        box->windowId = windowId;
        box->set_style(style);
    }
    else
    {
        box->Rewind();
    }
    if (!userFunction.IsNull())
        userFunction->Invoke(windowId);
}

Ref<LayoutOption> GUILayout::WidthOption(float width)
{
    return MakeOption(LayoutOptionKind::FixedWidth, Mirel::ScriptRuntime::Box(width));
}

Ref<LayoutOption> GUILayout::HeightOption(float height)
{
    return MakeOption(LayoutOptionKind::FixedHeight, Mirel::ScriptRuntime::Box(height));
}

Ref<LayoutOption> GUILayout::MinWidthOption(float minWidth)
{
    return MakeOption(LayoutOptionKind::MinWidth, Mirel::ScriptRuntime::Box(minWidth));
}

Ref<LayoutOption> GUILayout::FillWidthOption(bool expand)
{
    return MakeOption(LayoutOptionKind::StretchWidth, Mirel::ScriptRuntime::Box(int32_t(expand ? 1 : 0)));
}

Ref<LayoutOption> GUILayout::FillHeightOption(bool expand)
{
    return MakeOption(LayoutOptionKind::StretchHeight, Mirel::ScriptRuntime::Box(int32_t(expand ? 1 : 0)));
}

} // namespace MirelEngine

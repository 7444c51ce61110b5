#pragma once

#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"

// MirelEngine.GUILayout: the automatically placed GUI controls. Each member picks a style (the
// caller's or the current skin's), asks the layout engine for its rectangle and hands it to the
// fixed-rectangle control of GUI; the box members open and close rows, columns, areas and scroll
// panes; the option members make layout options. Holds no state. Main thread, inside GUI passes.
namespace MirelEngine
{

// The object behind a laid-out window: the caller's function, rectangle, options and style.
class LayoutWindowBinding final : public System::Object
{
    MIREL_CLASS(LayoutWindowBinding, System::Object, "MirelEngine", "LayoutWindowBinding")

public:
    // What the window control calls back: the window's root box takes the binding's rules in the
    // layout event, is rewound in the others; then the caller's function runs.
    void Run(int32_t windowId);

    MIREL_FIELD(Ref<WindowFunction>, userFunction);
    MIREL_FIELD(Rect, screenRect) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(Ref<LayoutOptionArray>, options);
    MIREL_FIELD(Ref<GUIStyle>, style);
};

class GUILayout final : public System::Object
{
    MIREL_CLASS(GUILayout, System::Object, "MirelEngine", "GUILayout")

public:
    using Options = Ref<LayoutOptionArray>;
    using ContentArray = GUI::ContentArray;
    using TextArray = GUI::TextArray;

    static void Label(Ref<System::String> text, Options options = nullptr);
    static void Label(Ref<System::String> text, Ref<GUIStyle> style, Options options = nullptr);
    static void Label(Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static void Box(Ref<System::String> text, Options options = nullptr);
    static void Box(Ref<System::String> text, Ref<GUIStyle> style, Options options = nullptr);
    static void Box(Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static bool Button(Ref<System::String> text, Options options = nullptr);
    static bool Button(Ref<System::String> text, Ref<GUIStyle> style, Options options = nullptr);
    static bool Button(Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static Ref<System::String> TextField(Ref<System::String> text, int32_t maxLength, Options options = nullptr);
    static Ref<System::String> TextField(Ref<System::String> text, Ref<GUIStyle> style, Options options = nullptr);
    static bool Toggle(bool value, Ref<System::String> text, Options options = nullptr);
    static bool Toggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static int32_t ChoiceGrid(int32_t selected, Ref<TextArray> texts, int32_t columns, Options options = nullptr);
    static int32_t ChoiceGrid(int32_t selected, Ref<ContentArray> contents, int32_t columns, Ref<GUIStyle> style,
                              Options options = nullptr);

    // A fixed empty space along the current box.
    static void Gap(float pixels);
    // A space that takes nearly all spare room along the current box (weight 10000).
    static void Spring();

    static void BeginRow(Options options = nullptr);
    static void BeginRow(Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static void EndRow() { GUILayoutUtility::EndBox(); }
    static void BeginColumn(Options options = nullptr);
    static void BeginColumn(Ref<GUIStyle> style, Options options = nullptr);
    static void BeginColumn(Ref<GUIContent> content, Ref<GUIStyle> style, Options options = nullptr);
    static void EndColumn() { GUILayoutUtility::EndBox(); }

    // A free box at a fixed screen rectangle, its contents in its own coordinates.
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void EndArea();

    static Vector2 BeginScrollPane(Vector2 scrollPosition, Options options = nullptr);
    static Vector2 BeginScrollPane(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   Ref<GUIStyle> horizontalBarStyle, Ref<GUIStyle> verticalBarStyle,
                                   Ref<GUIStyle> background, Options options = nullptr);
    static void EndScrollPane() { EndScrollPane(true); }
    static void EndScrollPane(bool handleScrollWheel);

    static Rect Window(int32_t id, Rect screenRect, Ref<WindowFunction> function, Ref<System::String> text,
                       Options options = nullptr);
    static Rect Window(int32_t id, Rect screenRect, Ref<WindowFunction> function, Ref<GUIContent> content,
                       Ref<GUIStyle> style, Options options = nullptr);

    static Ref<LayoutOption> WidthOption(float width);
    static Ref<LayoutOption> HeightOption(float height);
    static Ref<LayoutOption> MinWidthOption(float minWidth);
    static Ref<LayoutOption> FillWidthOption(bool expand);
    static Ref<LayoutOption> FillHeightOption(bool expand);

    // The text field of the layout controls: measured with any composition being typed.
    static Ref<System::String> EditText(Ref<System::String> text, int32_t maxLength, bool multiline,
                                        Ref<GUIStyle> style, Options options);

    // One option array of the given options.
    static Options MakeOptions(std::initializer_list<Ref<LayoutOption>> options);
};

} // namespace MirelEngine

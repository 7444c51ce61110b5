#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/IMGUI/GUIClip.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIObjectStack.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"

// MirelEngine.GUI: the immediate-mode GUI's controls at fixed rectangles, and the GUI-wide
// properties (colours, enabled, changed, depth, tooltip, matrix, skin). Every control runs in a
// behaviour's OnGUI once per event: it takes a control id, reads Event.current and either handles
// the event or, on repaint, draws through its style. A control outside a GUI pass raises
// ArgumentException before it draws or changes anything. Main thread.
namespace MirelEngine
{

// The body of a window.
using WindowFunction = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

// The drag state of one slider or scrollbar, kept per control id.
class SliderState final : public System::Object
{
    MIREL_CLASS(SliderState, System::Object, "MirelEngine", "SliderState")

public:
    MIREL_FIELD(float, dragStartPosition) = 0.0f;
    MIREL_FIELD(float, dragStartValue) = 0.0f;
    MIREL_FIELD(bool, dragging) = false;
};

// The state of one scroll view, kept per control id.
class ScrollRegionState final : public System::Object
{
    MIREL_CLASS(ScrollRegionState, System::Object, "MirelEngine", "ScrollRegionState")

public:
    MIREL_FIELD(Rect, position) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(Rect, visibleRect) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(Rect, viewRect) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(Vector2, scrollPosition) = Vector2{0.0f, 0.0f};
    // A new scroll position waits for the next BeginScrollView.
    MIREL_FIELD(bool, apply) = false;
};

// The event logic shared by sliders and scrollbar troughs, built fresh for every call. It holds
// style references and so never crosses to native code.
struct SliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    Ref<GUIStyle> slider;
    Ref<GUIStyle> thumb;
    bool horizontal;
    int32_t id;

    float Handle();

    // The conversion for native code that the record never takes: its styles are references.
    // Raises MarshalDirectiveException either way.
    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);

    // Exposed for the scrollbars and tests.
    float ClampValue(float value);
    Rect ThumbRect();
    float PixelsPerValue();
    float ThumbLength();
    float MousePosition();

private:
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    Rect ThumbHitRect();
    int32_t CurrentSide();
    float PageStepValue();
    float ValueAtMouse();
    bool PagingAllowed();
    void BeginDrag(float value);
};

class GUI final : public System::Object
{
    MIREL_CLASS(GUI, System::Object, "MirelEngine", "GUI")

public:
    using ContentArray = System::TypeArrayOf<GUIContent>;
    using TextArray = System::TypeArrayOf<System::String>;

    // --- Properties --------------------------------------------------------------------------------

    // The skin in force; reading or setting it outside a GUI pass raises ArgumentException. Null or
    // destroyed makes the built-in skin of the current skin mode current.
    static Ref<GUISkin> get_skin();
    static void set_skin(Ref<GUISkin> value);
    static void ApplySkin(Ref<GUISkin> value);
    MIREL_METHOD(get_skin)
    MIREL_METHOD(set_skin)

    static Color get_color()
    {
        Color colour{};
        s_GetColor(BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    static void set_color(Color value) { s_SetColor(BindingOf<Mirel::ScriptRuntime::BindingColor>(value)); }
    static void set_contentColor(Color value)
    {
        s_SetContentColor(BindingOf<Mirel::ScriptRuntime::BindingColor>(value));
    }
    static void set_changed(bool value) { s_SetChanged(value ? 1 : 0); }
    static bool get_enabled() { return s_GetEnabled() != 0; }
    static void set_enabled(bool value) { s_SetEnabled(value ? 1 : 0); }
    static int32_t get_depth() { return s_GetDepth(); }
    static void set_depth(int32_t value) { s_SetDepth(value); }
    static void set_tooltip(Ref<System::String> value) { s_SetTooltip(value.Get()); }
    static Ref<Material> get_blendMaterial() { return Ref<Material>::FromObject(s_GetBlendMaterial()); }
    static Ref<Material> get_blitMaterial() { return Ref<Material>::FromObject(s_GetBlitMaterial()); }
    static bool get_usePageScrollbars() { return s_GetUsePageScrollbars() != 0; }
    static void InternalRepaintEditorWindow() { s_InternalRepaintEditorWindow(); }
    static void SetNextControlName(Ref<System::String> name) { s_SetNextControlName(name.Get()); }
    static void FocusControl(Ref<System::String> name) { s_FocusControl(name.Get()); }
    // The GUI matrix of the current display's clip stack.
    static Matrix4x4 get_matrix() { return GUIClip::GetMatrix(); }
    static void set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)
    MIREL_METHOD(set_contentColor)
    MIREL_METHOD(set_changed)
    MIREL_METHOD(get_enabled)
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(get_depth)
    MIREL_METHOD(set_depth)
    MIREL_METHOD(set_tooltip)
    MIREL_METHOD(get_matrix)
    MIREL_METHOD(set_matrix)

    // --- Controls ----------------------------------------------------------------------------------

    static void Label(Rect position, Ref<System::String> text);
    static void Label(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static void Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    MIREL_METHOD_SIG(Label, void (*)(Rect, Ref<System::String>, Ref<GUIStyle>))
    static void Box(Rect position, Ref<System::String> text);
    static void Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    // True in the pass that releases it.
    static bool Button(Rect position, Ref<System::String> text);
    static bool Button(Rect position, Ref<Texture> image);
    static bool Button(Rect position, Ref<GUIContent> content);
    static bool Button(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static bool Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    MIREL_METHOD_SIG(Button, bool (*)(Rect, Ref<System::String>))
    // True while held (on repaint) and on the release inside it.
    static bool RepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus);
    static bool Toggle(Rect position, bool value, Ref<System::String> text);
    static bool Toggle(Rect position, bool value, Ref<System::String> text, Ref<GUIStyle> style);
    static bool Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style);

    // Scale modes: 0 stretch to fill, 1 scale and crop, 2 scale to fit.
    static void DrawTexture(Rect position, Ref<Texture> image) { DrawTexture(position, image, 0, true, 0.0f); }
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode)
    {
        DrawTexture(position, image, scaleMode, true, 0.0f);
    }
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend)
    {
        DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
    }
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTextureRegion(Rect position, Ref<Texture> image, Rect texCoords)
    {
        DrawTextureRegion(position, image, texCoords, true);
    }
    static void DrawTextureRegion(Rect position, Ref<Texture> image, Rect texCoords, bool alphaBlend);

    static Ref<System::String> TextField(Rect position, Ref<System::String> text);
    static Ref<System::String> TextField(Rect position, Ref<System::String> text, int32_t maxLength);
    static Ref<System::String> TextField(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static Ref<System::String> TextArea(Rect position, Ref<System::String> text, int32_t maxLength);
    // The core of every text control: edits content's text in place. A masked text (a password
    // field's) is what the keyboard shows and what is drawn, masked.
    static void TextFieldCore(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                              Ref<GUIStyle> style, Ref<System::String> maskedText, char16_t maskChar);
    static Ref<System::String> MaskedText(Ref<System::String> text, char16_t mask);

    static int32_t SelectionGrid(Rect position, int32_t selected, Ref<TextArray> texts, int32_t columns,
                                 Ref<GUIStyle> style);
    static int32_t SelectionGrid(Rect position, int32_t selected, Ref<ContentArray> contents, int32_t columns,
                                 Ref<GUIStyle> style);
    static int32_t ButtonGrid(int32_t selected, Ref<ContentArray> contents, int32_t columns, Ref<GUIStyle> style,
                              Ref<GUIStyle> firstStyle, Ref<GUIStyle> midStyle, Ref<GUIStyle> lastStyle, Rect position);

    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   Ref<GUIStyle> style);
    static float Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                        Ref<GUIStyle> thumb, bool horizontal, int32_t id);

    static void BeginGroup(Rect position);
    static void BeginGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void EndGroup();

    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar,
                                   Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background);
    // Without a begin, the empty stack's InvalidOperationException; nothing is popped.
    static void EndScrollView() { EndScrollView(true); }
    static void EndScrollView(bool handleScrollWheel);

    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<System::String> text);
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<GUIContent> content,
                       Ref<GUIStyle> style);
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<System::String> text,
                            Ref<GUIStyle> style);
    static void DragWindow(Rect position) { s_DragWindow(BindingOf<Mirel::ScriptRuntime::BindingRect>(position)); }
    // Run by the native window code for a window's body.
    static void CallWindowDelegate(Ref<WindowFunction> function, int32_t id, Ref<GUISkin> skin, int32_t forceRect,
                                   float width, float height, Ref<GUIStyle> style);
    MIREL_METHOD(CallWindowDelegate)

    // The control hints: string hashes of fixed names, made once.
    static int32_t BoxHint();
    static int32_t RepeatButtonHint();
    static int32_t ToggleHint();
    static int32_t ButtonGridHint();
    static int32_t SliderHint();
    static int32_t BeginGroupHint();
    static int32_t ScrollViewHint();

    // Class library time, in ticks of the local clock: when a held step button or trough repeats.
    static int64_t NowTicks();
    static constexpr int64_t kTicksPerMillisecond = 10000;

    // --- Class-wide state --------------------------------------------------------------------------

    MIREL_STATIC_FIELD_F(float, s_ScrollStepSize, Mirel::ScriptRuntime::kFieldPrivate) = 10.0f;
    MIREL_STATIC_FIELD_F(int32_t, s_ScrollControlID, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_HotTextField, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_STATIC_FIELD_F(Ref<GUISkin>, s_CurrentSkin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GUIObjectStack>, s_ScrollViewStates, Mirel::ScriptRuntime::kFieldPrivate);
    // Ticks of the local clock; 0 until the first repeat was scheduled.
    MIREL_STATIC_FIELD_F(int64_t, s_NextScrollStepTime, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_ScrollTroughSide, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // The seven hints, 0 until made.
    MIREL_STATIC_FIELD_F(int32_t, s_BoxHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_RepeatButtonHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_ToggleHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_ButtonGridHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_SliderHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_BeginGroupHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_ScrollViewHint, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    using BRect = Mirel::ScriptRuntime::BindingRect;
    using BColor = Mirel::ScriptRuntime::BindingColor;
    using O = System::Object;
    MIREL_BOUND_MEMBER(s_GetColor, void(BColor*), "MirelEngine.GUI::INTERNAL_get_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetColor, void(const BColor*), "MirelEngine.GUI::INTERNAL_set_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetContentColor, void(const BColor*),
                       "MirelEngine.GUI::INTERNAL_set_contentColor(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetChanged, void(int32_t), "MirelEngine.GUI::set_changed(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetEnabled, int32_t(), "MirelEngine.GUI::get_enabled()");
    MIREL_BOUND_MEMBER(s_SetEnabled, void(int32_t), "MirelEngine.GUI::set_enabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetDepth, int32_t(), "MirelEngine.GUI::get_depth()");
    MIREL_BOUND_MEMBER(s_SetDepth, void(int32_t), "MirelEngine.GUI::set_depth(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetTooltip, void(System::String*), "MirelEngine.GUI::Internal_SetTooltip(System.String)");
    MIREL_BOUND_MEMBER(s_GetBlendMaterial, O*(), "MirelEngine.GUI::get_blendMaterial()");
    MIREL_BOUND_MEMBER(s_GetBlitMaterial, O*(), "MirelEngine.GUI::get_blitMaterial()");
    MIREL_BOUND_MEMBER(s_GetUsePageScrollbars, int32_t(), "MirelEngine.GUI::get_usePageScrollbars()");
    MIREL_BOUND_MEMBER(s_InternalRepaintEditorWindow, void(), "MirelEngine.GUI::InternalRepaintEditorWindow()");
    MIREL_BOUND_MEMBER(s_SetNextControlName, void(System::String*),
                       "MirelEngine.GUI::SetNextControlName(System.String)");
    MIREL_BOUND_MEMBER(s_FocusControl, void(System::String*), "MirelEngine.GUI::FocusControl(System.String)");
    MIREL_BOUND_MEMBER(
        s_DoLabel, void(const BRect*, O*, void*),
        "MirelEngine.GUI::INTERNAL_CALL_DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,System.IntPtr)");
    MIREL_BOUND_MEMBER(
        s_DoButton, int32_t(const BRect*, O*, void*),
        "MirelEngine.GUI::INTERNAL_CALL_DoButton(MirelEngine.Rect&,MirelEngine.GUIContent,System.IntPtr)");
    MIREL_BOUND_MEMBER(s_DoToggle, int32_t(const BRect*, int32_t, int32_t, O*, void*),
                       "MirelEngine.GUI::INTERNAL_CALL_DoToggle(MirelEngine.Rect&,System.Int32,System.Boolean,"
                       "MirelEngine.GUIContent,System.IntPtr)");
    MIREL_BOUND_MEMBER(s_DoWindow, void(int32_t, const BRect*, O*, O*, O*, O*, int32_t, BRect*),
                       "MirelEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,MirelEngine.Rect&,MirelEngine.GUI/"
                       "WindowFunction,MirelEngine.GUIContent,MirelEngine.GUIStyle,MirelEngine.GUISkin,System.Boolean,"
                       "MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(
        s_DoModalWindow, void(int32_t, const BRect*, O*, O*, O*, O*, BRect*),
        "MirelEngine.GUI::INTERNAL_CALL_DoModalWindow(System.Int32,MirelEngine.Rect&,MirelEngine.GUI/"
        "WindowFunction,MirelEngine.GUIContent,MirelEngine.GUIStyle,MirelEngine.GUISkin,MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_DragWindow, void(const BRect*),
                       "MirelEngine.GUI::INTERNAL_CALL_DragWindow(MirelEngine.Rect&)");
    // The screen-space GUI texture drawing of the native GUI layer.
    MIREL_BOUND_MEMBER(s_DrawTexture,
                       void(const BRect*, O*, const BRect*, const Mirel::ScriptRuntime::BindingColor32*, O*),
                       "MirelEngine.GUI::INTERNAL_CALL_DrawTexture(MirelEngine.Rect&,MirelEngine.Texture,MirelEngine."
                       "Rect&,MirelEngine.Color32&,MirelEngine.Material)");

    // The areas DrawTexture draws: the screen part and the texture part of a scale mode; false
    // for a scale mode that draws nothing.
    static bool DrawTextureAreas(Rect position, int32_t scaleMode, float imageAspect, Rect& screenArea, Rect& uvArea);

private:
    static bool ScrollerStepButton(int32_t scrollerID, Rect position, Ref<GUIStyle> style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                          Ref<GUIStyle> slider, Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton,
                          Ref<GUIStyle> rightButton, bool horizontal);
    static int32_t MakeHint(int32_t& slot, const char* name);
};

} // namespace MirelEngine

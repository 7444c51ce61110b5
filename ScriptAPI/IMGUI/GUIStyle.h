/*
 * Forwards property access, drawing and measuring to a native style through the bound calls
 * declared near the end of the class. Property calls pass the managed object itself, while
 * measuring, line height and some draws pass the raw pointer in m_Ptr. State and offset getters go
 * through StateView and OffsetView, which store a wrapper in the matching field on first read; the
 * setters go through AssignState and AssignOffset, which leave those fields alone. The Draw
 * overloads end in two native draws, one taking ready-made state flags and one a control id. After
 * loading, InternalOnAfterDeserialize replaces the state wrappers and the cached font.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Text/Font.h"

#include <cmath>
#include <cstdint>

// MirelEngine.GUIStyle: how immediate-mode GUI controls draw and measure; the script side of one
// native style that it owns from construction until it is finalised. Wrappers for the eight states
// and the four offsets are made on first use and borrow the style's record (they keep the style
// alive); every other property is read and written in the native style. Main thread, except
// InternalOnAfterDeserialize, which the field loader may run on the loading thread.
namespace MirelEngine
{

class GUIStyle final : public System::Object
{
    // Both constructors below hand this object to the native side, and the calls that take m_Ptr
    // depend on the pointer being in place afterwards.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIStyle, System::Object, "MirelEngine", "GUIStyle")

    // A new default style.
    GUIStyle() { s_Init(this); }
    // A copy of every native field of the other style; a null other raises NullReferenceException.
    explicit GUIStyle(Ref<GUIStyle> other) { s_InitCopy(this, other.Get()); }

    // Releases the native style, then always the base finaliser.
    void Finalize() override
    {
        // C++ has no finally block, so the base finaliser is called once on each path: in the
        // handler when the release throws, after it otherwise.
        try
        {
            s_Cleanup(this);
        }
        catch (...)
        {
            // Runs before the rethrow, because nothing after the throw would be reached.
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    // The states by their index in the native style.
    static constexpr int32_t kNormalState = 0;
    // Each "on" state is its plain state plus 4: hover is 1 and on-hover 5. The load hook walks
    // the indexes 0 to 7 in this order, so a renumbering must change its list as well.
    static constexpr int32_t kHoverState = 1;
    static constexpr int32_t kActiveState = 2;
    static constexpr int32_t kFocusedState = 3;
    static constexpr int32_t kOnNormalState = 4;
    static constexpr int32_t kOnHoverState = 5;
    static constexpr int32_t kOnActiveState = 6;
    static constexpr int32_t kOnFocusedState = 7;
    // The offsets by their index in the native style (not the order of the managed fields).
    static constexpr int32_t kBorderOffset = 0;
    // Margin comes before padding here, while the fields further down declare m_Padding before
    // m_Margin. Pair them by name, as the getters do; pairing by position would swap the two.
    static constexpr int32_t kMarginOffset = 1;
    static constexpr int32_t kPaddingOffset = 2;
    static constexpr int32_t kOverflowOffset = 3;
    // The image position that shows the image only.
    static constexpr int32_t kImageOnly = 2;

    // The name style lists find the style by; a released style raises NullReferenceException.
    Ref<System::String> get_name() { return Ref<System::String>(s_GetName(this)); }
    // A skin's table does not follow a rename. An extra style renamed from "a" to "b" is still
    // found as "a" until the skin's next Apply, and a built-in slot's style gets its fixed name
    // back then.
    void set_name(Ref<System::String> value) { s_SetName(this, value.Get()); }
    MIREL_METHOD(get_name)
    MIREL_METHOD(set_name)

    // The states: the same wrapper on every read; a set copies the given state into the record and
    // leaves the wrapper as it is.
    Ref<GUIStyleState> get_normal() { return StateView(m_Normal, kNormalState); }
    // The field and the index must name the same state. The field decides which wrapper is kept,
    // the index which native record a new wrapper borrows, and nothing checks that they agree.
    Ref<GUIStyleState> get_hover() { return StateView(m_Hover, kHoverState); }
    Ref<GUIStyleState> get_active() { return StateView(m_Active, kActiveState); }
    Ref<GUIStyleState> get_focused() { return StateView(m_Focused, kFocusedState); }
    Ref<GUIStyleState> get_onNormal() { return StateView(m_OnNormal, kOnNormalState); }
    Ref<GUIStyleState> get_onHover() { return StateView(m_OnHover, kOnHoverState); }
    Ref<GUIStyleState> get_onActive() { return StateView(m_OnActive, kOnActiveState); }
    Ref<GUIStyleState> get_onFocused() { return StateView(m_OnFocused, kOnFocusedState); }
    // Assigning does not adopt the caller's object: after style.normal = s, reading normal gives
    // the style's own wrapper and not s.
    void set_normal(Ref<GUIStyleState> value) { AssignState(kNormalState, value); }
    void set_hover(Ref<GUIStyleState> value) { AssignState(kHoverState, value); }
    void set_active(Ref<GUIStyleState> value) { AssignState(kActiveState, value); }
    void set_focused(Ref<GUIStyleState> value) { AssignState(kFocusedState, value); }
    void set_onNormal(Ref<GUIStyleState> value) { AssignState(kOnNormalState, value); }
    void set_onHover(Ref<GUIStyleState> value) { AssignState(kOnHoverState, value); }
    void set_onActive(Ref<GUIStyleState> value) { AssignState(kOnActiveState, value); }
    void set_onFocused(Ref<GUIStyleState> value) { AssignState(kOnFocusedState, value); }
    // Registers the accessors by name for the script runtime; a renamed accessor must be renamed
    // here too.
    MIREL_METHOD(get_normal)
    MIREL_METHOD(get_hover)
    MIREL_METHOD(get_active)
    MIREL_METHOD(get_focused)
    MIREL_METHOD(get_onNormal)
    MIREL_METHOD(get_onHover)
    MIREL_METHOD(get_onActive)
    MIREL_METHOD(get_onFocused)
    MIREL_METHOD(set_normal)
    MIREL_METHOD(set_hover)
    MIREL_METHOD(set_active)
    MIREL_METHOD(set_focused)
    MIREL_METHOD(set_onNormal)
    MIREL_METHOD(set_onHover)
    MIREL_METHOD(set_onActive)
    MIREL_METHOD(set_onFocused)

    // The offsets, likewise: one borrowed wrapper each; a set copies the four values.
    Ref<RectOffset> get_border() { return OffsetView(m_Border, kBorderOffset); }
    // Writing through the returned wrapper changes this style, because the wrapper is built on the
    // style's own native offset record.
    Ref<RectOffset> get_margin() { return OffsetView(m_Margin, kMarginOffset); }
    Ref<RectOffset> get_padding() { return OffsetView(m_Padding, kPaddingOffset); }
    Ref<RectOffset> get_overflow() { return OffsetView(m_Overflow, kOverflowOffset); }
    void set_border(Ref<RectOffset> value) { AssignOffset(kBorderOffset, value); }
    // The value is copied at this moment, so later changes to the given offset object do not reach
    // the style.
    void set_margin(Ref<RectOffset> value) { AssignOffset(kMarginOffset, value); }
    void set_padding(Ref<RectOffset> value) { AssignOffset(kPaddingOffset, value); }
    void set_overflow(Ref<RectOffset> value) { AssignOffset(kOverflowOffset, value); }
    MIREL_METHOD(get_border)
    MIREL_METHOD(get_margin)
    MIREL_METHOD(get_padding)
    MIREL_METHOD(get_overflow)
    MIREL_METHOD(set_border)
    MIREL_METHOD(set_margin)
    MIREL_METHOD(set_padding)
    MIREL_METHOD(set_overflow)

    // The native style's font (not the cache).
    Ref<Font> get_font() { return Ref<Font>::FromObject(s_GetFontInternal(this)); }
    // The getter above asks the native style, so the value stored here is not what it returns.
    void set_font(Ref<Font> value)
    {
        // The native style is set first; if that call throws, the cached font stays as it was.
        s_SetFontInternal(this, value.Get());
        // Holds a managed reference to the font for as long as this style keeps it.
        m_CachedFont = value;
    }
    MIREL_METHOD(get_font)
    MIREL_METHOD(set_font)
    // The font of every style that has none of its own.
    static void SetDefaultFont(Ref<Font> font) { s_SetDefaultFont(font.Get()); }

    // An enum carried as its integer value. Of these values this class itself interprets one, 2,
    // which DependsOnWidth compares with kImageOnly.
    int32_t get_imagePosition() { return s_GetImagePosition(this); }
    void set_imagePosition(int32_t value) { s_SetImagePosition(this, value); }
    int32_t get_alignment() { return s_GetAlignment(this); }
    void set_alignment(int32_t value) { s_SetAlignment(this, value); }
    // Booleans cross to the native side as 32-bit integers: any nonzero result reads as true, and
    // the setter sends exactly 1 or 0.
    bool get_wordWrap() { return s_GetWordWrap(this) != 0; }
    void set_wordWrap(bool value) { s_SetWordWrap(this, value ? 1 : 0); }
    int32_t get_clipping() { return s_GetClipping(this); }
    void set_clipping(int32_t value) { s_SetClipping(this, value); }
    Vector2 get_contentOffset()
    {
        // The native call writes its result into this local through the pointer, so the binding
        // type must match Vector2 in layout. The zero start gives a defined value before the call.
        Vector2 value{};
        s_GetContentOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
        return value;
    }
    void set_contentOffset(Vector2 value)
    {
        // The pointer refers to the by-value parameter, so it is good only until this method
        // returns.
        s_SetContentOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
    }
    // Two names over the same native value.
    Vector2 get_clipOffset()
    {
        // Same pattern as the content offset: a zeroed local filled by the native side.
        Vector2 value{};
        s_GetClipOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
        return value;
    }
    void set_clipOffset(Vector2 value)
    {
        s_SetClipOffset(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(value));
    }
    // Forwarding, not a second binding, keeps the two names from drifting apart.
    Vector2 get_Internal_clipOffset() { return get_clipOffset(); }
    void set_Internal_clipOffset(Vector2 value) { set_clipOffset(value); }
    // 0 means that no width is fixed; SizeForContent then works the width out from the content.
    float get_fixedWidth() { return s_GetFixedWidth(this); }
    void set_fixedWidth(float value) { s_SetFixedWidth(this, value); }
    // 0 means that no height is fixed. Any other value also makes DependsOnWidth false, since the
    // height no longer follows the text's wrapping.
    float get_fixedHeight() { return s_GetFixedHeight(this); }
    void set_fixedHeight(float value) { s_SetFixedHeight(this, value); }
    bool get_stretchWidth() { return s_GetStretchWidth(this) != 0; }
    void set_stretchWidth(bool value) { s_SetStretchWidth(this, value ? 1 : 0); }
    bool get_stretchHeight() { return s_GetStretchHeight(this) != 0; }
    // GUISkin turns this on for the error style each time it rebuilds its table.
    void set_stretchHeight(bool value) { s_SetStretchHeight(this, value ? 1 : 0); }
    int32_t get_fontSize() { return s_GetFontSize(this); }
    // The value goes to the native side unchanged; no range is checked here.
    void set_fontSize(int32_t value) { s_SetFontSize(this, value); }
    int32_t get_fontStyle() { return s_GetFontStyle(this); }
    void set_fontStyle(int32_t value) { s_SetFontStyle(this, value); }
    bool get_richText() { return s_GetRichText(this) != 0; }
    void set_richText(bool value) { s_SetRichText(this, value ? 1 : 0); }
    MIREL_METHOD(get_imagePosition)
    MIREL_METHOD(set_imagePosition)
    MIREL_METHOD(get_alignment)
    MIREL_METHOD(set_alignment)
    MIREL_METHOD(get_wordWrap)
    MIREL_METHOD(set_wordWrap)
    MIREL_METHOD(get_clipping)
    MIREL_METHOD(set_clipping)
    MIREL_METHOD(get_contentOffset)
    MIREL_METHOD(set_contentOffset)
    MIREL_METHOD(get_clipOffset)
    MIREL_METHOD(set_clipOffset)
    MIREL_METHOD(get_fixedWidth)
    MIREL_METHOD(set_fixedWidth)
    MIREL_METHOD(get_fixedHeight)
    MIREL_METHOD(set_fixedHeight)
    MIREL_METHOD(get_stretchWidth)
    MIREL_METHOD(set_stretchWidth)
    MIREL_METHOD(get_stretchHeight)
    MIREL_METHOD(set_stretchHeight)
    MIREL_METHOD(get_fontSize)
    MIREL_METHOD(set_fontSize)
    MIREL_METHOD(get_fontStyle)
    MIREL_METHOD(set_fontStyle)
    MIREL_METHOD(get_richText)
    MIREL_METHOD(set_richText)

    // The native line height rounded to the nearest integer, halves to the even neighbour.
    float get_lineHeight() { return std::nearbyint(s_GetLineHeight(m_Ptr.value)); }
    // In the default rounding mode 14.5 gives 14, 15.5 gives 16 and 13.6 gives 14, so the result
    // is a whole number although its type is float.
    MIREL_METHOD(get_lineHeight)

    // --- Drawing ----------------------------------------------------------------------------------

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        // The three overloads without a GUIContent wrap what they are given and call the content
        // overload, so the argument record is filled in one place.
        Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
    }
    void Draw(Rect position, Ref<System::String> text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Draw(position, GUIContent::Temp(text), isHover, isActive, on, hasKeyboardFocus);
    }
    void Draw(Rect position, Ref<Texture> image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        // TempImage takes a general engine object, hence the conversion from Texture.
        Draw(position, GUIContent::TempImage(Ref<MirelEngine::Object>(image)), isHover, isActive, on, hasKeyboardFocus);
    }
    // The caller decides all four state flags here. The overloads with a control id pass only that
    // id and the on flag, and no hover, active or focus flag.
    void Draw(Rect position, Ref<GUIContent> content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // The same as passing false for on.
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlID) { Draw(position, content, controlID, false); }
    // An absent content logs an error and draws nothing.
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on);
    // The text cursor before characterIndex; only in the repaint event, blinking with the skin's
    // settings (visible in the first half of each period).
    void DrawCursor(Rect position, Ref<GUIContent> content, int32_t controlID, int32_t characterIndex);
    // Unlike DrawCursor this does not test the event type, so the caller picks the event to draw
    // in. Hover, active and focus are worked out from the current event, the hot control and the
    // keyboard control.
    void DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition);
    // The common case, in which the selection is not drawn as a text composition.
    void DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }

    // --- Measuring --------------------------------------------------------------------------------

    Vector2 GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex)
    {
        // Filled by the native side through the last argument of the call.
        Vector2 result{};
        s_GetCursorPixelPosition(m_Ptr.value, BindingOf<Mirel::ScriptRuntime::BindingRect>(position), content.Get(),
                                 cursorStringIndex, BindingOf<Mirel::ScriptRuntime::BindingVector2>(result));
        return result;
    }
    // The reverse of GetCursorPixelPosition: a pixel position goes in and a string index comes
    // out. Use the same rectangle and content for both, or the two results do not belong together.
    int32_t GetCursorStringIndex(Rect position, Ref<GUIContent> content, Vector2 cursorPixelPosition)
    {
        return s_GetCursorStringIndex(m_Ptr.value, BindingOf<Mirel::ScriptRuntime::BindingRect>(position),
                                      content.Get(),
                                      BindingOf<Mirel::ScriptRuntime::BindingVector2>(cursorPixelPosition));
    }
    int32_t GetNumCharactersThatFitWithinWidth(Ref<System::String> text, float width)
    {
        // The text goes over as a plain string, without a GUIContent around it.
        return s_GetNumCharactersThatFitWithinWidth(m_Ptr.value, text.Get(), width);
    }
    Vector2 CalcSize(Ref<GUIContent> content)
    {
        // The native call returns nothing; the size arrives through the pointer to this local.
        Vector2 result{};
        s_CalcSize(m_Ptr.value, content.Get(), BindingOf<Mirel::ScriptRuntime::BindingVector2>(result));
        return result;
    }
    // Constraints: the largest width and height, 0 for none.
    Vector2 CalcSizeWithConstraints(Ref<GUIContent> content, Vector2 constraints)
    {
        // Kept apart from the constraints, which are passed as a const pointer and so stay
        // unchanged.
        Vector2 result{};
        s_CalcSizeWithConstraints(m_Ptr.value, content.Get(),
                                  BindingOf<Mirel::ScriptRuntime::BindingVector2>(constraints),
                                  BindingOf<Mirel::ScriptRuntime::BindingVector2>(result));
        return result;
    }
    // The width is an input because wrapped text gets taller as it gets narrower; DependsOnWidth
    // tells whether that applies to this style.
    float CalcHeight(Ref<GUIContent> content, float width) { return s_CalcHeight(m_Ptr.value, content.Get(), width); }
    void CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth)
    {
        // Both results are written straight into the caller's variables, so the two arguments
        // should be different variables.
        s_CalcMinMaxWidth(m_Ptr.value, content.Get(), &minWidth, &maxWidth);
    }
    MIREL_METHOD(CalcSize)
    MIREL_METHOD(CalcHeight)

    // The style's size for content of the given size: a fixed size where the style has one, else the
    // content grown by the padding and rounded up.
    Vector2 SizeForContent(Vector2 contentSize)
    {
        // Example without fixed sizes: content 50.2 by 16 with padding 6 left, 6 right, 3 top and
        // 3 bottom gives ceil(62.2) = 63 by 22. With a fixed width of 80 the result is 80 by 22.
        Ref<RectOffset> padding = get_padding();
        const float fixedWidth = get_fixedWidth();
        // The comparison with 0 is exact, so a negative value counts as fixed too.
        const float fixedHeight = get_fixedHeight();
        // The axes are decided separately, and a fixed size is returned as it is, neither padded
        // nor rounded. Rounding up keeps a fraction of a pixel from being cut off the content.
        return Vector2{fixedWidth != 0.0f
                           ? fixedWidth
                           : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right())),
                       fixedHeight != 0.0f
                           ? fixedHeight
                           : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom()))};
    }
    // Whether the style's height follows the width it is given (word-wrapped text).
    bool DependsOnWidth() { return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != kImageOnly; }

    Ref<System::String> ToString() override;

    // The style of that name in the current skin; without a live skin, logged, and the error style.
    static Ref<GUIStyle> FromName(Ref<System::String> name);

    // The shared plain style.
    static Ref<GUIStyle> get_none()
    {
        // Made on first use and then kept. Callers all get the same object, so a change one of
        // them makes shows up for the others; copy it with the copy constructor before editing.
        if (s_NoneStyle.IsNull())
            s_NoneStyle = Mirel::ScriptRuntime::New<GUIStyle>();
        return s_NoneStyle;
    }
    MIREL_METHOD(get_none)

    // Run by the field loader after a style field was read, perhaps on the loading thread: only the
    // two reads made for loading are used. The state wrappers are made afresh.
    void InternalOnAfterDeserialize()
    {
        // Uses the read meant for the loading thread; get_font goes through the ordinary one and
        // must not replace it here.
        m_CachedFont = Ref<Font>::FromObject(s_GetFontInternalDuringLoadingThread(this));
        // The position in this list is the native state index: m_OnHover stands at 5, which is
        // kOnHoverState. A state moved here would borrow another state's record.
        Ref<GUIStyleState>* slots[] = {&m_Normal,   &m_Hover,   &m_Active,   &m_Focused,
                                       &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
        // There is no null test as in StateView: wrappers from before the load are replaced, and
        // code still holding one has a different object from what the getters now return. The
        // offset wrappers are left for OffsetView, whose native read is not one of the two allowed
        // here.
        for (int32_t i = 0; i < 8; ++i)
            *slots[i] = GUIStyleState::ProduceGUIStyleStateFromDeserialization(Ref<System::Object>(this),
                                                                               s_GetStyleStatePtr(this, i));
    }
    MIREL_METHOD(InternalOnAfterDeserialize)

    // Whether text-selection drawing may show keyboard focus at all.
    MIREL_STATIC_FIELD_F(bool, s_KeyboardFocusShown, Mirel::ScriptRuntime::kFieldPrivate) = true;
    // Null until get_none is first called.
    MIREL_STATIC_FIELD_F(Ref<GUIStyle>, s_NoneStyle, Mirel::ScriptRuntime::kFieldPrivate);

    // Null until the constructor made the native style, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    // Caches for the state getters, each null until its first read or until a load fills it. Read
    // them through the getters, since the raw field may still be null.
    MIREL_FIELD_F(Ref<GUIStyleState>, m_Normal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_Hover, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_Active, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_Focused, Mirel::ScriptRuntime::kFieldPrivate);
    // The four "on" states follow the plain ones, in the same order as the indexes 4 to 7.
    MIREL_FIELD_F(Ref<GUIStyleState>, m_OnNormal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_OnHover, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_OnActive, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GUIStyleState>, m_OnFocused, Mirel::ScriptRuntime::kFieldPrivate);
    // Caches for the offset getters, null until first read; the load hook does not fill them.
    MIREL_FIELD_F(Ref<RectOffset>, m_Border, Mirel::ScriptRuntime::kFieldPrivate);
    // SizeForContent reads the padding through get_padding and not this field, so the wrapper
    // exists by then.
    MIREL_FIELD_F(Ref<RectOffset>, m_Padding, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RectOffset>, m_Margin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RectOffset>, m_Overflow, Mirel::ScriptRuntime::kFieldPrivate);
    // The font last set through this wrapper or read at load.
    MIREL_FIELD_F(Ref<Font>, m_CachedFont, Mirel::ScriptRuntime::kFieldPrivate);

    using O = System::Object;
    using BRect = Mirel::ScriptRuntime::BindingRect;
    using BVector2 = Mirel::ScriptRuntime::BindingVector2;
    using BColor = Mirel::ScriptRuntime::BindingColor;
    // The text names the native function by its managed signature, and the C++ type beside it
    // fixes how the call is made. Change the two together, because the compiler cannot compare
    // them.
    MIREL_BOUND_MEMBER(s_Init, void(O*), "MirelEngine.GUIStyle::Init()");
    MIREL_BOUND_MEMBER(s_InitCopy, void(O*, O*), "MirelEngine.GUIStyle::InitCopy(MirelEngine.GUIStyle)");
    // Called from Finalize alone, so that a style is released by its finaliser and not by its
    // users.
    MIREL_BOUND_MEMBER(s_Cleanup, void(O*), "MirelEngine.GUIStyle::Cleanup()");
    MIREL_BOUND_MEMBER(s_GetName, System::String*(O*), "MirelEngine.GUIStyle::get_name()");
    MIREL_BOUND_MEMBER(s_SetName, void(O*, System::String*), "MirelEngine.GUIStyle::set_name(System.String)");
    // The pointer leads into the style's own record. It is one of the two reads the load hook
    // uses, so it has to work on the loading thread as well.
    MIREL_BOUND_MEMBER(s_GetStyleStatePtr, void*(O*, int32_t), "MirelEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
    // The last argument is the native pointer of the state to copy from, or null when the setter
    // was given null.
    MIREL_BOUND_MEMBER(s_AssignStyleState, void(O*, int32_t, void*),
                       "MirelEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)");
    // Indexed by the k...Offset constants, not by the position of the managed fields.
    MIREL_BOUND_MEMBER(s_GetRectOffsetPtr, void*(O*, int32_t), "MirelEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
    MIREL_BOUND_MEMBER(s_AssignRectOffset, void(O*, int32_t, void*),
                       "MirelEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)");
    // Returns an untyped object, which get_font turns into a Font reference.
    MIREL_BOUND_MEMBER(s_GetFontInternal, O*(O*), "MirelEngine.GUIStyle::GetFontInternal()");
    MIREL_BOUND_MEMBER(s_GetFontInternalDuringLoadingThread, O*(O*),
                       "MirelEngine.GUIStyle::GetFontInternalDuringLoadingThread()");
    MIREL_BOUND_MEMBER(s_SetFontInternal, void(O*, O*), "MirelEngine.GUIStyle::SetFontInternal(MirelEngine.Font)");
    // Takes no style, because the default font applies to all styles together. GUISkin sets it
    // when a skin is made current and when the current skin's font changes.
    MIREL_BOUND_MEMBER(s_SetDefaultFont, void(O*), "MirelEngine.GUIStyle::SetDefaultFont(MirelEngine.Font)");
    MIREL_BOUND_MEMBER(s_GetImagePosition, int32_t(O*), "MirelEngine.GUIStyle::get_imagePosition()");
    // The signature names the enum type, while the call passes its 32-bit integer value.
    MIREL_BOUND_MEMBER(s_SetImagePosition, void(O*, int32_t),
                       "MirelEngine.GUIStyle::set_imagePosition(MirelEngine.ImagePosition)");
    MIREL_BOUND_MEMBER(s_GetAlignment, int32_t(O*), "MirelEngine.GUIStyle::get_alignment()");
    MIREL_BOUND_MEMBER(s_SetAlignment, void(O*, int32_t),
                       "MirelEngine.GUIStyle::set_alignment(MirelEngine.TextAnchor)");
    // Declared as int32_t and not bool, so the callers convert with != 0 and with 1 or 0.
    MIREL_BOUND_MEMBER(s_GetWordWrap, int32_t(O*), "MirelEngine.GUIStyle::get_wordWrap()");
    MIREL_BOUND_MEMBER(s_SetWordWrap, void(O*, int32_t), "MirelEngine.GUIStyle::set_wordWrap(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetClipping, int32_t(O*), "MirelEngine.GUIStyle::get_clipping()");
    MIREL_BOUND_MEMBER(s_SetClipping, void(O*, int32_t),
                       "MirelEngine.GUIStyle::set_clipping(MirelEngine.TextClipping)");
    // Vectors travel by pointer in both directions; the getter's pointer is writable and the
    // setter's is const.
    MIREL_BOUND_MEMBER(s_GetContentOffset, void(O*, BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_get_contentOffset(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetContentOffset, void(O*, const BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_set_contentOffset(MirelEngine.Vector2&)");
    // The native name is that of Internal_clipOffset; get_clipOffset reaches the same function.
    MIREL_BOUND_MEMBER(s_GetClipOffset, void(O*, BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetClipOffset, void(O*, const BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetFixedWidth, float(O*), "MirelEngine.GUIStyle::get_fixedWidth()");
    MIREL_BOUND_MEMBER(s_SetFixedWidth, void(O*, float), "MirelEngine.GUIStyle::set_fixedWidth(System.Single)");
    MIREL_BOUND_MEMBER(s_GetFixedHeight, float(O*), "MirelEngine.GUIStyle::get_fixedHeight()");
    MIREL_BOUND_MEMBER(s_SetFixedHeight, void(O*, float), "MirelEngine.GUIStyle::set_fixedHeight(System.Single)");
    MIREL_BOUND_MEMBER(s_GetStretchWidth, int32_t(O*), "MirelEngine.GUIStyle::get_stretchWidth()");
    MIREL_BOUND_MEMBER(s_SetStretchWidth, void(O*, int32_t), "MirelEngine.GUIStyle::set_stretchWidth(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetStretchHeight, int32_t(O*), "MirelEngine.GUIStyle::get_stretchHeight()");
    MIREL_BOUND_MEMBER(s_SetStretchHeight, void(O*, int32_t),
                       "MirelEngine.GUIStyle::set_stretchHeight(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetFontSize, int32_t(O*), "MirelEngine.GUIStyle::get_fontSize()");
    MIREL_BOUND_MEMBER(s_SetFontSize, void(O*, int32_t), "MirelEngine.GUIStyle::set_fontSize(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetFontStyle, int32_t(O*), "MirelEngine.GUIStyle::get_fontStyle()");
    MIREL_BOUND_MEMBER(s_SetFontStyle, void(O*, int32_t), "MirelEngine.GUIStyle::set_fontStyle(MirelEngine.FontStyle)");
    MIREL_BOUND_MEMBER(s_GetRichText, int32_t(O*), "MirelEngine.GUIStyle::get_richText()");
    MIREL_BOUND_MEMBER(s_SetRichText, void(O*, int32_t), "MirelEngine.GUIStyle::set_richText(System.Boolean)");
    // From here on many calls take the raw native pointer as void* instead of the managed object,
    // so the caller passes m_Ptr.value. Both are plain pointers, so look at the signature before
    // adding a call.
    MIREL_BOUND_MEMBER(s_GetLineHeight, float(void*), "MirelEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)");
    // The second argument is the address of a DrawArguments record, which also carries the style's
    // pointer; that is why no style is passed separately.
    MIREL_BOUND_MEMBER(
        s_Draw, void(O*, void*),
        "MirelEngine.GUIStyle::Internal_Draw(MirelEngine.GUIContent,MirelEngine.Internal_DrawArguments&)");
    // The last two integers are the control id and the on flag, in that order; swapping them would
    // still compile.
    MIREL_BOUND_MEMBER(s_Draw2, void(void*, const BRect*, O*, int32_t, int32_t),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,MirelEngine.Rect&,MirelEngine."
                       "GUIContent,System.Int32,System.Boolean)");
    MIREL_BOUND_MEMBER(s_DrawPrefixLabel, void(void*, const BRect*, O*, int32_t, int32_t),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,MirelEngine.Rect&,"
                       "MirelEngine.GUIContent,System.Int32,System.Boolean)");
    // On the same clock as Time::get_realtimeSinceStartup, since CursorColour subtracts one from
    // the other.
    MIREL_BOUND_MEMBER(s_GetCursorFlashOffset, float(), "MirelEngine.GUIStyle::Internal_GetCursorFlashOffset()");
    // The colour comes from CursorColour, so the blinking is settled before the native side is
    // called.
    MIREL_BOUND_MEMBER(s_DrawCursor, void(void*, const BRect*, O*, int32_t, const BColor*),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,MirelEngine.Rect&,"
                       "MirelEngine.GUIContent,System.Int32,MirelEngine.Color&)");
    // As with s_Draw the style travels inside the record, here a DrawWithTextSelectionArguments.
    MIREL_BOUND_MEMBER(s_DrawWithTextSelection, void(O*, void*),
                       "MirelEngine.GUIStyle::Internal_DrawWithTextSelection(MirelEngine.GUIContent,MirelEngine."
                       "Internal_DrawWithTextSelectionArguments&)");
    // The writable vector at the end is the result; the rectangle is input only.
    MIREL_BOUND_MEMBER(s_GetCursorPixelPosition, void(void*, const BRect*, O*, int32_t, BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,MirelEngine."
                       "Rect&,MirelEngine.GUIContent,System.Int32,MirelEngine.Vector2&)");
    // The vector is const here because it is the input position; the index is the return value.
    MIREL_BOUND_MEMBER(s_GetCursorStringIndex, int32_t(void*, const BRect*, O*, const BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,MirelEngine."
                       "Rect&,MirelEngine.GUIContent,MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(
        s_GetNumCharactersThatFitWithinWidth, int32_t(void*, System::String*, float),
        "MirelEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,System.Single)");
    MIREL_BOUND_MEMBER(
        s_CalcSize, void(void*, O*, BVector2*),
        "MirelEngine.GUIStyle::Internal_CalcSize(System.IntPtr,MirelEngine.GUIContent,MirelEngine.Vector2&)");
    // Constraints first, result second. Only the const on the first tells them apart, so keep the
    // order when calling.
    MIREL_BOUND_MEMBER(s_CalcSizeWithConstraints, void(void*, O*, const BVector2*, BVector2*),
                       "MirelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,MirelEngine."
                       "GUIContent,MirelEngine.Vector2&,MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_CalcHeight, float(void*, O*, float),
                       "MirelEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,MirelEngine.GUIContent,System.Single)");
    // The two float pointers receive the minimum and then the maximum width.
    MIREL_BOUND_MEMBER(s_CalcMinMaxWidth, void(void*, O*, float*, float*),
                       "MirelEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,MirelEngine.GUIContent,System."
                       "Single&,System.Single&)");

private:
    // The slot is taken by reference so that the new wrapper is stored in the style's field; with
    // a copy, each read would make another wrapper.
    Ref<GUIStyleState> StateView(Ref<GUIStyleState>& slot, int32_t index)
    {
        // Passing this style along lets the wrapper keep its owner alive, so the record it borrows
        // is not released while the wrapper is in use.
        if (slot.IsNull())
            slot = GUIStyleState::ProduceGUIStyleStateFromStyle(Ref<System::Object>(this),
                                                                s_GetStyleStatePtr(this, index));
        return slot;
    }
    void AssignState(int32_t index, Ref<GUIStyleState> value)
    {
        // A null value is passed on as a null pointer instead of being read through. The cached
        // wrapper needs no update, because it reads the same record that is written here.
        s_AssignStyleState(this, index, value.IsNull() ? nullptr : value->m_Ptr.value);
    }
    Ref<RectOffset> OffsetView(Ref<RectOffset>& slot, int32_t index)
    {
        // Uses the RectOffset constructor that takes an owner and a native pointer, so the wrapper
        // borrows the style's record instead of making its own.
        if (slot.IsNull())
            slot = Mirel::ScriptRuntime::New<RectOffset>(Ref<System::Object>(this), s_GetRectOffsetPtr(this, index));
        return slot;
    }
    void AssignOffset(int32_t index, Ref<RectOffset> value)
    {
        // Copies from the given object's native record, so that object must still have one when
        // this is called.
        s_AssignRectOffset(this, index, value.IsNull() ? nullptr : value->m_Ptr.value);
    }
    // The cursor colour of the current skin's settings while the blink shows it, else transparent.
    static Color CursorColour();
};

} // namespace MirelEngine

#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <string>

// GUI styles: how a control's states draw its background and text, and how its content is laid out.

class GUIState;
class InstanceIdRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeConvertingRead;

// How one state of a GUI style (normal, hover, active, focused and their "on" forms) draws: the
// background texture, by instance id, and the text colour.
struct GUIStyleState
{
    InstanceID m_Background = 0;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// What a control shows, as style drawing and measuring read it: a text, an image (instance id, 0
// for none) and a tooltip. Plain value.
struct GUIContent
{
    std::u16string text;
    InstanceID image = 0;
    std::u16string tooltip;
};

class GUIStyle;

// What style measuring and drawing need of the text and texture layers above this one: text
// sizes, live images and fonts, and the draws themselves. Installed by the engine; without one,
// text measures 0, images and backgrounds count as gone and nothing is drawn. Main thread.
class IGUIStyleMedia
{
public:
    // The laid-out size of the text in the style; wrapWidth 0 lays it out on one line.
    virtual Vector2f GetTextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth) = 0;
    // The size of a live texture; false when the id names none.
    virtual bool GetTextureSize(InstanceID texture, Vector2f& size) = 0;
    // The line height of the style's font chain; 0 without font.
    virtual float GetLineHeight(const GUIStyle& style) = 0;
    virtual void DrawTexture(InstanceID texture, const Rectf& rect, const RectOffset& border, const ColorRGBAf& tint,
                             const Rectf& clip) = 0;
    // The text laid out as measured with the wrap width (0: one line), placed by the style's
    // alignment inside the rectangle and cut at the clip.
    virtual void DrawText(const GUIStyle& style, const std::u16string& text, float wrapWidth, const Rectf& rect,
                          const ColorRGBAf& colour, const Rectf& clip) = 0;
    // A solid rectangle (the built-in white texture): cursors, selections, underlines.
    virtual void DrawRect(const Rectf& rect, const ColorRGBAf& colour, const Rectf& clip) = 0;
    // Caret queries over the text laid out in the content rectangle.
    virtual Vector2f GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                                      int32_t index) = 0;
    virtual int32_t GetCaretIndex(const GUIStyle& style, const std::u16string& text, const Rectf& contentRect,
                                  const Vector2f& point) = 0;
    // How many characters of the text fit in the width with the style's font.
    virtual int32_t GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width) = 0;

protected:
    ~IGUIStyleMedia() = default;
};

IGUIStyleMedia* GetGUIStyleMedia();
void SetGUIStyleMedia(IGUIStyleMedia* media);

// Where a content's image and text go inside a content rectangle, and the content's total size.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f size;
};
GUIContentLayout LayoutGUIContent(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize,
                                  int32_t imagePosition, int32_t alignment, const Vector2f& contentOffset);

// The native value behind a managed "GUIStyle": how immediate-mode GUI controls draw and lay out.
// Owned by its managed wrapper (or by the GUI skin that lists it). Main thread, or the thread that
// reads it from a file.
class GUIStyle
{
public:
    static constexpr uint64_t kMinimumStoredSize = 344;

    // Copies every setting of the other style: name, the eight states, the four offsets and the
    // rest.
    GUIStyle& Assign(const GUIStyle& other);

    // The binary read of the stored "GUIStyle"; the two object references are kept as instance ids.
    // Numbers byte-swapped by the swapping kind.
    template <bool kSwap>
    void TransferRead(StreamedBinaryRead<kSwap>& transfer);
    void TransferSwappedRead(SwappedBinaryReadTransfer& transfer) { TransferRead(transfer); }
    // The same stored form read by name, each setting on its own: absent ones keep their values.
    void TransferConvertingRead(TypeTreeConvertingRead& transfer);
    // The binary write of the same stored form.
    void TransferWrite(BinaryWriteTransfer& transfer) const;
    // The layout of the same stored form in the open node; the same for every style.
    static void TransferTypeTree(TypeTreeBuildTransfer& transfer);
    // The state a draw uses: normal, hover, active or focused (or their "on" forms), chosen among
    // those with a live background.
    const GUIStyleState& SelectState(const GUIState& state, bool hover, bool active, bool on, bool focused) const;
    // Draws for a control: hover, active and focus from the control id and the event.
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const;
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
              bool focused) const;
    // The two halves of a draw, over an already rounded rectangle.
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& selected) const;
    void DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& selected) const;
    Vector2f CalcSize(const GUIState& state, const GUIContent& content) const
    {
        return CalcSizeWithConstraints(state, content, Vector2f());
    }
    Vector2f CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, Vector2f constraints) const;
    float CalcHeight(const GUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    float GetLineHeight() const;
    Rectf GetContentRect(const Rectf& rect) const;

    // Text editing: the caret's pixel position for a character index, the index nearest a point,
    // and how many characters fit a width.
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const;
    int32_t GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    int32_t GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const;
    // A text field: background, then (with keyboard focus) the composition underline and the
    // cursor or selection between the two indices, then the content.
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active,
                               bool on, bool focused, bool drawAsComposition, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColour, const ColorRGBAf& selectionColour) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                    const ColorRGBAf& colour) const;

    // Shows the nine references (the eight states' backgrounds, then the font) to the transfer's
    // functor under its current meta flags, keeping the answers when it writes back.
    void RemapReferences(InstanceIdRemapTransfer& transfer);

    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    // Index 0-7: normal, hover, active, focused, then the four "on" forms.
    GUIStyleState* GetState(int32_t index);
    // Index 0-3: border, margin, padding, overflow.
    RectOffset* GetRectOffset(int32_t index);

    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    InstanceID m_Font = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
    Vector2f m_ClipOffset;
};

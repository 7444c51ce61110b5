/*
 * Turns a style, a control's state and its content into draw calls on the installed
 * IGUIStyleMedia, and answers size and caret questions through that same object. The first Draw
 * overload derives hover, active and focus from the event and the control IDs, then calls the
 * second, which rounds the rectangle, picks a state and draws the background before the content.
 * Text editing takes a parallel path that puts the selection or caret between those two steps. The
 * media pointer is one global shared by the whole file, so it must be set first; until then
 * nothing is drawn and text and images measure as empty.
 */
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
IGUIStyleMedia* g_Media = nullptr;

// Half-open test: with x = 10 and width = 20, 10 is inside and 30 is not, so two elements that
// share an edge can't both claim the pointer.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// An ID counts as live only if the media can report a size for it; the size itself is dropped. A
// texture that no longer resolves is therefore treated like a state with no background.
bool IsLive(InstanceID texture)
{
    Vector2f size;
    return texture != 0 && g_Media != nullptr && g_Media->GetTextureSize(texture, size);
}

Vector2f ImageSize(const GUIContent& content)
{
    Vector2f size;
    // Callers test the returned size for > 0 instead of asking whether an image exists, so an
    // unresolved ID has to end up as an empty size.
    if (content.image == 0 || g_Media == nullptr || !g_Media->GetTextureSize(content.image, size))
        return Vector2f();
    return size;
}

Vector2f TextSize(const GUIStyle& style, const std::u16string& text, float wrapWidth)
{
    if (text.empty() || g_Media == nullptr)
        return Vector2f();
    return g_Media->GetTextSize(style, text, wrapWidth);
}

float Round(float v)
{
    // Halves go up for negative values too: -0.5 becomes 0, where std::round would give -1.
    // Positions therefore round the same way on both sides of zero.
    return std::floor(v + 0.5f);
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// A drawing colour as the 8-bit colour it becomes: clamped to [0, 1], x 255 + 0.5 truncated.
float To8Bit(float v)
{
    // The result is back in 0 to 1 but sits on a step of 1/255: 0.5 gives 127.5 + 0.5 = 128, so
    // 128/255, about 0.502.
    return std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f) / 255.0f;
}
ColorRGBAf To8Bit(const ColorRGBAf& c)
{
    return ColorRGBAf(To8Bit(c.r), To8Bit(c.g), To8Bit(c.b), To8Bit(c.a));
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that don't meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30
    // give x0 = 20, x1 = 10 and width 0. DrawContent relies on this to stop early.
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
} // namespace

IGUIStyleMedia* GetGUIStyleMedia()
{
    return g_Media;
}

// Stores the bare pointer and takes no ownership: the caller keeps the object alive while it is
// installed, and passes null before destroying it.
void SetGUIStyleMedia(IGUIStyleMedia* media)
{
    g_Media = media;
}

GUIStyleState* GUIStyle::GetState(int32_t index)
{
    // The order is the index contract: 0 to 3 are the off states and 4 to 7 the on states, so the
    // on variant of a state is its index + 4. The returned pointer refers into this style and is
    // valid only as long as the style is.
    GUIStyleState* const states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                     &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < 8 ? states[index] : nullptr;
}

RectOffset* GUIStyle::GetRectOffset(int32_t index)
{
    // Index order is border, margin, padding, overflow. Reordering this array would silently
    // redirect callers that pass a number.
    RectOffset* const offsets[] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

Rectf GUIStyle::GetContentRect(const Rectf& r) const
{
    return Rectf(r.x + m_Padding.m_Left, r.y + m_Padding.m_Top, r.width - m_Padding.m_Left - m_Padding.m_Right,
                 r.height - m_Padding.m_Top - m_Padding.m_Bottom);
}

// Later tests override earlier ones: hover, then focus, then active. A state can win only if its
// background is live, so a style that defines just a normal look keeps it throughout, text colour
// included.
const GUIStyleState& GUIStyle::SelectState(const GUIState& state, bool hover, bool active, bool on, bool focused) const
{
    const GUIStyleState* hoverState = on ? &m_OnHover : &m_Hover;
    const GUIStyleState* focusedState = on ? &m_OnFocused : &m_Focused;
    const GUIStyleState* activeState = on ? &m_OnActive : &m_Active;
    const GUIStyleState* choice = nullptr;
    if (hover && IsLive(hoverState->m_Background))
        choice = hoverState;
    if (focused)
    {
        // A focused control with no focused background borrows the hover look, even when the
        // pointer is elsewhere.
        if (IsLive(focusedState->m_Background))
            choice = focusedState;
        else if (IsLive(hoverState->m_Background))
            choice = hoverState;
    }
    // Active also needs hover, so a pressed control loses its pressed look while the pointer is
    // dragged off it.
    if (hover && active && IsLive(activeState->m_Background))
        choice = activeState;
    if (!state.IsEnabled())
        choice = nullptr;
    if (!on)
        return choice != nullptr && IsLive(choice->m_Background) ? *choice : m_Normal;
    // A disabled control that is on also arrives here, with no choice, and shows the on-normal
    // look. If that has no live background either, m_Normal is returned without a test, so there
    // is always a text colour to use.
    if (choice == nullptr || !IsLive(choice->m_Background))
        choice = &m_OnNormal;
    return IsLive(choice->m_Background) ? *choice : m_Normal;
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    const InputEvent& event = state.GetEvent();
    const int32_t hot = state.m_IDs->hotControl;
    const bool inside = Contains(rect, event.mousePosition);
    bool hover = false;
    if (inside && state.m_Clip.IsMouseInside())
    {
        // Set for an element under the pointer even when another control is hot. Hover is
        // stricter: it needs this control or no control to be hot, so dragging one control doesn't
        // light up the others it passes over.
        state.m_MouseUsed = 1;
        hover = hot == controlID || hot == 0;
    }
    const bool active = hot == controlID && inside && state.IsEnabled();
    const bool focused = state.m_KeyboardControl == controlID && state.IsEnabled() && state.m_ShowKeyboardFocus != 0;
    Draw(state, rect, content, hover, active, on, focused);
    if (!content.tooltip.empty())
    {
        // A hot control keeps its tooltip while the pointer is dragged outside it. An element
        // drawn later that also qualifies overwrites the text, so the last one wins.
        if (hot == controlID || hover)
            state.m_MouseTooltip = content.tooltip;
        if (focused)
            state.m_KeyboardTooltip = content.tooltip;
    }
}

namespace
{
Rectf RoundedRect(const GUIStyle& style, const Rectf& rect)
{
    const float x0 = Round(rect.x);
    const float y0 = Round(rect.y);
    // Rounds the far edge and subtracts, instead of rounding the size, so neighbours stay flush.
    // With x = 0.4 and width = 10.3 the far edge 10.7 becomes 11 and the width 11; an element
    // starting at 10.7 also starts at 11. A non-zero fixed size replaces the one passed in.
    return Rectf(x0, y0, Round(rect.x + (style.m_FixedWidth != 0.0f ? style.m_FixedWidth : rect.width)) - x0,
                 Round(rect.y + (style.m_FixedHeight != 0.0f ? style.m_FixedHeight : rect.height)) - y0);
}
} // namespace

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
                    bool focused) const
{
    const Rectf r = RoundedRect(*this, rect);
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    // Skips elements wholly above or below the visible area, which saves measuring the text of
    // long scrolled lists. Horizontal overhang is left to the clip rectangle.
    if (r.y + r.height < visible.y || r.y > visible.y + visible.height)
        return;
    // Clearing hoverAllowed also suppresses the active look, because SelectState requires hover
    // for it.
    const GUIStyleState& selected = SelectState(state, hover && state.m_IDs->hoverAllowed, active, on, focused);
    DrawBackground(state, r, selected);
    DrawContent(state, r, content, selected);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& r, const GUIStyleState& selected) const
{
    // SelectState may fall back to a state with no live background, so the chosen one is tested
    // again here.
    if (g_Media == nullptr || !IsLive(selected.m_Background))
        return;
    ColorRGBAf guiTint = Multiply(state.m_Color, state.m_BackgroundColor);
    // Halved before the 8-bit conversion, so a disabled opaque background ends at 128/255 and not
    // at exactly 0.5.
    if (!state.IsEnabled())
        guiTint.a *= 0.5f;
    guiTint = To8Bit(guiTint);
    // Overflow enlarges just the drawn background, for shadows or glows; the content is still
    // placed from r.
    const Rectf grown(r.x - m_Overflow.m_Left, r.y - m_Overflow.m_Top, r.width + m_Overflow.m_Left + m_Overflow.m_Right,
                      r.height + m_Overflow.m_Top + m_Overflow.m_Bottom);
    g_Media->DrawTexture(selected.m_Background, grown, m_Border, guiTint, state.m_Clip.GetVisibleRect());
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& r, const GUIContent& content, const GUIStyleState& selected) const
{
    if (g_Media == nullptr)
        return;
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    const float alphaScale = state.IsEnabled() ? 1.0f : 0.5f;
    ColorRGBAf contentTint = Multiply(state.m_Color, state.m_ContentColor);
    contentTint.a *= alphaScale;
    // The state's text colour goes into the text alone; the image takes the GUI colours without
    // it.
    ColorRGBAf textColour = Multiply(selected.m_TextColor, Multiply(state.m_Color, state.m_ContentColor));
    textColour.a *= alphaScale;
    contentTint = To8Bit(contentTint);
    textColour = To8Bit(textColour);

    const Rectf contentRect = GetContentRect(r);
    // Position 3 leaves out the image, and position 2 leaves out the text below. Either is
    // expressed as an empty size, which the layout then skips.
    const Vector2f imageSize = m_ImagePosition != 3 ? ImageSize(content) : Vector2f();
    // Wrapped text beside an image wraps in the width the image leaves it, the image scaled as the
    // layout scales it to fit the content rectangle.
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        wrapWidth = contentRect.width;
        if (m_ImagePosition == 0 && imageSize.x > 0.0f && imageSize.y > 0.0f)
        {
            // For a 200 x 40 content rectangle and an 80 x 80 image, k = min(0.5, 2.5) = 0.5, the
            // image takes 40 and the text wraps at 160.
            const float k = std::clamp(std::min(contentRect.height / imageSize.y, contentRect.width / imageSize.x),
                                       0.0f, 1.0f);
            wrapWidth -= Round(k * imageSize.x);
        }
    }
    // Measured with the same wrap width that is later passed to DrawText; if the two differed, the
    // text would break at other places than the layout allowed for.
    const Vector2f textSize = m_ImagePosition != 2 ? TextSize(*this, content.text, wrapWidth) : Vector2f();
    const GUIContentLayout layout =
        LayoutGUIContent(contentRect, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset);
    Rectf clip = visible;
    // The tighter clip is built only when the block really overflows. It follows the content
    // offset and is shifted further by m_ClipOffset, which moves the window but not the content.
    if (m_TextClipping == 1 && (layout.size.x > contentRect.width || layout.size.y > contentRect.height))
    {
        const Rectf moved(contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y,
                          contentRect.width, contentRect.height);
        clip = Intersect(moved, visible);
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
    }
    if (layout.textRect.width > 0.0f)
        g_Media->DrawText(*this, content.text, wrapWidth, layout.textRect, textColour, clip);
    if (layout.imageRect.width > 0.0f)
        g_Media->DrawTexture(content.image, layout.imageRect, RectOffset(), contentTint, clip);
}

// Shrinks the image to fit, never enlarging it, aligns the combined block in c and then places
// both parts inside the block. The sizes come by value because the image is rescaled in place.
// Positions other than 0, 1 and 2 are laid out as text only.
GUIContentLayout LayoutGUIContent(const Rectf& c, Vector2f image, Vector2f text, int32_t imagePosition,
                                  int32_t alignment, const Vector2f& contentOffset)
{
    GUIContentLayout out;
    float& iw = image.x;
    float& ih = image.y;
    const float tw = text.x;
    const float th = text.y;
    // iw and ih are references into image, so this changes the values the rest of the function
    // reads. Sizes are rounded to whole pixels.
    auto scale = [&](float k) {
        iw = std::floor(k * iw + 0.5f);
        ih = std::floor(k * ih + 0.5f);
    };
    float W = 0.0f;
    float H = 0.0f;
    switch (imagePosition)
    {
    case 0:
        // Text keeps its size and the image gets what is left: in a 100 x 20 rectangle with text
        // 70 wide, a 40 x 40 image scales by min(0.5, 0.75) to 20 x 20 and W is 90. The lower
        // limit of 0 covers text wider than the rectangle; the image then has no width and is
        // skipped below.
        if (iw > 0.0f)
            scale(std::clamp(std::min(c.height / ih, (c.width - tw) / iw), 0.0f, 1.0f));
        W = iw + tw;
        H = std::max(ih, th);
        break;
    case 1:
        if (iw > 0.0f)
            scale(std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0f, 1.0f));
        W = std::max(iw, tw);
        H = ih + th;
        break;
    case 2:
        if (iw > 0.0f)
            scale(std::min({c.height / ih, c.width / iw, 1.0f}));
        W = iw;
        H = ih;
        break;
    default:
        W = tw;
        H = th;
        break;
    }
    float ax = 0.0f;
    float ay = 0.0f;
    // Values 0 to 8 run along a 3 x 3 grid row by row: 5 gives ax = 1 and ay = 0.5, right edge and
    // middle height. Anything else falls back to the top left.
    if (alignment >= 0 && alignment <= 8)
    {
        ax = float(alignment % 3) * 0.5f;
        ay = float(alignment / 3) * 0.5f;
    }
    // When the block is larger than c the difference is negative, so centred content spills
    // equally over both sides.
    const float x = std::floor(contentOffset.x + c.x + ax * (c.width - W) + 0.5f);
    const float y = std::floor(contentOffset.y + c.y + ay * (c.height - H) + 0.5f);
    switch (imagePosition)
    {
    case 0:
        if (iw > 0.0f)
            out.imageRect = Rectf(x, y + (H - ih) * 0.5f, iw, ih);
        // Text starts one pixel after the image, and that pixel isn't counted in W. Without an
        // image it starts at the block's left edge.
        if (tw > 0.0f)
            out.textRect = Rectf(iw > 0.0f ? x + iw + 1.0f : x, y + (H - th) * 0.5f, tw, th);
        break;
    case 1:
        // Stacked parts are centred separately within W, so each horizontal position needs its own
        // rounding.
        if (iw > 0.0f)
            out.imageRect = Rectf(std::floor(x + (W - iw) * 0.5f + 0.5f), y, iw, ih);
        if (tw > 0.0f)
            out.textRect = Rectf(std::floor(x + (W - tw) * 0.5f + 0.5f), y + ih, tw, th);
        break;
    case 2:
        if (iw > 0.0f)
            out.imageRect = Rectf(std::floor(x + (W - iw) * 0.5f + 0.5f), y, iw, ih);
        break;
    default:
        if (tw > 0.0f)
            out.textRect = Rectf(x, y, tw, th);
        break;
    }
    // This is the full block size, not cut to c; DrawContent compares it with the content
    // rectangle to decide on clipping.
    out.size = Vector2f(W, H);
    return out;
}

float GUIStyle::GetLineHeight() const
{
    return g_Media != nullptr ? g_Media->GetLineHeight(*this) : 0.0f;
}

// A constraint of 0 or less means unbounded. Limits apply to the content before padding and shrink
// only the image; text is measured unwrapped and never reduced.
Vector2f GUIStyle::CalcSizeWithConstraints(const GUIState& /*state*/, const GUIContent& content, Vector2f constraints) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    const Vector2f text = m_ImagePosition != 2 ? TextSize(*this, content.text, 0.0f) : Vector2f();
    Vector2f image = m_ImagePosition != 3 ? ImageSize(content) : Vector2f();
    const float tw = text.x;
    const float th = text.y;
    float& iw = image.x;
    float& ih = image.y;
    const float cw = constraints.x;
    const float ch = constraints.y;
    const bool widthBound = cw > 0.0f;
    const bool heightBound = ch > 0.0f;
    Vector2f size;
    switch (m_ImagePosition)
    {
    case 0:
        if (iw > 0.0f)
        {
            const bool tooHigh = heightBound && ih > ch;
            const bool tooWide = widthBound && tw + iw > cw;
            if (tooHigh && tooWide)
            {
                // The smaller ratio marks the tighter axis. Without text, a 200 x 200 image in 100
                // x 50 compares 0.25 with 0.5 and becomes 50 x 50. In all these branches the
                // dependent side is scaled first, since it needs the old value of the other.
                if (ch / ih < cw / iw)
                {
                    iw *= ch / ih;
                    ih = ch;
                }
                else
                {
                    // The image gets the width left beside the text: with cw = 100 and text 40
                    // wide, a 120 x 60 image becomes 60 x 30.
                    ih *= (cw - tw) / iw;
                    iw = cw - tw;
                }
            }
            else if (tooHigh)
            {
                iw *= ch / ih;
                ih = ch;
            }
            else if (tooWide)
            {
                ih *= (cw - tw) / iw;
                iw = cw - tw;
            }
        }
        size = Vector2f(tw + iw, std::max(th, ih));
        break;
    case 1:
        if (ih > 0.0f)
        {
            const bool tooHigh = heightBound && th + ih > ch;
            const bool tooWide = widthBound && iw > cw;
            if (tooHigh && tooWide)
            {
                if (ch / ih < cw / iw)
                {
                    // Stacked, the text takes its height first, so the image is scaled to ch - th
                    // and not to ch.
                    iw *= (ch - th) / ih;
                    ih = ch - th;
                }
                else
                {
                    ih *= cw / iw;
                    iw = cw;
                }
            }
            else if (tooHigh)
            {
                iw *= (ch - th) / ih;
                ih = ch - th;
            }
            else if (tooWide)
            {
                ih *= cw / iw;
                iw = cw;
            }
        }
        size = Vector2f(std::max(tw, iw), th + ih);
        break;
    case 2:
        size = image;
        break;
    case 3:
        size = text;
        break;
    default:
        break;
    }
    // Empty content still reserves one line, so an empty text field doesn't collapse to its
    // padding.
    if (m_ImagePosition != 2 && content.text.empty() && ImageSize(content).x <= 0.0f)
        size.y = GetLineHeight();
    // A fixed size already includes the padding, so padding is added only to a measured one.
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + m_Padding.m_Left + m_Padding.m_Right;
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + m_Padding.m_Top + m_Padding.m_Bottom;
    return size;
}

float GUIStyle::CalcHeight(const GUIState& /*state*/, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const float ih = ImageSize(content).y;
    // The width matters only to wrapping styles; others are measured on unbroken lines. Images
    // count at their full height here, whatever the width.
    const float th = TextSize(*this, content.text, m_WordWrap ? width : 0.0f).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
    case 0: height = std::max(ih, th); break;
    case 1: height = ih + th; break;
    case 2: height = ih; break;
    case 3: height = th; break;
    default: break;
    }
    return height + m_Padding.m_Top + m_Padding.m_Bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIState& /*state*/, const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    // The outputs are left untouched in this case, so callers must initialise them.
    if (g_Media == nullptr)
        return;
    maxWidth = TextSize(*this, content.text, 0.0f).x;
    // Wrapping text can be squeezed to 32 at most: text 300 wide gives 32 to 300, while text 20
    // wide gives 20 for both.
    minWidth = m_WordWrap ? std::min(maxWidth, 32.0f) : maxWidth;
    const float iw = ImageSize(content).x;
    if (iw > 0.0f)
    {
        if (m_ImagePosition == 2)
            minWidth = maxWidth = iw;
        else if (m_ImagePosition == 1)
        {
            minWidth = std::max(iw, minWidth);
            maxWidth = std::max(iw, maxWidth);
        }
        else if (m_ImagePosition == 0)
        {
            // Side by side the widths add up: a range of 32 to 300 with an image 16 wide becomes
            // 48 to 316. Stacked content above takes the wider of the two instead.
            minWidth += iw;
            maxWidth += iw;
        }
    }
    minWidth += m_Padding.m_Left + m_Padding.m_Right;
    maxWidth += m_Padding.m_Left + m_Padding.m_Right;
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    if (g_Media == nullptr)
        return Vector2f();
    // The media works without the style's offsets, so they are added here and subtracted again in
    // GetCursorStringIndex. The two must stay mirror images, or a click would land on a different
    // character than the caret shows.
    const Vector2f caret = g_Media->GetCaretPosition(*this, content.text, GetContentRect(rect), index);
    return Vector2f(caret.x + m_ContentOffset.x + m_ClipOffset.x, caret.y + m_ContentOffset.y + m_ClipOffset.y);
}

int32_t GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    if (g_Media == nullptr)
        return 0;
    const Vector2f local(point.x - (m_ContentOffset.x + m_ClipOffset.x), point.y - (m_ContentOffset.y + m_ClipOffset.y));
    return g_Media->GetCaretIndex(*this, content.text, GetContentRect(rect), local);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const
{
    if (g_Media == nullptr)
        return 0;
    // The width passed in is that of the whole element: 100 with 4 of padding on both sides leaves
    // 92 for characters.
    return g_Media->GetCharactersFitting(*this, text, width - float(m_Padding.m_Left) - float(m_Padding.m_Right));
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBAf& colour) const
{
    if (!state.IsEnabled() || g_Media == nullptr)
        return;
    Vector2f p = GetCursorPixelPosition(rect, content, index);
    // Takes back the clip offset that GetCursorPixelPosition added, leaving the content offset
    // alone, which is what the drawn text is moved by.
    p = Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    g_Media->DrawRect(Rectf(p.x, p.y, 1.0f, GetLineHeight()), Multiply(colour, state.m_Color), state.m_Clip.GetVisibleRect());
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover,
                                     bool active, bool on, bool focused, bool drawAsComposition, int32_t first,
                                     int32_t last, const ColorRGBAf& cursorColour, const ColorRGBAf& selectionColour) const
{
    const Rectf r = RoundedRect(*this, rect);
    const GUIStyleState& selected = SelectState(state, hover, active, on, focused);
    DrawBackground(state, r, selected);
    if (focused && state.IsEnabled() && g_Media != nullptr)
    {
        const float lineHeight = GetLineHeight();
        Rectf c = GetContentRect(r);
        Rectf clip = state.m_Clip.GetVisibleRect();
        if (m_TextClipping == 1)
        {
            clip = Intersect(c, state.m_Clip.GetVisibleRect());
            clip.x += m_ContentOffset.x + m_ClipOffset.x;
            clip.y += m_ContentOffset.y + m_ClipOffset.y;
        }
        auto position = [&](int32_t index) {
            const Vector2f p = GetCursorPixelPosition(r, content, index);
            return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
        };
        if (drawAsComposition)
        {
            // The underline is 3% of the line height but at least one pixel: 1 at a height of 20,
            // 1.5 at 50.
            const float thickness = std::max(0.03f * lineHeight, 1.0f);
            ColorRGBAf colour = Multiply(selected.m_TextColor, Multiply(state.m_Color, state.m_ContentColor));
            const Vector2f start = position(std::min(first, last));
            const Vector2f end = position(std::max(first, last));
            float x = start.x;
            float top = start.y;
            // Underlines to the right edge for each line before the last, returning to the left
            // edge after the first. With lines of 18 from 0 to 36 it runs at 0 and 18 and leaves
            // 36 to the call after the loop. The 0.01 keeps rounding error from treating the last
            // line as one more full line.
            while (top < end.y - 0.01f)
            {
                g_Media->DrawRect(Rectf(x, top + 0.95f * lineHeight - thickness, c.x + c.width + 1.0f - x, thickness), colour, clip);
                x = c.x;
                top += std::ceil(lineHeight);
            }
            g_Media->DrawRect(Rectf(x, top + 0.95f * lineHeight - thickness, end.x + 1.0f - x, thickness), colour, clip);
            // Collapses the range to a caret at its end, so the branch below draws a caret and no
            // highlight over the composition.
            first = last;
        }
        if (first == last)
        {
            Vector2f p = position(first);
            // A caret after the last character can fall just outside the right edge; one pixel
            // back keeps it in the element.
            if (size_t(first) == content.text.size() && p.x >= r.x + r.width)
                p.x -= 1.0f;
            g_Media->DrawRect(Rectf(p.x, p.y, 1.0f, lineHeight), Multiply(cursorColour, state.m_Color), clip);
        }
        else
        {
            // first may lie after last when the selection was made backwards, so the ends are
            // ordered before use.
            const Vector2f p = position(std::min(first, last));
            const Vector2f q = position(std::max(first, last));
            const ColorRGBAf colour = Multiply(selectionColour, state.m_Color);
            if (p.y == q.y)
                g_Media->DrawRect(Rectf(p.x, p.y, q.x - p.x + 1.0f, lineHeight), colour, clip);
            else
            {
                g_Media->DrawRect(Rectf(p.x, p.y, c.x + c.width - p.x, lineHeight), colour, clip);
                // Whole lines between the first and the last: with lines of 20, p.y = 0 and q.y =
                // 60 this starts at 20 and is 40 high. For neighbouring lines the height is 0.
                g_Media->DrawRect(Rectf(c.x, p.y + lineHeight, c.width, q.y - p.y - lineHeight), colour, clip);
                // A selection that ends at the very start of a line covers none of it, so the
                // one-pixel strip is left out.
                if (q.x != c.x)
                    g_Media->DrawRect(Rectf(c.x, q.y, q.x - c.x + 1.0f, lineHeight), colour, clip);
            }
        }
    }
    // Content comes last so that the glyphs lie over the highlight.
    DrawContent(state, r, content, selected);
}

/*
 * Runs the immediate-mode controls: each call looks at the current event and draws, reacts to the
 * mouse or keys, or passes its value back unchanged. Nothing is kept per control except a state
 * object found by control ID, the hot and keyboard control held by GUIUtility, and a few statics
 * for scroll timing. A control therefore has to take the same IDs in the same order on each pass.
 * Clips, scroll view states and layout records are stacks or selections, so begin and end calls
 * must pair. The string overloads wrap their text in a GUIContent and forward to the full
 * versions.
 */
#include "ScriptAPI/IMGUI/GUI.h"

#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/ScriptClock.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/GUITextEditor.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace MirelEngine
{
namespace
{
// Event type numbers as Event::get_type returns them. Event.h defines some of the same values for
// itself, so a change has to be made in both places.
constexpr int32_t kMouseDown = 0;
constexpr int32_t kMouseUp = 1;
constexpr int32_t kMouseDrag = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kScrollWheel = 6;
constexpr int32_t kRepaint = 7;
constexpr int32_t kLayout = 8;
constexpr int32_t kUsed = 12;

// Event::get_current is null until the first GUI pass has made the master event current, so this
// may be used only from then on.
Event& Current()
{
    return *Event::get_current();
}

// Turns a null style into a script exception at the point of use, before its native pointer is
// read or its Draw is called.
Ref<GUIStyle> Required(Ref<GUIStyle> style)
{
    if (style.IsNull())
        Mirel::ScriptRuntime::Raise<System::NullReferenceException>("The style is null.");
    return style;
}

void* NativeStyle(Ref<GUIStyle> style)
{
    return Required(style)->m_Ptr.value;
}

// Below the low bound gives the low bound, otherwise above the high bound the high bound.
float ClampLowFirst(float value, float low, float high)
{
    // std::clamp is undefined when low is above high; these ordered tests still give a result for
    // crossed bounds. With low 0 and high -5, a value of -1 gives 0 and a value of 3 gives -5.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

Ref<GUISkin> Skin()
{
    return GUI::get_skin();
}

// A null name counts as empty, so the suffix alone comes back. The scrollbars use this to find
// their part styles: a style named "bar" leads to "barthumb".
Ref<System::String> Concat(Ref<System::String> name, const char* suffix)
{
    std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    text += suffix;
    return System::String::New(text.c_str());
}

Rect RectWithMargin(Rect r, Ref<RectOffset> margin)
{
    return margin->Add(r);
}

using CellList = System::Collections::Generic::List<Rect>;

// The cells of a choice grid, each edge rounded half to even.
Ref<CellList> GridCellRects(Rect rect, int32_t count, int32_t columns, float width, float height, Ref<GUIStyle> style,
                            Ref<GUIStyle> first, Ref<GUIStyle> middle, Ref<GUIStyle> last, bool addBorders)
{
    // Walks the cells row by row from the top left corner of rect, so the index of a cell in the
    // list is the index of its choice.
    Ref<CellList> cells = Mirel::ScriptRuntime::New<CellList>();
    float x = rect.m_XMin;
    float y = rect.m_YMin;
    int32_t column = 0;
    Ref<GUIStyle> left = count < 2 ? style : first;
    Ref<RectOffset> styleMargin = style->get_margin();
    // Rows are separated by the larger of the two margins, not by their sum: top 4 and bottom 6
    // leave 6 points. ButtonGrid works out its cell height with the same rule, and the two must
    // agree for the rows to fill the grid.
    const float rowGap = float(std::max(styleMargin->get_top(), styleMargin->get_bottom()));
    for (int32_t i = 0; i < count; ++i)
    {
        Rect r = RectCtor(x, y, width, height);
        if (addBorders)
            r = RectWithMargin(r, left->get_margin());
        // The width is taken between the rounded edges, so cells that touch before rounding still
        // touch after it: x 33.3 and width 33.3 give edges 33 and 67, width 34. It has to be set
        // before m_XMin is rounded, because the right edge is computed from m_XMin. The y position
        // and height are left unrounded.
        r.m_Width = std::nearbyint(r.RectGetXMax()) - std::nearbyint(r.m_XMin);
        r.m_XMin = std::nearbyint(r.m_XMin);
        cells->Add(r);
        Ref<GUIStyle> next = i == count - 2 ? last : middle;
        ++column;
        if (column < columns)
        {
            x += float(std::max(left->get_margin()->get_right(), next->get_margin()->get_left())) + width;
        }
        else
        {
            // The row is full: go back to the left edge and move down by one cell and one gap.
            column = 0;
            x = rect.m_XMin;
            y += rowGap + height;
        }
    }
    return cells;
}

// Returns the first cell that contains p. Failing that, it returns -1, or with nearest set the
// cell with the smallest squared distance from p to its rectangle. Of two equally near cells the
// lower index wins.
int32_t GridHitIndex(Ref<CellList> cells, Vector2 p, bool nearest)
{
    const int32_t count = cells->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        if ((*cells)[i].RectContains(p))
            return i;
    }
    if (!nearest || count == 0)
        return -1;
    float best = 10000000.0f;
    int32_t index = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect& r = (*cells)[i];
        // The closest point of the cell to p is p clamped to the cell's edges, so a cell from 10
        // to 20 is 5 away from a p at 25 on that axis.
        const float cx = std::clamp(p.x, r.m_XMin, r.RectGetXMax());
        const float cy = std::clamp(p.y, r.m_YMin, r.RectGetYMax());
        const float d = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}
} // namespace

// --- SliderHandler ------------------------------------------------------------------------------

float SliderHandler::ClampValue(float value)
{
    // The value is the near edge of a block of length size, so its top limit is lowered by size: a
    // range of 0 to 100 with size 10 allows 0 to 90. Taking min and max first makes a reversed
    // range, with start above end, work the same way.
    return ClampLowFirst(value, std::min(start, end), std::max(start, end) - size);
}

// The mouse along the slider's axis, measured from the slider's own left or top edge and not from
// the thumb.
float SliderHandler::MousePosition()
{
    const Vector2 mouse = Current().get_mousePosition();
    return horizontal ? mouse.x - position.m_XMin : mouse.y - position.m_YMin;
}

// The thumb's length before size is added: the style's fixed length or, when that is 0, the sum of
// its paddings along the axis. ThumbRect adds the part that stands for size.
float SliderHandler::ThumbLength()
{
    const float fixed = horizontal ? thumb->get_fixedWidth() : thumb->get_fixedHeight();
    if (fixed != 0.0f)
        return fixed;
    Ref<RectOffset> padding = thumb->get_padding();
    return float(horizontal ? padding->get_horizontal() : padding->get_vertical());
}

// How many points the thumb moves for a value change of 1. The thumb's own length is taken off the
// track first, so a track 100 long with no padding, a thumb of 10 and a range of 0 to 100 give
// 0.9. A reversed range gives a negative result. An empty range would divide by zero, so
// OnMouseDown and OnRepaint test start == end before they get here.
float SliderHandler::PixelsPerValue()
{
    Ref<RectOffset> padding = slider->get_padding();
    if (horizontal)
        return (position.m_Width - float(padding->get_horizontal()) - ThumbLength()) / (end - start);
    return (position.m_Height - float(padding->get_vertical()) - ThumbLength()) / (end - start);
}

// Places the thumb for the clamped value. With 0.9 points per value, a thumb length of 10, size 10
// and a range of 0 to 100, the thumb is 19 long, and at the top value 90 it starts at 81 and ends
// at 100, the end of the track.
Rect SliderHandler::ThumbRect()
{
    const float p = PixelsPerValue();
    const float c = ClampValue(currentValue);
    const float length = ThumbLength();
    Ref<RectOffset> pad = slider->get_padding();
    const float padLeft = float(pad->get_left());
    const float padTop = float(pad->get_top());
    if (horizontal)
    {
        if (start < end)
            return RectCtor(position.m_XMin + (c - start) * p + padLeft, position.m_YMin + padTop, size * p + length,
                            position.m_Height - float(pad->get_vertical()));
        // In a reversed range p is negative, so the offset is measured from c + size and size * p
        // is subtracted to keep the length positive. For 100 down to 0 with size 10, the value 90
        // lands at offset 0 and the value 0 at 81.
        return RectCtor(position.m_XMin + (c + size - start) * p + padLeft, position.m_YMin, length - size * p,
                        position.m_Height);
    }
    if (start < end)
        return RectCtor(position.m_XMin + padLeft, position.m_YMin + (c - start) * p + padTop,
                        position.m_Width - float(pad->get_horizontal()), size * p + length);
    return RectCtor(position.m_XMin + padLeft, position.m_YMin + (c + size - start) * p + padTop,
                    position.m_Width - float(pad->get_horizontal()), length - size * p);
}

Rect SliderHandler::ThumbHitRect()
{
    Rect r = ThumbRect();
    // A small thumb is still grabbed within 12 points.
    if (r.m_Width < 12.0f)
    {
        // Widens evenly on both sides, so the grab area stays centred on the drawn thumb: a thumb
        // 4 wide at x 50 is grabbed from 46 to 58. The x position must move before the width is
        // overwritten.
        r.m_XMin -= (12.0f - r.m_Width) * 0.5f;
        r.m_Width = 12.0f;
    }
    if (r.m_Height < 12.0f)
    {
        r.m_YMin -= (12.0f - r.m_Height) * 0.5f;
        r.m_Height = 12.0f;
    }
    return r;
}

// 1 when the mouse is past the thumb's left or top edge, otherwise -1. OnMouseDown stores the side
// that was pressed and OnRepaint compares against it, which ends the paging once the thumb has
// passed the mouse.
int32_t SliderHandler::CurrentSide()
{
    const Vector2 mouse = Current().get_mousePosition();
    const Rect thumbRect = ThumbRect();
    return (horizontal ? mouse.x > thumbRect.m_XMin : mouse.y > thumbRect.m_YMin) ? 1 : -1;
}

// A slider with size 0 has no page to step by, so it jumps to the mouse and drags instead,
// whatever the global setting says.
bool SliderHandler::PagingAllowed()
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

// The value for a click on the trough. With size 0, a thumb of 10 and 0.9 points per value from 0,
// a mouse at 50 gives (50 - 5) / 0.9 = 50, which centres the thumb on the mouse. The result is not
// clamped; the caller does that.
float SliderHandler::ValueAtMouse()
{
    const Rect thumbRect = ThumbRect();
    const float extent = horizontal ? thumbRect.m_Width : thumbRect.m_Height;
    return (MousePosition() - extent * 0.5f) / PixelsPerValue() + start - size * 0.5f;
}

// Moves nine tenths of a page towards the mouse, so a tenth of the old page stays in view: from 40
// with size 10 the step leads to 49 or 31. The sign s turns the step round for a reversed range,
// where a larger offset means a smaller value.
float SliderHandler::PageStepValue()
{
    const Rect thumbRect = ThumbRect();
    const float bound =
        horizontal ? thumbRect.RectGetXMax() - position.m_XMin : thumbRect.RectGetYMax() - position.m_YMin;
    const float s = start > end ? -1.0f : 1.0f;
    if (MousePosition() > bound)
        return ClampValue(currentValue + s * size * 0.9f);
    return ClampValue(currentValue - s * size * 0.9f);
}

// Records where the mouse and the value were when the drag began. OnMouseDrag works from this pair
// and not from the previous event, so rounding or clamping in between does not add up.
void SliderHandler::BeginDrag(float value)
{
    Ref<SliderState> state = GUIUtility::GetStateObject<SliderState>(id);
    state->dragStartPosition = MousePosition();
    state->dragStartValue = value;
    state->dragging = true;
}

// A press has three outcomes: on the thumb it starts a drag, on the trough it steps one page if
// paging is allowed, and otherwise it jumps to the mouse and drags from there. A press outside, or
// on an empty range, is left unused for other controls.
float SliderHandler::OnMouseDown()
{
    if (!position.RectContains(Current().get_mousePosition()) || start == end)
        return currentValue;
    // 0 means that no trough is held. The paging branch below overwrites it; with 0 kept,
    // OnRepaint does not page during a drag.
    GUI::s_ScrollTroughSide = 0;
    GUIUtility::set_hotControl(id);
    Current().Use();
    if (ThumbHitRect().RectContains(Current().get_mousePosition()))
    {
        // Grabbing the thumb does not change the value, so changed is not set. The drag still
        // starts from the clamped value, which is where the thumb was drawn.
        BeginDrag(ClampValue(currentValue));
        return currentValue;
    }
    GUI::set_changed(true);
    if (PagingAllowed())
    {
        // The state object outlives the press, so a flag left from an earlier drag is cleared
        // here; otherwise OnMouseDrag would move the value while the trough is held.
        GUIUtility::GetStateObject<SliderState>(id)->dragging = false;
        // The first page step happens now and the next one waits 250 ms. After that OnRepaint
        // repeats every 30 ms at the earliest.
        GUI::s_NextScrollStepTime = GUI::NowTicks() + 250 * GUI::kTicksPerMillisecond;
        GUI::s_ScrollTroughSide = CurrentSide();
        return PageStepValue();
    }
    const float value = ValueAtMouse();
    // The drag keeps the unclamped value while the caller gets the clamped one. If the click stood
    // for 104 in a range up to 100, the thumb starts to move only after the mouse has come back by
    // 4.
    BeginDrag(value);
    return ClampValue(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    Ref<SliderState> state = GUIUtility::GetStateObject<SliderState>(id);
    if (!state->dragging)
        return currentValue;
    GUI::set_changed(true);
    Current().Use();
    // Start value plus the mouse's travel turned into value: from 40, a move of 18 points at 0.9
    // points per value gives 60. A reversed range needs no special case, because PixelsPerValue is
    // negative there.
    return ClampValue(state->dragStartValue + (MousePosition() - state->dragStartPosition) / PixelsPerValue());
}

// Ends a drag or a held trough by giving up the hot control. The value stays as the last drag or
// page step left it.
float SliderHandler::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        Current().Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

// Draws the slider and also drives the paging of a held trough, since no mouse event arrives while
// the mouse stays still. It can therefore return a changed value from a repaint.
float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id);
    if (start != end)
        thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
    if (GUIUtility::get_hotControl() != id || !position.RectContains(Current().get_mousePosition()) || start == end)
        return currentValue;
    if (ThumbRect().RectContains(Current().get_mousePosition()))
    {
        // A held trough stops once the thumb has reached the mouse.
        if (GUI::s_ScrollTroughSide != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    // The timer is only looked at during a repaint, so the next repaint is requested before the
    // early return; without it, the paging would wait for some other cause to repaint.
    GUI::InternalRepaintEditorWindow();
    // During a drag the stored side is 0 while CurrentSide gives 1 or -1, so this also stops a
    // drag that has left the thumb behind from paging.
    if (GUI::NowTicks() < GUI::s_NextScrollStepTime || CurrentSide() != GUI::s_ScrollTroughSide)
        return currentValue;
    GUI::s_NextScrollStepTime = GUI::NowTicks() + 30 * GUI::kTicksPerMillisecond;
    if (PagingAllowed())
    {
        GUIUtility::GetStateObject<SliderState>(id)->dragging = false;
        GUI::set_changed(true);
        return PageStepValue();
    }
    return ClampValue(currentValue);
}

// The handler holds its two styles as managed references, so it cannot be passed to native code by
// value; both directions raise the exception.
void SliderHandler::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'slider' of type 'SliderHandler': Reference type field marshaling is not supported.");
}

// Picks the step for the event as this control sees it and returns the value the caller should
// keep. A missing style or an event of another type gives back currentValue, not clamped.
float SliderHandler::Handle()
{
    if (slider.IsNull() || thumb.IsNull())
        return currentValue;
    switch (Current().GetTypeForControl(id))
    {
    case kMouseDown:
        return OnMouseDown();
    case kMouseUp:
        return OnMouseUp();
    case kMouseDrag:
        return OnMouseDrag();
    case kRepaint:
        return OnRepaint();
    default:
        return currentValue;
    }
}

// --- Properties ---------------------------------------------------------------------------------

Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return s_CurrentSkin;
}

void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    ApplySkin(value);
}

// Does the work of set_skin without the check for being inside a GUI call. A null or destroyed
// skin is replaced by the default one, and since that can be null too, MakeCurrent is guarded by a
// second test.
void GUI::ApplySkin(Ref<GUISkin> value)
{
    if (value.IsNull() || !IsAlive(Ref<MirelEngine::Object>(value.Get())))
        value = GUIUtility::GetDefaultSkin();
    s_CurrentSkin = value;
    if (!value.IsNull())
        value->MakeCurrent();
}

int64_t GUI::NowTicks()
{
    return ScriptClock::get_now().get_Ticks();
}

// Hashes the control's name once and keeps the hash in slot as the hint for GetControlID. 0 marks
// a slot that is not filled yet; a name that hashed to 0 would just be hashed again on each call.
int32_t GUI::MakeHint(int32_t& slot, const char* name)
{
    if (slot == 0)
        slot = System::String::New(name)->GetHashCode();
    return slot;
}

int32_t GUI::BoxHint()
{
    return MakeHint(s_BoxHint, "GUI box");
}
int32_t GUI::RepeatButtonHint()
{
    return MakeHint(s_RepeatButtonHint, "GUI repeat button");
}
int32_t GUI::ToggleHint()
{
    return MakeHint(s_ToggleHint, "GUI toggle");
}
int32_t GUI::ButtonGridHint()
{
    return MakeHint(s_ButtonGridHint, "GUI selection grid");
}
int32_t GUI::SliderHint()
{
    return MakeHint(s_SliderHint, "GUI slider");
}
int32_t GUI::BeginGroupHint()
{
    return MakeHint(s_BeginGroupHint, "GUI group");
}
int32_t GUI::ScrollViewHint()
{
    return MakeHint(s_ScrollViewHint, "GUI scroll view");
}

// --- Labels, boxes, buttons, toggles ------------------------------------------------------------

void GUI::Label(Rect position, Ref<System::String> text)
{
    Label(position, GUIContent::Temp(text), Skin()->get_label());
}

void GUI::Label(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    Label(position, GUIContent::Temp(text), style);
}

void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    // Checked before the native call, so a label outside a GUI pass fails here. NativeStyle then
    // raises for a null style.
    GUIUtility::CheckOnGUI();
    s_DoLabel(BindingOf<BRect>(position), content.Get(), NativeStyle(style));
}

void GUI::Box(Rect position, Ref<System::String> text)
{
    Box(position, GUIContent::Temp(text), Skin()->get_box());
}

void GUI::Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    // The ID is taken for every event although only a repaint uses it. Skipping it on other events
    // would shift the IDs of the controls that follow and lose their hot state.
    const int32_t id = GUIUtility::GetControlID(BoxHint(), FocusType::kPassive);
    if (Current().get_type() == kRepaint)
        Required(style)->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, Ref<System::String> text)
{
    return Button(position, GUIContent::Temp(text), Skin()->get_button());
}

bool GUI::Button(Rect position, Ref<Texture> image)
{
    return Button(position, GUIContent::TempImage(Ref<MirelEngine::Object>(image.Get())), Skin()->get_button());
}

bool GUI::Button(Rect position, Ref<GUIContent> content)
{
    return Button(position, content, Skin()->get_button());
}

bool GUI::Button(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    return Button(position, GUIContent::Temp(text), style);
}

bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return s_DoButton(BindingOf<BRect>(position), content.Get(), NativeStyle(style)) != 0;
}

// Returns true on each repaint while the button is held with the mouse over it, and once more on a
// release inside it. The press itself returns false. A caller that wants a steady rate has to time
// it, as ScrollerStepButton does.
bool GUI::RepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(RepeatButtonHint(), focus, position);
    Event& e = Current();
    switch (e.GetTypeForControl(id))
    {
    case kRepaint:
        Required(style)->Draw(position, content, id, false);
        return GUIUtility::get_hotControl() == id && position.RectContains(e.get_mousePosition());
    case kMouseDown:
        if (position.RectContains(e.get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            e.Use();
        }
        return false;
    case kMouseUp:
        // Only the control that took the press reacts to the release. It gives up the hot control
        // even when the mouse has left the button, but then returns false.
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            e.Use();
            return position.RectContains(e.get_mousePosition());
        }
        return false;
    default:
        return false;
    }
}

bool GUI::Toggle(Rect position, bool value, Ref<System::String> text)
{
    return Toggle(position, value, GUIContent::Temp(text), Skin()->get_toggle());
}

bool GUI::Toggle(Rect position, bool value, Ref<System::String> text, Ref<GUIStyle> style)
{
    return Toggle(position, value, GUIContent::Temp(text), style);
}

bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    // Unlike Button, the ID is taken here and handed to the native call together with the current
    // value; the return value is the toggle's new state.
    const int32_t id = GUIUtility::GetControlID(ToggleHint(), FocusType::kNative, position);
    return s_DoToggle(BindingOf<BRect>(position), id, value ? 1 : 0, content.Get(), NativeStyle(style)) != 0;
}

// --- Textures -----------------------------------------------------------------------------------

bool GUI::DrawTextureAreas(Rect position, int32_t scaleMode, float imageAspect, Rect& screenArea, Rect& uvArea)
{
    // Splits a scale mode into the rectangle to draw on and the part of the image to show. Mode 0
    // stretches the whole image over position. An unknown mode returns false and leaves both areas
    // untouched.
    const float r = position.m_Width / position.m_Height;
    switch (scaleMode)
    {
    case 0:
        screenArea = position;
        uvArea = RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case 1:
        // Fills position and crops the image. For a 200 by 100 area (r 2) and a square image
        // (aspect 1), f is 0.5 and the middle half of the image's height is shown: y 0.25, height
        // 0.5.
        screenArea = position;
        if (imageAspect < r)
        {
            const float f = imageAspect / r;
            uvArea = RectCtor(0.0f, (1.0f - f) * 0.5f, 1.0f, f);
        }
        else
        {
            const float f = r / imageAspect;
            uvArea = RectCtor(0.5f - f * 0.5f, 0.0f, f, 1.0f);
        }
        return true;
    case 2:
        // Shows the whole image and shrinks the area to fit it. For a 200 by 100 area and a square
        // image, f is 0.5, so the image is 100 wide and starts 50 in from the left.
        uvArea = RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
        if (imageAspect < r)
        {
            const float f = imageAspect / r;
            screenArea = RectCtor(position.m_XMin + (1.0f - f) * position.m_Width * 0.5f, position.m_YMin,
                                  f * position.m_Width, position.m_Height);
        }
        else
        {
            const float f = r / imageAspect;
            screenArea = RectCtor(position.m_XMin, position.m_YMin + (1.0f - f) * position.m_Height * 0.5f,
                                  position.m_Width, f * position.m_Height);
        }
        return true;
    default:
        return false;
    }
}

namespace
{
// Converts the GUI colour to bytes, cutting off fractions: 0.5 becomes 127. The clamp comes first
// because converting a float outside the byte's range is undefined.
Color32 TintOfGUIColour()
{
    const Color c = GUI::get_color();
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    Color32 tint;
    tint.r = byte(c.r);
    tint.g = byte(c.g);
    tint.b = byte(c.b);
    tint.a = byte(c.a);
    return tint;
}
} // namespace

void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    GUIUtility::CheckOnGUI();
    // Drawing happens only on a repaint, so the warning below for a null or destroyed texture is
    // also logged only then and not for other events.
    if (Current().get_type() != kRepaint)
        return;
    if (image.IsNull() || !IsAlive(Ref<MirelEngine::Object>(image.Get())))
    {
        Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New("GUI.DrawTexture: the texture is null")));
        return;
    }
    // 0 stands for the image's own proportions: a 256 by 128 texture gives 2.
    if (imageAspect == 0.0f)
        imageAspect = float(image->get_width()) / float(image->get_height());
    Ref<Material> material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    Rect screenArea{};
    Rect uvArea{};
    if (!DrawTextureAreas(position, scaleMode, imageAspect, screenArea, uvArea))
        return;
    const Color32 tint = TintOfGUIColour();
    s_DrawTexture(BindingOf<BRect>(screenArea), image.Get(), BindingOf<BRect>(uvArea),
                  BindingOf<Mirel::ScriptRuntime::BindingColor32>(tint), material.Get());
}

// Draws the given part of the image over the whole of position. The caller picks the part, so no
// scale mode or aspect is applied.
void GUI::DrawTextureRegion(Rect position, Ref<Texture> image, Rect texCoords, bool alphaBlend)
{
    GUIUtility::CheckOnGUI();
    if (Current().get_type() != kRepaint)
        return;
    Ref<Material> material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    const Color32 tint = TintOfGUIColour();
    s_DrawTexture(BindingOf<BRect>(position), image.Get(), BindingOf<BRect>(texCoords),
                  BindingOf<Mirel::ScriptRuntime::BindingColor32>(tint), material.Get());
}

// --- Text fields --------------------------------------------------------------------------------

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text)
{
    return TextField(position, text, -1);
}

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text, int32_t maxLength)
{
    // The ID comes from the hint 0, the keyboard focus type and the position. TextFieldCore edits
    // the content in place, so the new text is read back from it afterwards.
    const int32_t id = GUIUtility::GetControlID(0, FocusType::kKeyboard, position);
    Ref<GUIContent> content = GUIContent::Temp(text);
    TextFieldCore(position, id, content, false, maxLength, Skin()->get_textField(), nullptr, 0);
    return content->get_text();
}

Ref<System::String> GUI::TextField(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    const int32_t id = GUIUtility::GetControlID(0, FocusType::kKeyboard, position);
    Ref<GUIContent> content = GUIContent::Temp(text);
    TextFieldCore(position, id, content, false, -1, style, nullptr, 0);
    return content->get_text();
}

Ref<System::String> GUI::TextArea(Rect position, Ref<System::String> text, int32_t maxLength)
{
    const int32_t id = GUIUtility::GetControlID(0, FocusType::kKeyboard, position);
    Ref<GUIContent> content = GUIContent::Temp(text);
    TextFieldCore(position, id, content, true, maxLength, Skin()->get_textArea(), nullptr, 0);
    return content->get_text();
}

// Replaces each UTF-16 unit by the mask, so "abc" with '*' becomes "***" and character positions
// still match the real text. Only repaint and mouse-down events get the mask; for the others the
// real text is returned. A null text gives an empty one.
Ref<System::String> GUI::MaskedText(Ref<System::String> text, char16_t mask)
{
    const int32_t type = Current().get_type();
    if (type != kRepaint && type != kMouseDown)
        return text;
    const int32_t length = text.IsNull() ? 0 : text->GetLength();
    std::u16string masked(size_t(length), mask);
    return Ref<System::String>(System::String::NewUTF16(masked.data(), length));
}

namespace
{
// A negative maxLength means no limit, which is what the overloads without one pass. Otherwise at
// most maxLength UTF-16 units are kept; 0 leaves an empty string.
Ref<System::String> CutTo(Ref<System::String> text, int32_t maxLength)
{
    if (maxLength < 0 || text.IsNull() || text->GetLength() <= maxLength)
        return text;
    return Ref<System::String>(System::String::NewUTF16(text->GetChars(), maxLength));
}

// The field for devices with an on-screen keyboard: a press opens the keyboard, and each repaint
// copies its text into the content.
void TouchTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                    Ref<GUIStyle> style, Ref<System::String> maskedText, char16_t maskChar, Ref<GUITextEditor> editor)
{
    Event& e = Current();
    if (e.get_type() == kMouseDown)
    {
        if (!position.RectContains(e.get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        if (GUI::s_HotTextField != -1 && GUI::s_HotTextField != id)
        {
            // The keyboard belongs to one field at a time.
            Ref<GUITextEditor> previous = GUIUtility::GetStateObject<GUITextEditor>(GUI::s_HotTextField);
            // The field that had the keyboard forgets it, so its next repaint stops copying the
            // text now being typed into this one.
            previous->keyboardOnScreen = nullptr;
        }
        GUI::s_HotTextField = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // A non-null maskedText does two jobs: it is the text the keyboard opens with, and it
        // switches on the last argument.
        editor->keyboardOnScreen =
            TouchScreenKeyboard::TouchScreenKeyboardOpen(maskedText.IsNull() ? content->get_text() : maskedText,
                                                         TouchScreenKeyboardType::Default, true, multiline,
                                                         !maskedText.IsNull());
        e.Use();
        return;
    }
    if (e.get_type() != kRepaint)
        return;
    if (!editor->keyboardOnScreen.IsNull())
    {
        // The text follows the keyboard on each repaint, but changed is set only once the keyboard
        // reports that it is done.
        content->set_text(CutTo(editor->keyboardOnScreen->get_text(), maxLength));
        if (editor->keyboardOnScreen->get_done())
        {
            editor->keyboardOnScreen = nullptr;
            GUI::set_changed(true);
        }
    }
    // The real text is put aside, the masked one is drawn, and the real one is put back. Without
    // the last step the caller would get the mask characters as the field's new value.
    Ref<System::String> text = content->get_text();
    if (!maskedText.IsNull())
        content->set_text(GUI::MaskedText(text, maskChar));
    style->Draw(position, content, id, false);
    content->set_text(text);
}

// The field for a physical keyboard: the mouse places the caret and selects, keys go to the
// editor, and a repaint draws. Edits set changed, and the block at the end copies the editor's
// text back in one place.
void KeyboardTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                       Ref<GUIStyle> style, Ref<System::String> maskedText, char16_t maskChar,
                       Ref<GUITextEditor> editor)
{
    Event& e = Current();
    bool changed = false;
    switch (e.get_type())
    {
    case kMouseDown:
        if (!position.RectContains(e.get_mousePosition()))
            break;
        GUIUtility::set_hotControl(id);
        GUIUtility::set_keyboardControl(id);
        editor->focused = true;
        editor->PlaceCaretAtPoint(e.get_mousePosition());
        {
            Ref<GUISettings> settings = GUI::get_skin()->get_settings();
            // The caret is already at the mouse when this runs, so the double click selects the
            // run there and the triple click its line. Each can be switched off in the skin's
            // settings. Dragging on from either then extends the selection by units.
            if (e.get_clickCount() == 2 && settings->get_doubleClickSelectsWord())
            {
                editor->SelectRunAtCaret();
                editor->SetClickUnit(0);
                editor->SetDragByUnits(true);
            }
            else if (e.get_clickCount() == 3 && settings->get_tripleClickSelectsLine())
            {
                editor->SelectLineAtCaret();
                editor->SetDragByUnits(true);
                editor->SetClickUnit(1);
            }
        }
        e.Use();
        break;
    case kMouseUp:
        if (GUIUtility::get_hotControl() != id)
            break;
        editor->dragByUnits = false;
        GUIUtility::set_hotControl(0);
        e.Use();
        break;
    case kMouseDrag:
        if (GUIUtility::get_hotControl() != id)
            break;
        // With Shift held the drag goes through PlaceCaretAtPoint, like the press; without it the
        // selection follows the mouse.
        if (e.get_shift())
            editor->PlaceCaretAtPoint(e.get_mousePosition());
        else
            editor->DragSelectToPoint(e.get_mousePosition());
        e.Use();
        break;
    case kKeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return;
        // The editor gets the key first. Only a key it does not handle is treated as typed text
        // below.
        if (editor->ProcessKeyEvent(Ref<Event>(&e)))
        {
            e.Use();
            changed = true;
            content->set_text(editor->get_text());
            break;
        }
        const char16_t c = e.get_character();
        // Tab is left unused so that it can serve something other than typing, and so is a newline
        // in a single-line field. Holding Alt lets the newline through there.
        if (int32_t(e.get_keyCode()) == 9 || c == u'\t')
            return;
        if (c == u'\n' && !multiline && !e.get_alt())
            return;
        Ref<Font> font = style->get_font();
        if (font.IsNull() || !IsAlive(Ref<MirelEngine::Object>(font.Get())))
            font = GUI::get_skin()->get_font();
        // Only characters the font has are inserted, which keeps control characters out of the
        // text. A newline is let through by name, since a font need not have a glyph for it. A
        // style without a living font uses the skin's.
        if ((!font.IsNull() && font->HasCharacter(c)) || c == u'\n')
        {
            editor->InsertCharacter(c);
            changed = true;
        }
        else if (c == 0)
        {
            // A key event without a character can belong to an input method that is still
            // composing. The selection is then removed to make room for the composed text, and the
            // event is used up either way.
            Ref<System::String> composition = Input::get_compositionString();
            if (!composition.IsNull() && composition->GetLength() > 0)
            {
                editor->ReplaceSelectedText(System::String::New(""));
                changed = true;
            }
            e.Use();
        }
        break;
    }
    case kRepaint:
        // Without keyboard focus the style draws the content, masked for the moment if needed.
        // With focus the editor draws instead, since it knows the caret and the selection.
        if (GUIUtility::get_keyboardControl() != id)
        {
            Ref<System::String> text = content->get_text();
            if (!maskedText.IsNull())
                content->set_text(GUI::MaskedText(text, maskChar));
            style->Draw(position, content, id, false);
            content->set_text(text);
        }
        else
        {
            editor->DrawWithCaret(maskedText.IsNull() ? content->get_text()
                                                      : GUI::MaskedText(content->get_text(), maskChar));
        }
        break;
    default:
        break;
    }
    // Reported for each event that reaches this point while the field has the keyboard. The early
    // returns above skip it.
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (changed)
    {
        GUI::set_changed(true);
        // Cut again here because the typed character may have exceeded maxLength: "abcd" with a
        // limit of 3 becomes "abc". The editor takes over the cut text on the next call, when
        // TextFieldCore loads it from the content.
        content->set_text(CutTo(editor->get_text(), maxLength));
        e.Use();
    }
}
} // namespace

// Prepares the editor and then hands over to the touch or the keyboard version. The editor is a
// state object found by ID, so caret and selection last from one event to the next while the text
// is loaded afresh from the caller each time.
void GUI::TextFieldCore(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                        Ref<GUIStyle> style, Ref<System::String> maskedText, char16_t maskChar)
{
    content->set_text(CutTo(content->get_text(), maxLength));
    GUIUtility::CheckOnGUI();
    Ref<GUITextEditor> editor = GUIUtility::GetStateObject<GUITextEditor>(id);
    editor->set_text(content->get_text());
    // Taken after the caller's text is loaded and before any key is handled, so the backup holds
    // the text as it was before this event.
    editor->StoreBackup();
    editor->set_fieldRect(position);
    editor->style = Required(style);
    editor->multiline = multiline;
    editor->ownerControlId = id;
    // Comes after the owner ID, text and rectangle are set, so the focus is brought up to date for
    // this field and not for values from the previous event.
    editor->SyncFocus();
    if (TouchScreenKeyboard::TouchScreenKeyboardIsSupported())
        TouchTextField(position, id, content, multiline, maxLength, style, maskedText, maskChar, editor);
    else
        KeyboardTextField(position, id, content, multiline, maxLength, style, maskedText, maskChar, editor);
    editor->RefreshScrollOutsideRepaint();
}

// --- Selection grids ----------------------------------------------------------------------------

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Ref<TextArray> texts, int32_t columns, Ref<GUIStyle> style)
{
    return SelectionGrid(position, selected, GUIContent::TempArray(texts), columns, style);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Ref<ContentArray> contents, int32_t columns,
                           Ref<GUIStyle> style)
{
    // Here a null style is allowed and means the skin's button. The one style then serves the
    // first, middle and last cells alike.
    if (style.IsNull())
        style = Skin()->get_button();
    return ButtonGrid(selected, contents, columns, style, style, style, style, position);
}

// A row or grid of buttons of which one is selected; returns the new selection. An empty grid or a
// column count below 1 returns before an ID is taken.
int32_t GUI::ButtonGrid(int32_t selected, Ref<ContentArray> contents, int32_t columns, Ref<GUIStyle> style,
                        Ref<GUIStyle> firstStyle, Ref<GUIStyle> midStyle, Ref<GUIStyle> lastStyle, Rect position)
{
    GUIUtility::CheckOnGUI();
    const int32_t count = contents->GetLength();
    if (count == 0)
        return selected;
    if (columns <= 0)
    {
        Debug::DebugLogWarningMessage(
            Ref<System::Object>(System::String::New("A selection grid needs a positive number of columns.")));
        return selected;
    }
    const int32_t id = GUIUtility::GetControlID(ButtonGridHint(), FocusType::kNative, position);
    // Rounds up, so a part-filled last row counts: 7 choices in 3 columns need 3 rows.
    const int32_t rows = count / columns + (count % columns != 0 ? 1 : 0);
    // The sum of the gaps in one row: first to middle, middle to middle (columns - 3 times) and
    // middle to last. Four columns with margins of 4 throughout give 4 + 4 + 4 = 12, so a 412 wide
    // grid has cells of 100. Two columns have a single gap, and one column has none.
    float horizontalSpacing = 0.0f;
    if (columns == 2)
        horizontalSpacing = float(std::max(firstStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left()));
    else if (columns > 2)
        horizontalSpacing =
            float(std::max(firstStyle->get_margin()->get_right(), midStyle->get_margin()->get_left()) +
                  std::max(midStyle->get_margin()->get_right(), midStyle->get_margin()->get_left()) * (columns - 3) +
                  std::max(midStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left()));
    Ref<RectOffset> margin = style->get_margin();
    const float verticalSpacing = float(std::max(margin->get_top(), margin->get_bottom()) * (rows - 1));
    const float cellWidth = style->get_fixedWidth() != 0.0f ? style->get_fixedWidth()
                                                            : (position.m_Width - horizontalSpacing) / float(columns);
    const float cellHeight = style->get_fixedHeight() != 0.0f ? style->get_fixedHeight()
                                                              : (position.m_Height - verticalSpacing) / float(rows);

    Event& e = Current();
    switch (e.GetTypeForControl(id))
    {
    case kMouseDown:
        if (position.RectContains(e.get_mousePosition()))
        {
            Ref<CellList> cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, firstStyle,
                                                midStyle, lastStyle, false);
            // The nearest cell counts, so a press in the gap between two buttons is accepted too.
            if (GridHitIndex(cells, e.get_mousePosition(), true) != -1)
            {
                GUIUtility::set_hotControl(id);
                e.Use();
            }
        }
        return selected;
    case kMouseUp:
    {
        // The choice is made on release and by the nearest cell, so letting go outside the grid
        // still selects. changed is set even if that cell was already selected.
        if (GUIUtility::get_hotControl() != id)
            return selected;
        GUIUtility::set_hotControl(0);
        e.Use();
        Ref<CellList> cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, firstStyle,
                                            midStyle, lastStyle, false);
        const int32_t hit = GridHitIndex(cells, e.get_mousePosition(), true);
        set_changed(true);
        return hit;
    }
    case kMouseDrag:
        if (GUIUtility::get_hotControl() == id)
            e.Use();
        return selected;
    case kRepaint:
    {
        // From here on positions are relative to the clip, so the cells are laid out again from 0,
        // 0 and compared with the mouse position read after the push.
        GUIClip::Push(position, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, false);
        const Rect local = RectCtor(0.0f, 0.0f, position.m_Width, position.m_Height);
        Ref<CellList> cells =
            GridCellRects(local, count, columns, cellWidth, cellHeight, style, firstStyle, midStyle, lastStyle, false);
        const bool hot = GUIUtility::get_hotControl() == id;
        // The nearest cell is highlighted only while the grid is held, matching what a release
        // would select. Otherwise the mouse has to be inside a cell.
        const int32_t hover = GridHitIndex(cells, e.get_mousePosition(), hot);
        if (local.RectContains(e.get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
        const bool enabled = get_enabled();
        auto styleOf = [&](int32_t i) {
            if (count == 1)
                return style;
            if (i == count - 1)
                return lastStyle;
            if (i == 0)
                return firstStyle;
            return midStyle;
        };
        // A cell lights up only if no other control is being held, and in a disabled grid only if
        // the grid itself is held.
        auto hovering = [&](int32_t i) {
            return i == hover && (enabled || hot) && (hot || GUIUtility::get_hotControl() == 0);
        };
        for (int32_t i = 0; i < count; ++i)
        {
            if (i == selected)
                continue;
            styleOf(i)->Draw((*cells)[i], Ref<GUIContent>((*contents)[i]), hovering(i), hot && enabled, false, false);
        }
        // Drawn after the others so that it lies on top where cells overlap. A selection outside
        // the list, such as -1, draws no cell as selected.
        if (selected >= 0 && selected < count)
            styleOf(selected)->Draw((*cells)[selected], Ref<GUIContent>((*contents)[selected]), hovering(selected), hot,
                                    true, false);
        if (hover >= 0)
            set_tooltip(Ref<GUIContent>((*contents)[hover])->get_tooltip());
        GUIClip::Pop();
        return selected;
    }
    default:
        return selected;
    }
}

// --- Scrollbars and sliders ---------------------------------------------------------------------

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Ref<GUIStyle> style)
{
    // The thumb and the two step buttons are looked up in the skin by the style's name plus a
    // suffix, so a custom scrollbar style needs matching entries there.
    Ref<GUISkin> skin = Skin();
    Ref<System::String> name = Required(style)->get_name();
    return Scroller(position, value, size, leftValue, rightValue, style, skin->GetStyle(Concat(name, "thumb")),
                    skin->GetStyle(Concat(name, "leftbutton")), skin->GetStyle(Concat(name, "rightbutton")), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             Ref<GUIStyle> style)
{
    Ref<GUISkin> skin = Skin();
    Ref<System::String> name = Required(style)->get_name();
    return Scroller(position, value, size, topValue, bottomValue, style, skin->GetStyle(Concat(name, "thumb")),
                    skin->GetStyle(Concat(name, "upbutton")), skin->GetStyle(Concat(name, "downbutton")), false);
}

// The handler lives for this one call. What has to last between events is in the SliderState
// object for id and in the scroll statics of GUI.
float GUI::Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                  Ref<GUIStyle> thumb, bool horizontal, int32_t id)
{
    GUIUtility::CheckOnGUI();
    SliderHandler handler{position, value, size, start, end, slider, thumb, horizontal, id};
    return handler.Handle();
}

// Turns the held repeat button into timed steps: one at once, the next after 250 ms, then one
// every 30 ms at most. Held for 310 ms with frequent repaints, it steps at 0, 250, 280 and 310.
bool GUI::ScrollerStepButton(int32_t scrollerID, Rect position, Ref<GUIStyle> style)
{
    if (!RepeatButton(position, GUIContent::get_none(), style, FocusType::kPassive))
        return false;
    // A scroller other than the last one to step starts over with an immediate step. Scroller
    // resets the ID to 0 on release, so a second press on the same scroller counts as new as well.
    const bool first = s_ScrollControlID != scrollerID;
    s_ScrollControlID = scrollerID;
    bool result = false;
    const int64_t now = NowTicks();
    if (first)
    {
        result = true;
        s_NextScrollStepTime = now + 250 * kTicksPerMillisecond;
    }
    else if (now >= s_NextScrollStepTime)
    {
        result = true;
        s_NextScrollStepTime = now + 30 * kTicksPerMillisecond;
    }
    if (Current().get_type() == kRepaint)
        InternalRepaintEditorWindow();
    return result;
}

// Lays out a button, the trough and a second button along the axis. The slider runs first and the
// buttons then adjust its result, so the IDs are taken in the order slider, button, button;
// BeginScrollView's takeScrollbarIDs repeats that order.
float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> slider,
                    Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(SliderHint(), FocusType::kPassive, position);
    Rect trough{};
    Rect firstRect{};
    Rect secondRect{};
    if (horizontal)
    {
        const float firstWidth = leftButton->get_fixedWidth();
        const float secondWidth = rightButton->get_fixedWidth();
        trough = RectCtor(position.m_XMin + firstWidth, position.m_YMin, position.m_Width - firstWidth - secondWidth,
                          position.m_Height);
        firstRect = RectCtor(position.m_XMin, position.m_YMin, firstWidth, position.m_Height);
        secondRect = RectCtor(position.RectGetXMax() - secondWidth, position.m_YMin, secondWidth, position.m_Height);
    }
    else
    {
        const float firstHeight = leftButton->get_fixedHeight();
        const float secondHeight = rightButton->get_fixedHeight();
        trough = RectCtor(position.m_XMin, position.m_YMin + firstHeight, position.m_Width,
                          position.m_Height - firstHeight - secondHeight);
        firstRect = RectCtor(position.m_XMin, position.m_YMin, position.m_Width, firstHeight);
        secondRect = RectCtor(position.m_XMin, position.RectGetYMax() - secondHeight, position.m_Width, secondHeight);
    }
    value = Slider(trough, value, size, leftValue, rightValue, slider, thumb, horizontal, id);
    // Read after the slider and before the buttons, so a mouse-up that has become used by the end
    // of the method was taken by one of the buttons.
    const bool wasMouseUp = Current().get_type() == kMouseUp;
    // The first button always moves towards leftValue: in a reversed range that means adding to
    // the value.
    const float direction = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollerStepButton(id, firstRect, leftButton))
        value -= s_ScrollStepSize * direction;
    if (ScrollerStepButton(id, secondRect, rightButton))
        value += s_ScrollStepSize * direction;
    if (wasMouseUp && Current().get_type() == kUsed)
        s_ScrollControlID = 0;
    // As in SliderHandler::ClampValue, size is taken off the upper limit, so a step cannot push
    // the visible part past the end.
    if (leftValue < rightValue)
        return ClampLowFirst(value, leftValue, rightValue - size);
    return ClampLowFirst(value, rightValue, leftValue - size);
}

// --- Groups and scroll views --------------------------------------------------------------------

void GUI::BeginGroup(Rect position)
{
    BeginGroup(position, GUIContent::get_none(), GUIStyle::get_none());
}

void GUI::BeginGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(BeginGroupHint(), FocusType::kPassive);
    // A plain group has nothing to draw and lets the mouse through. One with content or a style
    // draws on repaint and, for other events, marks the mouse as used when it is over the group.
    if (content.Get() != GUIContent::get_none().Get() || style.Get() != GUIStyle::get_none().Get())
    {
        Event& e = Current();
        if (e.get_type() == kRepaint)
            Required(style)->Draw(position, content, id, false);
        else if (position.RectContains(e.get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed after the background is drawn, because position is in the outer coordinates. EndGroup
    // has to pop it.
    GUIClip::Push(position, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, false);
}

void GUI::EndGroup()
{
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical)
{
    Ref<GUISkin> skin = Skin();
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(), skin->get_scrollView());
}

// Opens a scrolled area: works out which scrollbars are needed, runs them, and pushes a clip that
// shifts the content. It returns the new scroll position, which the caller has to pass in again
// next time. EndScrollView must follow, since both the clip and the state are pushed here.
Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar,
                             Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(ScrollViewHint(), FocusType::kPassive);
    Ref<ScrollRegionState> state = GUIUtility::GetStateObject<ScrollRegionState>(id);
    // EndScrollView stores a wheel movement here because its caller has already received a scroll
    // position. It replaces the one passed in, once.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = RectCtor(viewRect.m_XMin, viewRect.m_YMin, position.m_Width, position.m_Height);
    if (s_ScrollViewStates.IsNull())
        s_ScrollViewStates = Mirel::ScriptRuntime::New<GUIObjectStack>();
    s_ScrollViewStates->Push(Ref<System::Object>(state.Get()));
    Rect clip = position;
    Event& e = Current();
    const int32_t type = e.get_type();
    // Takes the three IDs a scrollbar would take, in Scroller's order. It stands in for a bar that
    // is not run, so the controls inside the view keep their IDs when a bar appears or disappears.
    auto takeScrollbarIDs = [] {
        GUIUtility::GetControlID(SliderHint(), FocusType::kPassive);
        GUIUtility::GetControlID(RepeatButtonHint(), FocusType::kPassive);
        GUIUtility::GetControlID(RepeatButtonHint(), FocusType::kPassive);
    };
    if (type == kLayout)
    {
        takeScrollbarIDs();
        takeScrollbarIDs();
    }
    else if (type != kUsed)
    {
        Ref<GUIStyle> none = GUIStyle::get_none();
        bool needsHorizontal = alwaysShowHorizontal || viewRect.m_Width > clip.m_Width;
        auto reduceForHorizontal = [&] {
            const float bar =
                horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
            state->visibleRect.m_Height = position.m_Height - horizontalScrollbar->get_fixedHeight() +
                                          float(horizontalScrollbar->get_margin()->get_top());
            clip.m_Height -= bar;
        };
        // The horizontal bar goes first because it shortens the height: content of 120 by 95 in a
        // view of 100 by 100 with bars of 15 leaves a height of 85, so the vertical bar is needed
        // as well.
        if (needsHorizontal)
            reduceForHorizontal();
        const bool needsVertical = alwaysShowVertical || viewRect.m_Height > clip.m_Height;
        if (needsVertical)
        {
            state->visibleRect.m_Width = position.m_Width - verticalScrollbar->get_fixedWidth() +
                                         float(verticalScrollbar->get_margin()->get_left());
            clip.m_Width -= verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
            // The reverse case: content 95 wide fits a view of 100 until a vertical bar of 15
            // leaves 85. The horizontal bar is then added after all, without changing the vertical
            // decision, which is already yes.
            if (!needsHorizontal && viewRect.m_Width > clip.m_Width)
            {
                reduceForHorizontal();
                needsHorizontal = true;
            }
        }
        if (type == kRepaint && background.Get() != none.Get())
            background->Draw(position, position.RectContains(e.get_mousePosition()), false,
                             needsHorizontal && needsVertical, false);
        if (needsHorizontal && horizontalScrollbar.Get() != none.Get())
        {
            // The bar's range is the content width and its size the visible part: 85 visible of
            // 300 allows positions from 0 to 215. The min keeps size within the range when the bar
            // is forced on for content that fits.
            scrollPosition.x =
                HorizontalScrollbar(RectCtor(position.m_XMin,
                                             position.RectGetYMax() - horizontalScrollbar->get_fixedHeight(),
                                             clip.m_Width, horizontalScrollbar->get_fixedHeight()),
                                    scrollPosition.x, std::min(clip.m_Width, viewRect.m_Width), 0.0f, viewRect.m_Width,
                                    horizontalScrollbar);
        }
        else
        {
            takeScrollbarIDs();
            // With a real bar style no bar means that the content fits, so the position returns to
            // 0. The style none only hides the bar: the content can still scroll, within its
            // limits.
            scrollPosition.x =
                horizontalScrollbar.Get() != none.Get()
                    ? 0.0f
                    : std::clamp(scrollPosition.x, 0.0f, std::max(viewRect.m_Width - position.m_Width, 0.0f));
        }
        if (needsVertical && verticalScrollbar.Get() != none.Get())
        {
            scrollPosition.y =
                VerticalScrollbar(RectCtor(clip.RectGetXMax() + float(verticalScrollbar->get_margin()->get_left()),
                                           clip.m_YMin, verticalScrollbar->get_fixedWidth(), clip.m_Height),
                                  scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height), 0.0f, viewRect.m_Height,
                                  verticalScrollbar);
        }
        else
        {
            takeScrollbarIDs();
            scrollPosition.y =
                verticalScrollbar.Get() != none.Get()
                    ? 0.0f
                    : std::clamp(scrollPosition.y, 0.0f, std::max(viewRect.m_Height - position.m_Height, 0.0f));
        }
    }
    // Moves the content opposite to the scroll position and brings the view rectangle's corner to
    // the clip's corner: scroll 30 with a view starting at 10 gives -40. Rounding keeps the
    // content on whole points.
    GUIClip::Push(clip,
                  Vector2{std::nearbyint(-scrollPosition.x - viewRect.m_XMin),
                          std::nearbyint(-scrollPosition.y - viewRect.m_YMin)},
                  Vector2{0.0f, 0.0f}, false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::CheckOnGUI();
    if (s_ScrollViewStates.IsNull())
        s_ScrollViewStates = Mirel::ScriptRuntime::New<GUIObjectStack>();
    // Without a begin this raises the empty stack's exception before anything is popped.
    Ref<ScrollRegionState> state = TypedResults::CastTo<ScrollRegionState>(s_ScrollViewStates->Peek());
    // The clip goes before the mouse is read below, since state->position was given in the
    // coordinates outside the view.
    GUIClip::Pop();
    s_ScrollViewStates->Pop();
    Event& e = Current();
    if (handleScrollWheel && e.get_type() == kScrollWheel && state->position.RectContains(e.get_mousePosition()))
    {
        // One unit of wheel movement scrolls 20 points, so a delta of 3 moves 60. The result is
        // limited to the part of the content that does not fit, and to 0 if all of it fits.
        const Vector2 delta = e.get_delta();
        Vector2 scrollPosition = state->scrollPosition;
        scrollPosition.x = std::clamp(scrollPosition.x + delta.x * 20.0f, 0.0f,
                                      std::max(state->viewRect.m_Width - state->visibleRect.m_Width, 0.0f));
        scrollPosition.y = std::clamp(scrollPosition.y + delta.y * 20.0f, 0.0f,
                                      std::max(state->viewRect.m_Height - state->visibleRect.m_Height, 0.0f));
        state->scrollPosition = scrollPosition;
        state->apply = true;
        e.Use();
    }
}

// --- Windows ------------------------------------------------------------------------------------

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<System::String> text)
{
    return Window(id, clientRect, function, GUIContent::Temp(text), Skin()->get_window());
}

// Passes the window to the native side with the current skin and returns the rectangle it writes
// to result, which the caller should pass in next time.
Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<GUIContent> content,
                 Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Rect result{};
    s_DoWindow(id, BindingOf<BRect>(clientRect), function.Get(), content.Get(), style.Get(), get_skin().Get(), 1,
               BindingOf<BRect>(result));
    return result;
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<System::String> text,
                      Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Rect result{};
    s_DoModalWindow(id, BindingOf<BRect>(clientRect), function.Get(), GUIContent::Temp(text).Get(), style.Get(),
                    get_skin().Get(), BindingOf<BRect>(result));
    return result;
}

// Runs the script function of one window between selecting its layout record and restoring the
// skin, so a skin set inside a window does not reach what comes after it.
void GUI::CallWindowDelegate(Ref<WindowFunction> function, int32_t id, Ref<GUISkin> skin, int32_t forceRect,
                             float width, float height, Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectRecord(id, true);
    Ref<GUISkin> saved = get_skin();
    if (Current().get_type() == kLayout)
    {
        // Left null unless the size is forced; then the window's layout gets a fixed width and
        // height from the arguments.
        Ref<LayoutOptionArray> options;
        if (forceRect != 0)
        {
            options = LayoutOptionArray::New(2);
            (*options)[0] = Mirel::ScriptRuntime::New<LayoutOption>(int32_t(LayoutOptionKind::FixedWidth),
                                                                    Mirel::ScriptRuntime::Box(width));
            (*options)[1] = Mirel::ScriptRuntime::New<LayoutOption>(int32_t(LayoutOptionKind::FixedHeight),
                                                                    Mirel::ScriptRuntime::Box(height));
        }
        GUILayoutUtility::BeginWindowRecord(id, style, options);
    }
    set_skin(skin);
    if (!function.IsNull())
        function->Invoke(id);
    // Comes after the function, because the sizes can be worked out only once the window's
    // controls have added their layout entries.
    if (Current().get_type() == kLayout)
        GUILayoutUtility::LayoutWindowOrScreen();
    set_skin(saved);
}

} // namespace MirelEngine

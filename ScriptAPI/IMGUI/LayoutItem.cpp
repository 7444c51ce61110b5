/*
 * Computes the sizes and positions of the GUI layout tree, one axis at a time. ComputeWidth and
 * ComputeHeight gather size ranges and stretch weights from the children into their box; PlaceX
 * and PlaceY then hand actual space back down, each relying on the sums its compute pass left in
 * the box. The order is ComputeWidth, PlaceX, ComputeHeight, PlaceY, because wrapped text and
 * scroll panes decide heights from placed widths. In a layout event items are added to the current
 * box; later events read the finished rectangles back in the same order through a cursor.
 * Throughout, a maximum of 0 stands for no limit given.
 */
#include "ScriptAPI/IMGUI/LayoutItem.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::Unbox;

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), the default rounding mode's nearest.
float RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

// Below the minimum gives the minimum, otherwise above the maximum gives the maximum; an inverted
// range therefore ends at its minimum.
float Clamp(float value, float low, float high)
{
    // std::clamp would be undefined for a range whose low end exceeds its high end; testing the
    // low bound first gives such a range a definite result.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

struct Margins
{
    // MarginsOf and PaddingOf fill these by position in a braced list, so the declaration order
    // must stay left, right, top, bottom.
    float left, right, top, bottom;
};

Margins MarginsOf(LayoutItem& item)
{
    // GetMargin is virtual: a plain item answers with its style's margin, a LayoutBox with
    // ownMargin, which may hold values taken over from its children.
    Ref<RectOffset> m = item.GetMargin();
    return {float(m->get_left()), float(m->get_right()), float(m->get_top()), float(m->get_bottom())};
}

Margins PaddingOf(const Ref<GUIStyle>& style)
{
    Ref<RectOffset> p = style->get_padding();
    return {float(p->get_left()), float(p->get_right()), float(p->get_top()), float(p->get_bottom())};
}
} // namespace

// --- LayoutItem ---------------------------------------------------------------------------------

LayoutItem::LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style)
    : minWidth(minWidth), maxWidth(maxWidth), minHeight(minHeight), maxHeight(maxHeight)
{
    // set_style also runs AdoptStyle, so the stretch weights are derived from the style at once.
    set_style(style.IsNull() ? GUIStyle::get_none() : style);
}

LayoutItem::LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                       Ref<LayoutOptionArray> options)
    : minWidth(minWidth), maxWidth(maxWidth), minHeight(minHeight), maxHeight(maxHeight)
{
    // The style goes first so that options can override the weights it gives: with a style that
    // stretches in width, a FixedWidth option still ends with stretchX at 0.
    set_style(style);
    AdoptOptions(options);
}

void LayoutItem::AdoptStyle(Ref<GUIStyle> value)
{
    // The dereference comes before any use of the value, so a null style fails here, before the
    // weights change.
    GUIStyle& s = *value;
    // A fixed size in the style wins over its stretch flag; only a style with fixed width 0 that
    // allows stretching yields weight 1.
    stretchX = s.get_fixedWidth() == 0.0f && s.get_stretchWidth() ? 1 : 0;
    stretchY = s.get_fixedHeight() == 0.0f && s.get_stretchHeight() ? 1 : 0;
    style = value;
}

// Applies the options in array order, each one adjusting what the earlier ones left, so a later
// option wins a conflict. MinWidth 100 followed by MaxWidth 60 gives 60..60, while MaxWidth 60
// followed by MinWidth 100 gives 100..100.
void LayoutItem::ApplyItemOptions(Ref<LayoutOptionArray> options)
{
    const int32_t count = options->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutOption& option = *Ref<LayoutOption>((*options)[i]);
        switch (LayoutOptionKind(option.kind))
        {
        case LayoutOptionKind::FixedWidth:
            minWidth = maxWidth = Unbox<float>(option.value);
            // A fixed size also cancels stretching, whether it came from the style or an earlier
            // option. A StretchWidth option placed later in the array turns it on again.
            stretchX = 0;
            break;
        case LayoutOptionKind::FixedHeight:
            minHeight = maxHeight = Unbox<float>(option.value);
            stretchY = 0;
            break;
        case LayoutOptionKind::MinWidth:
            minWidth = Unbox<float>(option.value);
            // Pulling the maximum up keeps the range ordered. It also acts on a maximum of 0: an
            // item at 0..0 given MinWidth 100 becomes 100..100, so its maximum then counts as
            // given.
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case LayoutOptionKind::MaxWidth:
            maxWidth = Unbox<float>(option.value);
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchX = 0;
            break;
        case LayoutOptionKind::MinHeight:
            minHeight = Unbox<float>(option.value);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case LayoutOptionKind::MaxHeight:
            maxHeight = Unbox<float>(option.value);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchY = 0;
            break;
        case LayoutOptionKind::StretchWidth:
            stretchX = Unbox<int32_t>(option.value);
            break;
        case LayoutOptionKind::StretchHeight:
            stretchY = Unbox<int32_t>(option.value);
            break;
        // Spacing lands here too, since it means nothing to a single item; LayoutBox::AdoptOptions
        // picks it up in its own loop.
        default:
            break;
        }
    }
}

void LayoutItem::AdoptOptions(Ref<LayoutOptionArray> options)
{
    if (options.IsNull())
        return;
    ApplyItemOptions(options);
    // Repairs a range that was inverted before the options ran, such as 50..20 from the
    // constructor with only height options given, which becomes 50..50. A maximum of 0 is left
    // alone because it means no limit. With null options the method has already returned and the
    // range stays as it was.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

bool LayoutItem::IsGap()
{
    // Compares object identity, not style contents, so a style with equal values is still an
    // ordinary item. The box passes give a gap its size and stretch weight but ignore its margins.
    return style.Get() == GUILayoutUtility::GapStyle().Get();
}

Ref<System::String> LayoutItem::Describe()
{
    // The indent is clamped at 0 before the cast, as a negative int turned into size_t would ask
    // for an enormous string.
    std::string line(size_t(std::max(0, int32_t(describeIndent))), ' ');
    const std::string styleName = style.IsNull() ? std::string("(no style)") : style->get_name()->ToUTF8();
    char text[256];
    // snprintf cuts the text at 255 characters, so a very long style name shortens the line
    // instead of overrunning the buffer.
    std::snprintf(text, sizeof(text),
                  "%s %s: x %g..%g, y %g..%g | width %g..%g (stretch %d) | height %g..%g (stretch %d)",
                  styleName.c_str(), GetRuntimeClass()->name, rect.m_XMin, rect.RectGetXMax(), rect.m_YMin,
                  rect.RectGetYMax(), minWidth, maxWidth, int32_t(stretchX), minHeight, maxHeight, int32_t(stretchY));
    line += text;
    return System::String::New(line.c_str());
}

// --- LayoutBox ----------------------------------------------------------------------------------

LayoutBox::LayoutBox() : LayoutItem(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none())
{
    // While the base constructor runs, its AdoptStyle call resolves to the LayoutItem version, so
    // no margins have been copied from the plain style; ownMargin starts as a newly made
    // RectOffset.
    items = Mirel::ScriptRuntime::New<ItemList>();
    ownMargin = Mirel::ScriptRuntime::New<RectOffset>();
}

void LayoutBox::AdoptStyle(Ref<GUIStyle> value)
{
    LayoutItem::AdoptStyle(value);
    // The constructor's base part runs before the margin exists.
    if (ownMargin.IsNull())
        ownMargin = Mirel::ScriptRuntime::New<RectOffset>();
    // The four values are copied into the box's own RectOffset because the compute passes of a box
    // with the plain style overwrite it. Holding the style's object instead would send those
    // writes into the style.
    Ref<RectOffset> m = value->get_margin();
    ownMargin->set_left(m->get_left());
    ownMargin->set_right(m->get_right());
    ownMargin->set_top(m->get_top());
    ownMargin->set_bottom(m->get_bottom());
}

void LayoutBox::AdoptOptions(Ref<LayoutOptionArray> options)
{
    if (options.IsNull())
        return;
    // The base call applies the sizes and weights; the loop below only records which kinds were
    // present and reads the spacing, which the base ignores. The flags are needed because the
    // resulting sizes alone don't tell whether an option set them.
    LayoutItem::AdoptOptions(options);
    const int32_t count = options->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutOption& option = *Ref<LayoutOption>((*options)[i]);
        switch (LayoutOptionKind(option.kind))
        {
        case LayoutOptionKind::FixedWidth:
        case LayoutOptionKind::MinWidth:
        case LayoutOptionKind::MaxWidth:
            widthOptionGiven = true;
            break;
        case LayoutOptionKind::FixedHeight:
        case LayoutOptionKind::MinHeight:
        case LayoutOptionKind::MaxHeight:
            heightOptionGiven = true;
            break;
        case LayoutOptionKind::Spacing:
            spacing = float(Unbox<int32_t>(option.value));
            break;
        default:
            break;
        }
    }
}

// Replays the items in the order they were added, which is how a later event finds the rectangle
// computed for the same call. Rewind must set the cursor back to 0 before another replay of the
// box.
Ref<LayoutItem> LayoutBox::Next()
{
    // The range check precedes the list access and the increment, so a mismatch is reported with
    // the event type instead of as a plain index error.
    const int32_t count = items->Count();
    if (cursor >= count)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>(
            "Layout mismatch: item %d was asked for, but this box holds %d items (event type %d). The GUI code must "
            "make the same layout calls in every event.",
            int32_t(cursor), count, GUILayoutUtility::CurrentEventType());
    Ref<LayoutItem> item = (*items)[cursor];
    cursor = cursor + 1;
    return item;
}

// Turns the children's width ranges into this box's range. A column takes the widest child, a row
// adds the children up; the edges, caller limits and the style's fixed width are applied
// afterwards, in that order, so the fixed width has the last word.
void LayoutBox::ComputeWidth()
{
    const Margins padding = PaddingOf(style);
    const int32_t count = items->Count();
    if (count == 0)
    {
        // An empty box is exactly as wide as its padding, whatever range it had before. The child
        // sums keep their old values, which does no harm because PlaceX then has no items to
        // spread them over.
        minWidth = maxWidth = padding.left + padding.right;
        return;
    }
    childMinWidth = childMaxWidth = 0.0f;
    stretchSumX = 0;
    // The children must finish first: a child box with the plain style rewrites its ownMargin in
    // this call, and MarginsOf reads that below.
    for (int32_t i = 0; i < count; ++i)
        (*items)[i]->ComputeWidth();

    float left = 0.0f;
    float right = 0.0f;
    if (vertical)
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutItem& item = *(*items)[i];
            // The weight is counted before the gap test, so a gap that stretches makes its column
            // stretch although its size and margins don't count here.
            stretchSumX = stretchSumX + item.stretchX;
            if (item.IsGap())
                continue;
            const Margins m = MarginsOf(item);
            // Keeps the smallest margin on each side, the part all non-gap children share. With
            // child widths 100 (margins 4 and 4) and 80 (margins 10 and 10), the outer widths are
            // 108 and 100; taking off the shared 4 + 4 leaves a child width of 100.
            left = first ? m.left : std::min(left, m.left);
            right = first ? m.right : std::min(right, m.right);
            first = false;
            childMinWidth = std::max(childMinWidth, item.minWidth + m.left + m.right);
            childMaxWidth = std::max(childMaxWidth, item.maxWidth + m.left + m.right);
        }
        childMinWidth = childMinWidth - (left + right);
        childMaxWidth = childMaxWidth - (left + right);
    }
    else
    {
        float last = 0.0f;
        bool firstNonGap = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutItem& item = *(*items)[i];
            if (item.IsGap())
            {
                // A gap adds its size without margin or spacing, and leaves the last margin
                // untouched, so the items on both sides of it still collapse their margins with
                // each other.
                childMinWidth = childMinWidth + item.minWidth;
                childMaxWidth = childMaxWidth + item.maxWidth;
                stretchSumX = stretchSumX + item.stretchX;
                continue;
            }
            const Margins m = MarginsOf(item);
            // Adjacent margins collapse to the larger one instead of adding up. Items 50 and 70
            // wide with margins 4 and 6 on all sides and no spacing need 50 + 6 + 70 = 126. The
            // first item's left margin is left out here because it counts as the box's edge.
            const float gap = firstNonGap ? 0.0f : std::max(last, m.left);
            firstNonGap = false;
            childMinWidth = childMinWidth + item.minWidth + spacing + gap;
            childMaxWidth = childMaxWidth + item.maxWidth + spacing + gap;
            last = m.right;
            stretchSumX = stretchSumX + item.stretchX;
        }
        // Each non-gap item added one spacing after itself; the one behind the last item is taken
        // off again.
        childMinWidth = childMinWidth - spacing;
        childMaxWidth = childMaxWidth - spacing;
        left = MarginsOf(*(*items)[0]).left;
        right = last;
    }

    float padLeft = 0.0f;
    float padRight = 0.0f;
    // The width pass tests the flag that height options set.
    if (style.Get() != GUIStyle::get_none().Get() || heightOptionGiven)
    {
        // Padding and child margin overlap, so the larger one counts: padding 10 with a child
        // margin of 4 gives an edge of 10, not 14.
        padLeft = std::max(padding.left, left);
        padRight = std::max(padding.right, right);
    }
    else
    {
        // A box without edges of its own passes the children's outer margins on as its own margin.
        // The parent then collapses them with the neighbours' margins as if the children stood
        // there directly.
        ownMargin->set_left(int32_t(left));
        ownMargin->set_right(int32_t(right));
    }
    // The content can raise a caller's minimum but never lower it.
    minWidth = std::max(minWidth, childMinWidth + padLeft + padRight);
    if (maxWidth == 0.0f)
    {
        // Without a given maximum the box takes over its children's stretch weights, so one
        // stretching child makes the whole chain of such boxes stretch. A box with a maximum drops
        // its weight altogether.
        stretchX = stretchX + stretchSumX + (style->get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + padLeft + padRight;
    }
    else
    {
        stretchX = 0;
    }
    // The minimum wins over a smaller given maximum: MaxWidth 80 around content that needs 120
    // ends as 120..120.
    maxWidth = std::max(maxWidth, minWidth);
    const float fixedWidth = style->get_fixedWidth();
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        stretchX = 0;
    }
}

// The counterpart of ComputeWidth, with the roles swapped: a column adds heights up and a row
// takes the tallest. It may run only after PlaceX, since a wrapped child measures itself at its
// placed width.
void LayoutBox::ComputeHeight()
{
    const Margins padding = PaddingOf(style);
    const int32_t count = items->Count();
    if (count == 0)
    {
        minHeight = maxHeight = padding.top + padding.bottom;
        return;
    }
    childMinHeight = childMaxHeight = 0.0f;
    stretchSumY = 0;
    // As in the width pass, children go first because nested plain boxes set their top and bottom
    // margins here, and MarginsOf reads them below.
    for (int32_t i = 0; i < count; ++i)
        (*items)[i]->ComputeHeight();

    float top = 0.0f;
    float bottom = 0.0f;
    if (vertical)
    {
        float last = 0.0f;
        bool firstNonGap = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutItem& item = *(*items)[i];
            if (item.IsGap())
            {
                childMinHeight = childMinHeight + item.minHeight;
                childMaxHeight = childMaxHeight + item.maxHeight;
                stretchSumY = stretchSumY + item.stretchY;
                continue;
            }
            const Margins m = MarginsOf(item);
            const float gap = firstNonGap ? 0.0f : std::max(last, m.top);
            firstNonGap = false;
            childMinHeight = childMinHeight + item.minHeight + spacing + gap;
            childMaxHeight = childMaxHeight + item.maxHeight + spacing + gap;
            last = m.bottom;
            stretchSumY = stretchSumY + item.stretchY;
        }
        childMinHeight = childMinHeight - spacing;
        childMaxHeight = childMaxHeight - spacing;
        top = MarginsOf(*(*items)[0]).top;
        bottom = last;
    }
    else
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutItem& item = *(*items)[i];
            // Gaps count towards the stretch weight of a row's height, but not towards its size or
            // margins.
            stretchSumY = stretchSumY + item.stretchY;
            if (item.IsGap())
                continue;
            const Margins m = MarginsOf(item);
            top = first ? m.top : std::min(top, m.top);
            bottom = first ? m.bottom : std::min(bottom, m.bottom);
            first = false;
            childMinHeight = std::max(childMinHeight, item.minHeight);
            childMaxHeight = std::max(childMaxHeight, item.maxHeight);
        }
    }

    float padTop = 0.0f;
    float padBottom = 0.0f;
    if (style.Get() != GUIStyle::get_none().Get() || widthOptionGiven)
    {
        padTop = std::max(padding.top, top);
        padBottom = std::max(padding.bottom, bottom);
    }
    else
    {
        // Only top and bottom are written; left and right were settled by the width pass and must
        // survive, because both belong to the same ownMargin.
        ownMargin->set_top(int32_t(top));
        ownMargin->set_bottom(int32_t(bottom));
    }
    minHeight = std::max(minHeight, childMinHeight + padTop + padBottom);
    if (maxHeight == 0.0f)
    {
        stretchY = stretchY + stretchSumY + (style->get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + padTop + padBottom;
    }
    else
    {
        stretchY = 0;
    }
    maxHeight = std::max(maxHeight, minHeight);
    const float fixedHeight = style->get_fixedHeight();
    if (fixedHeight != 0.0f)
    {
        minHeight = maxHeight = fixedHeight;
        stretchY = 0;
    }
}

// Stores the box's own rectangle, then divides the width among the children. In a column each
// child gets the full inner width, limited by its range; in a row the width is shared out using
// the sums from ComputeWidth.
void LayoutBox::PlaceX(float x, float width)
{
    LayoutItem::PlaceX(x, width);
    // With resetOrigin the children's coordinates start at 0, relative to the box, while the box's
    // own rectangle keeps the x it was given.
    float x0 = resetOrigin ? 0.0f : x;
    const Margins padding = PaddingOf(style);
    const bool plain = style.Get() == GUIStyle::get_none().Get();
    const int32_t count = items->Count();
    if (vertical)
    {
        if (!plain)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutItem& item = *(*items)[i];
                const Margins m = MarginsOf(item);
                const float left = std::max(m.left, padding.left);
                const float right = std::max(m.right, padding.right);
                const float w = width - right - left;
                // A child with a stretch weight takes the whole inner width, even beyond its
                // maximum; the others stay within their range.
                item.PlaceX(x0 + left, item.stretchX != 0 ? w : Clamp(w, item.minWidth, item.maxWidth));
            }
        }
        else
        {
            // Undoes the margin that was passed up to the parent, so each child can apply its own.
            // For a box at 10 with width 100 and ownMargin 4 on both sides, the span is 6 with
            // width 108; a child with margins of 4 lands at 10 with width 100, one with margins of
            // 10 at 16 with width 88.
            const float x1 = x0 - float(ownMargin->get_left());
            const float w1 = width + float(ownMargin->get_horizontal());
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutItem& item = *(*items)[i];
                const Margins m = MarginsOf(item);
                const float w = w1 - (m.left + m.right);
                item.PlaceX(x1 + m.left, item.stretchX != 0 ? w : Clamp(w, item.minWidth, item.maxWidth));
            }
        }
        return;
    }

    if (!plain)
    {
        float left = padding.left;
        float right = padding.right;
        // The first and last items exist only in a non-empty row; PlaceY returns early on an empty
        // box for the same reason.
        if (count > 0)
        {
            left = std::max(left, MarginsOf(*(*items)[0]).left);
            right = std::max(right, MarginsOf(*(*items)[count - 1]).right);
        }
        x0 += left;
        width -= left + right;
    }
    width -= spacing * float(count - 1);
    // Position of the available width between the row's minimum and maximum. Children of 50..100
    // and 50..150 sum to 100..250; a width of 175 gives t = 0.5 and widths 75 and 100. When both
    // sums are equal, t stays 0, which avoids a division by zero, and too little width also leaves
    // the children at their minimum.
    float t = 0.0f;
    if (childMinWidth != childMaxWidth)
        t = std::clamp((width - childMinWidth) / (childMaxWidth - childMinWidth), 0.0f, 1.0f);
    // Space is left over only once every child is at its maximum. It is split by weight: 60 spare
    // points over weights 1 and 2 become 20 and 40. Without any weight the rest stays empty.
    float extra = 0.0f;
    if (width > childMaxWidth && stretchSumX >= 1)
        extra = (width - childMaxWidth) / float(stretchSumX);
    float last = 0.0f;
    bool firstNonGap = true;
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutItem& item = *(*items)[i];
        float w = item.minWidth + (item.maxWidth - item.minWidth) * t;
        if (!item.IsGap())
        {
            const Margins m = MarginsOf(item);
            // The same collapsing as in ComputeWidth; both must agree or the children would not
            // fit the measured width. The first item's left margin is skipped since the padding
            // step, or the parent through ownMargin, has already covered it.
            const float gap = std::max(last, firstNonGap ? 0.0f : m.left);
            firstNonGap = false;
            x0 += gap;
            last = m.right;
        }
        w += extra * float(item.stretchX);
        // Only the values handed to the child are rounded. x0 advances by the unrounded width, so
        // rounding errors do not add up along the row.
        item.PlaceX(RoundHalfEven(x0), RoundHalfEven(w));
        x0 += w + spacing;
    }
}

// The vertical counterpart of PlaceX. Here the row gives each child the full inner height, and the
// column shares the height out with t and extra, using the sums from ComputeHeight.
void LayoutBox::PlaceY(float y, float height)
{
    LayoutItem::PlaceY(y, height);
    const int32_t count = items->Count();
    if (count == 0)
        return;
    float y0 = resetOrigin ? 0.0f : y;
    const Margins padding = PaddingOf(style);
    const bool plain = style.Get() == GUIStyle::get_none().Get();
    if (!vertical)
    {
        if (!plain)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutItem& item = *(*items)[i];
                const Margins m = MarginsOf(item);
                const float top = std::max(m.top, padding.top);
                const float bottom = std::max(m.bottom, padding.bottom);
                const float h = height - bottom - top;
                item.PlaceY(y0 + top, item.stretchY != 0 ? h : Clamp(h, item.minHeight, item.maxHeight));
            }
        }
        else
        {
            // As in PlaceX, widens the span by the margins passed up to the parent before each
            // child's own margins are taken off.
            const float y1 = y0 - float(ownMargin->get_top());
            const float h1 = height + float(ownMargin->get_vertical());
            for (int32_t i = 0; i < count; ++i)
            {
                LayoutItem& item = *(*items)[i];
                const Margins m = MarginsOf(item);
                const float h = h1 - (m.top + m.bottom);
                item.PlaceY(y1 + m.top, item.stretchY != 0 ? h : Clamp(h, item.minHeight, item.maxHeight));
            }
        }
        return;
    }

    if (!plain)
    {
        const float top = std::max(padding.top, MarginsOf(*(*items)[0]).top);
        const float bottom = std::max(padding.bottom, MarginsOf(*(*items)[count - 1]).bottom);
        y0 += top;
        height -= top + bottom;
    }
    height -= spacing * float(count - 1);
    float t = 0.0f;
    if (childMinHeight != childMaxHeight)
        t = std::clamp((height - childMinHeight) / (childMaxHeight - childMinHeight), 0.0f, 1.0f);
    float extra = 0.0f;
    if (height > childMaxHeight && stretchSumY >= 1)
        extra = (height - childMaxHeight) / float(stretchSumY);
    float last = 0.0f;
    bool firstNonGap = true;
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutItem& item = *(*items)[i];
        float h = item.minHeight + (item.maxHeight - item.minHeight) * t;
        if (!item.IsGap())
        {
            const Margins m = MarginsOf(item);
            const float gap = std::max(last, firstNonGap ? 0.0f : m.top);
            firstNonGap = false;
            y0 += gap;
            last = m.bottom;
        }
        h += extra * float(item.stretchY);
        item.PlaceY(RoundHalfEven(y0), RoundHalfEven(h));
        y0 += h + spacing;
    }
}

Ref<System::String> LayoutBox::Describe()
{
    std::string text(size_t(std::max(0, int32_t(describeIndent))), ' ');
    text += LayoutItem::Describe()->ToUTF8();
    char extent[64];
    std::snprintf(extent, sizeof(extent), " [child min height %g] {\n", childMinHeight);
    text += extent;
    // The indent is a static shared by all items, which is how nested boxes pick up their depth;
    // the same 4 must come off after the loop.
    describeIndent = describeIndent + 4;
    const int32_t count = items->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        text += (*items)[i]->Describe()->ToUTF8();
        text += "\n";
    }
    describeIndent = describeIndent - 4;
    text += std::string(size_t(std::max(0, int32_t(describeIndent))), ' ');
    text += "}";
    return System::String::New(text.c_str());
}

// --- ScrollLayoutBox ----------------------------------------------------------------------------

void ScrollLayoutBox::ComputeWidth()
{
    const float givenMin = minWidth;
    const float givenMax = maxWidth;
    // On a scrolling axis the limits are cleared before measuring, so that calcMinWidth and
    // calcMaxWidth describe the content alone. The caller's limits then apply to the pane only:
    // content of 300..500 without limits leaves calcMinWidth at 300 but the pane at 32..500.
    if (scrollX)
    {
        minWidth = 0.0f;
        maxWidth = 0.0f;
    }
    LayoutBox::ComputeWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (scrollX)
    {
        // Without a caller's minimum the pane needs at most 32 points.
        if (givenMin != 0.0f || minWidth > 32.0f)
            minWidth = givenMin != 0.0f ? givenMin : 32.0f;
        if (givenMax != 0.0f)
        {
            maxWidth = givenMax;
            stretchX = 0;
        }
    }
}

void ScrollLayoutBox::ComputeHeight()
{
    const float givenMin = minHeight;
    const float givenMax = maxHeight;
    if (scrollY)
    {
        minHeight = 0.0f;
        maxHeight = 0.0f;
    }
    LayoutBox::ComputeHeight();
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    // The bar's room is added after the calc values are saved, so these remain pure content
    // heights. PlaceX decides whether the bar shows, another reason why widths are placed before
    // heights are computed.
    if (horizontalBarShown)
    {
        const float bar = horizontalBarStyle->get_fixedHeight() + float(horizontalBarStyle->get_margin()->get_top());
        minHeight = minHeight + bar;
        maxHeight = maxHeight + bar;
    }
    if (scrollY)
    {
        if (givenMin != 0.0f || minHeight > 32.0f)
            minHeight = givenMin != 0.0f ? givenMin : 32.0f;
        if (givenMax != 0.0f)
        {
            maxHeight = givenMax;
            stretchY = 0;
        }
    }
}

void ScrollLayoutBox::PlaceX(float x, float width)
{
    float w = width;
    if (verticalBarShown)
        w -= verticalBarStyle->get_fixedWidth() + float(verticalBarStyle->get_margin()->get_left());
    if (scrollX)
    {
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        // Content that doesn't fit is laid out at its own minimum, beyond the pane. With content
        // needing 300 in a pane of 200, the children are spread over 300, clientWidth becomes 300
        // and the horizontal bar shows.
        if (w < calcMinWidth)
        {
            horizontalBarShown = true;
            LayoutBox::PlaceX(x, calcMinWidth);
            clientWidth = calcMinWidth;
        }
        else
        {
            horizontalBarShown = false;
            LayoutBox::PlaceX(x, w);
            clientWidth = w;
        }
    }
    else
    {
        horizontalBarShown = false;
        LayoutBox::PlaceX(x, w);
        clientWidth = w;
    }
    // LayoutBox::PlaceX has stored the content's width in the rectangle; the pane itself must keep
    // the width its parent gave it.
    rect.m_Width = width;
}

void ScrollLayoutBox::PlaceY(float y, float height)
{
    float h = height;
    if (horizontalBarShown)
        h -= horizontalBarStyle->get_fixedHeight() + float(horizontalBarStyle->get_margin()->get_top());
    if (scrollY && h < calcMinHeight)
    {
        if (!horizontalBarShown && !verticalBarShown)
        {
            // The width again, now with room for a vertical bar.
            clientWidth =
                rect.m_Width - verticalBarStyle->get_fixedWidth() - float(verticalBarStyle->get_margin()->get_left());
            // Not going below the content's minimum means the PlaceX call that follows finds the
            // width equal to calcMinWidth, not smaller, and so shows no horizontal bar.
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            const float savedWidth = rect.m_Width;
            PlaceX(rect.m_XMin, clientWidth);
            // Narrower text may wrap into more lines, so the heights are measured again after the
            // new widths are placed. This refreshes calcMinHeight, which the placement below uses.
            ComputeHeight();
            rect.m_Width = savedWidth;
        }
        const float savedMin = minHeight;
        const float savedMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        // The children get the content's full height even though the pane is shorter; the pane's
        // own height is put back at the end.
        LayoutBox::PlaceY(y, calcMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        clientHeight = calcMinHeight;
    }
    else if (scrollY)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        LayoutBox::PlaceY(y, h);
        clientHeight = h;
    }
    else
    {
        LayoutBox::PlaceY(y, h);
        clientHeight = h;
    }
    rect.m_Height = height;
}

// --- GridLayoutItem -----------------------------------------------------------------------------

GridLayoutItem::GridLayoutItem(Ref<System::TypeArrayOf<GUIContent>> contents, int32_t columns, Ref<GUIStyle> style,
                               Ref<LayoutOptionArray> options)
    : LayoutItem(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none())
{
    // The options set the range of the whole grid, and cell sizes are derived from it. For each
    // axis the style's fixed size comes first, then the range from the options, then the measured
    // contents; a cell size of -1 means not yet decided.
    cellCount = contents->GetLength();
    this->columns = columns;
    AdoptStyle(style);
    AdoptOptions(options);
    // Stops before RowCount, which divides by the column count. Such a grid keeps the range its
    // options gave.
    if (columns == 0 || cellCount == 0)
        return;
    const int32_t rows = RowCount();
    Ref<RectOffset> margin = style->get_margin();
    // Cells are separated by the larger of the two facing margins, once per inner boundary: 3
    // columns with margins 4 and 6 need 6 * 2 = 12. Seven cells in 3 columns make (7 + 2) / 3 = 3
    // rows, so there are two boundaries vertically as well.
    const float horizontalMargins = float(std::max(margin->get_left(), margin->get_right()) * (columns - 1));
    const float verticalMargins = float(std::max(margin->get_top(), margin->get_bottom()) * (rows - 1));
    const float fixedWidth = style->get_fixedWidth();
    const float fixedHeight = style->get_fixedHeight();
    if (fixedWidth != 0.0f)
        minCellWidth = maxCellWidth = fixedWidth;
    if (fixedHeight != 0.0f)
        minCellHeight = maxCellHeight = fixedHeight;
    if (minCellWidth == -1.0f)
    {
        // Shares the grid's width among the columns once the margins are off: 312 with margins of
        // 12 and 3 columns gives (312 - 12) / 3 = 100 per cell.
        if (minWidth != 0.0f)
            minCellWidth = (minWidth - horizontalMargins) / float(columns);
        if (maxWidth != 0.0f)
            maxCellWidth = (maxWidth - horizontalMargins) / float(columns);
    }
    if (minCellHeight == -1.0f)
    {
        if (minHeight != 0.0f)
            minCellHeight = (minHeight - verticalMargins) / float(rows);
        if (maxHeight != 0.0f)
            maxCellHeight = (maxHeight - verticalMargins) / float(rows);
    }
    // The contents are measured only if a bound is still undecided. All cells share one size, so
    // the widest and the highest content count, even if they come from different cells.
    if (minCellWidth == -1.0f || maxCellWidth == -1.0f || minCellHeight == -1.0f || maxCellHeight == -1.0f)
    {
        float widest = 0.0f;
        float highest = 0.0f;
        for (int32_t i = 0; i < cellCount; ++i)
        {
            const Vector2 size = style->CalcSize(Ref<GUIContent>((*contents)[i]));
            widest = std::max(widest, size.x);
            highest = std::max(highest, size.y);
        }
        // A maximum that is already known caps the measured minimum, and the maximum taken from
        // the contents never falls below the minimum, so the range stays ordered.
        if (minCellWidth == -1.0f)
            minCellWidth = maxCellWidth != -1.0f ? std::min(widest, maxCellWidth) : widest;
        if (maxCellWidth == -1.0f)
            maxCellWidth = std::max(widest, minCellWidth);
        if (minCellHeight == -1.0f)
            minCellHeight = maxCellHeight != -1.0f ? std::min(highest, maxCellHeight) : highest;
        if (maxCellHeight == -1.0f)
            maxCellHeight = std::max(highest, minCellHeight);
    }
    minWidth = horizontalMargins + minCellWidth * float(columns);
    maxWidth = horizontalMargins + maxCellWidth * float(columns);
    minHeight = verticalMargins + minCellHeight * float(rows);
    maxHeight = verticalMargins + maxCellHeight * float(rows);
}

Rect GridLayoutItem::GridRect(Ref<System::TypeArrayOf<GUIContent>> contents, int32_t columns, Ref<GUIStyle> style,
                              Ref<LayoutOptionArray> options)
{
    const int32_t type = GUILayoutUtility::CurrentEventType();
    // Tested first, so a used event neither adds an item nor moves the box's cursor.
    if (type == GUILayoutUtility::kUsedEvent)
        return ItemDummyRect();
    Ref<LayoutBox> box = GUILayoutUtility::Current()->currentBox;
    if (type == GUILayoutUtility::kLayoutEvent)
    {
        // The item is only queued here; its real rectangle exists after the tree has been placed,
        // and later events fetch it through Next.
        box->Add(Ref<LayoutItem>(Mirel::ScriptRuntime::New<GridLayoutItem>(contents, columns, style, options)));
        return RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return box->Next()->rect;
}

// --- WrappedLayoutItem --------------------------------------------------------------------------

WrappedLayoutItem::WrappedLayoutItem(Ref<GUIStyle> style, Ref<GUIContent> content, Ref<LayoutOptionArray> options)
    : LayoutItem(0.0f, 0.0f, 0.0f, 0.0f, style)
{
    this->content = Mirel::ScriptRuntime::New<GUIContent>(content);
    AdoptOptions(options);
    // ComputeHeight overwrites minHeight and maxHeight and can run twice when a scroll pane makes
    // room for a bar. Keeping the option values apart stops the second run from taking the first
    // measured height for a given one.
    fixedMinHeight = minHeight;
    fixedMaxHeight = maxHeight;
}

void WrappedLayoutItem::ComputeWidth()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float low = 0.0f;
    float high = 0.0f;
    style->CalcMinMaxWidth(content, low, high);
    // Only a bound left at 0 is filled from the text; one that an option set is kept.
    if (minWidth == 0.0f)
        minWidth = low;
    if (maxWidth == 0.0f)
        maxWidth = high;
}

void WrappedLayoutItem::ComputeHeight()
{
    if (fixedMinHeight != 0.0f && fixedMaxHeight != 0.0f)
        return;
    // Reads the width that PlaceX stored, so it gives a meaningful height only after the width has
    // been placed.
    const float h = style->CalcHeight(content, rect.m_Width);
    minHeight = fixedMinHeight != 0.0f ? fixedMinHeight : h;
    maxHeight = fixedMaxHeight != 0.0f ? fixedMaxHeight : h;
}

} // namespace MirelEngine

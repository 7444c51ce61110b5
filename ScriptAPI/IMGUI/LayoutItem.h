#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "ScriptAPI/Math/Rect.h"

// The records of the immediate-mode layout tree: an item is one requested rectangle with a size
// range and stretch weights; a box is a row or a column of items and boxes; a scroll pane, a choice
// grid and a word-wrapped text add their own rules. A whole-tree pass computes widths bottom-up,
// places them top-down, and only then does the same for heights, since wrapped text needs its
// width to know its height. Sizes are floats in GUI points; the styles' int margins and paddings
// are converted to float where they enter. Main thread.
namespace MirelEngine
{

// The kinds of layout options, as callers pass them.
enum class LayoutOptionKind : int32_t
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    // 8 to 12 are reserved and ignored.
    Spacing = 13,
};

// One size constraint: a kind and a boxed value (a float for sizes, an int32 for weights and
// spacing).
class LayoutOption final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LayoutOption, System::Object, "MirelEngine", "LayoutOption")
    LayoutOption() = default;
    LayoutOption(int32_t kind, Ref<System::Object> value) : kind(kind), value(value) {}

    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(Ref<System::Object>, value);
};
using LayoutOptionArray = System::TypeArrayOf<LayoutOption>;

class LayoutItem : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LayoutItem, System::Object, "MirelEngine", "LayoutItem")

    LayoutItem() = default;
    // A missing style becomes the plain style.
    LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style);
    // The style must be given (a null one raises NullReferenceException); then the options apply.
    LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
               Ref<LayoutOptionArray> options);

    Ref<GUIStyle> get_style() { return style; }
    void set_style(Ref<GUIStyle> value)
    {
        style = value;
        AdoptStyle(value);
    }

    virtual Ref<RectOffset> GetMargin() { return style->get_margin(); }
    virtual void ComputeWidth() {}
    virtual void ComputeHeight() {}
    virtual void PlaceX(float x, float width)
    {
        rect.m_XMin = x;
        rect.m_Width = width;
    }
    virtual void PlaceY(float y, float height)
    {
        rect.m_YMin = y;
        rect.m_Height = height;
    }
    virtual void AdoptStyle(Ref<GUIStyle> value);
    virtual void AdoptOptions(Ref<LayoutOptionArray> options);
    // One line (a box: its items too), for debugging.
    virtual Ref<System::String> Describe();
    Ref<System::String> ToString() override { return Describe(); }

    // Whether the item is a gap (its style is the gap style itself).
    bool IsGap();

    MIREL_FIELD(float, minWidth) = 0.0f;
    MIREL_FIELD(float, maxWidth) = 0.0f;
    MIREL_FIELD(float, minHeight) = 0.0f;
    MIREL_FIELD(float, maxHeight) = 0.0f;
    MIREL_FIELD(Rect, rect) = RectCtor(0.0f, 0.0f, 0.0f, 0.0f);
    MIREL_FIELD(int32_t, stretchX) = 0;
    MIREL_FIELD(int32_t, stretchY) = 0;
    MIREL_FIELD_F(Ref<GUIStyle>, style, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_STATIC_FIELD(int32_t, describeIndent) = 0;
    static Rect ItemDummyRect() { return RectCtor(0.0f, 0.0f, 1.0f, 1.0f); }

protected:
    // The item rules of the options.
    void ApplyItemOptions(Ref<LayoutOptionArray> options);
};

// A row (vertical false) or a column of items.
class LayoutBox : public LayoutItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LayoutBox, LayoutItem, "MirelEngine", "LayoutBox")

    using ItemList = System::Collections::Generic::List<Ref<LayoutItem>>;

    // The plain style, all sizes 0.
    LayoutBox();

    Ref<RectOffset> GetMargin() override { return ownMargin; }
    void ComputeWidth() override;
    void ComputeHeight() override;
    void PlaceX(float x, float width) override;
    void PlaceY(float y, float height) override;
    void AdoptStyle(Ref<GUIStyle> value) override;
    void AdoptOptions(Ref<LayoutOptionArray> options) override;
    Ref<System::String> Describe() override;

    void Add(Ref<LayoutItem> item) { items->Add(item); }
    // The next item of a replaying event; past the last one, ArgumentException naming the position,
    // the count and the event type (the cursor stays).
    Ref<LayoutItem> Next();
    void Rewind() { cursor = 0; }

    MIREL_FIELD(Ref<ItemList>, items);
    MIREL_FIELD(bool, vertical) = true;
    MIREL_FIELD(bool, resetOrigin) = false;
    MIREL_FIELD(float, spacing) = 0.0f;
    MIREL_FIELD(bool, isWindow) = false;
    MIREL_FIELD(int32_t, windowId) = -1;
    MIREL_FIELD(int32_t, cursor) = 0;
    MIREL_FIELD(int32_t, stretchSumX) = 100;
    MIREL_FIELD(int32_t, stretchSumY) = 100;
    MIREL_FIELD(bool, heightOptionGiven) = false;
    MIREL_FIELD(bool, widthOptionGiven) = false;
    MIREL_FIELD(float, childMinWidth) = 100.0f;
    MIREL_FIELD(float, childMaxWidth) = 100.0f;
    MIREL_FIELD(float, childMinHeight) = 100.0f;
    MIREL_FIELD(float, childMaxHeight) = 100.0f;
    MIREL_FIELD(Ref<RectOffset>, ownMargin);
};

// The box of a scroll pane: its content may be larger than the pane, which then shows bars.
class ScrollLayoutBox final : public LayoutBox
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScrollLayoutBox, LayoutBox, "MirelEngine", "ScrollLayoutBox")
    ScrollLayoutBox() = default;

    void ComputeWidth() override;
    void ComputeHeight() override;
    void PlaceX(float x, float width) override;
    void PlaceY(float y, float height) override;

    MIREL_FIELD(float, calcMinWidth) = 0.0f;
    MIREL_FIELD(float, calcMaxWidth) = 0.0f;
    MIREL_FIELD(float, calcMinHeight) = 0.0f;
    MIREL_FIELD(float, calcMaxHeight) = 0.0f;
    MIREL_FIELD(float, clientWidth) = 0.0f;
    MIREL_FIELD(float, clientHeight) = 0.0f;
    MIREL_FIELD(bool, scrollX) = true;
    MIREL_FIELD(bool, scrollY) = true;
    MIREL_FIELD(bool, horizontalBarShown) = false;
    MIREL_FIELD(bool, verticalBarShown) = false;
    MIREL_FIELD(Ref<GUIStyle>, horizontalBarStyle);
    MIREL_FIELD(Ref<GUIStyle>, verticalBarStyle);
};

// A grid of equal cells for a choice grid; its range is final after construction.
class GridLayoutItem final : public LayoutItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GridLayoutItem, LayoutItem, "MirelEngine", "GridLayoutItem")
    GridLayoutItem() = default;
    // A null contents array raises NullReferenceException.
    GridLayoutItem(Ref<System::TypeArrayOf<GUIContent>> contents, int32_t columns, Ref<GUIStyle> style,
                   Ref<LayoutOptionArray> options);

    int32_t RowCount() { return (cellCount + columns - 1) / columns; }

    // The grid's rectangle: (0, 0, 1, 1) in a used event, (0, 0, 0, 0) while laying out.
    static Rect GridRect(Ref<System::TypeArrayOf<GUIContent>> contents, int32_t columns, Ref<GUIStyle> style,
                         Ref<LayoutOptionArray> options);

    MIREL_FIELD(int32_t, cellCount) = 0;
    MIREL_FIELD(int32_t, columns) = 0;
    MIREL_FIELD(float, minCellWidth) = -1.0f;
    MIREL_FIELD(float, maxCellWidth) = -1.0f;
    MIREL_FIELD(float, minCellHeight) = -1.0f;
    MIREL_FIELD(float, maxCellHeight) = -1.0f;
};

// An item whose height follows the width it was placed with (word-wrapped text).
class WrappedLayoutItem final : public LayoutItem
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WrappedLayoutItem, LayoutItem, "MirelEngine", "WrappedLayoutItem")
    WrappedLayoutItem() = default;
    WrappedLayoutItem(Ref<GUIStyle> style, Ref<GUIContent> content, Ref<LayoutOptionArray> options);

    void ComputeWidth() override;
    void ComputeHeight() override;

    MIREL_FIELD(Ref<GUIContent>, content);
    MIREL_FIELD(float, fixedMinHeight) = 0.0f;
    MIREL_FIELD(float, fixedMaxHeight) = 0.0f;
};

} // namespace MirelEngine

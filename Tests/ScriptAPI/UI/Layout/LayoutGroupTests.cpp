#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/UI/Layout/GridLayoutGroup.h"
#include "ScriptAPI/UI/Layout/HorizontalLayoutGroup.h"
#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "ScriptAPI/UI/Layout/AspectRatioFitter.h"
#include "ScriptAPI/UI/Layout/ContentSizeFitter.h"
#include "ScriptAPI/UI/Layout/VerticalLayoutGroup.h"
#include "Tests/ScriptAPI/UI/Layout/LayoutTestScene.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::RectTransform;
using layout_test::Sizes;
using SR::Ref;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;

class LayoutGroupTest : public layout_test::LayoutSceneTest
{
protected:
    Ref<UI::HorizontalLayoutGroup> Row(const Ref<RectTransform>& rect, bool forceExpand)
    {
        Ref<UI::HorizontalLayoutGroup> row = Add<UI::HorizontalLayoutGroup>(rect);
        row->set_childForceExpandWidth(forceExpand);
        row->set_childForceExpandHeight(forceExpand);
        return row;
    }
};

// The row's main axis: minimum to preferred by each child's own range, beyond it by flexible
// weights, aligned only when nothing stretches, minimum sizes overflowing below the minimum total.
TEST_F(LayoutGroupTest, RowSharesItsWidthBetweenItsChildren)
{
    struct Case
    {
        const char* name;
        float width;
        bool forceExpand;
        ME::TextAnchor alignment;
        float spacing;
        int32_t paddingLeft;
        float size, x0, x1, x2;
    };
    using A = ME::TextAnchor;
    const float third = 10.0f + 40.0f * (70.0f / 120.0f);
    const Case cases[] = {
        {"between minimum and preferred", 100, false, A::UpperLeft, 0, 0, third, 0, third, 2 * third},
        {"force expand shares the rest", 300, true, A::UpperLeft, 0, 0, 100, 0, 100, 200},
        {"nothing stretches: aligned", 300, false, A::MiddleCenter, 0, 0, 50, 75, 125, 175},
        {"right aligned with spacing", 300, false, A::UpperRight, 10, 0, 50, 130, 190, 250},
        {"below the minimum: overflow", 20, false, A::MiddleCenter, 0, 0, 10, 0, 10, 20},
        {"padding and spacing at preferred", 175, false, A::UpperLeft, 10, 5, 50, 5, 65, 125},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> rect = Rect("row", nullptr, c.width, 40);
        Ref<UI::HorizontalLayoutGroup> row = Row(rect, c.forceExpand);
        row->set_childAlignment(c.alignment);
        row->set_spacing(c.spacing);
        row->get_padding()->set_left(c.paddingLeft);
        Mirel::ScriptRuntime::TracedVector<Ref<RectTransform>> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(Child(rect, {10, 50, 0}));
        RunPass();
        const float expected[] = {c.x0, c.x1, c.x2};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(Width(children[i]), c.size, 1e-3f) << i;
            EXPECT_NEAR(Left(children[i]), expected[i], 1e-3f) << i;
        }
    }
}

// What a row reports as a layout input: the children's sums on the main axis, their largest on the
// cross axis, padding included; force expand makes every child flexible.
TEST_F(LayoutGroupTest, RowReportsTheSizesItsChildrenNeed)
{
    Ref<RectTransform> rect = Rect("row", nullptr, 100, 40);
    Ref<UI::HorizontalLayoutGroup> row = Row(rect, false);
    row->set_spacing(4);
    row->get_padding()->set_top(3);
    row->get_padding()->set_bottom(2);
    Child(rect, {10, 50, 0}, {5, 20, 0});
    Child(rect, {10, 50, 2}, {8, 12, 0});
    Child(rect, {10, 50, 0}, {1, 30, 0});
    RunPass();
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinWidth(rect), 38);
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetPreferredWidth(rect), 158);
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetFlexibleWidth(rect), 2);
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinHeight(rect), 13);
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetPreferredHeight(rect), 35);
    EXPECT_FLOAT_EQ(row->get_layoutPriority(), 0);

    row->set_childForceExpandWidth(true);
    RunPass();
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetFlexibleWidth(rect), 4);

    // No children: the padding alone.
    Ref<RectTransform> empty = Rect("empty", nullptr, 100, 40);
    Row(empty, true)->get_padding()->set_left(6);
    RunPass();
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinWidth(empty), 6);
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetPreferredHeight(empty), 0);
}

// The cross axis: the inner size clamped between the child's minimum and its preferred size (its
// whole size when flexible), placed by the alignment.
TEST_F(LayoutGroupTest, CrossAxisClampsAndAligns)
{
    struct Case
    {
        const char* name;
        Sizes height;
        ME::TextAnchor alignment;
        float size, top;
    };
    using A = ME::TextAnchor;
    const Case cases[] = {
        {"lower left: below the room", {20, 30, 0}, A::LowerLeft, 30, 40},
        {"middle: below the room", {20, 30, 0}, A::MiddleLeft, 30, 25},
        {"flexible takes the inner room", {20, 30, 1}, A::UpperLeft, 60, 10},
        {"minimum above the room overflows", {90, 95, 0}, A::UpperLeft, 90, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> rect = Rect("row", nullptr, 200, 80);
        Ref<UI::HorizontalLayoutGroup> row = Row(rect, false);
        row->set_childAlignment(c.alignment);
        row->get_padding()->set_top(10);
        row->get_padding()->set_bottom(10);
        Ref<RectTransform> child = Child(rect, {10, 50, 0}, c.height);
        RunPass();
        EXPECT_NEAR(Height(child), c.size, 1e-3f);
        EXPECT_NEAR(Top(child), c.top, 1e-3f);
    }
}

// A column runs down from the top; its cross axis is the width.
TEST_F(LayoutGroupTest, ColumnRunsDownwards)
{
    Ref<RectTransform> rect = Rect("column", nullptr, 120, 200);
    Ref<UI::VerticalLayoutGroup> column = Add<UI::VerticalLayoutGroup>(rect);
    column->set_childForceExpandHeight(false);
    column->set_spacing(5);
    Ref<RectTransform> first = Child(rect, {10, 50, 0}, {20, 40, 0});
    Ref<RectTransform> second = Child(rect, {10, 50, 0}, {20, 60, 0});
    RunPass();
    EXPECT_FLOAT_EQ(Top(first), 0);
    EXPECT_FLOAT_EQ(Height(first), 40);
    EXPECT_FLOAT_EQ(Top(second), 45);
    EXPECT_FLOAT_EQ(Height(second), 60);
    // Force expand is on for the width: the children take it all.
    EXPECT_FLOAT_EQ(Width(first), 120);
    EXPECT_FLOAT_EQ(Left(second), 0);
}

// Inactive children and children whose every ignorer says so are neither sized nor moved; one
// ignorer that says otherwise brings a child back, and an ignorer counts enabled or not.
TEST_F(LayoutGroupTest, IgnoredAndInactiveChildrenAreLeftAlone)
{
    Ref<RectTransform> rect = Rect("row", nullptr, 300, 40);
    Row(rect, false);
    Ref<RectTransform> ignored = Child(rect, {10, 50, 0});
    ignored->GetComponent<UI::LayoutElement>()->set_ignoreLayout(true);
    Ref<RectTransform> ignoredDisabled = Child(rect, {10, 50, 0});
    Ref<UI::LayoutElement> disabled = ignoredDisabled->GetComponent<UI::LayoutElement>();
    disabled->set_ignoreLayout(true);
    disabled->set_enabled(false);
    Ref<RectTransform> broughtBack = Child(rect, {10, 50, 0});
    broughtBack->GetComponent<UI::LayoutElement>()->set_ignoreLayout(true);
    Add<UI::LayoutElement>(broughtBack);
    Ref<RectTransform> inactive = Child(rect, {10, 50, 0});
    inactive->get_gameObject()->SetActive(false);
    Ref<RectTransform> plain = Rect("plain", rect, 7, 7);
    RunPass();

    for (const Ref<RectTransform>& left : {ignored, ignoredDisabled, inactive})
    {
        EXPECT_FLOAT_EQ(Width(left), 7);
        EXPECT_FLOAT_EQ(left->get_anchoredPosition().x, 0);
    }
    // The child brought back and a plain child (sizes of 0) take part.
    EXPECT_FLOAT_EQ(Left(broughtBack), 0);
    EXPECT_FLOAT_EQ(Width(broughtBack), 50);
    EXPECT_FLOAT_EQ(Left(plain), 50);
    EXPECT_FLOAT_EQ(Width(plain), 0);
}

// Five cells of 100 in 250 x 300: two columns, three rows; the start corner mirrors the order.
TEST_F(LayoutGroupTest, GridFillsCellsFromItsStartCorner)
{
    struct Case
    {
        const char* name;
        int32_t corner, axis;
        int32_t columns[5], rows[5];
    };
    const Case cases[] = {
        {"upper left, by rows", 0, 0, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 2}},
        {"lower right, by rows", 3, 0, {1, 0, 1, 0, 1}, {2, 2, 1, 1, 0}},
        {"upper left, by columns", 0, 1, {0, 0, 0, 1, 1}, {0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> rect = Rect("grid", nullptr, 250, 300);
        Ref<UI::GridLayoutGroup> grid = Add<UI::GridLayoutGroup>(rect);
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.axis);
        Mirel::ScriptRuntime::TracedVector<Ref<RectTransform>> cells;
        for (int i = 0; i < 5; ++i)
            cells.push_back(Rect("cell", rect, 7, 7));
        RunPass();
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(Width(cells[i]), 100) << i;
            EXPECT_FLOAT_EQ(Height(cells[i]), 100) << i;
            EXPECT_FLOAT_EQ(Left(cells[i]), 100.0f * float(c.columns[i])) << i;
            EXPECT_FLOAT_EQ(Top(cells[i]), 100.0f * float(c.rows[i])) << i;
        }
    }
}

// The grid's reported sizes by constraint, and an aligned block of cells with spacing and padding.
TEST_F(LayoutGroupTest, GridSizesAndAlignment)
{
    struct Case
    {
        const char* name;
        int32_t constraint, count, children;
        float minWidth, preferredWidth, minHeight;
    };
    const Case cases[] = {
        {"three columns of seven", 1, 3, 7, 300, 300, 300},
        {"flexible, ten children", 0, 2, 10, 100, 400, 1000},
        {"two rows of five", 2, 2, 5, 300, 300, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> rect = Rect("grid", nullptr, 150, 300);
        Ref<UI::GridLayoutGroup> grid = Add<UI::GridLayoutGroup>(rect);
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        for (int i = 0; i < c.children; ++i)
            Rect("cell", rect, 7, 7);
        RunPass();
        EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinWidth(rect), c.minWidth);
        EXPECT_FLOAT_EQ(UI::LayoutQuery::GetPreferredWidth(rect), c.preferredWidth);
        EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinHeight(rect), c.minHeight);
        EXPECT_FLOAT_EQ(UI::LayoutQuery::GetFlexibleWidth(rect), 0);
    }

    // Two of 40 with spacing 10 under padding 5, centred in 200 x 100: the block of 90 x 40 starts at
    // 5 + (200 - 100) / 2 across and 5 + (100 - 50) / 2 down.
    Ref<RectTransform> rect = Rect("grid", nullptr, 200, 100);
    Ref<UI::GridLayoutGroup> grid = Add<UI::GridLayoutGroup>(rect);
    grid->set_cellSize(ME::Vector2{40, 40});
    grid->set_spacing(ME::Vector2{10, 10});
    grid->set_childAlignment(ME::TextAnchor::MiddleCenter);
    for (int32_t side : {0, 1, 2, 3})
        (side == 0 ? grid->get_padding()->set_left(5)
         : side == 1 ? grid->get_padding()->set_right(5)
         : side == 2 ? grid->get_padding()->set_top(5)
                     : grid->get_padding()->set_bottom(5));
    Ref<RectTransform> first = Rect("cell", rect, 7, 7);
    Ref<RectTransform> second = Rect("cell", rect, 7, 7);
    RunPass();
    EXPECT_FLOAT_EQ(Left(first), 55);
    EXPECT_FLOAT_EQ(Left(second), 105);
    EXPECT_FLOAT_EQ(Top(second), 30);

    // The setter keeps the count at 1 or more; a stored 0 lays out as 1 instead of dividing by 0.
    grid->set_constraint(1);
    grid->set_constraintCount(0);
    EXPECT_EQ(grid->get_constraintCount(), 1);
    grid->m_ConstraintCount = 0;
    grid->set_cellSize(ME::Vector2{0, 0});
    grid->set_spacing(ME::Vector2{0, 0});
    RunPass();
    EXPECT_FLOAT_EQ(UI::LayoutQuery::GetMinHeight(rect), 10);
}

// Stored changes, child changes and a root's own size change ask for one layout; a nested group's
// size change and an unchanged value ask for none.
TEST_F(LayoutGroupTest, WhatAsksForALayout)
{
    Ref<RectTransform> outer = Rect("outer", nullptr, 300, 100);
    Ref<UI::HorizontalLayoutGroup> row = Row(outer, true);
    Ref<RectTransform> inner = Rect("inner", outer, 50, 50);
    Row(inner, true);
    RunPass();
    const int32_t idle = ActiveEntries();
    struct Case
    {
        const char* name;
        void (*change)(const Ref<UI::HorizontalLayoutGroup>& row, const Ref<RectTransform>& inner);
        int32_t queued;
    };
    const Case cases[] = {
        {"same spacing", [](const auto& r, const auto&) { r->set_spacing(0); }, 0},
        {"new spacing", [](const auto& r, const auto&) { r->set_spacing(3); }, 1},
        {"same padding", [](const auto& r, const auto&) { r->set_padding(r->get_padding()); }, 0},
        {"new padding", [](const auto& r, const auto&) { r->set_padding(SR::New<ME::RectOffset>()); }, 1},
        {"nested group resized", [](const auto&, const auto& i) { i->set_sizeDelta(ME::Vector2{70, 70}); }, 0},
        {"root resized", [](const auto& r, const auto&) { r->get_rectTransform()->set_sizeDelta(ME::Vector2{310, 100}); }, 1},
        {"child removed", [](const auto&, const auto& i) { i->SetParent(nullptr, false); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change(row, inner);
        EXPECT_EQ(ActiveEntries(), idle + c.queued);
        RunPass();
    }
    ME::Object::DestroyImmediate(Ref<ME::Object>(inner->get_gameObject().Get()), false);
}

// Once a layout has settled, frames with nothing dirty queue no rebuild and walk nothing: the
// leaves' inputs, which every walk of the tree reaches, are asked for no size.
TEST_F(LayoutGroupTest, SteadyFramesWalkNothing)
{
    Ref<RectTransform> root = Rect("root", nullptr, 300, 200);
    Add<UI::VerticalLayoutGroup>(root);
    Ref<UI::ContentSizeFitter> fitter = Add<UI::ContentSizeFitter>(root);
    fitter->set_horizontalFit(UI::FitMode::PreferredSize);
    fitter->set_verticalFit(UI::FitMode::MinSize);
    Ref<UI::LayoutElement> element;
    for (int r = 0; r < 3; ++r)
    {
        Ref<RectTransform> rowRect = Rect("row", root, 10, 10);
        Row(rowRect, r % 2 == 0);
        for (int i = 0; i < 3; ++i)
        {
            Ref<RectTransform> leaf = Rect("leaf", rowRect, 10, 10);
            Add<ui_test::TestLayoutInput>(leaf)->preferredWidth = float(10 * (i + 1));
            element = Add<UI::LayoutElement>(leaf);
            element->set_minHeight(float(5 + r));
            Add<UI::AspectRatioFitter>(leaf)->set_aspectMode(UI::AspectMode::HeightControlsWidth);
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        Frame(0.02);
        RunPass();
    }
    ASSERT_FALSE(ui_test::TakeCalls().empty());
    EXPECT_FLOAT_EQ(Width(root), 60);
    const int32_t idle = ActiveEntries();

    for (int i = 0; i < 3; ++i)
    {
        Frame(0.02);
        RunPass();
        EXPECT_EQ(ActiveEntries(), idle);
    }
    EXPECT_EQ(ui_test::TakeCalls().size(), 0u);

    // One change walks the whole tree again: every leaf on both axes.
    element->set_minHeight(30);
    RunPass();
    EXPECT_EQ(ui_test::TakeCalls().size(), 18u);
}

// One stored node: depth below the root, type, name, byte size.
struct StoredNode
{
    int depth;
    const char* type;
    const char* name;
    int32_t byteSize;
};

// Reads the bytes, laid out by the nodes, into the script's fields by the converting read, as a
// scene stored under other field names is read.
void ReadStoredFields(System::Object* object, const std::vector<StoredNode>& nodes, const std::vector<int32_t>& values)
{
    TypeTree tree;
    tree.SetType(tree.Root(), "MonoBehaviour");
    tree.SetName(tree.Root(), "Base");
    tree.EditNode(tree.Root()).m_ByteSize = -1;
    std::vector<TypeTreeIterator> path{tree.Root()};
    for (const StoredNode& node : nodes)
    {
        path.resize(size_t(node.depth));
        TypeTreeIterator it = tree.AddChild(path.back());
        tree.SetType(it, node.type);
        tree.SetName(it, node.name);
        tree.EditNode(it).m_ByteSize = node.byteSize;
        path.push_back(it);
    }
    dynamic_array<uint8_t> data;
    data.resize_uninitialized(values.size() * sizeof(int32_t));
    std::memcpy(data.data(), values.data(), data.size());
    MemoryCacheReader source(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, data.size(), tree.Root());
    RuntimeClass* klass = ScriptingObjectGetClass(object);
    ConversionFunction conversion;
    // A script's own fields sit in its behaviour's node.
    read.BeginTransfer("Base", "MonoBehaviour", &conversion, kAcceptAnyTypeNameMetaFlag);
    TransferScriptFields(read, object, klass, nullptr);
    read.EndTransfer();
}

// A scene stored before the alignment's rename keeps its value; the padding is read into the
// group's own offset.
TEST_F(LayoutGroupTest, StoredFieldsAreReadUnderTheEarlierAlignmentName)
{
    Ref<RectTransform> rect = Rect("grid", nullptr, 100, 100);
    Ref<UI::GridLayoutGroup> grid = Add<UI::GridLayoutGroup>(rect);
    ReadStoredFields(grid.Get(),
                     {{1, "RectOffset", "m_Padding", 16},
                      {2, "int", "m_Left", 4},
                      {2, "int", "m_Right", 4},
                      {2, "int", "m_Top", 4},
                      {2, "int", "m_Bottom", 4},
                      {1, "int", "m_Alignment", 4},
                      {1, "int", "m_ConstraintCount", 4}},
                     {1, 2, 3, 4, int32_t(ME::TextAnchor::LowerRight), 5});
    EXPECT_EQ(grid->get_childAlignment(), ME::TextAnchor::LowerRight);
    EXPECT_EQ(grid->get_constraintCount(), 5);
    ASSERT_FALSE(grid->get_padding().IsNull());
    EXPECT_EQ(grid->get_padding()->get_left(), 1);
    EXPECT_EQ(grid->get_padding()->get_right(), 2);
    EXPECT_EQ(grid->get_padding()->get_horizontal(), 3);
    EXPECT_EQ(grid->get_padding()->get_vertical(), 7);
}

} // namespace

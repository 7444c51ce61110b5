/*
 * Checks layout results at two levels. Some tests build items and boxes by hand and call the
 * sizing steps themselves: ComputeWidth before PlaceX, and for wrapped text ComputeHeight after
 * both, because each step reads what the one before it stored. The others run a body through Pass,
 * where a layout event records a tree of items and a later event replays it in the same order, so
 * a body must issue matching calls in both. Recorded trees are reached through
 * GUILayoutUtility::Current() or SelectRecord, which share one notion of the current record.
 */
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/LayoutItem.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The layout tree's sizing and placement, the engine's two passes and replays, and the layout
// controls, over the fixed-width text measure (7 points a character, lines 14 high).
namespace
{
using Mirel::ScriptRuntime::Box;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using ScriptGUITesting::ManagedMessageOf;
using ScriptGUITesting::ScriptGUITest;
namespace ME = MirelEngine;

// Passing equal minimum and maximum gives an item of fixed size, which leaves positions as the one
// unknown in a placement test. A null style contributes no margin to the sums worked out below.
Ref<ME::LayoutItem> Item(float minWidth, float maxWidth, float minHeight, float maxHeight,
                         Ref<ME::GUIStyle> style = nullptr)
{
    return Ref<ME::LayoutItem>(New<ME::LayoutItem>(minWidth, maxWidth, minHeight, maxHeight, style));
}

// The arguments follow RectOffset's order: left, right, top, bottom. Horizontal tests can leave
// out the last two, which are then zero.
Ref<ME::GUIStyle> StyleWithMargin(int32_t left, int32_t right, int32_t top = 0, int32_t bottom = 0)
{
    Ref<ME::GUIStyle> style = New<ME::GUIStyle>();
    style->set_margin(New<ME::RectOffset>(left, right, top, bottom));
    return style;
}

// A new LayoutBox is a column until vertical is cleared, so the tests that want a column use
// New<LayoutBox>() directly. The flag has to be set before ComputeWidth, since a row adds its
// items' widths where a column takes the widest.
Ref<ME::LayoutBox> Row()
{
    Ref<ME::LayoutBox> box = New<ME::LayoutBox>();
    box->vertical = false;
    return box;
}

// Turns a braced list into the managed array that item constructors and AdoptOptions take.
Ref<ME::LayoutOptionArray> Options(std::initializer_list<Ref<ME::LayoutOption>> options)
{
    return ME::GUILayout::MakeOptions(options);
}

TEST_F(ScriptGUITest, RowItemsArePlacedAtRoundedPositionsHalvesToEven)
{
    Ref<ME::LayoutBox> row = Row();
    row->Add(Item(10.5f, 10.5f, 5, 5));
    row->Add(Item(1, 1, 5, 5));
    row->Add(Item(3, 3, 5, 5));
    // Sizing keeps the fraction, 10.5 + 1 + 3 = 14.5; rounding happens at placement.
    row->ComputeWidth();
    EXPECT_FLOAT_EQ(row->minWidth, 14.5f);
    row->PlaceX(0.0f, row->maxWidth);
    // The running position stays unrounded at 0, 10.5 and 11.5, and each item rounds its own copy:
    // 10.5 goes to 10 and 11.5 to 12. Adding up the rounded widths instead would put the third
    // item at 11. The first width, 10.5, also rounds down to the even 10.
    const float expectedX[] = {0.0f, 10.0f, 12.0f};
    const float expectedWidth[] = {10.0f, 1.0f, 3.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*row->items)[i]->rect.m_XMin, expectedX[i]) << i;
        EXPECT_EQ((*row->items)[i]->rect.m_Width, expectedWidth[i]) << i;
    }
    // A column keeps fractions.
    Ref<ME::LayoutBox> column = New<ME::LayoutBox>();
    column->Add(Item(10.5f, 10.5f, 2.5f, 2.5f));
    column->ComputeWidth();
    // Both the start and the width carry a fraction here, so rounding either of them in a column
    // would show.
    column->PlaceX(0.25f, 10.5f);
    EXPECT_EQ((*column->items)[0]->rect.m_XMin, 0.25f);
    EXPECT_EQ((*column->items)[0]->rect.m_Width, 10.5f);
}

TEST_F(ScriptGUITest, MarginsBetweenRowItemsAndThePlainStylesOwnMargin)
{
    // Margins 4 (right of the first) and 6 (left of the second) leave 6 between them; the first
    // item's own left margin becomes the plain row's margin instead of pushing it.
    Ref<ME::LayoutBox> row = Row();
    row->Add(Item(10, 10, 5, 5, StyleWithMargin(5, 4)));
    row->Add(Item(10, 10, 5, 5, StyleWithMargin(6, 0)));
    row->ComputeWidth();
    EXPECT_EQ(row->ownMargin->get_left(), 5);
    row->PlaceX(0.0f, row->maxWidth);
    EXPECT_EQ((*row->items)[0]->rect.m_XMin, 0.0f);
    // 10 for the first item plus the larger margin, 6. Adding the two margins would give 20.
    EXPECT_EQ((*row->items)[1]->rect.m_XMin, 16.0f);

    // A plain column reports the smallest left margin and takes it off its children's extent.
    Ref<ME::LayoutBox> column = New<ME::LayoutBox>();
    column->Add(Item(20, 20, 5, 5, StyleWithMargin(3, 0)));
    column->Add(Item(10, 10, 5, 5, StyleWithMargin(5, 0)));
    column->ComputeWidth();
    EXPECT_EQ(column->ownMargin->get_left(), 3);
    // Measured from the reported margin of 3, the first child reaches 3 + 20 - 3 = 20 and the
    // second 5 + 10 - 3 = 12; the larger one counts.
    EXPECT_EQ(column->childMinWidth, 20.0f);

    // Without items a box is as wide and high as its padding, whatever its fixed size.
    Ref<ME::GUIStyle> padded = New<ME::GUIStyle>();
    padded->set_padding(New<ME::RectOffset>(2, 3, 4, 6));
    padded->set_fixedWidth(50.0f);
    padded->set_fixedHeight(60.0f);
    Ref<ME::LayoutBox> empty = New<ME::LayoutBox>();
    empty->set_style(padded);
    empty->ComputeWidth();
    empty->ComputeHeight();
    // The padding alone: 2 + 3 across and 4 + 6 down.
    EXPECT_EQ(empty->minWidth, 5.0f);
    EXPECT_EQ(empty->maxWidth, 5.0f);
    EXPECT_EQ(empty->minHeight, 10.0f);
    EXPECT_EQ(empty->maxHeight, 10.0f);
}

TEST_F(ScriptGUITest, SpacingCountsAroundItemsWhenSizingButAfterEveryItemWhenPlacing)
{
    Ref<ME::LayoutBox> row = Row();
    row->spacing = 2.0f;
    Ref<ME::GUIStyle> gap = ME::GUILayoutUtility::GapStyle();
    row->Add(Item(10, 10, 5, 5));
    row->Add(Item(4, 4, 0, 0, gap));
    row->Add(Item(10, 10, 5, 5));
    row->ComputeWidth();
    // Sizing: 10 + 2 + 4 (the gap, no spacing) + 10 + 2 - 2.
    EXPECT_EQ(row->minWidth, 26.0f);
    // The 30 points offered exceed the 26 computed because placing also adds spacing after the
    // gap: the items start at 0, 10 + 2 = 12 and 12 + 4 + 2 = 18, and the last one ends at 28.
    row->PlaceX(0.0f, 30.0f);
    EXPECT_EQ((*row->items)[1]->rect.m_XMin, 12.0f);
    EXPECT_EQ((*row->items)[2]->rect.m_XMin, 18.0f);
}

TEST_F(ScriptGUITest, SpringsTakeNearlyAllSpareRoomAndTwoCentreAButton)
{
    Ref<ME::LayoutBox> row = Row();
    Ref<ME::LayoutItem> normal = Item(0, 0, 5, 5);
    normal->stretchX = 1;
    Ref<ME::LayoutItem> spring = Item(0, 0, 0, 0, ME::GUILayoutUtility::GapStyle());
    spring->AdoptOptions(Options({ME::GUILayout::FillWidthOption(true)}));
    // Set after AdoptOptions so that the weight is 10000 whatever the fill option stored in the
    // same field.
    spring->stretchX = 10000;
    row->Add(spring);
    row->Add(normal);
    row->ComputeWidth();
    EXPECT_EQ(row->stretchSumX, 10001);
    row->PlaceX(0.0f, 100.0f);
    // The spring's share is 100 * 10000 / 10001, about 99.99, which rounds to 100. The normal item
    // keeps under a hundredth of a point and starts at the same rounded position.
    EXPECT_EQ(spring->rect.m_Width, std::nearbyint(100.0f * 10000.0f / 10001.0f));
    EXPECT_EQ(normal->rect.m_XMin, std::nearbyint(100.0f * 10000.0f / 10001.0f));

    // Two springs around a 50-wide button in a 300-wide row: 125 on each side.
    Ref<ME::GUIStyle> plain = New<ME::GUIStyle>();
    ME::Rect button{};
    // Captures by reference, so button is overwritten on each run and the checks below see the
    // last one.
    auto body = [&] {
        ME::GUILayout::BeginArea(ME::RectCtor(0, 0, 300, 40));
        ME::GUILayout::BeginRow();
        ME::GUILayout::Spring();
        button = ME::GUILayoutUtility::GetRect(50, 20, plain, nullptr);
        ME::GUILayout::Spring();
        ME::GUILayout::EndRow();
        ME::GUILayout::EndArea();
    };
    LayoutThen(kEventRepaint, {}, body);
    // The springs have equal weights and split the 300 - 50 = 250 spare points evenly.
    EXPECT_EQ(button.m_XMin, 125.0f);
    EXPECT_EQ(button.m_Width, 50.0f);
}

TEST_F(ScriptGUITest, GapsReserveAFixedLengthAlongTheirBox)
{
    ME::Rect inColumn{};
    ME::Rect inRow{};
    auto body = [&] {
        ME::GUILayout::BeginArea(ME::RectCtor(0, 0, 200, 200));
        ME::GUILayout::Gap(10);
        ME::GUILayout::BeginRow();
        ME::GUILayout::Gap(10);
        ME::GUILayout::EndRow();
        ME::GUILayout::EndArea();
    };
    // A layout pass on its own is enough: it sizes and places the tree when it ends, so the
    // rectangles can be read from the recorded items without a replay.
    Pass(kEventLayout, {}, body);
    // Areas are kept under freeBoxes, apart from the normal flow. The cast is unchecked and relies
    // on BeginArea having been the body's first call; the row's cast below likewise relies on the
    // row following the gap.
    Ref<ME::LayoutBox> area =
        Ref<ME::LayoutBox>(static_cast<ME::LayoutBox*>((*ME::GUILayoutUtility::Current()->freeBoxes->items)[0].Get()));
    Ref<ME::LayoutItem> columnGap = (*area->items)[0];
    Ref<ME::LayoutBox> row(static_cast<ME::LayoutBox*>((*area->items)[1].Get()));
    Ref<ME::LayoutItem> rowGap = (*row->items)[0];
    inColumn = columnGap->rect;
    inRow = rowGap->rect;
    // The same Gap(10) becomes height in the column and width in the row, with zero across, so a
    // gap never widens the box it separates.
    EXPECT_EQ(inColumn.m_Width, 0.0f);
    EXPECT_EQ(inColumn.m_Height, 10.0f);
    EXPECT_EQ(inRow.m_Width, 10.0f);
    EXPECT_EQ(inRow.m_Height, 0.0f);

    // A false fill option switches stretching off even for a style that stretches.
    Ref<ME::GUIStyle> stretching = New<ME::GUIStyle>();
    stretching->set_stretchWidth(true);
    Ref<ME::LayoutItem> item =
        New<ME::LayoutItem>(0, 0, 0, 0, stretching, Options({ME::GUILayout::FillWidthOption(false)}));
    EXPECT_EQ(item->stretchX, 0);
}

TEST_F(ScriptGUITest, AReplayThatAsksForMoreThanTheLayoutRecordedRaisesNamingItAll)
{
    // Read by reference inside the body: raising it between the passes makes the replay ask for a
    // second button that was not recorded.
    int32_t buttons = 1;
    auto body = [&] {
        for (int32_t i = 0; i < buttons; ++i)
            ME::GUILayout::Button(System::String::New("ok"));
    };
    Pass(kEventLayout, {}, body);
    buttons = 2;
    std::string className;
    const std::string message = ManagedMessageOf([&] { Pass(kEventRepaint, {}, body); }, &className);
    EXPECT_EQ(className, "ArgumentException");
    // The index counts from zero, so item 1 is the second request, against a record that holds a
    // single entry. The event type is the repaint's number.
    EXPECT_NE(message.find("item 1"), std::string::npos) << message;
    EXPECT_NE(message.find("holds 1 items"), std::string::npos) << message;
    EXPECT_NE(message.find("event type 7"), std::string::npos) << message;

    // A box opened where a control was recorded names the event type.
    Pass(kEventLayout, {}, [] { ME::GUILayout::Button(System::String::New("ok")); });
    // BeginRow takes the next recorded entry and needs a box there, but finds the button's plain
    // item. The layout pass just above gives this case a fresh record, independent of the replay
    // that raised.
    const std::string mismatch = ManagedMessageOf([&] {
        Pass(kEventRepaint, {}, [] {
            ME::GUILayout::BeginRow();
            ME::GUILayout::EndRow();
        });
    });
    EXPECT_NE(mismatch.find("event type 7"), std::string::npos) << mismatch;

    // In a used event every reservation is the dummy rectangle and boxes are made afresh.
    Pass(kEventLayout, {}, body);
    // The replay rules do not apply in a used event: this body asks for things the layout pass
    // never recorded, and nothing raises.
    Pass(kEventUsed, {}, [&] {
        const ME::Rect dummy =
            ME::GUILayoutUtility::GetRect(ME::GUIContent::Temp(System::String::New("x")), ME::GUIStyle::get_none());
        EXPECT_EQ(dummy.m_Width, 1.0f);
        EXPECT_EQ(dummy.m_Height, 1.0f);
        Ref<ME::GUISkin> skin = ME::GUI::get_skin();
        const ME::Rect grid =
            ME::GridLayoutItem::GridRect(ME::GUIContent::TempArray(System::TypeArrayOf<System::String>::New(1)), 1,
                                         skin->get_button(), nullptr);
        EXPECT_EQ(grid.m_Width, 1.0f);
        ME::GUILayout::BeginRow();
        ME::GUILayout::Button(System::String::New("a"));
        ME::GUILayout::Button(System::String::New("b"));
        ME::GUILayout::EndRow();
        // The used event's area end leaves the box stack as it was.
        const int32_t depth = ME::GUILayoutUtility::Current()->boxStack->get_Count();
        // No BeginArea precedes this call in the pass, so an EndArea that popped regardless would
        // take a box belonging to someone else and leave the count below depth.
        ME::GUILayout::EndArea();
        EXPECT_EQ(ME::GUILayoutUtility::Current()->boxStack->get_Count(), depth);
    });
}

// Kept at namespace scope because WindowBody is bound as a plain function and cannot capture
// anything from the test. The test resets it before the passes.
int32_t s_WindowBodyRuns = 0;
// Compared only, while the test holds the skin.
const void* s_SkinInWindow = nullptr;

// Reports what it saw through the two variables above, then reserves one control so that the
// window's record has an item to check.
void WindowBody(int32_t)
{
    ++s_WindowBodyRuns;
    s_SkinInWindow = ME::GUI::get_skin().Get();
    ME::GUILayout::Button(System::String::New("in the window"));
}

TEST_F(ScriptGUITest, ALayoutWindowsBodyIsLaidOutInItsOwnRecordAtItsForcedSize)
{
    // What the native window code does for a window's body: the window's record and root box, the
    // body through the layout binding, the window's own whole-tree pass.
    Ref<ME::LayoutWindowBinding> binding = New<ME::LayoutWindowBinding>();
    binding->userFunction = Ref<ME::WindowFunction>(ME::WindowFunction::Bind<&WindowBody>());
    binding->screenRect = ME::RectCtor(30, 40, 200, 100);
    binding->style = New<ME::GUIStyle>();
    // Two delegates are chained: the window calls Run on the binding, and Run calls userFunction.
    // The binding carries the forced size and style between them.
    Ref<ME::WindowFunction> run(ME::WindowFunction::Bind<&ME::LayoutWindowBinding::Run>(binding));
    Ref<ME::GUISkin> other = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
    other->Apply();
    s_WindowBodyRuns = 0;
    for (int32_t type : {kEventLayout, kEventRepaint})
    {
        Pass(type, {}, [&] {
            ME::GUI::CallWindowDelegate(run, 5, other, 1, 200.0f, 100.0f, binding->style);
            // The window ran with its own skin; the behaviour's is back afterwards.
            EXPECT_EQ(ME::GUI::get_skin().Get(), m_Skin.Get());
        });
    }
    // Once for the layout event and once for the repaint.
    EXPECT_EQ(s_WindowBodyRuns, 2);
    EXPECT_EQ(s_SkinInWindow, static_cast<const void*>(other.Get()));
    // The second argument selects the windows' records, where id 5 is looked up apart from any
    // owner with the same number.
    Ref<ME::LayoutBox> root = ME::GUILayoutUtility::SelectRecord(5, true)->currentBox;
    EXPECT_TRUE(root->isWindow);
    EXPECT_EQ(root->windowId, 5);
    // Minimum and maximum are both pinned to the 200 passed in, so the button's own width has no
    // influence on the root.
    EXPECT_EQ(root->minWidth, 200.0f);
    EXPECT_EQ(root->maxWidth, 200.0f);
    EXPECT_EQ(root->rect.m_Width, 200.0f);
    EXPECT_EQ(root->rect.m_Height, 100.0f);
    // The repaint reuses the button recorded by the layout pass; appending it again would give 2.
    ASSERT_EQ(root->items->Count(), 1);
    // Comes after the last comparison with this skin's address, since s_SkinInWindow does not keep
    // it alive.
    ME::Object::DestroyImmediate(Ref<ME::Object>(other.Get()), false);
}

TEST_F(ScriptGUITest, RecordsAreKeptPerOwnerAndPerWindow)
{
    Ref<ME::LayoutRecord> owner = ME::GUILayoutUtility::SelectRecord(424242, false);
    EXPECT_EQ(ME::GUILayoutUtility::SelectRecord(424242, false).Get(), owner.Get());
    // Owners and windows have separate records, so equal ids do not collide.
    EXPECT_NE(ME::GUILayoutUtility::SelectRecord(424242, true).Get(), owner.Get());
    // A new record starts with its root box already on the stack.
    EXPECT_EQ(owner->boxStack->get_Count(), 1);
    // The selection with true above already made the window's record current, so the result does
    // not depend on which of the two arguments is evaluated first.
    EXPECT_EQ(ME::GUILayoutUtility::Current()->currentBox.Get(),
              ME::GUILayoutUtility::SelectRecord(424242, true)->currentBox.Get());
}

TEST_F(ScriptGUITest, TheScreenPassFillsTheScreenWhileTheOtherKeepsToTheRootsOwnWidth)
{
    // Layout rectangles are in points, so the pixel width is divided by the scale: 1280 pixels at
    // 2 per point are 640 points.
    const float screenWidth = float(ME::Screen::get_width()) / ME::GUIUtility::get_pixelsPerPoint();
    // The content is 200 wide; on a screen no wider than that, the two kinds of pass could not be
    // told apart by width.
    if (screenWidth <= 200.0f)
        GTEST_SKIP() << "the screen is " << screenWidth << " wide";
    Ref<ME::GUIStyle> plain = New<ME::GUIStyle>();
    auto body = [&] { ME::GUILayoutUtility::GetRect(200, 20, plain, nullptr); };
    Pass(kEventLayout, {}, body, 1);
    EXPECT_EQ(ME::GUILayoutUtility::Current()->currentBox->rect.m_Width, 200.0f);
    Pass(kEventLayout, {}, body, 2);
    EXPECT_EQ(ME::GUILayoutUtility::Current()->currentBox->rect.m_Width, screenWidth);
}

TEST_F(ScriptGUITest, AnAreaKeepsItsSizeWhateverItsContentsNeed)
{
    Ref<ME::GUIStyle> plain = New<ME::GUIStyle>();
    ME::Rect inner{};
    auto body = [&] {
        ME::GUILayout::BeginArea(ME::RectCtor(20, 30, 100, 50));
        // Asks for far more than the area's 100 by 50, so growth in either direction would show in
        // the checks.
        inner = ME::GUILayoutUtility::GetRect(400, 300, plain, nullptr);
        ME::GUILayout::EndArea();
    };
    LayoutThen(kEventRepaint, {}, body);
    Ref<ME::LayoutBox> area(static_cast<ME::LayoutBox*>((*ME::GUILayoutUtility::Current()->freeBoxes->items)[0].Get()));
    EXPECT_EQ(area->rect.m_XMin, 20.0f);
    EXPECT_EQ(area->rect.m_YMin, 30.0f);
    EXPECT_EQ(area->rect.m_Width, 100.0f);
    EXPECT_EQ(area->rect.m_Height, 50.0f);
    // Contents are placed in the area's own coordinates.
    EXPECT_EQ(inner.m_XMin, 0.0f);
    EXPECT_EQ(inner.m_YMin, 0.0f);
}

TEST_F(ScriptGUITest, AScrollPaneShowsABarWhenItsContentIsWiderThanThePane)
{
    Ref<ME::GUIStyle> bar = New<ME::GUIStyle>();
    bar->set_fixedHeight(10.0f);
    bar->set_fixedWidth(10.0f);
    Ref<ME::ScrollLayoutBox> pane = New<ME::ScrollLayoutBox>();
    pane->horizontalBarStyle = bar;
    pane->verticalBarStyle = bar;
    pane->Add(Item(500, 500, 20, 20));
    pane->ComputeWidth();
    // The pane's own minimum stays small because its content can scroll; the 500 the content needs
    // is kept in calcMinWidth, which placement compares with the room it gets.
    EXPECT_EQ(pane->minWidth, 32.0f);
    EXPECT_EQ(pane->calcMinWidth, 500.0f);
    // 300 is less than 500, so the bar appears and the item is laid out across a 500-wide client
    // area while the pane itself keeps 300.
    pane->PlaceX(0.0f, 300.0f);
    EXPECT_TRUE(pane->horizontalBarShown);
    EXPECT_EQ(pane->clientWidth, 500.0f);
    EXPECT_EQ((*pane->items)[0]->rect.m_Width, 500.0f);
    EXPECT_EQ(pane->rect.m_Width, 300.0f);
    // With a caller's minimum the pane keeps it.
    Ref<ME::ScrollLayoutBox> given = New<ME::ScrollLayoutBox>();
    given->AdoptOptions(Options({ME::GUILayout::MinWidthOption(80)}));
    given->Add(Item(500, 500, 20, 20));
    given->ComputeWidth();
    // The caller's 80 replaces the default 32, and the content's 500 still does not raise it.
    EXPECT_EQ(given->minWidth, 80.0f);
}

TEST_F(ScriptGUITest, AWidthOptionOnABoxChangesOnlyTheHeightPaddingTest)
{
    Ref<ME::LayoutBox> box = New<ME::LayoutBox>();
    box->AdoptOptions(Options({ME::GUILayout::MinWidthOption(10)}));
    // A minimum width counts as a width option even though it fixes nothing.
    EXPECT_TRUE(box->widthOptionGiven);
    EXPECT_FALSE(box->heightOptionGiven);
    // A plain box with a width option pads its height by its items' margins rather than
    // reporting them as its own.
    box->Add(Item(5, 5, 5, 5, StyleWithMargin(0, 0, 3, 4)));
    box->ComputeWidth();
    box->ComputeHeight();
    // 5 for the item plus its margins 3 and 4. The margins are inside the box's height, so its own
    // top margin must be 0 or they would count twice.
    EXPECT_EQ(box->minHeight, 12.0f);
    EXPECT_EQ(box->ownMargin->get_top(), 0);
}

TEST_F(ScriptGUITest, GridsSizeTheirCellsAndWrappedItemsTakeTheirOptionsHeights)
{
    Ref<ME::GUIStyle> style = New<ME::GUIStyle>();
    style->set_margin(New<ME::RectOffset>(4, 2, 0, 0));
    style->set_padding(New<ME::RectOffset>(2, 0, 0, 0));
    Ref<System::TypeArrayOf<System::String>> texts = System::TypeArrayOf<System::String>::New(5);
    const char* words[] = {"a", "abcd", "ab", "abc", "a"};
    for (int32_t i = 0; i < 5; ++i)
        (*texts)[i] = System::String::New(words[i]);
    Ref<ME::GridLayoutItem> grid = New<ME::GridLayoutItem>(ME::GUIContent::TempArray(texts), 2, style, nullptr);
    // Five texts in two columns need a third, partly filled row.
    EXPECT_EQ(grid->RowCount(), 3);
    // Cells share the widest text's width: "abcd" is 4 * 7 = 28, plus 2 of padding, 30. Two cells
    // and the larger side margin between them, 4, make 60 + 4 = 64.
    EXPECT_EQ(grid->minWidth, 64.0f);
    EXPECT_EQ(grid->maxWidth, 64.0f);

    Ref<ME::GUIStyle> wrapping = New<ME::GUIStyle>();
    wrapping->set_wordWrap(true);
    Ref<ME::GUIContent> content = New<ME::GUIContent>(Ref<System::String>(System::String::New("one line")));
    Ref<ME::LayoutOption> minHeight = New<ME::LayoutOption>(int32_t(ME::LayoutOptionKind::MinHeight), Box(40.0f));
    Ref<ME::WrappedLayoutItem> fixed = New<ME::WrappedLayoutItem>(wrapping, content, Options({minHeight}));
    // No width has been computed or placed: the height option settles both bounds without
    // measuring the text.
    fixed->ComputeHeight();
    EXPECT_EQ(fixed->minHeight, 40.0f);
    EXPECT_EQ(fixed->maxHeight, 40.0f);
    Ref<ME::WrappedLayoutItem> measured = New<ME::WrappedLayoutItem>(wrapping, content, nullptr);
    measured->ComputeWidth();
    // Wrapped height depends on the width given, so this must come before ComputeHeight. At its
    // full width the text, 8 * 7 = 56 points, stays on one line of 14.
    measured->PlaceX(0.0f, measured->maxWidth);
    measured->ComputeHeight();
    EXPECT_EQ(measured->minHeight, 14.0f);
    EXPECT_EQ(measured->maxHeight, 14.0f);

    // An option value of the wrong boxed type is the runtime's invalid cast.
    std::string className;
    // The option's value is unboxed as a float, and unboxing does not convert, so a boxed integer
    // 3 fails while the item is being constructed.
    ManagedMessageOf(
        [&] { New<ME::LayoutItem>(0, 0, 0, 0, style, Options({New<ME::LayoutOption>(0, Box(int32_t(3)))})); },
        &className);
    EXPECT_EQ(className, "InvalidCastException");
}

TEST_F(ScriptGUITest, RowsWithAStyleDrawTheirBoxAndPlainColumnsNeverDo)
{
    // The box control takes one control id whenever it runs: the count of ids the pass took shows
    // whether it ran.
    Ref<ME::GUIStyle> boxStyle = New<ME::GUIStyle>();
    Ref<ME::GUIContent> content = New<ME::GUIContent>(Ref<System::String>(System::String::New("title")));
    struct Case
    {
        bool row;
        bool styled;
        bool withContent;
        bool drawn;
    };
    // Either a style or some content makes a row draw, while a column needs the style: the fourth
    // case has a title and still draws nothing.
    const Case cases[] = {{true, true, false, true},
                          {true, false, true, true},
                          {true, false, false, false},
                          {false, false, true, false},
                          {false, true, false, true}};
    for (const Case& c : cases)
    {
        auto body = [&] {
            Ref<ME::GUIStyle> style = c.styled ? boxStyle : ME::GUIStyle::get_none();
            Ref<ME::GUIContent> shown = c.withContent ? content : ME::GUIContent::get_none();
            if (c.row)
                ME::GUILayout::BeginRow(shown, style);
            else
                ME::GUILayout::BeginColumn(shown, style);
            // Closes the column as well as the row.
            ME::GUILayout::EndRow();
        };
        Pass(kEventLayout, {}, body);
        Pass(kEventRepaint, {}, body);
        // Read after the repaint pass, with no other control in the body that could take an id.
        EXPECT_EQ(int32_t(m_Object.cursor), c.drawn ? 1 : 0)
            << (c.row ? "row" : "column") << (c.styled ? " styled" : "") << (c.withContent ? " with content" : "");
    }
}
} // namespace

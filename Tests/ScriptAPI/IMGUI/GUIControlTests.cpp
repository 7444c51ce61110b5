#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUITextEditor.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <set>

// Sliders and scrollbars, the text editor's operations and bindings, text fields, selection
// grids, scroll views and texture areas, over the fixed-width text measure (7 points a character).
namespace
{
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using ScriptGUITesting::ManagedMessageOf;
using ScriptGUITesting::ScriptGUITest;
namespace ME = MirelEngine;

Ref<ME::GUIStyle> ThumbOfWidth(float width)
{
    Ref<ME::GUIStyle> thumb = New<ME::GUIStyle>();
    thumb->set_fixedWidth(width);
    return thumb;
}

class ScriptGUIControlTest : public ScriptGUITest
{
protected:
    // One slider event at the mouse x; the slider's id is the pass's first.
    float SliderEvent(int32_t type, float mouseX, float value, float size, float start, float end,
                      Ref<ME::GUIStyle> thumb)
    {
        float result = 0.0f;
        Pass(
            type, Vector2f(mouseX, 5.0f),
            [&] {
                const ME::Rect trough = ME::RectCtor(0, 0, 100, 10);
                const int32_t id = ME::GUIUtility::GetControlID(ME::GUI::SliderHint(), ME::FocusType::kPassive, trough);
                m_SliderID = id;
                result = ME::GUI::Slider(trough, value, size, start, end, m_Trough, thumb, true, id);
            },
            0);
        return result;
    }

    Ref<ME::GUIStyle> m_Trough = New<ME::GUIStyle>();
    int32_t m_SliderID = 0;
};

TEST_F(ScriptGUIControlTest, APressOnTheTroughJumpsTheThumbThereAndDragsFromIt)
{
    Ref<ME::GUIStyle> thumb = ThumbOfWidth(10.0f);
    // p = (100 - 10) / 100 = 0.9; the thumb's centre goes to the mouse: (55 - 5) / 0.9.
    const float jumped = SliderEvent(kEventMouseDown, 55.0f, 0.0f, 0.0f, 0.0f, 100.0f, thumb);
    EXPECT_NEAR(jumped, 55.56f, 0.01f);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), m_SliderID);
    EXPECT_EQ(GetGUIState().GetEvent().GetType(), kEventUsed);
    // Dragging 9 points adds 10.
    EXPECT_NEAR(SliderEvent(kEventMouseDrag, 64.0f, jumped, 0.0f, 0.0f, 100.0f, thumb), jumped + 10.0f, 0.01f);
    SliderEvent(kEventMouseUp, 64.0f, jumped, 0.0f, 0.0f, 100.0f, thumb);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);

    // A press on the thumb starts a drag without moving; a thumb under 12 points is grabbed
    // within 12 around it (here the 4-wide thumb at 0..4 is hit at 7).
    EXPECT_EQ(SliderEvent(kEventMouseDown, 7.0f, 0.0f, 0.0f, 0.0f, 100.0f, ThumbOfWidth(4.0f)), 0.0f);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), m_SliderID);
    ME::GUIUtility::set_hotControl(0);

    // A null thumb style does nothing; equal ends ignore presses.
    EXPECT_EQ(SliderEvent(kEventMouseDown, 55.0f, 3.0f, 0.0f, 0.0f, 100.0f, nullptr), 3.0f);
    EXPECT_EQ(SliderEvent(kEventMouseDown, 55.0f, 3.0f, 0.0f, 5.0f, 5.0f, thumb), 3.0f);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);
}

TEST_F(ScriptGUIControlTest, AHeldTroughPagesAfter250MillisecondsThenEvery30)
{
    Ref<ME::GUIStyle> thumb = ThumbOfWidth(10.0f);
    // Size 10 on 0..100: p = 0.9, the thumb 0..19 at value 0; the press beyond it pages by 9.
    float value = SliderEvent(kEventMouseDown, 80.0f, 0.0f, 10.0f, 0.0f, 100.0f, thumb);
    EXPECT_FLOAT_EQ(value, 9.0f);
    const int64_t pressed = ME::GUI::NowTicks();
    EXPECT_NEAR(double(ME::GUI::s_NextScrollStepTime - pressed), 250.0 * 10000, 50.0 * 10000);
    EXPECT_EQ(ME::GUI::s_ScrollTroughSide, 1);
    // Before the step time a repaint leaves the value.
    EXPECT_FLOAT_EQ(SliderEvent(kEventRepaint, 80.0f, value, 10.0f, 0.0f, 100.0f, thumb), value);
    // Once it has passed, a repaint pages and the next step comes 30 ms later.
    ME::GUI::s_NextScrollStepTime = ME::GUI::NowTicks() - 1;
    value = SliderEvent(kEventRepaint, 80.0f, value, 10.0f, 0.0f, 100.0f, thumb);
    EXPECT_FLOAT_EQ(value, 18.0f);
    EXPECT_NEAR(double(ME::GUI::s_NextScrollStepTime - ME::GUI::NowTicks()), 30.0 * 10000, 20.0 * 10000);
    // The mouse on the other side of the thumb does not page.
    ME::GUI::s_NextScrollStepTime = ME::GUI::NowTicks() - 1;
    EXPECT_FLOAT_EQ(SliderEvent(kEventRepaint, 5.0f, 80.0f, 10.0f, 0.0f, 100.0f, thumb), 80.0f);
    // When the thumb reaches the mouse the trough lets go.
    ME::GUI::s_NextScrollStepTime = ME::GUI::NowTicks() - 1;
    SliderEvent(kEventRepaint, 80.0f, 80.0f, 10.0f, 0.0f, 100.0f, thumb);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);

    // A backwards slider has negative pixels per value and pages the other way.
    value = SliderEvent(kEventMouseDown, 80.0f, 90.0f, 10.0f, 100.0f, 0.0f, thumb);
    EXPECT_FLOAT_EQ(value, 81.0f);
    ME::GUIUtility::set_hotControl(0);
}

TEST_F(ScriptGUIControlTest, AHeldStepButtonMovesOnRepaintsNotOnThePress)
{
    Ref<ME::GUIStyle> bar = New<ME::GUIStyle>();
    bar->set_name(System::String::New("bar"));
    Ref<ME::GUIStyle> button = New<ME::GUIStyle>();
    button->set_fixedWidth(10.0f);
    Ref<ME::GUIStyle> plain = New<ME::GUIStyle>();
    const char* names[] = {"barthumb", "barleftbutton", "barrightbutton"};
    Ref<ME::GUISkin::StyleArray> custom = ME::GUISkin::StyleArray::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<ME::GUIStyle> style = i == 0 ? plain : New<ME::GUIStyle>(button);
        style->set_name(System::String::New(names[i]));
        (*custom)[i] = style;
    }
    m_Skin->set_customStyles(custom);
    float value = 50.0f;
    auto scrollbar = [&](int32_t type, float mouseX) {
        Pass(
            type, Vector2f(mouseX, 5.0f),
            [&] { value = ME::GUI::HorizontalScrollbar(ME::RectCtor(0, 0, 120, 10), value, 10.0f, 0.0f, 100.0f, bar); },
            0);
    };
    // The right button is 110..120.
    scrollbar(kEventMouseDown, 115.0f);
    EXPECT_EQ(value, 50.0f);
    scrollbar(kEventRepaint, 115.0f);
    EXPECT_EQ(value, 60.0f);
    scrollbar(kEventRepaint, 115.0f);
    EXPECT_EQ(value, 60.0f);
    ME::GUI::s_NextScrollStepTime = ME::GUI::NowTicks() - 1;
    scrollbar(kEventRepaint, 115.0f);
    EXPECT_EQ(value, 70.0f);
    scrollbar(kEventMouseUp, 115.0f);
    EXPECT_EQ(ME::GUI::s_ScrollControlID, 0);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);
}

TEST_F(ScriptGUITest, TheControlHintsAreDistinctNonZeroAndStable)
{
    const int32_t hints[] = {ME::GUI::BoxHint(),        ME::GUI::RepeatButtonHint(), ME::GUI::ToggleHint(),
                             ME::GUI::ButtonGridHint(), ME::GUI::SliderHint(),       ME::GUI::BeginGroupHint(),
                             ME::GUI::ScrollViewHint()};
    const std::set<int32_t> distinct(std::begin(hints), std::end(hints));
    EXPECT_EQ(distinct.size(), 7u);
    EXPECT_EQ(distinct.count(0), 0u);
    EXPECT_EQ(ME::GUI::SliderHint(), hints[4]);
    EXPECT_EQ(ME::GUI::SliderHint(), System::String::New("GUI slider")->GetHashCode());
}

// --- The text editor ----------------------------------------------------------------------------

class ScriptTextEditorTest : public ScriptGUITest
{
protected:
    Ref<ME::GUITextEditor> Editor(const char* text, int32_t caret, int32_t anchor, bool multiline = false)
    {
        Ref<ME::GUITextEditor> editor = New<ME::GUITextEditor>();
        editor->multiline = multiline;
        editor->ownerControlId = 4242;
        editor->style = New<ME::GUIStyle>();
        editor->set_fieldRect(ME::RectCtor(0, 0, 200, 100));
        editor->set_text(System::String::New(text));
        editor->set_caretIndex(caret);
        editor->set_anchorIndex(anchor);
        return editor;
    }
    static std::string Text(const Ref<ME::GUITextEditor>& editor) { return editor->get_text()->ToUTF8(); }
    static std::string Selected(const Ref<ME::GUITextEditor>& editor)
    {
        const std::string text = Text(editor);
        const int32_t low = std::min(editor->caretIndex, editor->anchorIndex);
        const int32_t high = std::max(editor->caretIndex, editor->anchorIndex);
        return text.substr(size_t(low), size_t(high - low));
    }
};

TEST_F(ScriptTextEditorTest, OperationsMoveDeleteAndSelectWithinTheText)
{
    struct Case
    {
        const char* text;
        int32_t caret, anchor, operation;
        const char* expectedText;
        int32_t expectedCaret, expectedAnchor;
    };
    const Case cases[] = {
        {"abc", 3, 3, 1, "abc", 3, 3},               // right at the end stays, the anchor follows
        {"abc", 2, 0, 1, "abc", 2, 2},               // right with a selection collapses to its end
        {"abc", 1, 3, 0, "abc", 1, 1},               // left with a selection collapses to its start
        {"abcdef", 4, 1, 37, "aef", 1, 1},           // backspace deletes only the selection
        {"abc", 0, 0, 37, "abc", 0, 0},              // backspace at the start changes nothing
        {"abc", 1, 1, 36, "ac", 1, 1},               // delete forward
        {"abc  def", 0, 0, 16, "abc  def", 5, 5},    // to the next run: over the word and the spaces
        {"abc  def", 8, 8, 17, "abc  def", 5, 5},    // back to the previous run start
        {"one two", 7, 7, 12, "one two", 4, 4},      // word left
        {"one two", 0, 0, 13, "one two", 3, 3},      // word right
        {"ab\ncd\nef", 4, 4, 4, "ab\ncd\nef", 3, 3}, // line start
        {"ab\ncd\nef", 4, 4, 5, "ab\ncd\nef", 5, 5}, // line end
        {"abc", 1, 1, 44, "abc", 0, 3},              // select all
        {"hello world", 11, 11, 38, "hello ", 6, 6}, // delete to the previous run start
    };
    for (const Case& c : cases)
    {
        Ref<ME::GUITextEditor> editor = Editor(c.text, c.caret, c.anchor);
        editor->RunOperation(c.operation);
        EXPECT_EQ(Text(editor), c.expectedText) << c.text << " op " << c.operation;
        EXPECT_EQ(editor->caretIndex, c.expectedCaret) << c.text << " op " << c.operation;
        EXPECT_EQ(editor->anchorIndex, c.expectedAnchor) << c.text << " op " << c.operation;
    }
    // Indices are kept within the text.
    Ref<ME::GUITextEditor> editor = Editor("ab", 0, 0);
    editor->set_caretIndex(9);
    editor->set_anchorIndex(-3);
    EXPECT_EQ(editor->caretIndex, 2);
    EXPECT_EQ(editor->anchorIndex, 0);
}

TEST_F(ScriptTextEditorTest, UpMovesOneDisplayedLineAtATime)
{
    Pass(
        kEventRepaint, {},
        [&] {
            Ref<ME::GUITextEditor> editor = Editor("aaaa\nbbbb\ncccc", 12, 12, true);
            editor->RunOperation(2);
            EXPECT_EQ(editor->caretIndex, 7);
            editor->RunOperation(2);
            EXPECT_EQ(editor->caretIndex, 2);
            editor->RunOperation(3);
            EXPECT_EQ(editor->caretIndex, 7);
        },
        0);
}

TEST_F(ScriptTextEditorTest, DoubleClickSelectsTheRunAtTheCaret)
{
    struct Case
    {
        const char* text;
        int32_t caret;
        const char* selected;
    };
    const Case cases[] = {{"hello.world", 2, "hello"}, {"hello.world", 5, "."}, {"a   b", 2, "   "}, {"abc", 3, "abc"}};
    for (const Case& c : cases)
    {
        Ref<ME::GUITextEditor> editor = Editor(c.text, c.caret, c.caret);
        editor->SelectRunAtCaret();
        EXPECT_EQ(Selected(editor), c.selected) << c.text << " at " << c.caret;
    }
}

TEST_F(ScriptTextEditorTest, ASingleLinePasteHoldsNoLineBreaksAndCopyKeepsPasswordsOut)
{
    ME::GUIUtility::set_systemCopyBuffer(System::String::New("a\r\nb\nc\rd"));
    Ref<ME::GUITextEditor> line = Editor("[]", 1, 1);
    EXPECT_TRUE(line->RunOperation(43));
    EXPECT_EQ(Text(line), "[a b c d]");
    Ref<ME::GUITextEditor> area = Editor("", 0, 0, true);
    area->RunOperation(43);
    EXPECT_EQ(Text(area), "a\r\nb\nc\rd");

    ME::GUIUtility::set_systemCopyBuffer(System::String::New(""));
    EXPECT_FALSE(Editor("x", 0, 0)->Paste());

    Ref<ME::GUITextEditor> secret = Editor("secret", 0, 6);
    secret->isPassword = true;
    secret->Copy();
    EXPECT_EQ(ME::GUIUtility::get_systemCopyBuffer()->ToUTF8(), "");
    EXPECT_FALSE(secret->Cut());
    Ref<ME::GUITextEditor> open = Editor("public", 0, 3);
    EXPECT_TRUE(open->Cut());
    EXPECT_EQ(ME::GUIUtility::get_systemCopyBuffer()->ToUTF8(), "pub");
    EXPECT_EQ(Text(open), "lic");
}

TEST_F(ScriptTextEditorTest, BoundKeysRunTheirOperationsWhateverTheCapsLock)
{
    Ref<ME::GUITextEditor> editor = Editor("abc", 3, 3);
    Ref<ME::Event> left = ME::Event::FromKeyName(System::String::New("left"));
    left->set_modifiers(left->get_modifiers() | 0x20);
    EXPECT_TRUE(editor->ProcessKeyEvent(left));
    EXPECT_EQ(editor->caretIndex, 2);
    EXPECT_EQ(left->get_modifiers() & 0x20, 0x20);
    Ref<ME::Event> shiftLeft = ME::Event::FromKeyName(System::String::New("#left"));
    EXPECT_TRUE(editor->ProcessKeyEvent(shiftLeft));
    EXPECT_EQ(editor->caretIndex, 1);
    EXPECT_EQ(editor->anchorIndex, 2);
    EXPECT_FALSE(editor->ProcessKeyEvent(ME::Event::FromKeyName(System::String::New("f7"))));
}

TEST_F(ScriptGUITest, ATextFieldCutsItsTextToItsMaximumLength)
{
    for (int32_t type : {kEventLayout, kEventRepaint, kEventMouseDown, kEventKeyDown})
    {
        Pass(
            type, Vector2f(500, 500),
            [&] {
                EXPECT_EQ(ME::GUI::TextField(ME::RectCtor(0, 0, 100, 20), System::String::New("abcdef"), 3)->ToUTF8(),
                          "abc")
                    << type;
            },
            0);
    }
}

// --- Grids, scroll views, textures --------------------------------------------------------------

TEST_F(ScriptGUITest, ASelectionGridAnswersTheNearestCellAndTakesPressesInItsGaps)
{
    Ref<ME::GUIStyle> cell = New<ME::GUIStyle>();
    cell->set_margin(New<ME::RectOffset>(10, 10, 0, 0));
    Ref<System::TypeArrayOf<System::String>> texts = System::TypeArrayOf<System::String>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        (*texts)[i] = System::String::New("x");
    int32_t selected = 0;
    auto grid = [&](int32_t type, Vector2f mouse) {
        Pass(
            type, mouse,
            [&] { selected = ME::GUI::SelectionGrid(ME::RectCtor(0, 0, 110, 60), selected, texts, 2, cell); }, 0);
    };
    // Cells 50 wide with a 10-point gap: 0..50 and 60..110, rows 20 high.
    grid(kEventMouseDown, Vector2f(55, 5));
    EXPECT_NE(ME::GUIUtility::get_hotControl(), 0);
    grid(kEventMouseUp, Vector2f(200, 30));
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);
    // A press outside the rectangle neither takes the mouse nor uses the event.
    grid(kEventMouseDown, Vector2f(200, 30));
    EXPECT_EQ(ME::GUIUtility::get_hotControl(), 0);
    EXPECT_EQ(GetGUIState().GetEvent().GetType(), kEventMouseDown);
}

TEST_F(ScriptGUITest, AScrollViewThatFitsShowsNoBarsAndTheWheelScrollsAtTheNextBegin)
{
    ME::Vector2 scroll{15.0f, 25.0f};
    auto view = [&](int32_t type, Vector2f mouse, Ref<ME::GUIStyle> bars) {
        Pass(
            type, mouse,
            [&] {
                scroll = ME::GUI::BeginScrollView(ME::RectCtor(0, 0, 100, 100), scroll, ME::RectCtor(0, 0, 80, 300),
                                                  false, false, bars, bars, ME::GUIStyle::get_none());
                ME::GUI::EndScrollView();
            },
            0);
    };
    Ref<ME::GUIStyle> bar = New<ME::GUIStyle>();
    bar->set_fixedWidth(10.0f);
    bar->set_name(System::String::New("bar"));
    // The content is wider than nothing here but taller: only the vertical axis scrolls, the
    // horizontal position goes back to 0.
    view(kEventRepaint, {}, bar);
    EXPECT_EQ(scroll.x, 0.0f);
    // With the none bar style the position is kept, clamped into the content.
    scroll = ME::Vector2{15.0f, 900.0f};
    view(kEventRepaint, {}, ME::GUIStyle::get_none());
    EXPECT_EQ(scroll.x, 0.0f);
    EXPECT_EQ(scroll.y, 200.0f);
    // The wheel moves 20 points a unit and shows at the next begin.
    scroll = ME::Vector2{0.0f, 0.0f};
    Pass(
        kEventScrollWheel, Vector2f(50, 50),
        [&] {
            GetGUIState().GetEvent().delta = Vector2f(0.0f, 2.0f);
            scroll = ME::GUI::BeginScrollView(ME::RectCtor(0, 0, 100, 100), scroll, ME::RectCtor(0, 0, 80, 300), false,
                                              false, ME::GUIStyle::get_none(), ME::GUIStyle::get_none(),
                                              ME::GUIStyle::get_none());
            ME::GUI::EndScrollView();
        },
        0);
    EXPECT_EQ(scroll.y, 0.0f);
    view(kEventRepaint, {}, ME::GUIStyle::get_none());
    EXPECT_EQ(scroll.y, 40.0f);
}

TEST_F(ScriptGUITest, EndingAScrollViewThatWasNotBegunRaisesAndTheNextPassRunsNormally)
{
    std::string className;
    const int32_t depthBefore = GetGUIState().m_GUIDepth;
    const std::string message = ManagedMessageOf(
        [&] {
            Pass(
                kEventRepaint, {}, [] { ME::GUI::EndScrollView(); }, 0);
        },
        &className);
    EXPECT_EQ(className, "InvalidOperationException");
    EXPECT_EQ(message, "Stack empty.");
    EXPECT_EQ(GetGUIState().m_GUIDepth, depthBefore);
    // A view left open by a function that raised is not ended by the next function's stray end.
    EXPECT_FALSE(ManagedMessageOf([&] {
                     Pass(
                         kEventRepaint, {},
                         [] {
                             ME::GUI::BeginScrollView(ME::RectCtor(0, 0, 50, 50), ME::Vector2{0, 0},
                                                      ME::RectCtor(0, 0, 40, 40), false, false);
                             Mirel::ScriptRuntime::Raise<System::ArgumentException>("raised inside the view");
                         },
                         0);
                 }).empty());
    EXPECT_EQ(ManagedMessageOf([&] {
                  Pass(
                      kEventRepaint, {}, [] { ME::GUI::EndScrollView(); }, 0);
              }),
              "Stack empty.");
    // Nothing was popped: a balanced view afterwards works.
    Pass(
        kEventRepaint, {},
        [] {
            ME::GUI::BeginScrollView(ME::RectCtor(0, 0, 50, 50), ME::Vector2{0, 0}, ME::RectCtor(0, 0, 40, 40), false,
                                     false);
            ME::GUI::EndScrollView();
        },
        0);
}

TEST(ScriptGUITexture, ScaleModesPickTheScreenAndTexturePartsThatKeepTheAspect)
{
    struct Case
    {
        int32_t mode;
        float aspect;
        ME::Rect screen;
        ME::Rect uv;
    };
    const ME::Rect r = ME::RectCtor(10, 20, 200, 100);
    const Case cases[] = {
        {0, 1.0f, r, ME::RectCtor(0, 0, 1, 1)},
        {1, 1.0f, r, ME::RectCtor(0, 0.25f, 1, 0.5f)},
        {1, 4.0f, r, ME::RectCtor(0.25f, 0, 0.5f, 1)},
        {2, 1.0f, ME::RectCtor(60, 20, 100, 100), ME::RectCtor(0, 0, 1, 1)},
        {2, 4.0f, ME::RectCtor(10, 45, 200, 50), ME::RectCtor(0, 0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        ME::Rect screen{};
        ME::Rect uv{};
        ASSERT_TRUE(ME::GUI::DrawTextureAreas(r, c.mode, c.aspect, screen, uv));
        EXPECT_TRUE(ME::RectEquals(screen, c.screen)) << c.mode << " " << c.aspect;
        EXPECT_TRUE(ME::RectEquals(uv, c.uv)) << c.mode << " " << c.aspect << " uv y " << uv.m_YMin;
    }
    ME::Rect screen{};
    ME::Rect uv{};
    EXPECT_FALSE(ME::GUI::DrawTextureAreas(r, 3, 1.0f, screen, uv));
}
} // namespace

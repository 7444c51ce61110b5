/*
 * Checks the on-screen keyboard from two sides: the free KeyboardBridge functions and the
 * KeyboardDelegate object behind them. A fixture test opens a keyboard, feeds it text, keys or
 * notifications through the Deliver functions, then reads the outcome back from either side. The
 * delegate, the bridge's settings and the window's root view are shared beyond a single test, so
 * the fixture resets them after each one. The emoji filter is a plain function of its text and is
 * tested from a table without the fixture.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Tests/Classes/FakeEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace keyboard_tests
{
using namespace Mirel::Host;

namespace
{

// Global because the report handler is passed as a plain function address and has no object to
// write to.
std::string g_Reports;

void RecordReport(ReportSeverity, const char* text)
{
    // Reports are joined without a separator, so a test searches for a substring and clears the
    // string before the call it wants to check.
    g_Reports += text;
}

// The keyboard over a 640 x 480 main view; "the next frame" is the next delivery of the system
// keyboard's notifications.
class ShellKeyboard : public testing::Test
{
protected:
    // Creates no keyboard: the test of the bridge without an instance depends on starting with
    // none.
    void SetUp() override
    {
        // The height of 480 matters later: a keyboard frame starting at y 480 lies wholly below
        // this view.
        root.bounds = {640.0f, 480.0f};
        SetWindowRootView(&root);
        SetStatusBarHidden(false);
    }
    void TearDown() override
    {
        KeyboardDelegate::DestroyInstanceForTesting();
        ResetKeyboardForTesting();
        // The window was given the address of a fixture member, so it is cleared before the
        // fixture's destructor ends that member's life.
        SetWindowRootView(nullptr);
        ResetFakeEngine();
    }

    // Runs the whole opening sequence, including the delivery that stands for the next frame. With
    // multiline false the text is edited in the field, with true in the text view. It may be
    // called again while a keyboard is open. The returned pointer is the shared instance, not the
    // caller's to delete.
    KeyboardDelegate* Open(int32_t type, bool multiline, const char* text)
    {
        KeyboardBridgeCreate(type, true, multiline, false, false, text, "hint");
        KeyboardBridgePrepareShow();
        KeyboardBridgeShow();
        DeliverKeyboardNotifications();
        return KeyboardDelegate::ExistingInstance();
    }

    View root;
};

TEST_F(ShellKeyboard, ShowsOverTheSystemKeyboardAndCancelReturnsTheInitialText)
{
    KeyboardDelegate* keyboard = Open(0, false, "start");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->visibleState(), kKeyboardShown);
    EXPECT_TRUE(KeyboardBridgeIsActive());
    EXPECT_EQ(keyboard->field()->placeholder, "hint");
    // The field's toolbar sits above the keyboard and the status bar.
    const Rect frame = GetSystemKeyboardFrame();
    EXPECT_EQ(keyboard->currentEditView(), keyboard->toolbarOfField());
    // For a keyboard starting at y 264, the toolbar's origin would be 264 - 64 - 20 = 180.
    EXPECT_EQ(keyboard->toolbarOfField()->origin.y, frame.y - 64.0f - 20.0f);
    EXPECT_EQ(keyboard->field()->bounds.width, frame.width - 154.0f);
    EXPECT_EQ(keyboard->queryArea().y, keyboard->toolbarOfField()->origin.y);

    DeliverTextInput(" more");
    EXPECT_EQ(KeyboardBridgeGetText(), "start more");
    // Cancel sets done as well as canceled, so done alone does not mean the text was accepted. The
    // typed " more" is dropped.
    ASSERT_TRUE(keyboard->toolbarOfField()->TapItem(ToolbarItem::Cancel));
    EXPECT_TRUE(KeyboardBridgeIsDone());
    EXPECT_TRUE(KeyboardBridgeWasCanceled());
    EXPECT_FALSE(KeyboardBridgeWasSubmitted());
    EXPECT_EQ(KeyboardBridgeGetText(), "start");
    EXPECT_FALSE(KeyboardBridgeIsActive());
    // The bridge already reports inactive before this delivery; the visible state is checked only
    // after it.
    DeliverKeyboardNotifications();
    EXPECT_EQ(keyboard->visibleState(), kKeyboardHiddenBySystem);
}

TEST_F(ShellKeyboard, DoneAndReturnCloseWithTheEditedText)
{
    Open(1, false, "a");
    DeliverTextInput("b");
    DeliverKeyboardKey(KeyboardKey::Return);
    EXPECT_TRUE(KeyboardBridgeIsDone());
    EXPECT_FALSE(KeyboardBridgeWasCanceled());
    EXPECT_TRUE(KeyboardBridgeWasSubmitted());
    EXPECT_EQ(KeyboardBridgeGetText(), "ab");

    // Escape dismisses the keyboard: done with the text, but not submitted.
    Open(1, false, "a");
    // The Return above left submitted true. Checking it here shows that opening resets it, so the
    // false after Escape is not a leftover.
    EXPECT_FALSE(KeyboardBridgeWasSubmitted());
    DeliverKeyboardKey(KeyboardKey::Escape);
    EXPECT_TRUE(KeyboardBridgeIsDone());
    EXPECT_FALSE(KeyboardBridgeWasCanceled());
    EXPECT_FALSE(KeyboardBridgeWasSubmitted());

    // The text view has its own toolbar, attached as its input accessory, and Return does not
    // submit there, so the Done item has to.
    KeyboardDelegate* keyboard = Open(0, true, "line");
    EXPECT_EQ(keyboard->view()->inputAccessoryView, keyboard->toolbarOfView());
    DeliverKeyboardKey(KeyboardKey::Return); // a new line in the text view
    EXPECT_FALSE(KeyboardBridgeWasSubmitted());
    ASSERT_TRUE(keyboard->toolbarOfView()->TapItem(ToolbarItem::Done));
    EXPECT_TRUE(KeyboardBridgeWasSubmitted());
    EXPECT_EQ(KeyboardBridgeGetText(), "line\n");
}

TEST_F(ShellKeyboard, AnEmojiIsRefusedInTheFieldAndKeptInTheTextView)
{
    const char* grinning = "\xF0\x9F\x98\x80";
    Open(0, false, "");
    DeliverTextInput(grinning);
    // The refusal drops only the emoji; input that follows is still accepted.
    DeliverTextInput("ok");
    EXPECT_EQ(KeyboardBridgeGetText(), "ok");
    Open(0, true, "");
    DeliverTextInput(grinning);
    EXPECT_EQ(KeyboardBridgeGetText(), grinning);
}

TEST(EmojiFilter, FindsEmojiByTheirComposedSequences)
{
    const std::pair<std::u16string, bool> cases[] = {
        {u"plain text", false},
        {u"\u00E9t\u00E9", false},
        {u"A\u0301", false},
        {u"\u00A9", false},
        {u"\U0001F600", true},           // a face, past the basic plane
        {u"\U0001F44D\U0001F3FD", true}, // with a skin tone
        {u"1\u20E3", true},              // a keycap
        {u"\u270C\uFE0F", true},         // victory hand with its selector
        {u"\u2603", true},               // a single unit in the symbol ranges
        {u"\u2764", true},
        {u"\u2765", false},
        {u"\U0001F9FF", true},
        {u"\U0001FA70", false},          // past the checked range
        {u"\u200D", false},
        {std::u16string(1, char16_t(0xD83D)), false}, // a lone high surrogate
    };
    // Prints the length and first unit as numbers to identify the failing row: "A" with its accent
    // gives 2 units, first 65.
    for (const auto& [text, emoji] : cases)
        EXPECT_EQ(StringContainsEmoji(text), emoji) << text.size() << " units, first " << int(text[0]);
    // The std::string overload reads UTF-8. The emoji follows a letter, so looking at the first
    // character is not enough.
    EXPECT_TRUE(StringContainsEmoji(std::string("x\xE2\x9C\x88")));
    // These bytes never occur in valid UTF-8; the answer is false.
    EXPECT_FALSE(StringContainsEmoji(std::string("\xFF\xFE")));
}

TEST_F(ShellKeyboard, AHideRequestHidesTheInputOnlyForTheTextKeyboards)
{
    const std::pair<int32_t, bool> cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {7, true},
                                              {4, false}, {5, false}, {6, false}};
    // Requested once, before a keyboard exists, so the request has to outlast each hide and
    // reopening in the loop.
    KeyboardBridgeSetInputHidden(true);
    for (const auto& [type, hidden] : cases)
    {
        KeyboardDelegate* keyboard = Open(type, false, "");
        EXPECT_EQ(keyboard->inputHidden(), hidden) << type;
        EXPECT_EQ(keyboard->toolbarOfField()->hidden, hidden) << type;
        EXPECT_EQ(keyboard->field()->hidden, hidden) << type;
        // The return key follows whether the input is really hidden: type 4 keeps the default key
        // despite the request.
        EXPECT_EQ(keyboard->field()->traits.returnKeyType, hidden ? kReturnKeyDone : kReturnKeyDefault) << type;
        KeyboardBridgeHide();
        DeliverKeyboardNotifications();
    }
}

TEST_F(ShellKeyboard, AnInputHiddenFlagSetWhileInactiveWaitsForTheNextPositioning)
{
    KeyboardDelegate* keyboard = Open(0, false, "");
    KeyboardBridgeHide();
    DeliverKeyboardNotifications();
    KeyboardBridgeSetInputHidden(true);
    EXPECT_FALSE(keyboard->inputHidden());
    // Positioning is what applies the stored request; until then the delegate keeps its old value.
    keyboard->positionInput(GetSystemKeyboardFrame(), 0.0f, 300.0f);
    EXPECT_TRUE(keyboard->inputHidden());
}

TEST_F(ShellKeyboard, KeyboardTypesPastTheTableAreTheDefaultKeyboard)
{
    // 8 is the first value above the types used elsewhere here, and -1 covers the negative side.
    for (int32_t type : {8, 12, -1})
    {
        KeyboardDelegate* keyboard = Open(type, false, "");
        EXPECT_EQ(keyboard->field()->traits.keyboardType, 0) << type;
        // Sentences are capitalised, as for the default keyboard.
        EXPECT_EQ(keyboard->field()->traits.autocapitalizationType, 2) << type;
    }
    // Type 3 gets no capitalisation, which shows that the 2 above is not simply given to all
    // types.
    EXPECT_EQ(Open(3, false, "")->field()->traits.autocapitalizationType, 0);
}

TEST_F(ShellKeyboard, TheSystemKeyboardsNotificationsMoveTheState)
{
    KeyboardDelegate* keyboard = Open(0, false, "");
    // A did-hide while a show is requested leaves the request standing.
    KeyboardBridgePrepareShow();
    keyboard->KeyboardDidHide();
    EXPECT_EQ(keyboard->visibleState(), kKeyboardShowRequested);
    // A frame below the view takes the edit view down.
    keyboard->toolbarOfField()->hidden = false;
    // The toolbar was unhidden just before, so finding it hidden afterwards must come from this
    // frame change.
    keyboard->KeyboardDidChangeFrame({0.0f, 480.0f, 640.0f, 216.0f});
    EXPECT_TRUE(keyboard->toolbarOfField()->hidden);
}

TEST_F(ShellKeyboard, ThereIsOnlyOneInstance)
{
    const ReportHandler previous = SetShellReportHandler(&RecordReport);
    g_Reports.clear();
    KeyboardDelegate* first = KeyboardDelegate::Instance();
    {
        // A second object is reported but does not replace the first, and its destruction at the
        // end of the block must not unregister the first either.
        KeyboardDelegate second;
        EXPECT_NE(g_Reports.find("You can have only one instance of KeyboardDelegate"), std::string::npos) << g_Reports;
        EXPECT_EQ(KeyboardDelegate::ExistingInstance(), first);
        second.setKeyboardParams({});
    }
    EXPECT_EQ(KeyboardDelegate::ExistingInstance(), first);
    g_Reports.clear();
    KeyboardDelegate::Initialize();
    EXPECT_NE(g_Reports.find("[KeyboardDelegate Initialize] called after creating keyboard"), std::string::npos);
    // The handler is global, so the earlier one is put back for the tests that follow.
    SetShellReportHandler(previous);
}

// Show, hide and set text must not create a keyboard as a side effect; Open gets one by calling
// KeyboardBridgeCreate first.
TEST_F(ShellKeyboard, TheBridgeAnswersFalseWithoutAnInstance)
{
    KeyboardBridgeShow();
    KeyboardBridgeHide();
    KeyboardBridgeSetText("x");
    EXPECT_EQ(KeyboardDelegate::ExistingInstance(), nullptr);
    EXPECT_FALSE(KeyboardBridgeIsActive());
    EXPECT_FALSE(KeyboardBridgeIsDone());
    EXPECT_FALSE(KeyboardBridgeWasCanceled());
    EXPECT_EQ(KeyboardBridgeGetText(), "");
}

// Losing first responder during a rotation must not count as the user finishing, so done stays
// false throughout, unlike the dismissal by Escape.
TEST_F(ShellKeyboard, ARotationTakesTheInputDownAndBringsItBack)
{
    KeyboardDelegate* keyboard = Open(0, false, "");
    KeyboardDelegate::StartReorientation();
    EXPECT_FALSE(keyboard->field()->IsFirstResponder());
    EXPECT_FALSE(keyboard->done());
    KeyboardDelegate::FinishReorientation();
    EXPECT_TRUE(keyboard->field()->IsFirstResponder());
    EXPECT_FALSE(keyboard->done());
}

} // namespace
} // namespace keyboard_tests

/*
 * Runs the text input laid over the game: the bridge functions at the end pass the engine's calls
 * to one KeyboardDelegate, reached through g_Instance. A request goes through setKeyboardParams,
 * which picks the control and resets the result flags, then showUI, which attaches it hidden; the
 * system keyboard's notifications then place and reveal it through positionInput and
 * updateInputHidden. Done, Cancel, the return key and the end of editing lead to hide(), which
 * sets the flag the engine polls. The helpers at the top split text into composed sequences, so
 * that TextFieldShouldChange can refuse emoji.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include "Platform/Host/HostScreen.h"

#include <cmath>

using namespace Mirel::Host;

namespace
{
// Set by the constructor and cleared by the destructor, so a plain new registers the object and
// its result need not be kept.
KeyboardDelegate* g_Instance = nullptr;
// The bridge's requested input-hidden flag and whether it still has to be applied.
bool g_RequestedInputHidden = false;
bool g_InputHiddenPending = false;

constexpr int32_t kKeyboardTypeURL = 3;
constexpr int32_t kKeyboardTypeEmail = 7;
constexpr int32_t kCapitalizationNone = 0;
constexpr int32_t kCapitalizationSentences = 2;
constexpr float kToolbarHeight = 64.0f;

// Engine values to the platform's: keyboard types 0 ... 7 are the same numbers; autocorrection
// wanted is the platform's default (0), unwanted its "no" (1); alert appearance is 1.
constexpr int32_t kKeyboardTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int32_t kAutocorrectionTypes[2] = {1, 0};
constexpr int32_t kKeyboardAppearances[2] = {0, 1};

// Codes from U+10000 up become a surrogate pair: for U+1F600 the remainder is 0xF600, whose top
// bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00. The caller has already removed
// surrogate codes and values past U+10FFFF.
void AppendUtf16(std::u16string& out, uint32_t code)
{
    if (code >= 0x10000)
    {
        code -= 0x10000;
        out.push_back(char16_t(0xD800 + (code >> 10)));
        out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    }
    else
        out.push_back(char16_t(code));
}

// Malformed bytes become U+FFFD one byte at a time, so the filter sees every character.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length; 0 marks a stray continuation byte or an impossible lead.
        // For E2 82 AC the length is 3 and the code grows from 0x2 to 0x82 to 0x20AC.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            out.push_back(u'\uFFFD');
            // Only the bad lead is skipped, so the bytes after it are read afresh: E2 28 gives
            // U+FFFD and then "(".
            ++i;
            continue;
        }
        AppendUtf16(out, code);
        i += length;
    }
    return out;
}

// Codes that attach to the character before them: combining marks, variation selectors, skin tones
// and tags. They lengthen a sequence and do not start a new one in SequenceLength.
bool IsExtender(uint32_t code)
{
    return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) || (code >= 0x1DC0 && code <= 0x1DFF) ||
           (code >= 0x20D0 && code <= 0x20FF) || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xFE20 && code <= 0xFE2F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F);
}

// Reads one code point and sets units to the 1 or 2 units it took. A surrogate without its partner
// comes back as itself with units 1, so a caller that advances by units always moves on. The
// position must be inside the text.
uint32_t CodeAt(const std::u16string& text, size_t at, size_t& units)
{
    const char16_t unit = text[at];
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
    {
        units = 2;
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[at + 1]) - 0xDC00);
    }
    units = 1;
    return unit;
}

// The length in units of the composed character sequence at the position: a character with its
// combining marks, variation selectors and modifiers, joined to the next by a zero-width joiner.
size_t SequenceLength(const std::u16string& text, size_t at)
{
    size_t units = 0;
    size_t end = at;
    CodeAt(text, end, units);
    end += units;
    while (end < text.size())
    {
        const uint32_t code = CodeAt(text, end, units);
        if (IsExtender(code))
            end += units;
        else if (code == 0x200D && end + 1 < text.size())
        {
            // The joiner takes the next character with it, whatever that is: U+1F468, U+200D,
            // U+1F469 count 2 + 1 + 2 = 5 units. A joiner that ends the text fails the check above
            // and is left as a sequence of its own.
            end += 1;
            CodeAt(text, end, units);
            end += units;
        }
        else
            break;
    }
    return end - at;
}

// Covers symbols of one UTF-16 unit. The first range is wide and takes in arrows and mathematical
// operators, so U+2192 counts here just as U+2600 does.
bool IsSingleUnitEmoji(char16_t unit)
{
    if ((unit >= 0x2100 && unit <= 0x26FF) || (unit >= 0x27C0 && unit <= 0x27FF) || (unit >= 0x2900 && unit <= 0x297F) ||
        (unit >= 0x2B05 && unit <= 0x2BFF))
        return true;
    if ((unit >= 0x2708 && unit <= 0x270D) || (unit >= 0x2753 && unit <= 0x2755) || (unit >= 0x2795 && unit <= 0x2797))
        return true;
    static constexpr char16_t kSingles[] = {0x2702, 0x2705, 0x270F, 0x2712, 0x2714, 0x2716, 0x271D, 0x2721, 0x2728, 0x2733,
                                            0x2734, 0x2744, 0x2747, 0x274C, 0x274E, 0x2757, 0x2763, 0x2764, 0x27A1, 0x27B0,
                                            0x27BF};
    for (char16_t single : kSingles)
        if (unit == single)
            return true;
    return false;
}

// Judges a sequence mostly by its first character, in three cases: a surrogate pair by its code, a
// longer sequence by its second unit or a hand sign, and a single unit by the symbol table.
bool IsEmojiSequence(const std::u16string& text, size_t at, size_t length)
{
    const char16_t first = text[at];
    if (first >= 0xD800 && first <= 0xDBFF)
    {
        // A lone high surrogate can end a UTF-16 text, and there is then no second unit to read.
        // Text from Utf8ToUtf16 has none, but the UTF-16 overload takes text from elsewhere.
        if (length < 2)
            return false;
        const char16_t second = text[at + 1];
        const uint32_t code = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
        // U+1F600 falls inside; ideographs from U+20000 fall outside and stay allowed.
        return code >= 0x1D000 && code <= 0x1F9FF;
    }
    // U+20E3 is the enclosing keycap, so "1" followed by it counts although "1" alone does not.
    if (length >= 2)
        return text[at + 1] == 0x20E3 || (first >= 0x270A && first <= 0x270D);
    return IsSingleUnitEmoji(first);
}
} // namespace

// Steps by whole sequences, so a mark or joined part is judged with its base and not by itself.
// SequenceLength is at least 1, which ends the loop; empty text holds no emoji.
bool StringContainsEmoji(const std::u16string& text)
{
    size_t at = 0;
    while (at < text.size())
    {
        const size_t length = SequenceLength(text, at);
        if (IsEmojiSequence(text, at, length))
            return true;
        at += length;
    }
    return false;
}

bool StringContainsEmoji(const std::string& utf8)
{
    return StringContainsEmoji(Utf8ToUtf16(utf8));
}

KeyboardDelegate::KeyboardDelegate()
{
    if (g_Instance != nullptr)
    {
        SHELL_ASSERT(g_Instance == nullptr, "You can have only one instance of KeyboardDelegate");
        // m_Registered stays false and the controls stay null; setKeyboardParams and the
        // destructor test the flag for this reason.
        return;
    }
    g_Instance = this;
    m_Registered = true;

    textView = std::make_unique<TextView>();
    textView->origin = {0.0f, 480.0f};
    textView->bounds = {480.0f, 30.0f};
    textView->delegate = this;
    textView->fontSize = 18.0f;
    textView->hidden = true;

    textField = std::make_unique<TextField>();
    textField->origin = {0.0f, 0.0f};
    textField->bounds = {120.0f, 30.0f};
    textField->delegate = this;
    textField->borderStyle = 3;
    textField->fontSize = 20.0f;
    textField->clearButtonWhileEditing = true;

    // The text view's toolbar carries just the buttons, as it is attached to the system keyboard.
    // The field's toolbar also carries the field by plain pointer, so the field has to exist
    // first.
    viewToolbar = createToolbarWithView(nullptr);
    viewToolbarItems = viewToolbar->items;
    fieldToolbar = createToolbarWithView(textField.get());
    fieldToolbarItems = fieldToolbar->items;
    AddKeyboardObserver(this);
}

KeyboardDelegate::~KeyboardDelegate()
{
    if (!m_Registered)
        return;
    // The observer goes first, so the keyboard's notifications no longer reach an object that is
    // being taken apart. The toolbars are then withdrawn from the touch handling, which was given
    // their plain pointers, before the members free them.
    RemoveKeyboardObserver(this);
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    if (viewToolbar != nullptr)
        HostRemoveTouchView(viewToolbar.get());
    if (fieldToolbar != nullptr)
        HostRemoveTouchView(fieldToolbar.get());
    g_Instance = nullptr;
}

void KeyboardDelegate::Initialize()
{
    SHELL_ASSERT(g_Instance == nullptr, "[KeyboardDelegate Initialize] called after creating keyboard");
    if (g_Instance == nullptr)
        new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Instance == nullptr)
        new KeyboardDelegate();
    return g_Instance;
}

KeyboardDelegate* KeyboardDelegate::ExistingInstance()
{
    return g_Instance;
}

void KeyboardDelegate::DestroyInstanceForTesting()
{
    // The destructor clears g_Instance. The two flags live outside the instance and would
    // otherwise carry a hidden input over to the next one.
    delete g_Instance;
    g_RequestedInputHidden = false;
    g_InputHiddenPending = false;
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Instance != nullptr && g_Instance->active())
    {
        // hideUI and not hide(): _done must stay false, or the engine would take the turn for the
        // end of the input. active() is asked beforehand because hideUI changes the state it
        // reads.
        g_Instance->hideUI();
        g_Instance->_rotating = true;
    }
}

void KeyboardDelegate::FinishReorientation()
{
    // Without a matching start that found an active keyboard nothing is shown, so a turn does not
    // raise a keyboard nobody asked for.
    if (g_Instance != nullptr && g_Instance->_rotating)
    {
        g_Instance->showUI();
        g_Instance->_rotating = false;
    }
}

std::unique_ptr<Toolbar> KeyboardDelegate::createToolbarWithView(View* view)
{
    auto toolbar = std::make_unique<Toolbar>();
    toolbar->origin = {0.0f, 160.0f};
    toolbar->bounds = {320.0f, kToolbarHeight};
    // Touches on the toolbar are not the game's.
    HostSetTouchViewMode(toolbar.get(), 0);
    toolbar->hidden = false;
    if (view != nullptr)
        toolbar->items.push_back({ToolbarItem::CustomView, view, nullptr});
    // The buttons capture this; the toolbars are members, so they go with the object they call.
    toolbar->items.push_back({ToolbarItem::Done, nullptr, [this] { textInputDone(); }});
    toolbar->items.push_back({ToolbarItem::Cancel, nullptr, [this] { textInputCancel(); }});
    return toolbar;
}

void KeyboardDelegate::setTextInputTraits(TextInputView& control, const KeyboardShowParam& param, int32_t capitalization)
{
    control.traits.keyboardType = static_cast<int32_t>(param.keyboardType);
    control.traits.autocorrectionType = param.autocorrectionType;
    control.traits.secureTextEntry = param.secure;
    control.traits.keyboardAppearance = param.keyboardAppearance;
    control.traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::setKeyboardParams(const KeyboardShowParam& param)
{
    if (!m_Registered)
        return;
    // hide() works on the current inputView and editView, so the old request must be closed before
    // these are pointed at the new control. It also sets _done, which the resets at the end clear
    // again.
    if (active())
        hide();
    // Kept apart from the control's text because getText returns it after a cancel.
    initialText = param.text != nullptr ? param.text : "";
    keyboardType = param.keyboardType;
    _multiline = param.multiline;
    const int32_t capitalization = keyboardType == kKeyboardTypeURL || keyboardType == kKeyboardTypeEmail
                                       ? kCapitalizationNone
                                       : kCapitalizationSentences;
    if (_multiline)
    {
        textView->text = initialText;
        setTextInputTraits(*textView, param, capitalization);
    }
    else
    {
        textField->text = initialText;
        setTextInputTraits(*textField, param, capitalization);
        textField->placeholder = param.placeholder != nullptr ? param.placeholder : "";
    }
    // inputView takes the typing and editView is what gets attached and placed. For multi-line
    // input both are the text view; for a single line the edit view is the toolbar that carries
    // the field.
    inputView = _multiline ? static_cast<TextInputView*>(textView.get()) : textField.get();
    editView = _multiline ? static_cast<View*>(textView.get()) : fieldToolbar.get();
    // Depends on keyboardType, which therefore has to be stored before this call.
    shouldHideInput(g_RequestedInputHidden);
    _done = false;
    _canceled = false;
    _submitted = false;
}

void KeyboardDelegate::showUI()
{
    if (editView == nullptr || inputView == nullptr)
        return;
    // Stays hidden until updateInputHidden, reached from positionInput, reveals it; otherwise it
    // would show at its last position before the keyboard's place is known.
    editView->hidden = true;
    if (View* main = GetWindowRootView())
        main->AddSubview(editView);
    inputView->BecomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    // KeyboardDidHide may later turn this into kKeyboardHiddenBySystem; active() counts neither
    // state as shown.
    _visibleState = kKeyboardHiddenByApplication;
    // The end of editing this causes is ours, not the user's: it must not close the request (a
    // rotation brings the input back).
    m_TakingDown = true;
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    m_TakingDown = false;
    if (editView != nullptr)
    {
        editView->RemoveFromSuperview();
        editView->hidden = true;
    }
}

// Ends the request for good: the engine sees _done, while hideUI alone leaves the request open for
// a later showUI.
void KeyboardDelegate::hide()
{
    hideUI();
    _done = true;
}

// Hides just the edit view. The request, _done and the visible state are left alone, so the next
// placement can reveal the input again.
void KeyboardDelegate::systemHideKeyboard()
{
    if (editView != nullptr)
        editView->hidden = true;
}

void KeyboardDelegate::textInputDone()
{
    // The result is recorded before hide() sets _done, so a finished input already carries its
    // outcome.
    _submitted = true;
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    _canceled = true;
    hide();
}

// The replacement is taken or refused as a whole: pasting "ok" with one emoji inserts nothing. A
// deletion comes with an empty replacement and passes.
bool KeyboardDelegate::TextFieldShouldChange(TextField*, size_t, size_t, const std::string& replacement)
{
    return !StringContainsEmoji(replacement);
}

bool KeyboardDelegate::TextFieldShouldReturn(TextField*)
{
    _submitted = true;
    hide();
    return true;
}

bool KeyboardDelegate::TextViewShouldBeginEditing(TextView* view)
{
    view->inputAccessoryView = viewToolbar.get();
    return true;
}

void KeyboardDelegate::TextFieldDidEndEditing(TextField*)
{
    // The end of editing of any text field closes the keyboard.
    if (!m_TakingDown)
        hide();
}

// Moves a frame into the main view's coordinates by its origin: with the view at y 20, a frame at
// y 300 comes out at y 280, its size unchanged. With no main view the frame is returned as given.
Rect KeyboardDelegate::ToMainView(const Rect& frame) const
{
    const View* main = GetWindowRootView();
    if (main == nullptr)
        return frame;
    return {frame.x - main->origin.x, frame.y - main->origin.y, frame.width, frame.height};
}

void KeyboardDelegate::KeyboardDidShow(const Rect& frame)
{
    // No control has been chosen yet, so this keyboard does not belong to a request made here.
    if (inputView == nullptr)
        return;
    const Rect area = ToMainView(frame);
    positionInput(area, area.x, area.y);
    _visibleState = kKeyboardShown;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const Rect& frame)
{
    const Rect area = ToMainView(frame);
    const View* main = GetWindowRootView();
    const float bottom = main != nullptr ? main->bounds.height : 0.0f;
    // A keyboard whose top is at or below the view's lower edge is off screen: in a view 480 high,
    // y 480 hides the input and y 264 places it anew. Without a main view the edge is 0.
    if (area.y >= bottom)
        systemHideKeyboard();
    else
        positionInput(area, area.x, area.y);
}

void KeyboardDelegate::KeyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::KeyboardDidHide()
{
    // A late notification for the previous keyboard must not cancel a request made since, so a
    // requested state is kept.
    if (_visibleState != kKeyboardShowRequested)
        _visibleState = kKeyboardHiddenBySystem;
}

void KeyboardDelegate::positionInput(const Rect& keyboard, float x, float y)
{
    if (_multiline)
    {
        const float height = GetHostScreenDPI() > 300.0f ? 75.0f : 100.0f;
        textView->origin = {0.0f, y - kToolbarHeight};
        textView->bounds = {keyboard.width, height};
    }
    else
    {
        const float statusBar = std::floor(GetStatusBarHeight());
        // The bar stands above the keyboard by its own height and the status bar's: y 264 with a
        // status bar of 20 gives 264 - 64 - 20 = 180. A keyboard 320 wide leaves the field 166.
        fieldToolbar->origin = {0.0f, y - kToolbarHeight - statusBar};
        fieldToolbar->bounds = {keyboard.width, kToolbarHeight};
        textField->bounds.width = keyboard.width - 154.0f;
    }
    _area = {x, y, keyboard.width, keyboard.height};
    // Has to follow the placement, as it reveals the edit view that showUI left hidden.
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    // A request that came while no keyboard was active is applied here once and then dropped from
    // pending, so _inputHidden is not worked out again at each placement.
    if (g_InputHiddenPending)
    {
        shouldHideInput(g_RequestedInputHidden);
        g_InputHiddenPending = false;
    }
    // Hiding the input of a single line also hides its toolbar and the Done button on it, so the
    // return key takes over that label.
    textField->traits.returnKeyType = _inputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (editView != nullptr)
        editView->hidden = _inputHidden;
    if (inputView != nullptr)
        inputView->hidden = _inputHidden;
}

// A refused request is not lost: g_RequestedInputHidden keeps it, and setKeyboardParams judges it
// again for the next keyboard type.
void KeyboardDelegate::shouldHideInput(bool hideInput)
{
    // Number pad, phone pad and name phone pad keep their input visible.
    const bool hideable = keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == kKeyboardTypeURL ||
                          keyboardType == kKeyboardTypeEmail;
    _inputHidden = hideInput && hideable;
}

std::string KeyboardDelegate::getText() const
{
    // The typed text is still in the control after a cancel; callers get the text the request
    // began with.
    if (_canceled)
        return initialText;
    return _multiline ? textView->text : textField->text;
}

void KeyboardDelegate::setText(const char* text)
{
    // No system this shell runs on needs the selection workaround of older phone systems.
    const std::string value = text != nullptr ? text : "";
    if (_multiline)
        textView->text = value;
    else
        textField->text = value;
}

bool KeyboardDelegate::active() const
{
    // Counts from the request on, before the system keyboard has appeared, so an engine that polls
    // early does not take the input for closed.
    if (_visibleState == kKeyboardShowRequested || _visibleState == kKeyboardShown)
        return true;
    return editView != nullptr && editView == static_cast<const View*>(GetFirstResponder());
}

Rect KeyboardDelegate::queryArea() const
{
    Rect area = _area;
    // Joins the system keyboard's area with the visible edit view: (0, 264, 320, 216) and a
    // toolbar at (0, 180, 320, 64) give (0, 180, 320, 300). A hidden edit view adds nothing.
    if (editView != nullptr && !editView->hidden)
    {
        const float left = std::min(area.x, editView->origin.x);
        const float top = std::min(area.y, editView->origin.y);
        const float right = std::max(area.x + area.width, editView->origin.x + editView->bounds.width);
        const float bottom = std::max(area.y + area.height, editView->origin.y + editView->bounds.height);
        area = {left, top, right - left, bottom - top};
    }
    return area;
}

// --- The keyboard bridge ---

void KeyboardBridgeCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                          const char* placeholder)
{
    // Types past the table are the default keyboard.
    const int32_t index = type >= 0 && type < 8 ? type : 0;
    KeyboardShowParam param;
    // Both pointers are just borrowed: setKeyboardParams copies the strings into its own before it
    // returns.
    param.text = text;
    param.placeholder = placeholder;
    param.keyboardType = kKeyboardTypes[index];
    param.autocorrectionType = kAutocorrectionTypes[autocorrection ? 1 : 0];
    param.keyboardAppearance = kKeyboardAppearances[alert ? 1 : 0];
    param.multiline = multiline;
    param.secure = secure;
    KeyboardDelegate::Instance()->setKeyboardParams(param);
}

void KeyboardBridgePrepareShow()
{
    // Makes active() true ahead of showUI and shields the new request from a late KeyboardDidHide.
    KeyboardDelegate::Instance()->setVisibleState(kKeyboardShowRequested);
}

void KeyboardBridgeShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance())
        keyboard->showUI();
}

void KeyboardBridgeHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance())
        keyboard->hide();
}

void KeyboardBridgeSetText(const char* text)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance())
        keyboard->setText(text);
}

std::string KeyboardBridgeGetText()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    // Without an instance the polls answer with empty text or false and do not create one.
    return keyboard != nullptr ? keyboard->getText() : std::string();
}

bool KeyboardBridgeIsActive()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    return keyboard != nullptr && keyboard->active();
}

bool KeyboardBridgeIsDone()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    return keyboard != nullptr && keyboard->done();
}

bool KeyboardBridgeWasCanceled()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    return keyboard != nullptr && keyboard->canceled();
}

bool KeyboardBridgeWasSubmitted()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    return keyboard != nullptr && keyboard->submitted();
}

void KeyboardBridgeSetInputHidden(bool hidden)
{
    g_RequestedInputHidden = hidden;
    // Remembered even with no keyboard on screen; an active one takes it at once, a later one when
    // it is set up or placed.
    g_InputHiddenPending = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::ExistingInstance();
    if (keyboard != nullptr && keyboard->active())
        keyboard->updateInputHidden();
}

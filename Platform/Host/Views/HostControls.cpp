/*
 * Keeps the input focus, the modelled system keyboard and the routing of typed input in one shared
 * state. Taking the focus raises the keyboard and giving it up lowers it; both change the state at
 * once but only queue their notifications, which DeliverKeyboardNotifications hands to the
 * observers later. Text and keys go to the first responder, or without one to the GUI key
 * listener. Edits to a control's text made by typing pass through ReplaceText, where the control
 * may refuse them.
 */
#include "Platform/Host/Views/HostControls.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <string>

namespace Mirel::Host
{
namespace
{
constexpr float kKeyboardHeight = 216.0f;
constexpr float kStatusBarHeight = 20.0f;

// The frame stays empty for WillHide and DidHide, whose callbacks take none.
struct Notification
{
    enum Kind
    {
        DidShow,
        WillHide,
        DidHide,
        DidChangeFrame,
    };
    Kind kind;
    Rect frame;
};

// The pointers are not owned. A responder clears itself in its destructor, but an observer must be
// removed before it dies.
struct KeyboardState
{
    TextInputView* firstResponder = nullptr;
    bool visible = false;
    bool statusBarHidden = false;
    std::vector<KeyboardObserver*> observers;
    std::deque<Notification> pending;
};
KeyboardState g_Keyboard;

// Without a main screen, or with one that has no size yet, 640 x 480 stands in, so the keyboard
// frames are still usable.
Rect ScreenRect()
{
    const Screen* screen = GetMainScreen();
    if (screen != nullptr && screen->bounds.width > 0.0f && screen->bounds.height > 0.0f)
        return {0.0f, 0.0f, screen->bounds.width, screen->bounds.height};
    return {0.0f, 0.0f, 640.0f, 480.0f};
}

// The keyboard takes at most half the screen. At 640 x 480 it is 216 high and starts at y 264; at
// 480 x 320 the half wins, giving 160 high from y 160.
Rect ShownFrame()
{
    const Rect screen = ScreenRect();
    const float height = std::min(kKeyboardHeight, screen.height * 0.5f);
    return {0.0f, screen.height - height, screen.width, height};
}

// Same size as the shown frame, moved down until its top meets the screen's bottom edge.
Rect HiddenFrame()
{
    Rect frame = ShownFrame();
    frame.y = ScreenRect().height;
    return frame;
}

void SetTextInputActive(bool active)
{
    // A window takes typed text through SDL's text input; headless the script types.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void ShowSystemKeyboard()
{
    // When the focus moves from one view to another the keyboard is still up, so nothing is
    // queued.
    if (g_Keyboard.visible)
        return;
    g_Keyboard.visible = true;
    SetTextInputActive(true);
    // The frame is fixed when queued: a screen resized before delivery does not change it.
    g_Keyboard.pending.push_back({Notification::DidChangeFrame, ShownFrame()});
    g_Keyboard.pending.push_back({Notification::DidShow, ShownFrame()});
}

void HideSystemKeyboard()
{
    if (!g_Keyboard.visible)
        return;
    g_Keyboard.visible = false;
    SetTextInputActive(false);
    g_Keyboard.pending.push_back({Notification::WillHide, {}});
    g_Keyboard.pending.push_back({Notification::DidChangeFrame, HiddenFrame()});
    g_Keyboard.pending.push_back({Notification::DidHide, {}});
}

// Membership is checked again before each call, so an observer removed by an earlier one is
// skipped. One added during the walk waits for the next notification.
template <class Call>
void NotifyObservers(Call call)
{
    // An observer may remove itself (or another) while notified: walk a copy.
    const std::vector<KeyboardObserver*> observers = g_Keyboard.observers;
    for (KeyboardObserver* observer : observers)
        if (std::find(g_Keyboard.observers.begin(), g_Keyboard.observers.end(), observer) != g_Keyboard.observers.end())
            call(observer);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the character. For
// the bytes 61 C3 A9 it passes A9 and stops at C3, giving 1. Empty text gives 0.
size_t LastCharacterStart(const std::string& text)
{
    size_t at = text.size();
    while (at > 0)
    {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            break;
    }
    return at;
}
} // namespace

TextInputView* GetFirstResponder()
{
    return g_Keyboard.firstResponder;
}

// DidEndEditing is not called: the derived part is already destroyed here, so the call could not
// reach its override.
TextInputView::~TextInputView()
{
    if (g_Keyboard.firstResponder == this)
    {
        g_Keyboard.firstResponder = nullptr;
        HideSystemKeyboard();
    }
}

bool TextInputView::BecomeFirstResponder()
{
    if (IsFirstResponder())
        return true;
    // Asked before the previous responder is touched, so a refusal leaves the focus where it was.
    if (!ShouldBeginEditing())
        return false;
    if (g_Keyboard.firstResponder != nullptr)
    {
        TextInputView* previous = g_Keyboard.firstResponder;
        // Cleared before DidEndEditing, so the observers it tells no longer see the old view as
        // responder.
        g_Keyboard.firstResponder = nullptr;
        previous->DidEndEditing();
    }
    g_Keyboard.firstResponder = this;
    ShowSystemKeyboard();
    return true;
}

void TextInputView::ResignFirstResponder()
{
    if (!IsFirstResponder())
        return;
    // Cleared first, so a nested resign from DidEndEditing returns at once. The end of editing
    // reaches observers immediately, ahead of the hide notifications just queued.
    g_Keyboard.firstResponder = nullptr;
    HideSystemKeyboard();
    DidEndEditing();
}

void TextInputView::ReplaceText(size_t from, size_t length, const std::string& replacement)
{
    if (from > text.size())
        return;
    // With 5 bytes of text, from 3 and length 10 become length 2. The check above keeps the
    // subtraction from wrapping, and from equal to the size means append.
    length = std::min(length, text.size() - from);
    if (ShouldChange(from, length, replacement))
    {
        text.replace(from, length, replacement);
        // Dropped only on an accepted change. Left in place, it would count as a selection again
        // if the text later returned to the same value.
        m_SelectedText.clear();
    }
}

// There is no caret: a selection spans the whole text, and without one typing goes to the end.
void TextInputView::InsertText(const std::string& typed)
{
    if (HasSelection())
        ReplaceText(0, text.size(), typed);
    else
        ReplaceText(text.size(), 0, typed);
}

void TextInputView::SelectAll()
{
    m_SelectedText = text;
}

void TextInputView::DeleteBackward()
{
    if (HasSelection())
    {
        ReplaceText(0, text.size(), std::string());
        return;
    }
    if (text.empty())
        return;
    const size_t start = LastCharacterStart(text);
    ReplaceText(start, text.size() - start, std::string());
}

// The delegate's result is not used, so the field keeps the focus unless the delegate resigns it.
void TextField::ReturnKey()
{
    if (delegate != nullptr)
        delegate->TextFieldShouldReturn(this);
}

void TextField::DidEndEditing()
{
    NotifyObservers([this](KeyboardObserver* observer) { observer->TextFieldDidEndEditing(this); });
}

bool TextField::ShouldChange(size_t from, size_t length, const std::string& replacement)
{
    return delegate == nullptr || delegate->TextFieldShouldChange(this, from, length, replacement);
}

bool TextView::ShouldBeginEditing()
{
    return delegate == nullptr || delegate->TextViewShouldBeginEditing(this);
}

// Asking for CustomView returns false even when such an item exists. A matching item without an
// action still counts as tapped.
bool Toolbar::TapItem(ToolbarItem::Kind kind)
{
    for (const ToolbarItem& item : items)
        if (item.kind == kind && kind != ToolbarItem::CustomView)
        {
            // The action may rebuild the toolbar: call a copy.
            const std::function<void()> action = item.action;
            if (action)
                action();
            return true;
        }
    return false;
}

void AddKeyboardObserver(KeyboardObserver* observer)
{
    if (std::find(g_Keyboard.observers.begin(), g_Keyboard.observers.end(), observer) == g_Keyboard.observers.end())
        g_Keyboard.observers.push_back(observer);
}

void RemoveKeyboardObserver(KeyboardObserver* observer)
{
    g_Keyboard.observers.erase(std::remove(g_Keyboard.observers.begin(), g_Keyboard.observers.end(), observer),
                               g_Keyboard.observers.end());
}

Rect GetSystemKeyboardFrame()
{
    return g_Keyboard.visible ? ShownFrame() : HiddenFrame();
}

bool IsSystemKeyboardVisible()
{
    return g_Keyboard.visible;
}

void DeliverKeyboardNotifications()
{
    std::deque<Notification> due;
    // Taking the queue out first lets handlers queue more without disturbing the loop, since
    // pushing to a deque invalidates its iterators.
    due.swap(g_Keyboard.pending);
    for (const Notification& n : due)
    {
        NotifyObservers([&n](KeyboardObserver* observer) {
            switch (n.kind)
            {
            case Notification::DidShow: observer->KeyboardDidShow(n.frame); break;
            case Notification::WillHide: observer->KeyboardWillHide(); break;
            case Notification::DidHide: observer->KeyboardDidHide(); break;
            case Notification::DidChangeFrame: observer->KeyboardDidChangeFrame(n.frame); break;
            }
        });
    }
}

// The status bar flag and the GUI key listener keep their values, and no end-of-editing call is
// made.
void ResetKeyboardForTesting()
{
    g_Keyboard.firstResponder = nullptr;
    g_Keyboard.visible = false;
    g_Keyboard.observers.clear();
    g_Keyboard.pending.clear();
}

namespace
{
GUIKeyListener g_GUIKeyListener = nullptr;

// The UTF-16 units of UTF-8 text; a malformed sequence ends the text there.
std::u16string UnitsOfUTF8(const char* utf8)
{
    std::u16string units;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0)
    {
        // The lead byte gives the first bits and the number of bytes to follow: C3 A9 starts with
        // 3 and one extra byte, which makes E9.
        uint32_t code = 0;
        int extra = 0;
        if (*p < 0x80)
            code = *p;
        else if ((*p & 0xE0) == 0xC0)
            code = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            code = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            code = *p & 0x07, extra = 3;
        else
            break;
        ++p;
        for (int i = 0; i < extra; ++i, ++p)
        {
            // The closing zero also fails this test, so a sequence cut short does not read past
            // the end.
            if ((*p & 0xC0) != 0x80)
                return units;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code >= 0x10000)
        {
            // Above FFFF a character needs a surrogate pair: 1F600 less 10000 is F600, whose upper
            // ten bits give D83D and lower ten DE00.
            code -= 0x10000;
            units.push_back(char16_t(0xD800 + (code >> 10)));
            units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        }
        else
            units.push_back(char16_t(code));
    }
    return units;
}
} // namespace

void SetGUIKeyListener(GUIKeyListener listener)
{
    g_GUIKeyListener = listener;
}

void DeliverTextInput(const char* utf8)
{
    // Empty text must stop here, because InsertText would replace a selection with nothing.
    if (utf8 == nullptr || utf8[0] == '\0')
        return;
    if (g_Keyboard.firstResponder != nullptr)
        g_Keyboard.firstResponder->InsertText(utf8);
    else if (g_GUIKeyListener != nullptr)
        for (char16_t unit : UnitsOfUTF8(utf8))
            g_GUIKeyListener(0, uint16_t(unit), 0);
}

void DeliverHardwareKey(int32_t keyCode, int32_t modifiers)
{
    if (g_Keyboard.firstResponder != nullptr)
    {
        switch (keyCode)
        {
        case 13: DeliverKeyboardKey(KeyboardKey::Return); break;
        case 27: DeliverKeyboardKey(KeyboardKey::Escape); break;
        case 8: DeliverKeyboardKey(KeyboardKey::Backspace); break;
        // Control is required and Shift, Alt and Command are refused, while other bits do not
        // matter: modifiers 2 and 66 select the text, 3 does not.
        case 97:
            if ((modifiers & 2) != 0 && (modifiers & (1 | 4 | 8)) == 0)
            {
                g_Keyboard.firstResponder->SelectAll();
                if (g_GUIKeyListener != nullptr)
                    g_GUIKeyListener(keyCode, 0, modifiers);
            }
            break;
        default: break;
        }
        return;
    }
    // Key code 0 is what DeliverTextInput passes with a plain character, so it is not accepted as
    // a key.
    if (g_GUIKeyListener == nullptr || keyCode == 0)
        return;
    // Tab and return carry their characters (Tab moves the GUI's keyboard focus).
    const uint16_t character = keyCode == 9 ? 9 : keyCode == 13 || keyCode == 271 ? 10 : 0;
    g_GUIKeyListener(keyCode, character, modifiers);
}

void DeliverKeyboardKey(KeyboardKey key)
{
    TextInputView* responder = g_Keyboard.firstResponder;
    if (responder == nullptr)
        return;
    switch (key)
    {
    case KeyboardKey::Return: responder->ReturnKey(); break;
    case KeyboardKey::Backspace: responder->DeleteBackward(); break;
    // A hardware escape dismisses the keyboard, as swiping it away does.
    case KeyboardKey::Escape: responder->ResignFirstResponder(); break;
    }
}

void SetStatusBarHidden(bool hidden)
{
    g_Keyboard.statusBarHidden = hidden;
}

bool IsStatusBarHidden()
{
    return g_Keyboard.statusBarHidden;
}

float GetStatusBarHeight()
{
    return g_Keyboard.statusBarHidden ? 0.0f : kStatusBarHeight;
}

} // namespace Mirel::Host

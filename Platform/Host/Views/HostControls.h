#pragma once

#include "Platform/Host/HostApplication.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The phone's text controls and its system keyboard, as views that hold their state (nothing
// draws them): a single-line text field, a multi-line text view, a toolbar of items and a button;
// the one first responder, which brings up the system keyboard; and the system keyboard itself,
// a rectangle at the bottom of the root view whose show, hide and frame notifications arrive a
// frame later (at the next pass of the run loop, or DeliverKeyboardNotifications). Typed text
// comes from SDL's text input in a window and from the script when headless. Main thread.
namespace Mirel::Host
{

struct Rect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The text input traits of a control, in the platform's numbering (keyboard type 0 default ... 7
// e-mail; autocorrection 0 default, 1 no, 2 yes; capitalization 0 none, 2 sentences; appearance 0
// default, 1 alert; return key 0 default, 9 done).
struct TextInputTraits
{
    int32_t keyboardType = 0;
    int32_t autocorrectionType = 0;
    int32_t autocapitalizationType = 0;
    int32_t keyboardAppearance = 0;
    int32_t returnKeyType = 0;
    bool secureTextEntry = false;
};
constexpr int32_t kReturnKeyDefault = 0;
constexpr int32_t kReturnKeyDone = 9;

class TextInputView;

// The one view that takes typed input, or null.
TextInputView* GetFirstResponder();

class TextInputView : public View
{
public:
    ~TextInputView() override;

    std::string text; // UTF-8
    TextInputTraits traits;
    float fontSize = 17.0f;
    // A view shown on top of the system keyboard while this view edits.
    View* inputAccessoryView = nullptr;

    // Takes the focus (the previous responder resigns first) and brings up the system keyboard.
    // False when the view refuses to begin editing.
    bool BecomeFirstResponder();
    // Gives the focus up; the system keyboard goes away.
    void ResignFirstResponder();
    bool IsFirstResponder() const { return GetFirstResponder() == this; }

    // Typed input while this view is the first responder. Replaces the bytes [from, from + length)
    // of the text when the control accepts the change; any change ends the selection.
    void ReplaceText(size_t from, size_t length, const std::string& replacement);
    // Replaces the selection, else appends.
    virtual void InsertText(const std::string& typed);
    // Removes the selection, else the last character (a whole UTF-8 sequence).
    void DeleteBackward();
    // Selects the whole text (a hardware keyboard's select-all). The selection holds only while
    // the text is the one it was made on, so that a text set from outside ends it.
    void SelectAll();
    bool HasSelection() const { return !m_SelectedText.empty() && m_SelectedText == text; }
    virtual void ReturnKey() = 0;

protected:
    virtual bool ShouldBeginEditing() { return true; }
    virtual void DidEndEditing() {}
    virtual bool ShouldChange(size_t from, size_t length, const std::string& replacement) = 0;

private:
    std::string m_SelectedText; // the whole text while it is selected
};

class TextField;
class TextView;

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool TextFieldShouldChange(TextField*, size_t, size_t, const std::string&) { return true; }
    virtual bool TextFieldShouldReturn(TextField*) { return true; }
};

class TextViewDelegate
{
public:
    virtual ~TextViewDelegate() = default;
    virtual bool TextViewShouldBeginEditing(TextView*) { return true; }
};

class TextField final : public TextInputView
{
public:
    std::string placeholder;
    TextFieldDelegate* delegate = nullptr;
    int32_t borderStyle = 0; // 3 rounded rectangle
    bool clearButtonWhileEditing = false;

    void ReturnKey() override;

protected:
    void DidEndEditing() override;
    bool ShouldChange(size_t from, size_t length, const std::string& replacement) override;
};

class TextView final : public TextInputView
{
public:
    TextViewDelegate* delegate = nullptr;

    void ReturnKey() override { InsertText("\n"); }

protected:
    bool ShouldBeginEditing() override;
    bool ShouldChange(size_t, size_t, const std::string&) override { return true; }
};

class Button final : public View
{
public:
    std::string title;
    std::function<void()> action;
    void Tap()
    {
        if (action)
            action();
    }
};

struct ToolbarItem
{
    enum Kind
    {
        CustomView,
        Done,
        Cancel,
    };
    Kind kind = Done;
    View* view = nullptr;         // CustomView
    std::function<void()> action; // Done, Cancel
};

class Toolbar final : public View
{
public:
    std::vector<ToolbarItem> items;
    // Taps the first item of that kind; false when there is none.
    bool TapItem(ToolbarItem::Kind kind);
};

// The system keyboard's notifications and the end of editing of any text field, which the
// observers receive in the order they were added. Frames are in window points.
class KeyboardObserver
{
public:
    virtual ~KeyboardObserver() = default;
    virtual void KeyboardDidShow(const Rect&) {}
    virtual void KeyboardWillHide() {}
    virtual void KeyboardDidHide() {}
    virtual void KeyboardDidChangeFrame(const Rect&) {}
    virtual void TextFieldDidEndEditing(TextField*) {}
};
void AddKeyboardObserver(KeyboardObserver* observer);
void RemoveKeyboardObserver(KeyboardObserver* observer);

// The system keyboard's rectangle: the lower part of the main screen while it shows, below the
// screen otherwise.
Rect GetSystemKeyboardFrame();
bool IsSystemKeyboardVisible();
// Delivers the notifications queued before this call (those it causes wait for the next one).
void DeliverKeyboardNotifications();
// Drops the queued notifications, the observers and the first responder, for tests.
void ResetKeyboardForTesting();

// Typed input for the first responder; without one each UTF-16 unit goes to the GUI key listener
// as a key down with that character.
void DeliverTextInput(const char* utf8);
enum class KeyboardKey
{
    Return,
    Escape,
    Backspace,
};
void DeliverKeyboardKey(KeyboardKey key);
// A key of a hardware keyboard, in the engine's key numbering (return 13, up arrow 273, ...) with
// the GUI modifier bits (1 Shift, 2 Control, 4 Alt, 8 Command, 64 function key): the first
// responder takes return, escape and backspace as the keys above, and Control-A,
// which selects its text and also goes to the GUI key listener so that the engine's text control
// shows the selection; it takes nothing else. Without a responder every key goes to the GUI key
// listener.
void DeliverHardwareKey(int32_t keyCode, int32_t modifiers);
// Where keys and typed characters go while no text field has the keyboard: the engine's GUI event
// queue. Null: nowhere.
using GUIKeyListener = void (*)(int32_t keyCode, uint16_t character, int32_t modifiers);
void SetGUIKeyListener(GUIKeyListener listener);

// The status bar at the top of the screen: its height in points while shown (0 hidden).
void SetStatusBarHidden(bool hidden);
bool IsStatusBarHidden();
float GetStatusBarHeight();

} // namespace Mirel::Host

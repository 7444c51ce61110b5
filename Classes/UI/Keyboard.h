#pragma once

// The on-screen keyboard of the shell: one KeyboardDelegate that holds a single-line text field
// and a multi-line text view, lays the one in use over the game above the system keyboard with a
// toolbar of Done and Cancel, follows the system keyboard's notifications and answers the
// engine's polls through the keyboard bridge (ShellInterface.h). Main thread.
#include "Platform/Host/Views/HostControls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the bridge hands to setKeyboardParams, in the platform's values.
struct KeyboardShowParam
{
    const char* text = nullptr; // UTF-8, may be null
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int32_t autocorrectionType = 0;
    int32_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The keyboard's request states.
enum KeyboardVisibleState : int32_t
{
    kKeyboardShowRequested = 0,
    kKeyboardShown = 1,
    kKeyboardHiddenByApplication = 2,
    kKeyboardHiddenBySystem = 3,
};

class KeyboardDelegate final : public Mirel::Host::TextFieldDelegate,
                               public Mirel::Host::TextViewDelegate,
                               public Mirel::Host::KeyboardObserver
{
public:
    // A second instance is refused ("You can have only one instance of KeyboardDelegate") and
    // stays inert: it is never the one the bridge drives.
    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    // Creates the instance at launch (reported when it exists already).
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate* Instance();
    // The instance when it exists, else null.
    static KeyboardDelegate* ExistingInstance();
    static void StartReorientation();
    static void FinishReorientation();
    // Ends the instance, for tests.
    static void DestroyInstanceForTesting();

    void setKeyboardParams(const KeyboardShowParam& param);
    void showUI();
    void hideUI();
    void show() { showUI(); }
    void hide();
    void systemHideKeyboard();
    // The system keyboard's rectangle in the main view and its origin.
    void positionInput(const Mirel::Host::Rect& keyboard, float x, float y);
    void updateInputHidden();
    void shouldHideInput(bool hide);
    std::string getText() const;
    void setText(const char* text);
    bool active() const;
    bool done() const { return _done; }
    bool canceled() const { return _canceled; }
    // Finished by the return key or the Done button, rather than dismissed or cancelled.
    bool submitted() const { return _submitted; }
    int32_t visibleState() const { return _visibleState; }
    void setVisibleState(int32_t state) { _visibleState = state; }
    Mirel::Host::Rect queryArea() const;

    void textInputDone();
    void textInputCancel();

    // The controls, for the shell's tests.
    Mirel::Host::TextField* field() { return textField.get(); }
    Mirel::Host::TextView* view() { return textView.get(); }
    Mirel::Host::Toolbar* toolbarOfField() { return fieldToolbar.get(); }
    Mirel::Host::Toolbar* toolbarOfView() { return viewToolbar.get(); }
    Mirel::Host::View* currentEditView() const { return editView; }
    bool inputHidden() const { return _inputHidden; }

    // Delegates of the controls and the system keyboard's notifications.
    bool TextFieldShouldChange(Mirel::Host::TextField*, size_t, size_t, const std::string& replacement) override;
    bool TextFieldShouldReturn(Mirel::Host::TextField*) override;
    bool TextViewShouldBeginEditing(Mirel::Host::TextView*) override;
    void KeyboardDidShow(const Mirel::Host::Rect& frame) override;
    void KeyboardWillHide() override;
    void KeyboardDidHide() override;
    void KeyboardDidChangeFrame(const Mirel::Host::Rect& frame) override;
    void TextFieldDidEndEditing(Mirel::Host::TextField*) override;

private:
    std::unique_ptr<Mirel::Host::Toolbar> createToolbarWithView(Mirel::Host::View* view);
    void setTextInputTraits(Mirel::Host::TextInputView& control, const KeyboardShowParam& param, int32_t capitalization);
    Mirel::Host::Rect ToMainView(const Mirel::Host::Rect& frame) const;

    std::unique_ptr<Mirel::Host::TextView> textView;
    std::unique_ptr<Mirel::Host::Toolbar> viewToolbar;
    std::vector<Mirel::Host::ToolbarItem> viewToolbarItems;
    std::unique_ptr<Mirel::Host::TextField> textField;
    std::unique_ptr<Mirel::Host::Toolbar> fieldToolbar;
    std::vector<Mirel::Host::ToolbarItem> fieldToolbarItems;
    Mirel::Host::TextInputView* inputView = nullptr;
    Mirel::Host::View* editView = nullptr;
    Mirel::Host::Rect _area;
    std::string initialText;
    int64_t keyboardType = 0;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _done = false;
    bool _canceled = false;
    bool _submitted = false;
    bool _rotating = false;
    int32_t _visibleState = kKeyboardHiddenBySystem;
    bool m_Registered = false; // this is the one instance
    bool m_TakingDown = false; // inside hideUI
};

// Whether the text holds an emoji, by its composed character sequences (UTF-16 or UTF-8).
bool StringContainsEmoji(const std::u16string& text);
bool StringContainsEmoji(const std::string& utf8);

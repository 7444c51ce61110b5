#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// The native object behind the scripts' on-screen keyboard. It drives the shell's keyboard through
// the keyboard bridge; the keyboard appears at the shell's next repaint (HostApplyPendingKeyboard),
// so opening it twice before a repaint shows it once. Main thread.
class TouchScreenKeyboard
{
public:
    // Keyboard types 0 ... 7; others open the default keyboard.
    TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                        bool alert, const char* placeholder);
    ~TouchScreenKeyboard() = default;

    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    bool WasSubmitted() const;
    void SetActive(bool active);
    void Hide();
    void SetInputHidden(bool hidden);
    core::string GetText() const;
    void SetText(const char* text);

    int32_t GetKeyboardType() const { return m_KeyboardType; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }

private:
    int32_t m_KeyboardType = 0;
    core::string m_Placeholder;
    bool m_Autocorrection = false;
    bool m_Multiline = false;
    bool m_Secure = false;
    bool m_Alert = false;
};

// Whether a keyboard waits for the next repaint to show.
bool IsKeyboardShowPending();

// While installed, every loaded level closes the keyboard (the scene it served is gone).
void InstallKeyboardLevelLoadHide(bool installed);

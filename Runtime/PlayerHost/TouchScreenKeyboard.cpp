/*
 * Forwards the keyboard object's calls to the shell's keyboard bridge. The bridge calls carry no
 * object identity, so all instances act on the same keyboard state. The constructor only prepares
 * the keyboard and raises a process-wide flag; HostApplyPendingKeyboard later shows it and clears
 * the flag.
 */
#include "Runtime/PlayerHost/TouchScreenKeyboard.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
bool g_KeyboardShowPending = false;

void HideKeyboardAfterLevelLoad()
{
    KeyboardBridgeHide();
}
} // namespace

void InstallKeyboardLevelLoadHide(bool installed)
{
    // Unregistering first keeps a repeated install from adding the callback twice, which makes the
    // call repeatable in either state.
    GetGlobalCallbacks().levelLoaded.Unregister(&HideKeyboardAfterLevelLoad);
    if (installed)
        GetGlobalCallbacks().levelLoaded.Register(&HideKeyboardAfterLevelLoad);
}

TouchScreenKeyboard::TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType >= 0 && keyboardType <= 7 ? keyboardType : 0),
      m_Placeholder(placeholder != nullptr ? placeholder : ""), m_Autocorrection(autocorrection), m_Multiline(multiline),
      m_Secure(secure), m_Alert(alert)
{
    // The bridge gets the corrected values: type 9 arrives as 0 and a null placeholder as an empty
    // string, while text is passed on as given, null included.
    KeyboardBridgeCreate(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, text, m_Placeholder.c_str());
    KeyboardBridgePrepareShow();
    g_KeyboardShowPending = true;
}

bool TouchScreenKeyboard::IsActive() const
{
    return KeyboardBridgeIsActive();
}

bool TouchScreenKeyboard::IsDone() const
{
    return KeyboardBridgeIsDone();
}

bool TouchScreenKeyboard::WasCanceled() const
{
    return KeyboardBridgeWasCanceled();
}

bool TouchScreenKeyboard::WasSubmitted() const
{
    return KeyboardBridgeWasSubmitted();
}

void TouchScreenKeyboard::SetActive(bool active)
{
    // Activating shows the keyboard at once instead of waiting for the next repaint as the
    // constructor does.
    if (active)
        KeyboardBridgeShow();
    else
        KeyboardBridgeHide();
}

void TouchScreenKeyboard::Hide()
{
    KeyboardBridgeHide();
}

void TouchScreenKeyboard::SetInputHidden(bool hidden)
{
    KeyboardBridgeSetInputHidden(hidden);
}

core::string TouchScreenKeyboard::GetText() const
{
    const std::string text = KeyboardBridgeGetText();
    // The size is passed along, so the copy does not depend on finding a terminator.
    return core::string(text.c_str(), text.size());
}

void TouchScreenKeyboard::SetText(const char* text)
{
    KeyboardBridgeSetText(text);
}

bool IsKeyboardShowPending()
{
    return g_KeyboardShowPending;
}

void HostApplyPendingKeyboard()
{
    if (!g_KeyboardShowPending)
        return;
    KeyboardBridgeShow();
    g_KeyboardShowPending = false;
}

#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A pair of floats: mouse positions and movements in pixels.
struct InputVector2
{
    float x = 0.0f;
    float y = 0.0f;
};

// The engine's input state: which keys and buttons are down, went down or went up this frame, the
// mouse position and movement, the joystick axis values, and the named virtual axes scripts read.
// The platform layer feeds key, button, touch-as-mouse and joystick events in; the player loop
// runs Update once per frame and EndFrame at the frame's end. Also carries the flags that other
// parts share through it: the quit request, the text-field focus and the touch-as-mouse switch.
// Its only stored data is the axis list. Lives in global manager slot 1; main thread only.
class InputManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)

public:
    static constexpr int kKeyWordCount = (kKeyCodeCount + 31) / 32;
    // Row 0 is every joystick combined, rows 1 ... 11 one joystick each.
    static constexpr int kJoystickRowCount = 12;
    static constexpr int kJoystickAxisCount = 28;

    // The default axes; every state empty; touches act as the mouse.
    explicit InputManager(MemoryLabel label);

    // The key-name lookup, built with the engine's classes and freed with them.
    static void InitializeClass();
    static void CleanupClass();

    // After a load: the axes' settings into their ranges (InputAxis::ClampSettings), then
    // ResetInputAxes.
    void CheckConsistency() override;
    // The default axes again and no composition text.
    void ResetToDefaults() override;

    // Once per frame: combines the joysticks into row 0, then updates every axis in order with the
    // time manager's active step (none without a time manager).
    void Update();
    // At the end of every frame: forgets which keys went down or up and the mouse movement, then
    // lets go of the keys pressed (PressKey) during the frame.
    void EndFrame();
    // Every axis value 0 (raw values stay), every key state, joystick value and mouse movement
    // cleared.
    void ResetInputAxes();

    // Appends the default axes, then the submit and cancel axes.
    void MakeDefaultAxes();
    // Appends "Submit" (return or joystick button 0), "Submit" (enter or space) and "Cancel"
    // (escape or joystick button 1) after whatever axes exist.
    void AppendSubmitCancelAxes();

    // --- Entry points of the platform layer ---

    // A key or button went down or up. Codes outside 1 ... 569 are ignored: 0 is no key.
    void SetKeyState(int key, bool down);
    // A key a source reports only as pressed (a host keyboard that sends no release): down this
    // frame and let go at its end, so that the next frame sees it go up. Codes as SetKeyState.
    void PressKey(int key);
    void SetMousePosition(InputVector2 position) { m_MousePosition = position; }
    void SetMouseDelta(InputVector2 delta) { m_MouseDelta = delta; }
    void SetMouseScrollDelta(InputVector2 delta) { m_MouseScrollDelta = delta; }
    // Stores a joystick axis value; ignored outside the table.
    void SetJoystickAxis(int row, int index, float value);
    // A joystick button is a key: "joystick 2 button 14" or "joystick button 14".
    void SetJoystickButton(int key, bool pressed) { SetKeyState(key, pressed); }
    // The key code of a key or button name, 0 for a name no key carries.
    static int GetKeyCode(const char* name) { return StringToKey(name); }

    // --- Queries ---

    // Held now or went down this frame.
    bool GetKey(int key) const { return IsKeyHeldOrDown(key); }
    bool GetKeyDown(int key) const { return TestBit(m_KeyDownThisFrame, key); }
    bool GetKeyUp(int key) const { return TestBit(m_KeyUpThisFrame, key); }
    // The key by name; false for a name no key carries.
    bool GetKeyDown(const char* name) const { return GetKeyDown(StringToKey(name)); }
    // Mouse buttons 0 ... 6 are the key codes from 323 on.
    bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }
    bool IsKeyHeldOrDown(int key) const { return TestBit(m_KeyHeld, key) || TestBit(m_KeyDownThisFrame, key); }

    // The value of largest magnitude among the axes of that exact name (the first wins a tie); 0
    // when no axis has it.
    float GetAxis(const char* name) const;
    // The same over InputAxis::GetValueRaw.
    float GetAxisRaw(const char* name) const;
    // True when a key or button axis of that name has one of its keys down this frame.
    bool GetButtonDown(const char* name) const;

    // The value, 0 outside the table.
    float GetJoystickAxis(int row, int index) const;
    InputVector2 GetMousePosition() const { return m_MousePosition; }
    InputVector2 GetMouseDelta() const { return m_MouseDelta; }
    InputVector2 GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    // Input-method composition text; nothing fills it on this platform.
    const core::string& GetCompositionString() const { return m_CompositionString; }
    // The input-method mode and composition cursor scripts set; stored for the platform to read.
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    InputVector2 GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(InputVector2 position) { m_CompositionCursorPosition = position; }

    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    std::vector<InputAxis>& GetAxes() { return m_Axes; }

    // --- Shared flags ---

    // A text field has the keyboard focus.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool focused) { m_TextFieldInput = focused; }
    // Set by a script's quit; the player loop and the platform layer end the run on it.
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    // While set, the platform layer turns touches into mouse buttons 0 to 2 and the mouse position.
    bool GetMouseFromTouches() const { return m_MouseFromTouches; }
    void SetMouseFromTouches(bool enabled) { m_MouseFromTouches = enabled; }

private:
    using KeyBits = uint32_t[kKeyWordCount];

    static bool TestBit(const KeyBits& bits, int key)
    {
        return key > 0 && key < kKeyCodeCount && ((bits[key >> 5] >> (key & 31)) & 1u) != 0;
    }
    static int MouseButtonKey(int button)
    {
        return button >= 0 && button < kMouseButtonCount ? kKeyMouseButton0 + button : 0;
    }
    template <class Value>
    float StrongestAxisValue(const char* name, Value value) const;

    std::vector<InputAxis> m_Axes;
    KeyBits m_KeyHeld = {};
    KeyBits m_KeyDownThisFrame = {};
    KeyBits m_KeyUpThisFrame = {};
    // The keys PressKey put down, let go at the frame's end.
    std::vector<int> m_PressedKeys;
    InputVector2 m_MouseDelta;
    InputVector2 m_MouseScrollDelta;
    InputVector2 m_MousePosition;
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
    core::string m_CompositionString;
    InputVector2 m_CompositionCursorPosition;
    int32_t m_IMECompositionMode = 0;
    bool m_TextFieldInput = false;
    bool m_QuitRequested = false;
    bool m_MouseFromTouches = true;
};

// The manager in global manager slot 1, or null while none is loaded.
InputManager* GetInputManager();

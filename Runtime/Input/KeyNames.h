#pragma once

#include "Runtime/Core/Containers/String.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Key codes: 0 means none; keys, mouse buttons and joystick buttons share the one range below
// kKeyCodeCount. The codes are stored by name in settings, so a code never changes meaning.
constexpr int kKeyCodeCount = 570;
constexpr int kKeyMouseButton0 = 323;
constexpr int kMouseButtonCount = 7;
// Buttons of any joystick.
constexpr int kKeyJoystickButton0 = 330;
// Buttons of joystick j (1 ... 11): kKeyJoystick1Button0 + 20 * (j - 1) + button.
constexpr int kKeyJoystick1Button0 = 350;
constexpr int kJoystickButtonCount = 20;

// The name of every key code, "" for the codes that have none. Fixed at compile time; any thread.
extern const std::array<const char*, kKeyCodeCount> KeyNames;

// The KeyNames entry of a code, "" for a code outside the table.
const char* KeyToString(int code);
// The code whose name equals the text exactly (case and every byte, embedded zeros included); 0 for
// the empty text and for a name no code carries.
int StringToKey(const char* name, size_t length);
int StringToKey(const char* name);
int StringToKey(const core::string& name);

// The name-to-code lookup built once when the engine's classes are initialised and freed when they
// are cleaned up. Until it exists StringToKey walks the table instead. Main thread.
void InitializeKeyNameMap();
void CleanupKeyNameMap();

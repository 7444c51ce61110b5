#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// The small services the engine's phone layer offers on top of the host: language numbers,
// screen sleep, installed fonts, the launch storyboard's name, backup exclusion of files, and the
// forwarding of joystick axes and keys to the input manager. The clock (GetTimeSinceStartup) and
// the reachability (GetInternetReachability) are the host layer's own functions, used as they
// are. Main thread.

// The engine's language number of a language code: an exact match in the language table, else the
// first row (in table order) with the same first two characters, else 42 (unknown).
int LanguageFromCode(const char* code);
// The system's preferred language as the engine's number (42 without one), taken once.
int GetEngineSystemLanguage();

bool IsScreenSleepEnabled();
void SetScreenSleepEnabled(bool enabled);

struct SystemFontInfo
{
    core::string name;
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};

// The installed font of the family closest to the traits (bit 0 italic, bit 1 bold; bold adds
// bit 1). A family that matches nothing gives the empty record.
SystemFontInfo FindSystemFont(const char* family, bool bold, uint32_t symbolicTraits);
// The font families to fall back on, in order, ending with a null entry.
const char* const* GetFallbackFontFamilies();

// The bundle's "UILaunchStoryboardName", taken once; null when absent.
const char* GetLaunchStoryboardName();

// The file flags the local file system sets: bit 0 (and bit 3) of mask and value exclude a file
// from backups. True when nothing had to change or the change succeeded.
bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t value);

// Forwarded to the input manager: a joystick axis (ignored outside its table) and a key's state.
void SetJoystickAxisValue(int joystick, int axis, float value);
void SetInputKeyState(int key, bool down);

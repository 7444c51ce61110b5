/*
 * Passes small device services on to the host layer and turns its answers into the engine's types.
 * The language number and the storyboard name are asked for once and kept in function statics, so
 * a later change goes unseen; sleep and font calls ask the host each time.
 */
#include "Runtime/Misc/PlatformServices.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LanguageCodes.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/Host/Device/InfoPlist.h"
#include "Platform/Host/Device/SystemFonts.h"

namespace
{
constexpr int kUnknownLanguage = 42;
}

int LanguageFromCode(const char* code)
{
    // The one language table of the engine, shared with the scripting API.
    return SystemLanguageFromTag(code);
}

int GetEngineSystemLanguage()
{
    static int s_Language = -1;
    // -1 marks a language not asked for yet. A missing code is kept as 42, so it is not asked for
    // again either.
    if (s_Language == -1)
    {
        const char* code = Mirel::Host::GetSystemLanguage();
        s_Language = code != nullptr ? LanguageFromCode(code) : kUnknownLanguage;
    }
    return s_Language;
}

bool IsScreenSleepEnabled()
{
    return Mirel::Host::IsIdleTimerEnabled();
}

void SetScreenSleepEnabled(bool enabled)
{
    Mirel::Host::SetIdleTimerEnabled(enabled);
}

SystemFontInfo FindSystemFont(const char* family, bool bold, uint32_t symbolicTraits)
{
    const uint32_t traits = bold ? symbolicTraits | Mirel::Host::kFontTraitBold : symbolicTraits;
    Mirel::Host::SystemFontMatch match;
    SystemFontInfo info;
    if (!Mirel::Host::MatchSystemFont(family, traits, match))
        return info;
    // The path is kept whole: a shortened path would name another file or none.
    info.name = match.name.c_str();
    info.familyName = match.familyName.c_str();
    info.styleName = match.styleName.c_str();
    info.path = match.path.c_str();
    info.bold = match.bold;
    info.italic = match.italic;
    return info;
}

const char* const* GetFallbackFontFamilies()
{
    return Mirel::Host::GetFallbackFontNames();
}

const char* GetLaunchStoryboardName()
{
    // The kept pointer leads into the string the bundle info holds: callers must not free it, and
    // it is good only while that string stays unchanged.
    static const char* s_Name = [] {
        const std::string* name = Mirel::Host::GetMainBundleInfo().GetText("UILaunchStoryboardName");
        return name != nullptr ? name->c_str() : nullptr;
    }();
    return s_Name;
}

bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t value)
{
    constexpr uint32_t kExclude = (1u << 0) | (1u << 3);
    if ((mask & kExclude) == 0)
        return true;
    const bool set = (value & kExclude) != 0;
    // Bit 0 alone can set the exclusion but not lift it: mask 1 with value 0 ends here, while mask
    // 8 with value 0 goes on and clears the flag.
    if ((mask & (1u << 3)) == 0 && !set)
        return true;
    return Mirel::Host::SetNoBackupFlagForPath(path, set);
}

void SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxis(joystick, axis, value);
}

void SetInputKeyState(int key, bool down)
{
    // Without an input manager the key state is dropped.
    if (InputManager* input = GetInputManager())
        input->SetJoystickButton(key, down);
}

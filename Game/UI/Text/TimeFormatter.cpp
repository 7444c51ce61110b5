/*
 * Converts UTC ticks to local time first and only then picks the layout from the first two letters
 * of the current language, so both layouts show the same local moment.
 */
#include "Game/UI/Text/TimeFormatter.h"

#include "Game/Framework/Localization/LocalizationService.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

#include <cstdio>
#include <string>

namespace Game
{

Ref<Tarnwell::DependencySet> TimeFormatter::DeclareDependencies()
{
    return Combine2(Empty(), InjectWithFallback<LocalizationService>(Ref<InjectableBehaviour>(this), localization,
                                                                     nullptr, false));
}

Ref<System::String> TimeFormatter::Format(int64_t ticks)
{
    const System::DateTime local = System::DateTime(ticks, System::DateTimeKind::Utc).ToLocalTime();
    Ref<System::String> language = localization.IsNull() ? Ref<System::String>() : localization->get_CurrentLanguage();
    const std::string code = language.IsNull() ? std::string() : language->ToUTF8();
    // Without a service or a language the code is empty, and the size check settles on the
    // invariant form before a letter is read. "de", "DE" and "de-AT" all match.
    const bool german = code.size() >= 2 && (code[0] == 'd' || code[0] == 'D') && (code[1] == 'e' || code[1] == 'E');
    if (!german)
        return local.ToString();
    char text[32];
    // Zero-padded fields with a four-digit year take 19 characters and the terminator.
    std::snprintf(text, sizeof(text), "%02d.%02d.%04d %02d:%02d:%02d", local.get_Day(), local.get_Month(),
                  local.get_Year(), local.get_Hour(), local.get_Minute(), local.get_Second());
    return Ref<System::String>(System::String::New(text));
}

} // namespace Game

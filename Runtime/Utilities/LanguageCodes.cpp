#include "Runtime/Utilities/LanguageCodes.h"

namespace
{
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
constexpr int kLanguageCodeCount = int(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));
static_assert(kLanguageCodeCount == 40);
}

const char* SystemLanguageToCode(int language)
{
    if (language < 0 || language >= kLanguageCodeCount)
        return "";
    return kLanguageCodes[language];
}

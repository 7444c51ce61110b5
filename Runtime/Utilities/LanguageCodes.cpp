/*
 * Translates between system-language numbers and language tags using two constant tables. Number
 * to code is a bounds-checked array access; tag to number is a linear search, first for the whole
 * tag and then for its first two letters. The directions are not exact inverses: "iw" gives 17,
 * which gives back "he", and "sr" gives 31, which gives back "hr".
 */
#include "Runtime/Utilities/LanguageCodes.h"

#include <cstring>

namespace
{
// The position in this array is the language number, so entries must not be reordered.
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

namespace
{
struct LanguageTag
{
    const char* tag;
    int language;
};

// Every tag the scripting API tells apart, in the order a two-letter match searches them.
constexpr LanguageTag kLanguageTags[] = {
    {"af", 0},       {"ar", 1},       {"eu", 2},       {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},
    {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41},   {"hr", 31}, {"cs", 7},  {"da", 8},  {"nl", 9},
    {"en", 10},      {"et", 11},      {"fo", 12},      {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17},      {"iw", 17},      {"hu", 18},      {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
    {"ja", 22},      {"ko", 23},      {"lv", 24},      {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27},
    {"pt", 28},      {"ro", 29},      {"ru", 30},      {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34},
    {"sv", 35},      {"th", 36},      {"tr", 37},      {"uk", 38}, {"vi", 39},
};
constexpr int kUnknownLanguage = 42;
} // namespace

int SystemLanguageFromTag(const char* tag)
{
    // Evaluated left to right, so tag[1] is read only when tag[0] is not the terminator.
    if (tag == nullptr || tag[0] == '\0' || tag[1] == '\0')
        return kUnknownLanguage;
    for (const LanguageTag& entry : kLanguageTags)
    {
        // The comparison is case-sensitive, so "EN" matches nothing and ends as 42.
        if (std::strcmp(entry.tag, tag) == 0)
            return entry.language;
    }
    for (const LanguageTag& entry : kLanguageTags)
    {
        // "zh-TW" has no entry of its own and takes 6 from "zh", which stands before the longer
        // Chinese tags; "zh-HK" was already matched exactly as 41.
        if (entry.tag[0] == tag[0] && entry.tag[1] == tag[1])
            return entry.language;
    }
    return kUnknownLanguage;
}

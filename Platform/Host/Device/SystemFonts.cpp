/*
 * Builds a fontconfig pattern from a family name and trait bits, lets fontconfig pick the closest
 * installed font and copies its names, path and traits into the match. Since fontconfig may
 * substitute another family, its answer only counts when the font found carries the asked one. The
 * configuration is loaded by the first lookup that names a family and is shared by the later ones
 * until exit.
 */
#include "Platform/Host/Device/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace Mirel::Host
{
namespace
{
std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    // The characters belong to the pattern, so they must be copied before the pattern is
    // destroyed.
    return reinterpret_cast<const char*>(value);
}

// Our own configuration rather than fontconfig's process-wide one, so that it is released at exit
// (the process-wide one never is), together with the library's own caches (default languages and
// the like), which only FcFini frees.
struct FontConfiguration
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~FontConfiguration()
    {
        if (config != nullptr)
            FcConfigDestroy(config);
        FcFini();
    }
};

FcConfig* Configuration()
{
    // Loaded once: if loading fails, the null stays and later lookups fail too.
    static FontConfiguration s_Configuration;
    return s_Configuration.config;
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    // A font can list several family names, such as translated ones, so the index runs until
    // fontconfig has no more.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    {
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    }
    return false;
}
} // namespace

bool MatchSystemFont(const char* family, uint32_t symbolicTraits, SystemFontMatch& match)
{
    match = {};
    FcConfig* config = family != nullptr && family[0] != '\0' ? Configuration() : nullptr;
    if (config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, (symbolicTraits & kFontTraitBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (symbolicTraits & kFontTraitItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before the match: the first applies the configuration's rules,
    // the second fills in what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr)
        return false;
    const bool matched = result == FcResultMatch && HasFamily(found, family);
    if (matched)
    {
        match.path = StringOf(found, FC_FILE);
        match.familyName = StringOf(found, FC_FAMILY);
        match.name = StringOf(found, FC_FULLNAME);
        match.styleName = StringOf(found, FC_STYLE);
        // These values stand when the font states no weight or slant.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        // Taken from the font found, not from the traits asked: a family with only a regular face
        // gives false even when bold was wanted. An oblique slant counts as italic.
        match.bold = weight >= FC_WEIGHT_BOLD;
        match.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return matched;
}

} // namespace Mirel::Host

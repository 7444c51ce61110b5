#pragma once

#include <cstdint>
#include <string>

// Installed fonts, found through fontconfig. Main thread.
namespace Mirel::Host
{

// Symbolic traits of a font, as the engine's font system passes them.
constexpr uint32_t kFontTraitItalic = 1u << 0;
constexpr uint32_t kFontTraitBold = 1u << 1;

struct SystemFontMatch
{
    std::string name;       // the full name ("DejaVu Sans Bold")
    std::string familyName; // "DejaVu Sans"
    std::string styleName;  // "Bold"
    std::string path;       // the font file, whole
    bool bold = false;
    bool italic = false;
};

// The installed font of that family that best fits the traits. A match must carry the asked family
// (fontconfig would otherwise answer with its default font); false, with the match left empty,
// when none does or the family is null or empty.
bool MatchSystemFont(const char* family, uint32_t symbolicTraits, SystemFontMatch& match);

} // namespace Mirel::Host

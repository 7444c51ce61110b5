/*
 * Turns a family name and style into an open FreeType face. FindFaceForNames walks the candidate
 * names, FindFaceWithGlyph checks that a face has the character, and FindFace looks in the caches
 * before LoadSystemFace goes to the installed fonts. Two layers remember answers: a FaceCache
 * holds one font's open faces, while the shared registry holds only file paths and face indices.
 * The registry is filled by scanning the file that the system query names, so a face is opened
 * from a registry entry and not straight from the query's answer.
 */
#include "Runtime/Text/FontFaces.h"

#include "Platform/Host/Device/SystemFonts.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <set>

namespace TextRenderingPrivate
{
namespace
{
// The answer carries the family and style that were matched, which may differ from those asked
// for; LoadSystemFace compares them with its key. On failure the path stays empty, which means no
// match.
SystemFontAnswer AskFontconfig(const std::string& family, bool bold, bool italic)
{
    Mirel::Host::SystemFontMatch match;
    const uint32_t traits = (italic ? Mirel::Host::kFontTraitItalic : 0u) | (bold ? Mirel::Host::kFontTraitBold : 0u);
    SystemFontAnswer answer;
    if (!Mirel::Host::MatchSystemFont(family.c_str(), traits, match))
        return answer;
    answer.familyName = match.familyName;
    answer.path = match.path;
    answer.bold = match.bold;
    answer.italic = match.italic;
    return answer;
}

// Never null, since SetSystemFontQuery puts the default back when given null; QuerySystemFont
// calls it unchecked.
SystemFontQuery s_Query = &AskFontconfig;

struct SystemRegistry
{
    // An entry with an empty path is a remembered miss, so a key that is present need not have a
    // file.
    std::map<FaceKey, SystemFaceLocation> faces;
    std::set<std::string> scannedFiles;
};
std::unique_ptr<SystemRegistry> s_Registry;
std::unique_ptr<std::vector<std::string>> s_FallbackNames;

// Made on first use, so lookups work before start-up and again after CleanupFontFaces has dropped
// the registry.
SystemRegistry& Registry()
{
    if (!s_Registry)
        s_Registry = std::make_unique<SystemRegistry>();
    return *s_Registry;
}

int32_t StyleOf(FT_Face face)
{
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kFontStyleBold : 0) |
           ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? kFontStyleItalic : 0);
}

// The class id is compared before the cast because the instance id could name another kind of
// object; a missing or mismatched object gives null and the caller skips it.
Font* ResolveFont(const PPtr<Font>& font)
{
    Object* object = DereferenceInstanceID(font.GetInstanceID());
    return object != nullptr && object->GetDynamicClassID() == Font::kClassID ? static_cast<Font*>(object) : nullptr;
}

// Removes the first occurrence of the word and reports whether there was one.
bool RemoveWord(std::string& name, const char* word)
{
    const size_t at = name.find(word);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::char_traits<char>::length(word));
    return true;
}
} // namespace

bool FaceCache::Lookup(const FaceKey& key, FT_FaceRec_*& face) const
{
    const auto it = m_Faces.find(key);
    if (it == m_Faces.end())
        return false;
    face = it->second;
    return true;
}

void FaceCache::Store(const FaceKey& key, FT_FaceRec_* face)
{
    auto [it, inserted] = m_Faces.emplace(key, face);
    // Storing the pointer already held must not release it, or the entry would be left pointing at
    // a freed face.
    if (!inserted && it->second != face)
    {
        if (it->second != nullptr)
            FT_Done_Face(it->second);
        it->second = face;
    }
}

void FaceCache::Clear()
{
    for (auto& entry : m_Faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    m_Faces.clear();
}

SystemFontQuery SetSystemFontQuery(SystemFontQuery query)
{
    const SystemFontQuery previous = s_Query;
    s_Query = query != nullptr ? query : &AskFontconfig;
    return previous;
}

SystemFontAnswer QuerySystemFont(const std::string& family, bool bold, bool italic)
{
    return s_Query(family, bold, italic);
}

// An entry holding null also ends the search: a remembered failure to open is returned as null
// without asking the system again.
FT_FaceRec_* FindFace(FaceCache& cache, const FaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts)
{
    FT_FaceRec_* face = nullptr;
    if (cache.Lookup(key, face))
        return face;
    for (const PPtr<Font>& fallback : fallbackFonts)
    {
        Font* font = ResolveFont(fallback);
        // The font's own cache was searched above, so a fallback list that contains the font
        // itself is passed over. A face found here stays owned by the fallback font's cache.
        if (font != nullptr && &font->GetFaceCache() != &cache && font->GetFaceCache().Lookup(key, face))
            return face;
    }
    return LoadSystemFace(cache, key);
}

FT_FaceRec_* FindFaceWithGlyph(FaceCache& cache, const FaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts,
                               uint32_t character)
{
    FT_FaceRec_* face = FindFace(cache, key, fallbackFonts);
    // Glyph index 0 is FreeType's answer for a character the face does not map.
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    // A styled face may be missing or lack the character, so the plain face of the same family
    // gets a try before the family is given up.
    if (key.style != 0)
    {
        face = FindFace(cache, FaceKey{key.name, 0}, fallbackFonts);
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

FT_FaceRec_* FindFaceForNames(FaceCache& cache, const std::vector<std::string>& names,
                              const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t character)
{
    for (const std::string& name : names)
    {
        if (FT_FaceRec_* face = FindFaceWithGlyph(cache, FaceKey{name, style}, fallbackFonts, character))
            return face;
        // The name may carry its style in words: "Foo Bold Italic" with style 0 becomes "Foo" with
        // style 3. The name as written is tried first, because a family can really be called that.
        FaceKey derived{name, style};
        if (RemoveWord(derived.name, " Bold"))
            derived.style |= kFontStyleBold;
        if (RemoveWord(derived.name, " Italic"))
            derived.style |= kFontStyleItalic;
        if (FT_FaceRec_* face = FindFaceWithGlyph(cache, derived, fallbackFonts, character))
            return face;
    }
    // Reached only when none of the font's own names has the character.
    for (const std::string& name : GetFallbackFontNames())
    {
        if (FT_FaceRec_* face = FindFaceWithGlyph(cache, FaceKey{name, style}, fallbackFonts, character))
            return face;
    }
    return nullptr;
}

const SystemFaceLocation* FindSystemFaceLocation(const FaceKey& key)
{
    SystemRegistry& registry = Registry();
    const auto it = registry.faces.find(key);
    return it != registry.faces.end() ? &it->second : nullptr;
}

void ScanFontFile(const std::string& path)
{
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return;
    SystemRegistry& registry = Registry();
    // The number of faces is known only once face 0 is open. A collection of three raises the
    // count from 1 to 3 on the first pass; a file whose face 0 fails adds nothing.
    FT_Long count = 1;
    for (FT_Long i = 0; i < count; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
        {
            if (i == 0)
                return;
            continue;
        }
        if (i == 0)
            count = face->num_faces;
        // Faces are opened here just to read their names and flags; the registry keeps the path
        // and index, and LoadSystemFace opens the face again when it is wanted.
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && face->family_name != nullptr)
            registry.faces.emplace(FaceKey{face->family_name, StyleOf(face)}, SystemFaceLocation{path, int32_t(i)});
        FT_Done_Face(face);
    }
}

// Settles a file location first, from the registry or by asking the system, then opens it. A key
// with no location returns null and leaves the cache untouched, since the registry already
// remembers the miss.
FT_FaceRec_* LoadSystemFace(FaceCache& cache, const FaceKey& key)
{
    SystemRegistry& registry = Registry();
    SystemFaceLocation location;
    if (const SystemFaceLocation* known = FindSystemFaceLocation(key))
    {
        location = *known;
    }
    else
    {
        const SystemFontAnswer answer =
            QuerySystemFont(key.name, (key.style & kFontStyleBold) != 0, (key.style & kFontStyleItalic) != 0);
        // The insert reports whether the path is new, so a file matched by several keys is scanned
        // once.
        if (!answer.path.empty() && registry.scannedFiles.insert(answer.path).second)
            ScanFontFile(answer.path);
        if (answer.path.empty())
        {
            registry.faces.emplace(key, SystemFaceLocation{});
        }
        else if (answer.familyName == key.name)
        {
            // The scan registers the styles the file really has. If bold was asked for and the
            // file has only the plain face, the bold key is recorded as a miss, and
            // FindFaceWithGlyph then falls back to style 0.
            if (const SystemFaceLocation* found = FindSystemFaceLocation(key))
                location = *found;
            else
                registry.faces.emplace(key, SystemFaceLocation{});
        }
        else
        {
            // The system offered another family. Its location is also stored under the requested
            // key, so asking for "Foo" and getting "Bar" leads straight to Bar's file next time.
            const FaceKey substitute{answer.familyName,
                                     (answer.bold ? kFontStyleBold : 0) | (answer.italic ? kFontStyleItalic : 0)};
            if (const SystemFaceLocation* found = FindSystemFaceLocation(substitute))
            {
                location = *found;
                registry.faces.emplace(key, location);
            }
            else
            {
                registry.faces.emplace(key, SystemFaceLocation{});
                registry.faces.emplace(substitute, SystemFaceLocation{});
            }
        }
    }
    if (location.path.empty())
        return nullptr;
    FT_Face face = nullptr;
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr || FT_New_Face(library, location.path.c_str(), location.faceIndex, &face) != 0)
        face = nullptr;
    // A failed open is stored as null too, so FindFace does not try the file again for this font.
    cache.Store(key, face);
    return face;
}

const std::vector<std::string>& GetFallbackFontNames()
{
    if (!s_FallbackNames)
        s_FallbackNames = std::make_unique<std::vector<std::string>>();
    // Filled on first request, because InitializeFontFaces only makes an empty list. The returned
    // reference is good until CleanupFontFaces.
    if (s_FallbackNames->empty())
    {
        *s_FallbackNames = {"Arial",          "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                            "Gulim",          "Malgun Gothic",    "MS Gothic",            "Nirmala UI",
                            // The platform's own widely installed families.
                            "DejaVu Sans",    "Liberation Sans",  "Noto Sans CJK JP",     "LastResort"};
    }
    return *s_FallbackNames;
}

void InitializeFontFaces()
{
    if (!s_FallbackNames)
        s_FallbackNames = std::make_unique<std::vector<std::string>>();
}

void CleanupFontFaces()
{
    s_Registry.reset();
    s_FallbackNames.reset();
}

} // namespace TextRenderingPrivate

#pragma once

#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Faces of dynamic fonts, found by family name and style: among the faces a font opened, those its
// fallback fonts opened, then the installed fonts (asked of the system once per name and style,
// each font file scanned once). Every answer, "not found" included, is remembered. Main thread
// only; the process-wide registry is not locked.

struct FT_FaceRec_;

namespace TextRenderingPrivate
{
class Font;

// A family name and style bits (bit 0 bold, bit 1 italic); ordered by name, then style.
struct FaceKey
{
    std::string name;
    int32_t style = 0;
    bool operator<(const FaceKey& o) const { return name != o.name ? name < o.name : style < o.style; }
};

// One font's open faces; an entry may hold null (a remembered failure to open). Owns its faces.
class FaceCache
{
public:
    FaceCache() = default;
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;
    ~FaceCache() { Clear(); }

    bool Empty() const { return m_Faces.empty(); }
    // Whether the key has an entry; face receives it (possibly null).
    bool Lookup(const FaceKey& key, FT_FaceRec_*& face) const;
    // Stores the face under the key, releasing what was there.
    void Store(const FaceKey& key, FT_FaceRec_* face);
    // Releases every face.
    void Clear();

private:
    std::map<FaceKey, FT_FaceRec_*> m_Faces;
};

// Where an installed face lives; an empty path records that the system has none.
struct SystemFaceLocation
{
    std::string path;
    int32_t faceIndex = 0;
};

// What the system's font matching answers for a family and traits; an empty path when nothing
// matches.
struct SystemFontAnswer
{
    std::string familyName;
    std::string path;
    bool bold = false;
    bool italic = false;
};
using SystemFontQuery = SystemFontAnswer (*)(const std::string& family, bool bold, bool italic);

// The query behind LoadSystemFace: fontconfig through the host layer unless replaced (tests count
// and steer it). Returns the previous one.
SystemFontQuery SetSystemFontQuery(SystemFontQuery query);
SystemFontAnswer QuerySystemFont(const std::string& family, bool bold, bool italic);

FT_FaceRec_* FindFace(FaceCache& cache, const FaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts);
FT_FaceRec_* FindFaceWithGlyph(FaceCache& cache, const FaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts,
                               uint32_t character);
FT_FaceRec_* FindFaceForNames(FaceCache& cache, const std::vector<std::string>& names,
                              const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t character);
FT_FaceRec_* LoadSystemFace(FaceCache& cache, const FaceKey& key);
// Adds every scalable face of the file to the registry (keys already there stay).
void ScanFontFile(const std::string& path);
// The registry's answer for a key, or null when the key has no entry.
const SystemFaceLocation* FindSystemFaceLocation(const FaceKey& key);

// The widely installed families tried when a font's own names have no face for a character.
const std::vector<std::string>& GetFallbackFontNames();

// The font class's start-up and shutdown of the registry, the scanned files and the fallback list.
void InitializeFontFaces();
void CleanupFontFaces();

} // namespace TextRenderingPrivate

#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Text/FontFaces.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The font asset: its glyphs, kerning and line metrics, and the glyph texture's packing.

class Texture;
namespace Mirel
{
class Material;
}

namespace TextRenderingPrivate
{

// Style bits of glyphs and faces.
enum FontStyleBits : int32_t
{
    kFontStyleBold = 1 << 0,
    kFontStyleItalic = 1 << 1,
};

// Sizes above this are asked for at this size.
constexpr int32_t kMaxFontSize = 500;
// The stored case mapping that marks a font whose glyphs are made at run time.
constexpr int32_t kDynamicFontConvertCase = -2;

// One glyph: where it lies in the glyph texture and on the text line. Shared by the whole text
// system. Only index, uv, vert, advance and flipped are stored (44 bytes a record).
struct CharacterInfo
{
    static const char* GetTypeString() { return "CharacterInfo"; }
    static constexpr size_t kMinimumStoredSize = 44;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Character code after case mapping minus the font's start offset; -1 in stored data stands
    // for the record's position in the list.
    uint32_t index = uint32_t(-1);
    // Texture coordinates 0..1; dynamic glyphs have y on the far edge and a negative height.
    Rectf uv;
    // The quad relative to the pen, in pixels at the font size: left bearing, top above the
    // baseline, width, height (negative, downward).
    Rectf vert;
    float advance = 0.0f;
    // 0 is the font's own size.
    int32_t size = 0;
    int32_t style = 0;
    int32_t lastUsedFrame = 0;
    // Stored turned in the texture.
    bool flipped = false;
};

// A rectangle of the glyph texture's packer.
struct GlyphPackRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// A candidate corner of the packer, ordered by x + y, then by x.
struct GlyphPackPoint
{
    int32_t x;
    int32_t y;
    bool operator<(const GlyphPackPoint& o) const
    {
        const int64_t s = int64_t(x) + y;
        const int64_t os = int64_t(o.x) + o.y;
        return s != os ? s < os : x < o.x;
    }
};

using KerningPair = std::pair<uint16_t, uint16_t>;
using KerningMap = std::map<KerningPair, float>;

// The font asset (class 128): character records placing glyphs in a texture and on the line,
// kerning and line metrics and, for dynamic fonts, the font file, family names and fallback fonts
// whose faces glyphs are rendered from on demand. Owned by the object system; main thread only.
class Font : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Font, NamedObject, 128)

public:
    explicit Font(MemoryLabel label);
    ~Font() override;

    // Start-up: FreeType and the old "width" field of character records; shutdown: FreeType and
    // the system font registry.
    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void InitializeAfterLoad(int awakeMode) override;

    // Character lookups. Each normalises the size and style first: the font's own size is 0, sizes
    // above 500 are 500, and a static font takes both as 0 (with an error when either was asked).
    uint32_t CharacterToIndex(uint32_t character) const;
    void GetGlyphGeometry(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv,
                          bool& flipped) const;
    bool TouchGlyph(uint32_t character, int32_t size, int32_t style);
    bool HasCharacter(uint32_t character);
    float GetGlyphAdvance(uint32_t character, int32_t size, int32_t style) const;
    // The instance id of the glyph texture, or of the default material's "_MainTex"; 0 for none.
    InstanceID GetTextureInstanceId() const;

    // Rebuilds the ASCII table and the sorted list from the records.
    void RebuildCharacterLookup();
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size,
                          int32_t style, float advance);
    // Tells scripts that the glyph texture was rebuilt.
    void NotifyTextureRebuilt();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }
    int32_t GetFontSize() const { return m_FontSize; }
    float GetAscent() const { return m_Ascent; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetPixelScale() const { return m_PixelScale; }
    float GetTracking() const { return m_Tracking; }
    int32_t GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    int32_t GetCharacterSpacing() const { return m_CharacterSpacing; }
    int32_t GetCharacterPadding() const { return m_CharacterPadding; }
    int32_t GetConvertCase() const { return m_ConvertCase; }
    uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    int32_t GetFontRenderingMode() const { return m_FontRenderingMode; }
    const KerningMap& GetKerningValues() const { return m_KerningValues; }
    // 0 when the pair has no entry.
    float GetKerning(uint32_t previous, uint32_t current) const;
    PPtr<Mirel::Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<std::string>& GetFontNames() { return m_FontNames; }
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    const std::vector<char>& GetFontData() const { return m_FontData; }
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    FaceCache& GetFaceCache() { return m_FaceCache; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    void SetLineSpacing(float lineSpacing) { m_LineSpacing = lineSpacing; }

    // Setters for fonts made in code (the content builder and tests).
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetConvertCase(int32_t convertCase) { m_ConvertCase = convertCase; }
    void SetFontData(std::vector<char> data) { m_FontData = std::move(data); }
    void SetFontNames(std::vector<std::string> names) { m_FontNames = std::move(names); }
    void SetFallbackFonts(std::vector<PPtr<Font>> fonts) { m_FallbackFonts = std::move(fonts); }
    void SetCharacterRects(std::vector<CharacterInfo> rects) { m_CharacterRects = std::move(rects); }
    void SetCharacterSpacing(int32_t spacing) { m_CharacterSpacing = spacing; }
    void SetCharacterPadding(int32_t padding) { m_CharacterPadding = padding; }
    void SetDefaultStyle(uint32_t style) { m_DefaultStyle = style; }
    void SetFontRenderingMode(int32_t mode) { m_FontRenderingMode = mode; }
    void SetKerningValues(KerningMap values) { m_KerningValues = std::move(values); }
    void SetAsciiStartOffset(int32_t offset) { m_AsciiStartOffset = offset; }
    void SetDefaultMaterial(PPtr<Mirel::Material> material) { m_DefaultMaterial = material; }

    // The glyph texture's packer state (kept by the glyph cache).
    struct GlyphTextureState
    {
        GlyphTextureState() = default;
        // The cursor points into the candidates.
        GlyphTextureState(const GlyphTextureState&) = delete;
        GlyphTextureState& operator=(const GlyphTextureState&) = delete;

        uint32_t width = 256;
        uint32_t height = 256;
        uint32_t blockSide = 1;
        uint32_t blockIndex = 0;
        std::vector<GlyphPackRect> placed;
        std::set<GlyphPackPoint> candidates{GlyphPackPoint{0, 0}};
        std::set<GlyphPackPoint>::iterator cursor = candidates.begin();
        // Glyphs that rendered empty, per (index, size, style), so that they are not added again
        // at every request.
        std::set<std::tuple<uint32_t, int32_t, int32_t>> knownEmpty;
    };
    GlyphTextureState& GetGlyphTextureState() { return m_GlyphTexture; }

private:
    // The size and style a lookup answers for; false when the index is taken from the ASCII table.
    void NormalizeSizeAndStyle(int32_t& size, int32_t& style) const;
    const CharacterInfo* FindSorted(uint32_t index, int32_t size, int32_t style) const;
    CharacterInfo* FindSorted(uint32_t index, int32_t size, int32_t style);
    void InsertIntoLookup(const CharacterInfo& info);
    void ConvertLegacyGrid();

    int32_t m_AsciiStartOffset = 0;
    float m_Tracking = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Mirel::Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningMap m_KerningValues;
    float m_PixelScale = 0.1f;
    std::vector<char> m_FontData;
    int32_t m_FontSize = 0;
    float m_Ascent = 0.0f;
    uint32_t m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    int32_t m_FontRenderingMode = 0;

    std::vector<CharacterInfo> m_AsciiTable;
    std::vector<CharacterInfo> m_SortedGlyphs;
    GlyphTextureState m_GlyphTexture;
    FaceCache m_FaceCache;
};

// Called by NotifyTextureRebuilt: the scripting side tells the font's script object. Returns the
// previous handler.
using FontTextureRebuiltHandler = void (*)(Font& font);
FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler);

} // namespace TextRenderingPrivate

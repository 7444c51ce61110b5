/*
 * Loads a font's stored character records and answers lookups by character, size and style.
 * Transfer fills the fields, then InitializeAfterLoad finishes an old grid layout, drops unusable
 * records and builds the lookup; a dynamic font also gets its faces and a cleared texture.
 * m_CharacterRects is the full list, while m_AsciiTable and m_SortedGlyphs hold copies of its
 * records, so a change to the list has to reach them through AddCharacterInfo or
 * RebuildCharacterLookup. The glyph queries first normalize size and style, then turn the
 * character into an index, then search one of the two copies.
 */
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Text/Font.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace TextRenderingPrivate
{
namespace
{
// Covers indices 0 to 255, counted after the start offset is subtracted, at the font's own size
// and style 0. Other keys live in the sorted list.
constexpr uint32_t kAsciiTableSize = 256;
constexpr uint32_t kStoredMetaFlag = 1;
// More cells than any grid texture holds; a stored grid beyond it is refused.
constexpr int64_t kMaxGridCells = 65536;

const char* const kOverridesOnStaticFont = "Font size and style overrides are only supported for dynamic fonts.";

void LogError(const char* message, InstanceID id = 0)
{
    LogMessage(message, 0, "", 0, kLogError, id, 0, 0);
}

void LogWarning(const char* message, InstanceID id = 0)
{
    LogMessage(message, 0, "", 0, kLogScriptingWarning, id, 0, 0);
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

bool IsFiniteRect(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool InUnitRange(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

// A record that came from a file can only be used when its numbers are finite and its texture
// rectangle lies inside the texture.
bool IsUsableRecord(const CharacterInfo& info)
{
    if (!IsFiniteRect(info.uv) || !IsFiniteRect(info.vert) || !std::isfinite(info.advance))
        return false;
    // Both ends of the rectangle are tested, so x 0.9 with width 0.2 is refused because it ends at
    // 1.1, while a negative width passes if both ends stay within 0 to 1.
    return InUnitRange(info.uv.x) && InUnitRange(info.uv.y) && InUnitRange(info.uv.x + info.uv.width) &&
           InUnitRange(info.uv.y + info.uv.height);
}

// The order of m_SortedGlyphs: index, then size, then style. The search and the insertion both
// rely on it, so they must keep sharing this function.
bool KeyLess(const CharacterInfo& a, uint32_t index, int32_t size, int32_t style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

// The stored float size held as an integer: truncated toward zero, a value no integer holds as 0.
int32_t StoredSizeToInt(float size)
{
    // 2147483520 is the largest float below 2^31; converting a float outside the integer's range
    // is undefined, so such values are caught before the cast. A stored 12.9 gives 12.
    if (!std::isfinite(size) || size >= 2147483520.0f || size <= -2147483520.0f)
        return 0;
    return int32_t(size);
}
} // namespace

template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    StoredRectf storedUv{&uv};
    transfer.Transfer(storedUv, "uv");
    StoredRectf storedVert{&vert};
    transfer.Transfer(storedVert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Older records take their advance from the width of vert, replacing whatever was read above.
    // This has to follow the transfer of vert. Size, style and the last used frame are not stored.
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
    }
}

MIREL_INSTANTIATE_TRANSFERS(CharacterInfo)

Font::Font(MemoryLabel label) : NamedObject(label), m_AsciiTable(kAsciiTableSize)
{
}

Font::~Font()
{
    // The faces point into m_FontData, which the members release after them.
    m_FaceCache.Clear();
}

void Font::InitializeClass()
{
    InitializeFreeType();
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    // The text meshes and every font's faces go before the library, which frees whatever faces it
    // still holds: a font destroyed later must not release them again.
    DestroyTextGeneratorCache();
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::kClassID, fonts, false);
    for (Object* font : fonts)
        static_cast<Font*>(font)->m_FaceCache.Clear();
    CleanupFreeType();
}

// Touches these four fields only; the others keep their values.
void Font::ResetToDefaults()
{
    m_Tracking = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    TRANSFER(m_AsciiStartOffset);
    TRANSFER(m_Tracking);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_CharacterSpacing);
    TRANSFER(m_CharacterPadding);
    TRANSFER(m_ConvertCase);
    TRANSFER(m_DefaultMaterial);
    // A dynamic font's records exist only at run time: stored ones are read and dropped, and an
    // empty list is written.
    if (IsDynamic())
    {
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
    {
        TRANSFER(m_CharacterRects);
    }
    TRANSFER_WITH_FLAGS(m_Texture, kStoredMetaFlag);
    // Kept as a map: the generator's lookups need the pairs sorted, whatever order the file has.
    TRANSFER_WITH_FLAGS(m_KerningValues, kStoredMetaFlag);
    TRANSFER_WITH_FLAGS(m_PixelScale, kStoredMetaFlag);
    // Older layouts, which only the converting read meets. A grid's scale replaces the stored one.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Version 1 stored the line spacing without the base of one line: 0.1 there becomes 1.1
        // here.
        if (transfer.IsVersion(1))
            m_LineSpacing += 1.0f;
        if (transfer.IsVersionAtMost(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t columns = 0;
                int32_t rows = 0;
                std::vector<std::pair<int32_t, float>> perCharacterKerning;
                transfer.Transfer(columns, "m_FontCountX");
                transfer.Transfer(rows, "m_FontCountY");
                transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
                // The product is formed in 64 bits, so huge stored counts cannot overflow before
                // the comparison. Passing this test also makes the 32-bit product and the
                // divisions by columns and rows below valid.
                if (columns <= 0 || rows <= 0 || int64_t(columns) * rows > kMaxGridCells)
                {
                    LogError("Font grid has no cells or more than a texture holds; it is ignored.", GetInstanceID());
                }
                else
                {
                    // A negative scale marks an unfinished grid and carries its column count, 16
                    // columns giving -16. The texture's width is needed to finish, so
                    // InitializeAfterLoad leaves that to ConvertLegacyGrid.
                    m_PixelScale = -float(columns);
                    const int32_t cells = columns * rows;
                    m_CharacterRects.reserve(m_CharacterRects.size() + size_t(cells));
                    for (int32_t i = 0; i < cells; ++i)
                    {
                        CharacterInfo info;
                        info.index = uint32_t(i);
                        const float c = float(columns);
                        const float r = float(rows);
                        // Cells are numbered from the top left, while y is measured from the
                        // bottom. In a 16 by 16 grid cell 17 is column 1 of row 1: x is 0.0625 and
                        // y is 1 - 0.0625 - 0.0625 = 0.875.
                        info.uv = Rectf(float(i % columns) / c, 1.0f - float(i / columns) / r - 1.0f / r, 1.0f / c,
                                        1.0f / r);
                        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
                        info.advance = 1.0f;
                        for (const auto& kerning : perCharacterKerning)
                        {
                            // The stored key is a character code, so the start offset, read
                            // earlier, is taken off to get the cell: 65 with offset 32 sets cell
                            // 33. The subtraction is done in 64 bits to avoid overflow, and the
                            // last of several equal keys wins.
                            if (int64_t(kerning.first) - m_AsciiStartOffset == i)
                                info.advance = kerning.second;
                        }
                        m_CharacterRects.push_back(info);
                    }
                }
            }
        }
    }
    transfer.Align();
    TRANSFER_WITH_FLAGS(m_FontData, kStoredMetaFlag);
    transfer.Align();
    // The size is a float in the file and an integer in memory, so it passes through a local and
    // is copied back only when reading.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kStoredMetaFlag);
    if constexpr (TransferFunction::IsReading())
        m_FontSize = StoredSizeToInt(fontSize);
    TRANSFER_WITH_FLAGS(m_Ascent, kStoredMetaFlag);
    TRANSFER_WITH_FLAGS(m_DefaultStyle, kStoredMetaFlag);
    TRANSFER_WITH_FLAGS(m_FontNames, kStoredMetaFlag);
    TRANSFER_WITH_FLAGS(m_FallbackFonts, kStoredMetaFlag);
    transfer.Align();
    TRANSFER(m_FontRenderingMode);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TextRenderingPrivate::Font)

void Font::ConvertLegacyGrid()
{
    // Turns cell units into pixels. With 16 columns and a texture 256 wide, s is 16 / 256 =
    // 0.0625, so a cell becomes 16 wide, an advance of 1 becomes 16 and a line spacing of 1.1
    // becomes 17.6. Without a texture, or with one of no width, s stays 1 and the numbers keep
    // their values.
    float s = 1.0f;
    Object* texture = DereferenceInstanceID(GetTextureInstanceId());
    if (texture != nullptr && dynamic_cast<Texture*>(texture) != nullptr)
    {
        const int32_t width = static_cast<Texture*>(texture)->GetWidth();
        if (width > 0)
            s = -m_PixelScale / float(width);
    }
    // The new scale is positive, which clears the marker and keeps the conversion from running
    // twice on the same data.
    m_PixelScale = s;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0.0f, 0.0f, 1.0f / s, -1.0f / s);
        info.advance = info.advance / s;
    }
    m_LineSpacing = m_LineSpacing / s;
}

void Font::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if (m_PixelScale < 0.0f)
        ConvertLegacyGrid();

    // Stored records are outside input: one whose numbers cannot place a glyph is never used.
    const size_t before = m_CharacterRects.size();
    // Comes after the grid conversion, so that converted numbers are checked too, and before the
    // lookup is built, so that refused records never get into it.
    m_CharacterRects.erase(std::remove_if(m_CharacterRects.begin(), m_CharacterRects.end(),
                                          [](const CharacterInfo& info) { return !IsUsableRecord(info); }),
                           m_CharacterRects.end());
    if (m_CharacterRects.size() != before)
        LogWarning("Font has character records whose rectangles are not finite or outside the texture; they are "
                   "ignored.",
                   GetInstanceID());
    RebuildCharacterLookup();

    if (IsDynamic())
    {
        // A dynamic font needs at least one name, so a default is added before the faces are
        // loaded.
        if (m_FontNames.empty())
        {
            LogError("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        LoadEmbeddedFaces(*this);
        ResetGlyphTexture(*this);
        // Mode 0 both notifies and refreshes all text below; a mode with bit 0 set only notifies,
        // and another mode, such as 2, only refreshes. Static fonts never notify here.
        if (awakeMode == 0 || (awakeMode & 1) != 0)
            NotifyTextureRebuilt();
    }
    if ((awakeMode & 1) == 0)
        RefreshAllText();
}

void Font::NormalizeSizeAndStyle(int32_t& size, int32_t& style) const
{
    // Size 0 stands for the font's own size, so both spellings must end in the same key: with a
    // font size of 16, a request for 16 becomes 0 and can use the direct table.
    if (size == m_FontSize)
        size = 0;
    if (size > kMaxFontSize)
        size = kMaxFontSize;
    // A static font has records for its own size and style alone, so an override is reported and
    // the lookup goes on with the plain glyph.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        LogError(kOverridesOnStaticFont, GetInstanceID());
        size = 0;
        style = 0;
    }
}

// Mode 1 maps a to z to capitals and mode 2 maps A to Z to small letters; other modes leave the
// character as it is. With mode 1 and offset 32, 97 becomes 65 and then index 33.
uint32_t Font::CharacterToIndex(uint32_t character) const
{
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        int32_t c = int8_t(uint8_t(character & 0xFF));
        if (m_ConvertCase == 2 && c >= 0x41 && c <= 0x5A)
            c += 32;
        else if (m_ConvertCase == 1 && c >= 0x61 && c <= 0x7A)
            c -= 32;
        // In unsigned arithmetic, as below: a stored offset far from the character wraps instead of
        // overflowing.
        return uint32_t(c) - uint32_t(m_AsciiStartOffset);
    }
    // A character below the offset wraps to a huge index, 10 - 32 giving 4294967274, which falls
    // outside the direct table instead of reading before its start.
    return character - uint32_t(m_AsciiStartOffset);
}

const CharacterInfo* Font::FindSorted(uint32_t index, int32_t size, int32_t style) const
{
    // The 0 is a dummy value that the comparison ignores; the key comes from the captured
    // arguments. The result points into the list, so it must not be kept across an insertion or a
    // rebuild.
    const auto it = std::lower_bound(m_SortedGlyphs.begin(), m_SortedGlyphs.end(), 0,
                                     [&](const CharacterInfo& a, int) { return KeyLess(a, index, size, style); });
    if (it == m_SortedGlyphs.end() || it->index != index || it->size != size || it->style != style)
        return nullptr;
    return &*it;
}

CharacterInfo* Font::FindSorted(uint32_t index, int32_t size, int32_t style)
{
    return const_cast<CharacterInfo*>(static_cast<const Font*>(this)->FindSorted(index, size, style));
}

void Font::GetGlyphGeometry(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv,
                            bool& flipped) const
{
    NormalizeSizeAndStyle(size, style);
    const uint32_t index = CharacterToIndex(character);
    const CharacterInfo* info = nullptr;
    // A table slot is used even when it holds no glyph and then yields its default values; only
    // the sorted search can give null. The outputs are written on both paths.
    if (index < kAsciiTableSize && size == 0 && style == 0)
        info = &m_AsciiTable[index];
    else
        info = FindSorted(index, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

bool Font::TouchGlyph(uint32_t character, int32_t size, int32_t style)
{
    NormalizeSizeAndStyle(size, style);
    const uint32_t index = CharacterToIndex(character);
    // A zero advance marks an empty slot. The search below then fails as well, since
    // InsertIntoLookup never puts such a key in the sorted list.
    if (index < kAsciiTableSize && size == 0 && style == 0 && m_AsciiTable[index].advance != 0.0f)
    {
        // Stamps the lookup's copy; the record in m_CharacterRects keeps its earlier frame.
        m_AsciiTable[index].lastUsedFrame = CurrentFrame();
        return true;
    }
    if (CharacterInfo* info = FindSorted(index, size, style))
    {
        info->lastUsedFrame = CurrentFrame();
        return true;
    }
    return false;
}

bool Font::HasCharacter(uint32_t character)
{
    // For a dynamic font this is an assumption, not a search: any code from 32 up counts as
    // present, before a glyph is rendered. A static font is searched, which also stamps the glyph
    // as used.
    if (IsDynamic())
        return character >= 32;
    return TouchGlyph(character, 0, 0);
}

float Font::GetGlyphAdvance(uint32_t character, int32_t size, int32_t style) const
{
    NormalizeSizeAndStyle(size, style);
    const uint32_t index = CharacterToIndex(character);
    // An empty slot has advance 0, so a missing glyph gives 0 on either path. Tracking is applied
    // here and not in the stored record.
    if (index < kAsciiTableSize && size == 0 && style == 0)
        return m_AsciiTable[index].advance * m_Tracking;
    const CharacterInfo* info = FindSorted(index, size, style);
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

float Font::GetKerning(uint32_t previous, uint32_t current) const
{
    // Pairs are keyed by 16-bit characters, without the start offset. Larger codes are turned away
    // because the cast would cut 0x10041 to 0x41 and find another character's pair.
    if (previous > 0xFFFF || current > 0xFFFF || m_KerningValues.empty())
        return 0.0f;
    const auto it = m_KerningValues.find(KerningPair(uint16_t(previous), uint16_t(current)));
    return it != m_KerningValues.end() ? it->second : 0.0f;
}

// The font's own texture comes first, then the main texture of its default material; 0 means
// neither was found.
InstanceID Font::GetTextureInstanceId() const
{
    if (Object* texture = DereferenceInstanceID(m_Texture.GetInstanceID()))
        return texture->GetInstanceID();
    Object* object = DereferenceInstanceID(m_DefaultMaterial.GetInstanceID());
    if (auto* material = dynamic_cast<Mirel::Material*>(object))
    {
        static const FastPropertyName kMainTex("_MainTex");
        Texture* texture = material->GetTexture(kMainTex.index);
        return texture != nullptr ? texture->GetInstanceID() : 0;
    }
    return 0;
}

// Duplicates are settled differently in the two places: in the table the last record replaces the
// earlier one, in the sorted list the first one stays.
void Font::InsertIntoLookup(const CharacterInfo& info)
{
    if (info.index < kAsciiTableSize && info.size == 0 && info.style == 0)
    {
        m_AsciiTable[info.index] = info;
        return;
    }
    const auto it = std::lower_bound(
        m_SortedGlyphs.begin(), m_SortedGlyphs.end(), 0,
        [&](const CharacterInfo& a, int) { return KeyLess(a, info.index, info.size, info.style); });
    if (it != m_SortedGlyphs.end() && it->index == info.index && it->size == info.size && it->style == info.style)
        return;
    m_SortedGlyphs.insert(it, info);
}

void Font::RebuildCharacterLookup()
{
    m_AsciiTable.assign(kAsciiTableSize, CharacterInfo());
    m_SortedGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // A record without an index takes its position in the list. The value is written back to
        // the record, so later rebuilds keep it.
        if (info.index == uint32_t(-1))
            info.index = uint32_t(i);
        InsertIntoLookup(info);
    }
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size,
                            int32_t style, float advance)
{
    CharacterInfo info;
    info.index = character - uint32_t(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    // Stored in the form NormalizeSizeAndStyle produces; a record kept under the font's literal
    // size would never be found. The index gets no case conversion here.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    InsertIntoLookup(info);
}

namespace
{
FontTextureRebuiltHandler s_TextureRebuiltHandler = nullptr;
}

FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler)
{
    // The previous handler is returned so that the caller can put it back; null turns the
    // notification off.
    const FontTextureRebuiltHandler previous = s_TextureRebuiltHandler;
    s_TextureRebuiltHandler = handler;
    return previous;
}

void Font::NotifyTextureRebuilt()
{
    if (s_TextureRebuiltHandler != nullptr)
        s_TextureRebuiltHandler(*this);
}

} // namespace TextRenderingPrivate

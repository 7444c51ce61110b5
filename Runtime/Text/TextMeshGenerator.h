#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

// The one layout engine of the text system: a UTF-16 string, a font and layout settings become four
// UIVertex records a character, one index list a material, caret and line records and the extents
// of the block. Layout runs y-down with the pen at the top of the line; only Populate flips y.
// A generator serves one request on the main thread and is thrown away.

namespace TextRenderingPrivate
{
class Font;
}

// One vertex of UI geometry; the canvas and the UI library use it unchanged.
struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0.0f, 0.0f};
    Vector2f uv1{0.0f, 0.0f};
    float tangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
};

// Where a character starts (y: the top of its line) and its advance.
struct UICharInfo
{
    Vector2f cursorPosition;
    float width = 0.0f;
};

struct UILineInfo
{
    int32_t startCharIndex = 0;
    // Truncated toward zero.
    int32_t height = 0;
    float top = 0.0f;
};

enum TextAnchor : int32_t
{
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
};

enum HorizontalOverflowMode : int32_t
{
    kHorizontalWrap = 0,
    kHorizontalOverflow = 1,
};

enum VerticalOverflowMode : int32_t
{
    kVerticalTruncate = 0,
    kVerticalOverflow = 1,
};

// Markup found in a text: where it stands, how many characters it covers and what it sets.
struct RichTextTag
{
    enum Kind : int32_t
    {
        kBold = 1,
        kItalic = 2,
        kColor = 4,
        kSize = 8,
        kMaterial = 16,
        kQuad = 32,
        kClosing = 0x8000,
    };
    int32_t start = 0;
    int32_t length = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf quad{0.0f, 0.0f, 1.0f, 1.0f};
    int32_t kind = 0;
};

// Scans the markup of a text; false (and an empty list) when it does not balance.
bool ParseRichTextTags(const char16_t* text, int32_t length, std::vector<RichTextTag>& tags);
// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of 22 names; false when the value is neither.
bool ParseTextColor(const char16_t* value, int32_t length, ColorRGBA32& color);

// The horizontal alignment of an anchor's column: 0 left, 1 centre, 2 right.
int32_t AlignmentOfAnchor(int32_t anchor);

class TextMeshGenerator
{
public:
    static constexpr int32_t kMaxMaterials = 8;
    static constexpr int32_t kMaxCharacters = 16382;

    struct Settings
    {
        ColorRGBA32 color{255, 255, 255, 255};
        // 0: the font's own size.
        int32_t fontSize = 0;
        // Wrap width (0 or less: no wrapping) and height limit.
        float wrapWidth = 0.0f;
        float heightLimit = 3.4028235e38f;
        bool richText = false;
        int32_t fontStyle = 0;
        float scaleFactor = 1.0f;
        float lineSpacing = 1.0f;
        float pixelScale = 1.0f;
        float sizeRatio = 1.0f;
        int32_t alignment = 0;
        int32_t tabSize = 4;
        bool pixelCorrect = true;
        bool keepOverflowingLines = false;
        bool alignToGlyphBounds = false;
    };

    // The vertex array belongs to the caller and is written in place from its start: four vertices
    // a character and four for the end of the text.
    TextMeshGenerator(std::u16string text, TextRenderingPrivate::Font& font, const Settings& settings,
                      std::vector<UIVertex>& vertices);

    // Scans the markup, caches the glyphs, sizes the arrays. True when one line fits the height.
    bool Prepare();
    // True when everything was laid out inside the limits.
    bool Layout();
    Rectf GetBounds() const;

    int32_t GetCharacterLimit() const { return m_Limit; }
    int32_t GetVertexCount() const { return m_Written; }
    int32_t GetCaretCount() const { return m_CaretCount; }
    const std::vector<Vector2f>& GetCarets() const { return m_Carets; }
    const std::vector<float>& GetAdvances() const { return m_Advances; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    const std::vector<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    float GetCurrentLineHeight() const { return m_LineHeight; }
    int32_t GetEffectiveSize() const { return m_EffectiveSize; }
    const std::vector<RichTextTag>& GetTags() const { return m_Tags; }

private:
    struct Format
    {
        int32_t style;
        ColorRGBA32 color;
        int32_t size;
        int32_t material;
        Rectf quad;
    };

    float R(float v) const;
    float LineHeightOfSize(float size) const;
    UIVertex* CharVertices(int32_t i) { return &m_Vertices[size_t(m_Start) + size_t(i) * 4]; }
    void WriteDegenerate(int32_t i);
    void MarkWritten(int32_t i);
    void CloseWhitespaceRun(int32_t i);
    bool ApplyTags(int32_t& i);
    bool Glyph(int32_t i);
    void Space(int32_t i);
    bool Tab(int32_t i);
    bool Wrap(int32_t i);
    bool LineEnd(int32_t i);
    void AlignLine(int32_t start, int32_t lastVisible, int32_t end);
    void ShiftY(int32_t from, int32_t to, float dy);
    void Cut(int32_t at);

    std::u16string m_Text;
    TextRenderingPrivate::Font& m_Font;
    Settings m_Settings;
    std::vector<UIVertex>& m_Vertices;

    std::vector<RichTextTag> m_Tags;
    size_t m_NextTag = 0;
    std::vector<uint16_t> m_Indices[kMaxMaterials];
    int32_t m_MaterialCount = 1;
    std::vector<Format> m_Formats;
    int32_t m_EffectiveSize = 0;

    float m_PenX = 0.0f;
    float m_PenY = 0.0f;
    int32_t m_Previous = -1;
    int32_t m_LineStart = 0;
    int32_t m_BreakMark = 0;
    float m_PenXAtMark = 0.0f;
    int32_t m_LastVisible = -1;
    bool m_InWhitespace = false;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WidestLine = 0.0f;
    float m_LineHeight = 0.0f;
    float m_DefaultLineHeight = 0.0f;
    float m_ExtraSpacing = 0.0f;
    float m_TabWidth = 0.0f;
    int32_t m_Limit = 0;
    bool m_Fits = true;

    std::vector<Vector2f> m_Carets;
    std::vector<float> m_Advances;
    std::vector<float> m_CharLineHeights;
    std::vector<UILineInfo> m_Lines;
    int32_t m_CaretCount = 0;
    size_t m_Start = 0;
    int32_t m_Written = 0;
};

// The native side of one script text generator: the last populate's results.
struct TextGeneratorRecord
{
    std::vector<UIVertex> vertices;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    bool success = false;
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    int32_t vertexCount = 0;
    int32_t fontSizeUsed = 0;
};

// The script generator's layout settings, field for field.
struct TextPopulateSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    int32_t verticalOverflow = kVerticalTruncate;
    int32_t horizontalOverflow = kHorizontalWrap;
    bool refitExtents = false;
    int32_t anchor = kUpperLeft;
    Vector2f extents;
    Vector2f pivot;
    bool keepOverflowingLines = false;
    bool alignToGlyphBounds = false;
};

// Lays the UTF-8 text out for a script generator; with no font only the success flag is cleared.
// trialSizes, when given, receives every size tried (for best fit).
void PopulateTextGenerator(TextGeneratorRecord& record, const std::string& text, TextRenderingPrivate::Font* font,
                           const TextPopulateSettings& settings, std::vector<int32_t>* trialSizes = nullptr);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD, code points past U+FFFF a surrogate pair.
std::u16string Utf8ToUtf16(const std::string& text);

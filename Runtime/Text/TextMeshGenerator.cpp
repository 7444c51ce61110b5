/*
 * Lays out a string as textured quads, with four vertices for each UTF-16 unit, plus the carets,
 * advances and line records that go with them. PopulateTextGenerator drives it: it decodes the
 * UTF-8, builds a generator for each trial size, calls Prepare and then Layout, and moves the
 * result into the box by anchor and pivot. Prepare parses the markup, requests the glyphs and
 * sizes the arrays that Layout writes by character index, so Layout relies on it having succeeded.
 * During layout y grows downwards and lines are aligned around x = 0; the final pass negates y. A
 * line's vertices get their final height and alignment when the line ends or wraps.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using TextRenderingPrivate::Font;

namespace
{
// The largest finite float stands for no limit, so the wrap and height comparisons need no special
// case for overflow modes.
constexpr float kUnlimited = 3.4028235e38f;

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The text has no terminator, so the length is tested before each read. The name must be lower
// case, because just the text side is folded: "RED" matches "red", while "redd" fails the final
// length test.
bool EqualsIgnoringCase(const char16_t* text, int32_t length, const char* name)
{
    int32_t i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (i >= length || Lower(text[i]) != char16_t(name[i]))
            return false;
    }
    return i == length;
}

// The position in this table is the tag number the parser branches on: 2 to 4 take a value, 5 is
// the quad, and 6 to 9 mean something just as quad attributes. Reordering it breaks those tests
// and the parallel kTagKinds.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int32_t kTagKinds[] = {RichTextTag::kBold, RichTextTag::kItalic, RichTextTag::kColor, RichTextTag::kSize,
                             RichTextTag::kMaterial, RichTextTag::kQuad, 0, 0, 0, 0};

// The table entry whose name stands at text[at] followed by an allowed character; -1 for none.
int32_t MatchTagName(const char16_t* text, int32_t length, int32_t at, bool opening, bool attribute)
{
    for (int32_t n = 0; n < 10; ++n)
    {
        const char* name = kTagNames[n];
        const int32_t len = int32_t(std::char_traits<char>::length(name));
        // A name needs one more character after it, so one that ends the text is not a match.
        if (at + len >= length)
            continue;
        bool same = true;
        for (int32_t k = 0; k < len && same; ++k)
            same = Lower(text[at + k]) == char16_t(name[k]);
        if (!same)
            continue;
        const char16_t next = text[at + len];
        // An attribute must be followed by '='. A tag name takes '>', '=' if it is opening, or a
        // space if it is the quad, so "<b>" is a tag while "<br>" stays plain text.
        if (attribute ? next == u'=' : (next == u'>' || (opening && next == u'=') || (n == 5 && next == u' ')))
            return n;
    }
    return -1;
}

// Drops one pair of matching quotes around a value of at least three characters.
void Unquote(const char16_t*& value, int32_t& length)
{
    // With the minimum of three, an empty pair of quotes is left as it is, and "red" in quotes
    // goes from five characters to three.
    if (length >= 3 && value[0] == value[length - 1] && (value[0] == u'\'' || value[0] == u'"'))
    {
        ++value;
        length -= 2;
    }
}

// Reads leading decimal digits and stops at the first other character, so "12px" gives 12, and
// "-5" or an empty value gives 0. The sum is held in 64 bits and capped at each step, so long
// digit strings saturate at 2147483647 instead of overflowing.
int32_t ParseInt(const char16_t* value, int32_t length)
{
    int64_t v = 0;
    for (int32_t i = 0; i < length && value[i] >= u'0' && value[i] <= u'9'; ++i)
        v = std::min<int64_t>(v * 10 + (value[i] - u'0'), 0x7FFFFFFF);
    return int32_t(v);
}

float ParseFloat(const char16_t* value, int32_t length)
{
    // strtof needs terminated 8-bit text, so up to 63 characters are copied. A character outside
    // ASCII becomes '?', which ends the number there.
    char buffer[64];
    int32_t n = 0;
    for (; n < length && n < 63; ++n)
        buffer[n] = value[n] < 128 ? char(value[n]) : '?';
    buffer[n] = '\0';
    const float v = std::strtof(buffer, nullptr);
    // Infinity and NaN can be spelled out in markup; they become 0 so they can't spread into
    // vertex positions.
    return std::isfinite(v) ? v : 0.0f;
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};
// The names must be lower case for EqualsIgnoringCase. Alpha is not stored; ParseTextColor sets it
// to 255.
const NamedColor kColorNames[] = {
    {"red", 255, 0, 0},        {"cyan", 0, 255, 255},      {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128}, {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},  {"white", 255, 255, 255},   {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},        {"orange", 255, 165, 0},    {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},      {"olive", 128, 128, 0},     {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},     {"magenta", 255, 0, 255},
};

// A value of '=' up to the next end character; returns where parsing stopped.
int32_t ReadValue(const char16_t* text, int32_t length, int32_t at, bool stopAtSpace, const char16_t*& value,
                  int32_t& valueLength)
{
    int32_t end = at;
    while (end < length && text[end] != u'>' && !(stopAtSpace && text[end] == u' '))
        ++end;
    value = text + at;
    valueLength = end - at;
    Unquote(value, valueLength);
    // The end found before unquoting is returned, so the caller resumes on the '>' or space, or at
    // the text's length if neither came.
    return end;
}
} // namespace

// Accepts '#' with 3, 4, 6 or 8 hex digits, or a name from the table. On failure the colour
// argument is left untouched, so callers choose their own fallback.
bool ParseTextColor(const char16_t* value, int32_t length, ColorRGBA32& color)
{
    if (length >= 1 && value[0] == u'#' && length <= 9)
    {
        const int32_t digits = length - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return false;
        int v[8];
        for (int32_t i = 0; i < digits; ++i)
        {
            v[i] = HexDigit(value[1 + i]);
            if (v[i] < 0)
                return false;
        }
        // Alpha starts at 255 and stays so for the forms with 3 or 6 digits.
        uint8_t c[4] = {0, 0, 0, 255};
        const bool shortForm = digits <= 4;
        // A short digit is doubled by multiplying by 17: 'a' is 10, giving 170, the same as "aa".
        // The long form joins two digits, so "80" gives 8 * 16 + 0 = 128.
        for (int32_t k = 0; k < (shortForm ? digits : digits / 2); ++k)
            c[k] = shortForm ? uint8_t(v[k] * 17) : uint8_t(v[2 * k] * 16 + v[2 * k + 1]);
        color = ColorRGBA32(c[0], c[1], c[2], c[3]);
        return true;
    }
    for (const NamedColor& named : kColorNames)
    {
        if (EqualsIgnoringCase(value, length, named.name))
        {
            color = ColorRGBA32(named.r, named.g, named.b, 255);
            return true;
        }
    }
    return false;
}

// Works in two passes: the first collects the tags in text order, the second checks their nesting.
// Unbalanced markup empties the list and returns false, and the generator then lays out the
// brackets as ordinary characters.
bool ParseRichTextTags(const char16_t* text, int32_t length, std::vector<RichTextTag>& tags)
{
    tags.clear();
    for (int32_t p = 0; p < length;)
    {
        if (text[p] != u'<' || p + 1 >= length)
        {
            ++p;
            continue;
        }
        const bool closing = text[p + 1] == u'/';
        const int32_t nameAt = p + 1 + (closing ? 1 : 0);
        const int32_t n = MatchTagName(text, length, nameAt, !closing, false);
        // An unknown name is not an error: the '<' stays text and the scan goes on from the next
        // character.
        if (n < 0)
        {
            ++p;
            continue;
        }
        RichTextTag tag;
        tag.start = p;
        tag.kind = kTagKinds[n];
        int32_t at = nameAt + int32_t(std::char_traits<char>::length(kTagNames[n]));
        if (closing)
        {
            tag.kind |= RichTextTag::kClosing;
            while (at < length && text[at] != u'>')
                ++at;
        }
        else if (n == 5)
        {
            // Attributes may come in any order; characters that begin none are stepped over one at
            // a time.
            while (at < length && text[at] != u'>')
            {
                const int32_t attribute = MatchTagName(text, length, at, true, true);
                if (attribute < 0)
                {
                    ++at;
                    continue;
                }
                const char16_t* value = nullptr;
                int32_t valueLength = 0;
                at = ReadValue(text, length,
                               at + int32_t(std::char_traits<char>::length(kTagNames[attribute])) + 1, true, value,
                               valueLength);
                // The cases are positions in kTagNames. Names that are no quad attribute, such as
                // "b=", have their value read past and dropped.
                switch (attribute)
                {
                case 2:
                    if (!ParseTextColor(value, valueLength, tag.color))
                        tag.color = ColorRGBA32(255, 255, 255, 255);
                    // The attribute's flag is added to the quad's own, so the generator applies a
                    // quad's colour, size or material just as it would for a separate tag.
                    tag.kind |= RichTextTag::kColor;
                    break;
                case 3:
                    tag.size = ParseInt(value, valueLength);
                    tag.kind |= RichTextTag::kSize;
                    break;
                case 4:
                    tag.material = ParseInt(value, valueLength);
                    tag.kind |= RichTextTag::kMaterial;
                    break;
                case 6: tag.quad.x = ParseFloat(value, valueLength); break;
                case 7: tag.quad.y = ParseFloat(value, valueLength); break;
                case 8: tag.quad.width = ParseFloat(value, valueLength); break;
                case 9: tag.quad.height = ParseFloat(value, valueLength); break;
                default: break;
                }
            }
        }
        else if (n >= 2 && n <= 4)
        {
            const char16_t* value = nullptr;
            int32_t valueLength = 0;
            // With no '=' the value is empty: "<size>" yields 0, which Prepare takes as the base
            // size, and "<color>" falls back to white.
            at = ReadValue(text, length, text[at] == u'=' ? at + 1 : at, false, value, valueLength);
            if (n == 2 && !ParseTextColor(value, valueLength, tag.color))
                tag.color = ColorRGBA32(255, 255, 255, 255);
            else if (n == 3)
                tag.size = ParseInt(value, valueLength);
            else if (n == 4)
                tag.material = ParseInt(value, valueLength);
        }
        else
        {
            // An attribute name used as a tag becomes a closing entry that no opening tag matches,
            // so the nesting check rejects the whole markup.
            if (n >= 6)
                tag.kind = RichTextTag::kClosing;
            while (at < length && text[at] != u'>')
                ++at;
        }
        // A tag with no '>' runs to the end of the text, and the clamp keeps its length inside it.
        const int32_t end = std::min(at + 1, length);
        tag.length = end - p;
        tags.push_back(tag);
        // A quad closes itself: a zero-length closing entry follows at the same start, so its
        // format is popped before the next character. A written "</quad>" therefore finds no open
        // quad and unbalances the markup.
        if (n == 5 && !closing)
        {
            RichTextTag close = tag;
            close.kind |= RichTextTag::kClosing;
            close.length = 0;
            tags.push_back(close);
        }
        p = end;
    }

    // Tags must close in reverse order. In "<b><i>x</b></i>" the stack holds bold then italic when
    // "</b>" arrives, the top doesn't match, and the list is cleared.
    std::vector<int32_t> stack;
    for (const RichTextTag& tag : tags)
    {
        if ((tag.kind & RichTextTag::kClosing) == 0)
        {
            stack.push_back(tag.kind);
            continue;
        }
        if (stack.empty() || stack.back() != (tag.kind & ~RichTextTag::kClosing))
        {
            tags.clear();
            return false;
        }
        stack.pop_back();
    }
    if (!stack.empty())
    {
        tags.clear();
        return false;
    }
    return true;
}

// Anchors count along rows of three, so the column is the alignment: 7 is the middle of the last
// row and gives 1. Values outside 0 to 8 align left.
int32_t AlignmentOfAnchor(int32_t anchor)
{
    if (anchor == 1 || anchor == 4 || anchor == 7)
        return 1;
    if (anchor == 2 || anchor == 5 || anchor == 8)
        return 2;
    return 0;
}

TextMeshGenerator::TextMeshGenerator(std::u16string text, Font& font, const Settings& settings,
                                     std::vector<UIVertex>& vertices)
    : m_Text(std::move(text)), m_Font(font), m_Settings(settings), m_Vertices(vertices)
{
    const int32_t base = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    // Rounds to the nearest whole size: a base of 15 with a ratio of 0.5 gives 7.5 and so 8. A
    // font size of 0 in the settings means the font's own.
    m_EffectiveSize = int32_t(std::floor(float(base) * settings.sizeRatio + 0.5f));
}

// Snaps to the nearest step of 1 / pixelScale when pixel correction is on: at scale 2, 1.3 becomes
// floor(2.6 + 0.5) / 2 = 1.5.
float TextMeshGenerator::R(float v) const
{
    if (!m_Settings.pixelCorrect)
        return v;
    const float s = m_Settings.pixelScale;
    return std::floor(v * s + 0.5f) / s;
}

// Scales the font's line spacing by size, with the size capped at 500. For a font of size 16 and
// spacing 18, size 32 gives 36. A size below one whole unit, or a font of size 0, gives the plain
// spacing and avoids a division by zero.
float TextMeshGenerator::LineHeightOfSize(float size) const
{
    const int32_t fontSize = m_Font.GetFontSize();
    const int32_t whole = int32_t(size);
    if (fontSize == 0 || whole == 0)
        return m_Font.GetLineSpacing();
    return std::min(size, 500.0f) * m_Font.GetLineSpacing() / float(fontSize);
}

// Sets up all that Layout reads, and returns false when even one line of default height is too
// tall for the limit.
bool TextMeshGenerator::Prepare()
{
    const int32_t length = int32_t(m_Text.size());
    if (m_Settings.richText)
        ParseRichTextTags(m_Text.data(), length, m_Tags);
    for (RichTextTag& tag : m_Tags)
    {
        if (tag.kind & RichTextTag::kClosing)
            continue;
        // m_EffectiveSize already includes the size ratio, so just a size written in the markup is
        // multiplied by it here. That makes tagged text shrink along with the rest during best
        // fit.
        if (tag.kind & RichTextTag::kSize)
            tag.size = tag.size != 0 ? int32_t(float(tag.size) * m_Settings.scaleFactor * m_Settings.sizeRatio)
                                     : int32_t(float(m_EffectiveSize) * m_Settings.scaleFactor);
        // The material number later indexes m_Indices, so one out of range is reported and
        // replaced by 0 before it can be used.
        if (tag.kind & (RichTextTag::kMaterial | RichTextTag::kQuad))
        {
            if (tag.material < 0 || tag.material >= kMaxMaterials)
            {
                char message[64];
                std::snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.", kMaxMaterials);
                LogMessage(message, 0, "", 0, kLogScriptingWarning, m_Font.GetInstanceID(), 0, 0);
                tag.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, tag.material + 1);
        }
    }

    // The glyphs of the text, sized and styled as its markup says, cached before the layout.
    {
        // Walks the tags as ApplyTags will later, but keeps just size and style, which pick the
        // glyph. Each run records the format in force from its tag onwards. The bottom entry is
        // not popped.
        std::vector<Format> stack{Format{m_Settings.fontStyle, m_Settings.color, m_EffectiveSize, 0, Rectf()}};
        std::vector<TextRenderingPrivate::GlyphRunFormat> runs;
        runs.reserve(m_Tags.size());
        for (const RichTextTag& tag : m_Tags)
        {
            if (tag.kind & RichTextTag::kClosing)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                Format top = stack.back();
                top.style |= tag.kind & (RichTextTag::kBold | RichTextTag::kItalic);
                if (tag.kind & RichTextTag::kSize)
                    top.size = tag.size;
                stack.push_back(top);
            }
            runs.push_back({tag.start, tag.length, stack.back().size, stack.back().style});
        }
        const ImmediateDestructionRefused refused;
        const uint16_t space = u' ';
        // The space is requested by itself at the base size and style, because its advance sets
        // the tab width below even when the text has no spaces.
        TextRenderingPrivate::RequestGlyphs(m_Font, &space, 1, m_EffectiveSize, m_Settings.fontStyle, {},
                                            m_Settings.pixelScale);
        TextRenderingPrivate::RequestGlyphs(m_Font, reinterpret_cast<const uint16_t*>(m_Text.data()), length,
                                            m_EffectiveSize, m_Settings.fontStyle, runs, m_Settings.pixelScale);
    }

    float spaceAdvance = m_Font.GetGlyphAdvance(u' ', m_EffectiveSize, m_Settings.fontStyle);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // Truncated to whole units; a product past the range of whole numbers (or NaN) is cut.
    const float tabWidth = float(m_Settings.tabSize) * spaceAdvance;
    // NaN is the one value not equal to itself, hence the first test. With a tab size of 4 and a
    // space of 4.6, the width is 18.4 and becomes 18.
    m_TabWidth = tabWidth == tabWidth ? std::trunc(std::clamp(tabWidth, -2.0e9f, 2.0e9f)) : 0.0f;

    if (m_EffectiveSize != 0 && m_Font.GetFontSize() != 0)
        m_DefaultLineHeight = float(std::min(m_EffectiveSize, 500)) * m_Font.GetLineSpacing() / float(m_Font.GetFontSize());
    else
        m_DefaultLineHeight = m_Font.GetLineSpacing();
    m_LineHeight = m_DefaultLineHeight;
    // Line spacing beyond 1 is kept apart from the line height: at 1.5 a line of 20 gets 10 extra.
    // It may be negative for spacing below 1.
    m_ExtraSpacing = m_DefaultLineHeight * (m_Settings.lineSpacing - 1.0f);
    m_PenX = 0.0f;
    m_PenY = 0.0f;

    // Room for the end of the text at least.
    if (m_Vertices.size() < 4)
        m_Vertices.resize(4);
    // Four vertices are held back for the end of the text, which is laid out as one more entry. A
    // buffer of 44 vertices thus has room for 10 characters.
    const int64_t room = (int64_t(m_Vertices.size()) - 4) / 4;
    m_Limit = int32_t(std::max<int64_t>(0, std::min<int64_t>(room, length)));
    // Indices are 16 bits wide, so the vertices, including the four at the end, must stay below
    // 65536: 16382 characters need 65532 and pass, 16383 need 65536 and are cut.
    if (int64_t(m_Limit) * 4 + 4 >= 65536)
    {
        LogMessage("String too long for TextMeshGenerator. Cutting off characters.", 0, "", 0, kLogError,
                   m_Font.GetInstanceID(), 0, 0);
        m_Limit = kMaxCharacters;
    }
    // One entry more than there are characters, because the caret after the last one is stored
    // too.
    m_Carets.assign(size_t(m_Limit) + 1, Vector2f());
    m_Advances.assign(size_t(m_Limit) + 1, 0.0f);
    m_CharLineHeights.assign(size_t(m_Limit) + 1, 0.0f);
    m_CaretCount = m_Limit + 1;
    m_Formats.reserve(m_Tags.size() + 1);
    m_Formats.assign(1, Format{m_Settings.fontStyle, m_Settings.color, m_EffectiveSize, 0, Rectf(0, 0, 1, 1)});
    for (int32_t m = 0; m < m_MaterialCount; ++m)
        m_Indices[m].reserve(size_t(m_Limit) * 6);
    m_Start = 0;
    m_Written = 0;
    m_Fits = R(m_DefaultLineHeight) <= m_Settings.heightLimit;
    return m_Fits;
}

void TextMeshGenerator::MarkWritten(int32_t i)
{
    // m_Written counts vertices, not characters, and just grows here: writing character 2 raises
    // it to 12. Later passes compare against it to skip slots not filled yet.
    m_Written = std::max(m_Written, (i + 1) * 4);
}

// Puts the four corners on the pen and adds no indices, so nothing is drawn. The slot is still
// filled, which keeps character i at vertices 4i to 4i + 3.
void TextMeshGenerator::WriteDegenerate(int32_t i)
{
    UIVertex* v = CharVertices(i);
    for (int k = 0; k < 4; ++k)
        v[k].position = Vector3f(m_PenX, m_PenY, 0.0f);
    MarkWritten(i);
}

// The first visible character after whitespace becomes the place where the line may break. The pen
// position there is stored because Wrap subtracts it from what it carries down.
void TextMeshGenerator::CloseWhitespaceRun(int32_t i)
{
    if (m_InWhitespace)
    {
        m_InWhitespace = false;
        m_BreakMark = i;
        m_PenXAtMark = m_PenX;
    }
}

// Consumes the tags that start at or before i and moves i past their characters. Returns false
// when a quad had to wrap and the text was cut there.
bool TextMeshGenerator::ApplyTags(int32_t& i)
{
    // The loop handles tags that touch: after "<b>" at 0 moves i to 3, an "<i>" starting at 3 is
    // taken in the same call.
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= i)
    {
        const RichTextTag& tag = m_Tags[m_NextTag++];
        if (tag.kind & RichTextTag::kClosing)
        {
            if (m_Formats.size() > 1)
                m_Formats.pop_back();
            continue;
        }
        Format top = m_Formats.back();
        // Styles add up, so bold inside italic has both, while colour, size, material and quad
        // replace the outer value until the tag closes.
        top.style |= tag.kind & (RichTextTag::kBold | RichTextTag::kItalic);
        if (tag.kind & RichTextTag::kColor)
            top.color = tag.color;
        if (tag.kind & RichTextTag::kSize)
            top.size = tag.size;
        if (tag.kind & RichTextTag::kMaterial)
            top.material = tag.material;
        if (tag.kind & RichTextTag::kQuad)
            top.quad = tag.quad;
        m_Formats.push_back(top);
        const int32_t end = std::min(tag.start + tag.length, m_Limit);
        // The tag's first character carries the image, and the rest of the tag is filled with
        // empty slots below.
        if ((tag.kind & RichTextTag::kQuad) && i < m_Limit)
        {
            m_Carets[size_t(i)] = Vector2f(m_PenX, m_PenY);
            float e = R(float(top.size));
            if (e == 0.0f)
                e = m_Font.GetFontSize() != 0 ? float(m_Font.GetFontSize()) : R(m_Font.GetAscent());
            // The share of the font size below the ascent, by which the quad hangs under the
            // baseline. With size 16, ascent 13 and a quad height of 20, it runs from 17 above the
            // pen to 3 below.
            const float f = R(float(m_Font.GetFontSize()) - m_Font.GetAscent());
            // The width follows the aspect of the texture rectangle: a height of 20 with a width
            // of 2 and height of 1 gives 40. A rectangle of zero height gives no width instead of
            // dividing by zero.
            const float l = top.quad.height != 0.0f ? R(e * top.quad.width / top.quad.height) : 0.0f;
            UIVertex* v = CharVertices(i);
            const float y0 = m_PenY + f - e;
            const float y1 = m_PenY + f;
            v[0].position = Vector3f(m_PenX, y0, 0.0f);
            v[1].position = Vector3f(m_PenX + l, y0, 0.0f);
            v[2].position = Vector3f(m_PenX + l, y1, 0.0f);
            v[3].position = Vector3f(m_PenX, y1, 0.0f);
            const Rectf& q = top.quad;
            v[0].uv0 = Vector2f(q.x, q.y + q.height);
            v[1].uv0 = Vector2f(q.x + q.width, q.y + q.height);
            v[2].uv0 = Vector2f(q.x + q.width, q.y);
            v[3].uv0 = Vector2f(q.x, q.y);
            for (int k = 0; k < 4; ++k)
                v[k].color = top.color;
            const uint16_t base = uint16_t(i * 4);
            std::vector<uint16_t>& indices = m_Indices[top.material];
            for (uint16_t o : {1, 2, 0, 2, 3, 0})
                indices.push_back(uint16_t(base + o));
            MarkWritten(i);
            const float k = LineHeightOfSize(e);
            m_LineHeight = std::max(m_LineHeight, k);
            m_CharLineHeights[size_t(i)] = k;
            m_Advances[size_t(i)] = l;
            CloseWhitespaceRun(i);
            // Wrap moves the vertices and caret of i and reads its line height, so these must be
            // written first. The pen advances afterwards, from wherever Wrap left it.
            if (m_Settings.wrapWidth > 0.0f && m_PenX + l > m_Settings.wrapWidth && !Wrap(i))
                return false;
            m_PenX += l;
            m_LineWidth += l;
            m_WordWidth += l;
            m_Previous = 0;
            ++i;
        }
        // Markup characters keep a caret and a vertex slot but have no advance or line height, so
        // they neither widen nor heighten the line.
        for (; i < end; ++i)
        {
            m_Carets[size_t(i)] = Vector2f(m_PenX, m_PenY);
            WriteDegenerate(i);
            m_CharLineHeights[size_t(i)] = 0.0f;
            m_Advances[size_t(i)] = 0.0f;
        }
    }
    // Glyph and Wrap read the height of i from here, so it is set on each call, after the tags,
    // from the format now in force.
    if (i <= m_Limit)
        m_CharLineHeights[size_t(i)] = LineHeightOfSize(float(m_Formats.back().size));
    return true;
}

bool TextMeshGenerator::Glyph(int32_t i)
{
    const Format& top = m_Formats.back();
    const uint32_t c = m_Text[size_t(i)];
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetGlyphGeometry(c, top.size, top.style, vert, uv, flipped);
    const float a = R(m_Font.GetGlyphAdvance(c, top.size, top.style));
    m_Advances[size_t(i)] = a;
    // A glyph with nothing to draw gets its advance as width and no height, so its corners still
    // mark the space it takes when lines are aligned to glyph bounds.
    if (vert.width == 0.0f)
        vert = Rectf(vert.x, vert.y, a, 0.0f);
    const float left = R(vert.x);
    const float right = R(vert.x + vert.width);
    const float top_ = R(-vert.y);
    const float s = m_Settings.pixelScale;
    // The same rounding as R, applied to the negated lower edge; the font's rectangles grow
    // upwards while layout grows downwards.
    const float bottom =
        m_Settings.pixelCorrect ? std::floor(0.5f - (vert.y + vert.height) * s) / s : -(vert.y + vert.height);

    // Kerning needs a left neighbour; LineEnd sets it to -1 so no pair spans two lines.
    if (!m_Font.GetKerningValues().empty() && m_Previous >= 0)
    {
        float kerning = m_Font.GetKerning(uint32_t(m_Previous), c);
        if (kerning != 0.0f)
        {
            if (m_EffectiveSize != 0 && m_Font.GetFontSize() != 0)
                kerning *= float(top.size / m_Font.GetFontSize());
            kerning = R(kerning);
            // The pen, line and word widths move together, because Wrap takes the word width as
            // the width of the new line.
            m_PenX += kerning;
            m_LineWidth += kerning;
            m_WordWidth += kerning;
        }
    }

    UIVertex* v = CharVertices(i);
    v[0].position = Vector3f(m_PenX + left, m_PenY + top_, 0.0f);
    v[1].position = Vector3f(m_PenX + right, m_PenY + top_, 0.0f);
    v[2].position = Vector3f(m_PenX + right, m_PenY + bottom, 0.0f);
    v[3].position = Vector3f(m_PenX + left, m_PenY + bottom, 0.0f);
    v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Swapping these two opposite corners makes the quad's top edge run along v in the texture
    // instead of u.
    if (flipped)
        std::swap(v[0].uv0, v[2].uv0);
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    const uint16_t base = uint16_t(i * 4);
    std::vector<uint16_t>& indices = m_Indices[top.material];
    for (uint16_t o : {1, 2, 0, 2, 3, 0})
        indices.push_back(uint16_t(base + o));
    MarkWritten(i);

    m_LineHeight = std::max(m_LineHeight, m_CharLineHeights[size_t(i)]);
    // This must come before Wrap: if this character begins a word, it becomes the break mark
    // itself. In "aa bb" the mark is set at 3, and an overflow at 4 carries both letters down.
    CloseWhitespaceRun(i);
    if (m_Settings.wrapWidth > 0.0f && m_PenX + a > m_Settings.wrapWidth && !Wrap(i))
        return false;
    m_PenX += a;
    m_LineWidth += a;
    m_WordWidth += a;
    m_Previous = int32_t(c);
    return true;
}

// A space doesn't wrap, so it may hang past the wrap width, and the next visible character
// triggers the break. Its slot has width but no height and no indices.
void TextMeshGenerator::Space(int32_t i)
{
    const float a = R(m_Font.GetGlyphAdvance(u' ', m_Formats.back().size, m_Formats.back().style));
    UIVertex* v = CharVertices(i);
    v[0].position = v[3].position = Vector3f(m_PenX, m_PenY, 0.0f);
    v[1].position = v[2].position = Vector3f(m_PenX + a, m_PenY, 0.0f);
    MarkWritten(i);
    m_Advances[size_t(i)] = a;
    if (!m_InWhitespace)
    {
        m_InWhitespace = true;
        // Remembers the character before the whitespace, so that a wrapped line is aligned without
        // its trailing spaces: for "ab  cd" this is 1.
        m_LastVisible = i - 1;
    }
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_PenX += a;
}

bool TextMeshGenerator::Tab(int32_t i)
{
    if (!m_InWhitespace)
    {
        m_InWhitespace = true;
        m_LastVisible = i;
    }
    // Without a positive tab width there are no stops, so the tab takes up no room.
    if (m_TabWidth <= 0.0f)
    {
        WriteDegenerate(i);
        m_WordWidth = 0.0f;
        return true;
    }
    // Goes to the next stop strictly beyond the pen: with a width of 18, a pen at 20 moves to 36
    // and one at 36 moves to 54. Stops are measured from the line start, so the line width equals
    // the pen.
    const float n = std::floor(m_PenX / m_TabWidth) + 1.0f;
    m_PenX = m_LineWidth = R(n * m_TabWidth);
    WriteDegenerate(i);
    m_WordWidth = 0.0f;
    if (m_Settings.wrapWidth > 0.0f && n * m_TabWidth > m_Settings.wrapWidth)
        return Wrap(i);
    return true;
}

// Moves just the vertices; the carets stay at the top of their line. It stops at the first slot
// not yet written.
void TextMeshGenerator::ShiftY(int32_t from, int32_t to, float dy)
{
    for (int32_t c = from; c <= to && c < m_Limit + 1; ++c)
    {
        if ((c + 1) * 4 > m_Written)
            break;
        UIVertex* v = CharVertices(c);
        for (int k = 0; k < 4; ++k)
            v[k].position.y += dy;
    }
}

// Puts the line's left edge, middle or right edge at x = 0; the box offset is added in
// PopulateTextGenerator. A line from 0 to 50 moves by -25 when centred and by -50 when
// right-aligned. Trailing characters up to the end move along, though they don't count in the
// width.
void TextMeshGenerator::AlignLine(int32_t start, int32_t lastVisible, int32_t end)
{
    if (lastVisible < start)
        return;
    float left, right;
    // Glyph bounds measure from the drawn corners, and the other way from pen positions, which
    // include the blank space at a glyph's sides.
    if (m_Settings.alignToGlyphBounds)
    {
        left = CharVertices(start)[0].position.x;
        right = CharVertices(lastVisible)[1].position.x;
    }
    else
    {
        left = m_Carets[size_t(start)].x;
        right = m_Carets[size_t(lastVisible)].x + m_Advances[size_t(lastVisible)];
    }
    float offset = -R(left);
    if (m_Settings.alignment == 1)
        offset = -R((left + right) * 0.5f);
    else if (m_Settings.alignment == 2)
        offset = -R(right);
    for (int32_t c = start; c <= end; ++c)
    {
        if ((c + 1) * 4 <= m_Written)
        {
            UIVertex* v = CharVertices(c);
            for (int k = 0; k < 4; ++k)
                v[k].position.x += offset;
        }
        m_Carets[size_t(c)].x += offset;
    }
}

void TextMeshGenerator::Cut(int32_t at)
{
    m_Written = std::min(m_Written, at * 4);
    m_CaretCount = std::min(m_CaretCount, at);
    // Indices are added in character order and each group of six ends with the quad's lowest
    // index, so the last value tells which character the group belongs to. Changing that 1, 2, 0,
    // 2, 3, 0 order would break this test.
    for (std::vector<uint16_t>& indices : m_Indices)
    {
        while (!indices.empty() && indices.back() >= at * 4)
            indices.resize(indices.size() - 6);
    }
}

// Ends the line before the break mark and carries the characters from there to i onto a new line.
// Returns false when that line is too low for the limit and the text was cut.
bool TextMeshGenerator::Wrap(int32_t i)
{
    // The mark still at the line start means there was no whitespace to break at. The word is then
    // split before i, and the layout counts as not fitting, which makes best fit try a smaller
    // size.
    if (m_BreakMark == m_LineStart)
    {
        m_BreakMark = i;
        m_WordWidth = 0.0f;
        m_PenXAtMark = m_PenX;
        m_LastVisible = i - 1;
        m_Fits = false;
    }
    // Measured afresh from the characters that stay, because m_LineHeight may include a taller one
    // that is being carried down.
    float h = 0.0f;
    for (int32_t c = m_LineStart; c < m_BreakMark; ++c)
        h = std::max(h, m_CharLineHeights[size_t(c)]);
    float next = m_DefaultLineHeight;
    for (int32_t c = m_BreakMark; c <= i; ++c)
        next = std::max(next, m_CharLineHeights[size_t(c)]);
    const float lineSpacing = m_Font.GetLineSpacing();
    // Glyphs were placed with their baseline on the pen, so they are pushed down by the ascent
    // scaled to this line. A height of 36 with a spacing of 18 and an ascent of 13 gives 26.
    const float d = lineSpacing != 0.0f ? R(h / lineSpacing * m_Font.GetAscent()) : 0.0f;
    ShiftY(m_LineStart, m_BreakMark - 1, d);
    m_Lines.push_back(UILineInfo{m_LineStart, int32_t(h), m_PenY});
    AlignLine(m_LineStart, m_LastVisible, m_BreakMark - 1);
    m_WidestLine = std::max(m_WidestLine, m_PenXAtMark);
    const float step = R(h) + R(m_ExtraSpacing);
    m_PenY += step;
    // The new line must fit whole. When overflowing lines are kept, the misfit is just noted and
    // layout goes on.
    if (m_Settings.heightLimit < m_PenY + R(next))
    {
        m_Fits = false;
        if (!m_Settings.keepOverflowingLines)
        {
            Cut(m_BreakMark);
            return false;
        }
    }
    // The carried characters were placed on the old line: with the mark at 80, one at x = 95 goes
    // to 15 and moves down by one step.
    for (int32_t c = m_BreakMark; c <= i; ++c)
    {
        if ((c + 1) * 4 <= m_Written)
        {
            UIVertex* v = CharVertices(c);
            for (int k = 0; k < 4; ++k)
            {
                v[k].position.x -= m_PenXAtMark;
                v[k].position.y += step;
            }
        }
        m_Carets[size_t(c)].x -= m_PenXAtMark;
        m_Carets[size_t(c)].y += step;
    }
    m_PenX -= m_PenXAtMark;
    // The word width covers the characters between the mark and i; the caller adds the advance of
    // i once this returns.
    m_LineWidth = m_WordWidth;
    // Setting the mark to the line start states that the new line has no place to break yet, which
    // is the case tested at the top.
    m_LineStart = m_LastVisible = m_BreakMark;
    m_PenXAtMark = 0.0f;
    m_LineHeight = next;
    return true;
}

// Closes a line at a newline or at the end of the text, whose own slot is left empty. It checks
// that the line just ended fits, where Wrap checks the one about to start.
bool TextMeshGenerator::LineEnd(int32_t i)
{
    WriteDegenerate(i);
    m_Advances[size_t(i)] = 0.0f;
    if (!m_InWhitespace)
        m_LastVisible = i - 1;
    AlignLine(m_LineStart, i - 1, i);
    const float lineSpacing = m_Font.GetLineSpacing();
    const float d = lineSpacing != 0.0f ? R(m_LineHeight / lineSpacing * m_Font.GetAscent()) : 0.0f;
    ShiftY(m_LineStart, i, d);
    m_Lines.push_back(UILineInfo{m_LineStart, int32_t(m_LineHeight), m_PenY});
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    if (m_Settings.heightLimit < m_PenY + R(m_LineHeight) && !m_Settings.keepOverflowingLines)
    {
        Cut(m_LineStart);
        return false;
    }
    m_PenY += R(m_LineHeight) + R(m_ExtraSpacing);
    m_LineHeight = m_DefaultLineHeight;
    m_PenX = m_LineWidth = 0.0f;
    m_InWhitespace = false;
    // The next line begins after the newline itself, with its break mark at the start, as after a
    // wrap.
    m_LineStart = m_BreakMark = m_LastVisible = i + 1;
    m_Previous = -1;
    return true;
}

bool TextMeshGenerator::Layout()
{
    // The index runs one past the last character, so the end of the text closes the last line and
    // gets its caret. ApplyTags may also move it past markup.
    for (int32_t i = 0; i <= m_Limit; ++i)
    {
        if (!ApplyTags(i))
            return false;
        if (i > m_Limit)
            break;
        m_Carets[size_t(i)] = Vector2f(m_PenX, m_PenY);
        bool ok = true;
        bool lineEnd = false;
        if (i < m_Limit)
        {
            const char16_t c = m_Text[size_t(i)];
            if (c == u'\t')
                ok = Tab(i);
            else if (c == u' ')
                Space(i);
            else if (c == u'\n')
                lineEnd = true;
            else
                ok = Glyph(i);
            if (!ok)
                return false;
        }
        else
        {
            lineEnd = true;
        }
        if (lineEnd && !LineEnd(i))
        {
            m_Fits = m_Fits && i == m_Limit;
            if (!m_Settings.keepOverflowingLines)
                return m_Fits;
        }
    }
    return m_Fits;
}

Rectf TextMeshGenerator::GetBounds() const
{
    // The pen has already moved past the last line, so the extra spacing added there is taken off
    // again.
    const float height = m_PenY - R(m_ExtraSpacing);
    const float w = R(m_WidestLine);
    // The rectangle matches AlignLine's origin at x = 0: a widest line of 50 starts at -25 when
    // centred and at -50 when right-aligned.
    if (m_Settings.alignment == 1)
        return Rectf(-R(m_WidestLine * 0.5f), 0.0f, w, height);
    if (m_Settings.alignment == 2)
        return Rectf(-w, 0.0f, std::fabs(w), height);
    return Rectf(0.0f, 0.0f, w, height);
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        uint32_t c = s[i];
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, c &= 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, c &= 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, c &= 0x07;
        else
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // A sequence that runs beyond the end of the text is rejected before its missing bytes are
        // read.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Surrogates and values above U+10FFFF are refused as well. Just one byte is skipped, so
        // the bytes after it are decoded again: a lone E2 82 at the end gives two replacement
        // characters.
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (c >= 0x10000)
        {
            // Splits the value into a surrogate pair: U+1F600 leaves F600, whose high part 3D
            // gives D83D and whose low part 200 gives DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            out.push_back(char16_t(c));
        }
        i += extra + 1;
    }
    return out;
}

namespace
{

int32_t ScaledSize(float size, float scale)
{
    const float v = std::floor(size * scale);
    // Written as a negated test so that NaN also ends up here, before the conversion to an
    // integer.
    if (!(v > -2147483520.0f))
        return 0;
    return v >= 500.0f ? 500 : int32_t(v);
}
} // namespace

void PopulateTextGenerator(TextGeneratorRecord& record, const std::string& text, Font* font,
                           const TextPopulateSettings& settings, std::vector<int32_t>* trialSizes)
{
    // Cleared first and set again at the very end. With no font, the other fields keep what they
    // held before.
    record.success = false;
    if (font == nullptr)
        return;
    const float scale = settings.scaleFactor;
    const int32_t size = ScaledSize(float(settings.fontSize), scale);
    int32_t minSize = ScaledSize(float(settings.bestFitMinSize), scale);
    int32_t maxSize = ScaledSize(float(std::max(settings.bestFitMinSize, settings.bestFitMaxSize)), scale);
    // With overflow allowed both ways no size could fail to fit, so best fit has nothing to search
    // for.
    const bool bestFit = settings.bestFit && !(settings.horizontalOverflow == kHorizontalOverflow &&
                                               settings.verticalOverflow == kVerticalOverflow);
    // std::clamp needs its lower bound first, hence the ordering of the two limits.
    int32_t trial = bestFit ? std::clamp(size, std::min(minSize, maxSize), std::max(minSize, maxSize)) : size;
    // The first trial stays the layout's font size, and later trials are given as a ratio to it so
    // that size tags scale too: from a base of 20, a trial of 15 gives 0.75.
    const int32_t base = trial;

    // The small margin keeps text exactly as wide or high as the box from being wrapped or cut by
    // rounding.
    const float width = settings.extents.x * scale + 0.0001f;
    const float height = settings.extents.y * scale + 0.0001f;
    TextMeshGenerator::Settings layout;
    layout.color = settings.color;
    layout.fontSize = base;
    layout.wrapWidth = settings.horizontalOverflow == kHorizontalOverflow ? kUnlimited : width;
    layout.heightLimit = settings.verticalOverflow == kVerticalOverflow ? kUnlimited : height;
    layout.richText = settings.richText;
    layout.fontStyle = settings.fontStyle;
    layout.scaleFactor = scale;
    layout.lineSpacing = settings.lineSpacing;
    layout.pixelScale = 1.0f;
    layout.alignment = AlignmentOfAnchor(settings.anchor);
    layout.tabSize = 4;
    layout.pixelCorrect = true;
    layout.keepOverflowingLines = settings.keepOverflowingLines;
    layout.alignToGlyphBounds = settings.alignToGlyphBounds;

    const std::u16string utf16 = Utf8ToUtf16(text);
    for (;;)
    {
        if (trialSizes != nullptr)
            trialSizes->push_back(trial);
        // No UTF-8 byte decodes to more than one UTF-16 unit, so four vertices per byte plus four
        // for the end are enough. The buffer is renewed on each pass because the last trial wrote
        // into it.
        record.vertices.assign(text.size() * 4 + 4, UIVertex());
        layout.sizeRatio = base != 0 ? float(trial) / float(base) : 1.0f;
        TextMeshGenerator generator(utf16, *font, layout, record.vertices);
        bool ok = generator.Prepare();
        ok = ok && generator.Layout();
        // A binary search: a fitting size raises the minimum, a failing one lowers the maximum to
        // just below it. From 10 to 40 with 14 fitting, the next trial is 14 + 27 / 2 = 27.
        // Rounding up makes two neighbouring sizes try the larger, so the search ends. A last pass
        // then lays out at the minimum, and is recorded even if it doesn't fit.
        if (bestFit && minSize < maxSize)
        {
            if (ok)
                minSize = trial;
            else
                maxSize = trial - 1;
            trial = minSize + (maxSize - minSize + 1) / 2;
            continue;
        }

        record.fontSizeUsed = trial;
        int32_t anchor = settings.anchor;
        // When a line is taller than the box, middle and lower anchors become upper ones in the
        // same column, 7 becoming 1, so the text starts at the top of the box.
        if (generator.GetCurrentLineHeight() > layout.heightLimit && anchor >= 3 && anchor <= 8)
            anchor %= 3;
        if (anchor < 0 || anchor > 8)
            anchor = 0;
        const Rectf bounds = generator.GetBounds();
        record.extentsWidth =
            settings.horizontalOverflow == kHorizontalOverflow && settings.refitExtents ? bounds.width : width;
        record.extentsHeight =
            settings.verticalOverflow == kVerticalOverflow && settings.refitExtents ? bounds.height : height;
        const int32_t column = anchor % 3;
        const int32_t row = anchor / 3;
        const float w = record.extentsWidth;
        const float h = record.extentsHeight;
        const float slack = h - bounds.height;
        // Lines are already aligned around x = 0, so the offset is where that axis lies in the
        // box: for a width of 100, a centred column gives 50, and a pivot of 0.5 takes 50 off
        // again.
        const float offsetX = (column == 0 ? 0.0f : column == 1 ? std::floor(w * 0.5f + 0.5f) : std::floor(w + 0.5f)) -
                              settings.pivot.x * w;
        // The row shares out the height left over, which is negative when the text overflows. With
        // a box of 100, text of 60, the middle row and a pivot of 0.5, this gives 20 - 50 = -30.
        const float offsetY =
            (row == 0 ? 0.0f : row == 1 ? std::floor(slack * 0.5f + 0.5f) : std::floor(slack + 0.5f)) -
            (1.0f - settings.pivot.y) * h;

        const int32_t written = generator.GetVertexCount();
        for (int32_t v = 0; v < written; ++v)
        {
            record.vertices[size_t(v)].position.x += offsetX;
            // Here y changes from growing downwards to growing upwards; the carets and line tops
            // below are converted in the same way and must stay in step.
            record.vertices[size_t(v)].position.y = -(record.vertices[size_t(v)].position.y + offsetY);
        }
        record.characters.resize(size_t(generator.GetCaretCount()));
        for (int32_t c = 0; c < generator.GetCaretCount(); ++c)
        {
            const Vector2f& caret = generator.GetCarets()[size_t(c)];
            record.characters[size_t(c)] = UICharInfo{Vector2f(caret.x + offsetX, -(caret.y + offsetY)),
                                                      generator.GetAdvances()[size_t(c)]};
        }
        record.lines.clear();
        for (const UILineInfo& line : generator.GetLines())
            record.lines.push_back(UILineInfo{line.startCharIndex, line.height, -(line.top + offsetY)});
        record.vertices.resize(size_t(written));
        record.vertexCount = written;
        record.success = true;
        return;
    }
}

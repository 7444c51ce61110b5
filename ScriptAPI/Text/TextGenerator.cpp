/*
 * Turns text and settings into a native layout and hands the result back as script lists. Populate
 * compares a request with the last one; on a difference it stores the request, lowers the three
 * current flags, adjusts the settings for fonts that are not dynamic and goes on to
 * PopulateFields. The measuring methods run through Populate too, so they share its cache and can
 * replace the current layout. A list getter copies from the native side only while its flag is
 * down.
 */
#include "ScriptAPI/Text/TextGenerator.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/Mathf.h"

#include <algorithm>
#include <cstddef>

namespace MirelEngine
{
namespace
{
// A field added ahead of m_NativeRecord would move it and stop the build here.
static_assert(offsetof(TextGenerator, m_NativeRecord) == 16, "the native record is the first field");

// Replaces the new list's backing array with one of the wanted capacity; a negative capacity
// counts as 0.
template <class T>
Ref<System::Collections::Generic::List<T>> NewList(int32_t capacity)
{
    Ref<System::Collections::Generic::List<T>> list = System::Collections::Generic::List<T>::New();
    list->_items = System::Collections::Generic::List<T>::Items::New(std::max(capacity, 0));
    return list;
}

bool Near(float a, float b)
{
    return MathfApproximately(a, b);
}

int32_t Flag(bool value)
{
    return value ? 1 : 0;
}
} // namespace

bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    // Integers, enums and flags must match exactly; only the floats have a tolerance.
    return Near(color.r, other.color.r) && Near(color.g, other.color.g) && Near(color.b, other.color.b) &&
           Near(color.a, other.color.a) && fontSize == other.fontSize && Near(scaleFactor, other.scaleFactor) &&
           bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           Near(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && anchor == other.anchor &&
           richText == other.richText && alignToGlyphBounds == other.alignToGlyphBounds &&
           bestFit == other.bestFit && refitExtents == other.refitExtents &&
           horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           Near(extents.x, other.extents.x) && Near(extents.y, other.extents.y) && Near(pivot.x, other.pivot.x) &&
           Near(pivot.y, other.pivot.y) && EngineObjectEquals(font, other.font);
}

TextGenerator::TextGenerator(int32_t initialCapacity)
{
    // Four vertices per character plus one spare quad: a capacity of 50 reserves 204 vertices and
    // 51 characters.
    m_Vertices = NewList<UIVertex>((initialCapacity + 1) * 4);
    m_Characters = NewList<UICharInfo>(initialCapacity + 1);
    m_Lines = NewList<UILineInfo>(20);
    s_Init(this);
}

void TextGenerator::Finalize()
{
    try
    {
        Dispose();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

bool TextGenerator::Populate(Ref<System::String> text, TextGenerationSettings settings)
{
    // m_HasGenerated is tested first, since before the first layout the stored text and settings
    // describe no request.
    if (m_HasGenerated && System::String::Equals(text, m_LastText) && settings.Equals(m_LastSettings))
        return m_LastResult;
    m_LastText = text;
    m_HasGenerated = true;
    m_VerticesCurrent = false;
    m_CharactersCurrent = false;
    m_LinesCurrent = false;
    // Stored before the adjustments below, so repeating a request with a font that is not dynamic
    // matches here and logs no second warning.
    m_LastSettings = settings;

    // Sizes, styles and best fit need glyphs rendered on demand.
    TextGenerationSettings validated = settings;
    // A null font is treated as not dynamic, and the test order keeps get_dynamic from being
    // called on it. Size 24 in bold then becomes size 0 and Normal with one warning; best fit is
    // switched off with its own.
    if (validated.font.IsNull() || !validated.font->get_dynamic())
    {
        if (validated.fontSize != 0 || validated.fontStyle != FontStyle::Normal)
        {
            Debug::DebugLogWarningMessage(System::String::New(
                "Font size and style overrides are only supported for dynamic fonts."));
            validated.fontSize = 0;
            validated.fontStyle = FontStyle::Normal;
        }
        if (validated.bestFit)
        {
            Debug::DebugLogWarningMessage(System::String::New("Best fit is only supported for dynamic fonts."));
            validated.bestFit = false;
        }
    }
    m_LastResult = PopulateFields(text, validated);
    return m_LastResult;
}

bool TextGenerator::PopulateFields(Ref<System::String> text, const TextGenerationSettings& settings)
{
    // The native call takes the color through a non-const pointer, so it gets a local copy.
    Color color = settings.color;
    // Many neighbouring arguments share the type int32_t, so a swapped pair would still compile;
    // vertical overflow goes before horizontal.
    return s_Populate(this, text.Get(), settings.font.Get(), BindingOf<B>(color), settings.fontSize,
                      settings.scaleFactor, settings.lineSpacing, int32_t(settings.fontStyle), Flag(settings.richText),
                      Flag(settings.bestFit), settings.bestFitMinSize, settings.bestFitMaxSize,
                      int32_t(settings.verticalOverflow), int32_t(settings.horizontalOverflow),
                      Flag(settings.refitExtents), int32_t(settings.anchor), settings.extents.x, settings.extents.y,
                      settings.pivot.x, settings.pivot.y, Flag(settings.keepOverflowingLines),
                      Flag(settings.alignToGlyphBounds)) != 0;
}

float TextGenerator::MeasureWidth(Ref<System::String> text, TextGenerationSettings settings)
{
    // The settings are a by-value copy, so the caller's stay as they were. Afterwards the lists
    // and counts describe this measuring layout until the next different Populate.
    settings.verticalOverflow = VerticalOverflowMode::Overflow;
    settings.horizontalOverflow = HorizontalOverflowMode::Overflow;
    settings.refitExtents = true;
    Populate(text, settings);
    return get_rectExtents().RectGetWidth();
}

float TextGenerator::MeasureHeight(Ref<System::String> text, TextGenerationSettings settings)
{
    // Horizontal overflow is left as given, because wrapping decides how many lines add to the
    // height.
    settings.verticalOverflow = VerticalOverflowMode::Overflow;
    settings.refitExtents = true;
    Populate(text, settings);
    return get_rectExtents().RectGetHeight();
}

Rect TextGenerator::get_rectExtents()
{
    Rect out{};
    s_GetRectExtents(this, BindingOf<Mirel::ScriptRuntime::BindingRect>(out));
    return out;
}

int32_t TextGenerator::get_visibleCharacterCount()
{
    if (m_LastText.IsNull() || m_LastText->GetLength() == 0)
        return 0;
    // One quad of the vertex count is not a character: 12 vertices give (12 - 4) / 4 = 2. With no
    // vertices the quotient is -1, which is raised to 0.
    return std::min(m_LastText->GetLength(), std::max(0, (get_vertexCount() - 4) / 4));
}

Ref<TextGenerator::List<UIVertex>> TextGenerator::get_vertexList()
{
    if (!m_VerticesCurrent)
    {
        // The flag goes up only after the copy, so a copy that throws is tried again on the next
        // read.
        CopyVertices(m_Vertices);
        m_VerticesCurrent = true;
    }
    return m_Vertices;
}

Ref<TextGenerator::List<UICharInfo>> TextGenerator::get_characterList()
{
    if (!m_CharactersCurrent)
    {
        CopyCharacters(m_Characters);
        m_CharactersCurrent = true;
    }
    return m_Characters;
}

Ref<TextGenerator::List<UILineInfo>> TextGenerator::get_lineList()
{
    // Each list has its own flag, so reading the lines copies neither vertices nor characters.
    if (!m_LinesCurrent)
    {
        CopyLines(m_Lines);
        m_LinesCurrent = true;
    }
    return m_Lines;
}

} // namespace MirelEngine

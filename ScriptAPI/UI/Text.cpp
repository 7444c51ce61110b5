/*
 * Turns a string and its font settings into glyph quads and preferred sizes. Setters store a value
 * and mark what it affects; a later rebuild reaches OnPopulateMesh, which packs the settings, runs
 * the drawing generator and converts its pixels to canvas units. Measuring takes the same settings
 * through a separate generator. A rebuilt font texture comes in through FontTextureChanged, which
 * drops the drawn layout and redraws, unless this text is generating at that moment.
 */
#include "ScriptAPI/UI/Text.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/FontUpdateTracker.h"

namespace MirelEngine::UI
{
namespace
{
// Stores value when it differs from field; true when it did.
template <class T>
bool StoreIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Clears the text's generating mark on every way out of its mesh generation, a raised exception
// included: a mark left set would shut the text off from every later font rebuild.
class GeneratingScope
{
public:
    // Scopes on one flag must not nest: the inner one's end would clear the mark while the outer
    // is still generating.
    explicit GeneratingScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~GeneratingScope() { m_Flag = false; }
    GeneratingScope(const GeneratingScope&) = delete;
    GeneratingScope& operator=(const GeneratingScope&) = delete;

private:
    bool& m_Flag;
};
} // namespace

Text::Text()
{
    m_FontData = FontData::get_defaultFontData();
    m_Text = System::String::New("");
    // Scratch space for one quad, reused for each group of four vertices in OnPopulateMesh.
    m_TempVerts = VertexArray::New(4);
    set_useLegacyMeshGeneration(false);
}

// --- Generators ---

Ref<TextGenerator> Text::get_cachedTextGenerator()
{
    if (m_TextCache.IsNull())
    {
        // The length is that of the text at the first request; a longer text later keeps the same
        // generator.
        const int32_t length = m_Text.IsNull() ? 0 : m_Text->GetLength();
        m_TextCache = length != 0 ? Mirel::ScriptRuntime::New<TextGenerator>(length)
                                  : Mirel::ScriptRuntime::New<TextGenerator>();
    }
    return m_TextCache;
}

Ref<TextGenerator> Text::get_cachedTextGeneratorForLayout()
{
    if (m_TextCacheForLayout.IsNull())
        m_TextCacheForLayout = Mirel::ScriptRuntime::New<TextGenerator>();
    return m_TextCacheForLayout;
}

// --- Properties ---

Ref<Texture> Text::get_mainTexture()
{
    // The font's own texture comes first because it holds the glyphs. Each missing link (font, its
    // material, its texture) falls through to this graphic's material, then to the base class.
    Ref<Font> font = get_font();
    if (!EngineObjectEquals(font, nullptr))
    {
        Ref<Material> fontMaterial = font->get_material();
        if (!EngineObjectEquals(fontMaterial, nullptr))
        {
            Ref<Texture> texture = fontMaterial->GetTexture(System::String::New("_MainTex"));
            if (!EngineObjectEquals(texture, nullptr))
                return texture;
        }
    }
    if (!EngineObjectEquals(m_Material, nullptr))
        return m_Material->GetTexture(System::String::New("_MainTex"));
    return Graphic::get_mainTexture();
}

void Text::set_font(Ref<Font> value)
{
    if (m_FontData->m_Font == value)
        return;
    // The tracker is handed only the text, so it must be untracked while the old font is still
    // stored and tracked again once the new one is in place.
    FontUpdateTracker::UntrackText(this);
    m_FontData->m_Font = value;
    FontUpdateTracker::TrackText(this);
    SetAllDirty();
}

void Text::set_text(Ref<System::String> value)
{
    if (value.IsNull() || value->GetLength() == 0)
    {
        // Null and empty count as the same text, so going from one to the other marks nothing.
        if (m_Text.IsNull() || m_Text->GetLength() == 0)
            return;
        m_Text = System::String::New("");
        SetVerticesDirty();
        return;
    }
    if (System::String::Equals(m_Text, value))
        return;
    m_Text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

// Defines one setter per settings field; each marks both mesh and layout, since these settings can
// change the measured size. A setting that only moves glyphs needs its own setter, as
// set_alignByGeometry has.
#define MIREL_TEXT_SETTING(Setter, Type, Field)                                                              \
    void Text::Setter(Type value)                                                                          \
    {                                                                                                      \
        if (!StoreIfChanged(m_FontData->Field, value))                                                     \
            return;                                                                                        \
        SetVerticesDirty();                                                                                \
        SetLayoutDirty();                                                                                  \
    }
MIREL_TEXT_SETTING(set_supportRichText, bool, m_RichText)
MIREL_TEXT_SETTING(set_resizeTextForBestFit, bool, m_BestFit)
MIREL_TEXT_SETTING(set_resizeTextMinSize, int32_t, m_MinSize)
MIREL_TEXT_SETTING(set_resizeTextMaxSize, int32_t, m_MaxSize)
MIREL_TEXT_SETTING(set_alignment, TextAnchor, m_Alignment)
MIREL_TEXT_SETTING(set_fontSize, int32_t, m_FontSize)
MIREL_TEXT_SETTING(set_horizontalOverflow, HorizontalOverflowMode, m_HorizontalOverflow)
MIREL_TEXT_SETTING(set_verticalOverflow, VerticalOverflowMode, m_VerticalOverflow)
MIREL_TEXT_SETTING(set_lineSpacing, float, m_LineSpacing)
MIREL_TEXT_SETTING(set_fontStyle, FontStyle, m_FontStyle)
#undef MIREL_TEXT_SETTING

void Text::set_alignByGeometry(bool value)
{
    if (StoreIfChanged(m_FontData->m_AlignByGeometry, value))
        SetVerticesDirty();
}

float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_canvas();
    if (EngineObjectEquals(canvas, nullptr))
        return 1.0f;
    Ref<Font> font = get_font();
    if (EngineObjectEquals(font, nullptr) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t fontSize = font->get_fontSize();
    // Guards the division below: a size of zero or less on either side counts as a scale of 1. A
    // fixed font of size 32 requested at 16 gives 2, so its generated positions are halved when
    // drawn.
    if (m_FontData->m_FontSize <= 0 || fontSize <= 0)
        return 1.0f;
    return float(fontSize) / float(m_FontData->m_FontSize);
}

// --- Generation ---

void Text::FontTextureChanged()
{
    if (IsDestroyed())
    {
        FontUpdateTracker::UntrackText(this);
        return;
    }
    if (m_DisableFontTextureRebuiltCallback)
        return;
    // Done before the active check, so a text that is inactive now does not reuse glyph
    // coordinates of the old texture when it is drawn later.
    get_cachedTextGenerator()->ForgetLastResult();
    if (!IsActive())
        return;
    // While the registry is already rebuilding, the mesh is refreshed at once; at other times the
    // text is only marked and waits for the next rebuild.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        UpdateGeometry();
    else
        SetAllDirty();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings{};
    const FontData& data = *m_FontData;
    settings.extents = extents;
    Ref<Font> font = get_font();
    // Only a dynamic font is given sizes. For a fixed-size or missing font these three fields keep
    // their initial values, and a fixed font's scaling comes from get_pixelsPerUnit.
    if (!EngineObjectEquals(font, nullptr) && font->get_dynamic())
    {
        settings.fontSize = data.m_FontSize;
        settings.bestFitMinSize = data.m_MinSize;
        settings.bestFitMaxSize = data.m_MaxSize;
    }
    settings.anchor = data.m_Alignment;
    settings.alignToGlyphBounds = data.m_AlignByGeometry;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = get_color();
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = data.m_RichText;
    settings.lineSpacing = data.m_LineSpacing;
    settings.fontStyle = data.m_FontStyle;
    settings.bestFit = data.m_BestFit;
    settings.refitExtents = false;
    settings.horizontalOverflow = data.m_HorizontalOverflow;
    settings.verticalOverflow = data.m_VerticalOverflow;
    return settings;
}

Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
    case TextAnchor::UpperLeft: return Vector2{0.0f, 1.0f};
    case TextAnchor::UpperCenter: return Vector2{0.5f, 1.0f};
    case TextAnchor::UpperRight: return Vector2{1.0f, 1.0f};
    case TextAnchor::MiddleLeft: return Vector2{0.0f, 0.5f};
    case TextAnchor::MiddleCenter: return Vector2{0.5f, 0.5f};
    case TextAnchor::MiddleRight: return Vector2{1.0f, 0.5f};
    case TextAnchor::LowerLeft: return Vector2{0.0f, 0.0f};
    case TextAnchor::LowerCenter: return Vector2{0.5f, 0.0f};
    case TextAnchor::LowerRight: return Vector2{1.0f, 0.0f};
    }
    return Vector2{0.0f, 0.0f};
}

void Text::UpdateGeometry()
{
    if (!EngineObjectEquals(get_font(), nullptr))
        Graphic::UpdateGeometry();
}

void Text::OnPopulateMesh(Ref<VertexHelper> toFill)
{
    // Returns before the helper is cleared, so without a font its contents stay untouched.
    if (EngineObjectEquals(get_font(), nullptr))
        return;
    // Held to the end of the method. Populate can make the font rebuild its texture, which calls
    // back into FontTextureChanged; the mark makes that call return instead of discarding the
    // layout being built.
    GeneratingScope generating(m_DisableFontTextureRebuiltCallback);

    const Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = GetGenerationSettings(rect.RectGetSize());
    Ref<TextGenerator> generator = get_cachedTextGenerator();
    generator->Populate(get_text(), settings);

    const Vector2 pivot = GetTextAnchorPivot(m_FontData->m_Alignment);
    // The point of the rect that the text is anchored to. For MiddleRight in a rect with x from
    // -30 to 70 and y from -10 to 10 it is (70, 0).
    const Vector2 reference{MathfLerp(rect.RectGetXMin(), rect.RectGetXMax(), pivot.x),
                            MathfLerp(rect.RectGetYMin(), rect.RectGetYMax(), pivot.y)};
    // How far pixel adjustment moves that one point. The whole text shifts by this amount, so the
    // spacing between glyphs is kept; rounding each vertex by itself would distort them.
    const Vector2 roundingOffset = PixelAdjustPoint(reference) - reference;
    const bool offsetByRounding = Vector2NotEquals(roundingOffset, Vector2{0.0f, 0.0f});

    Ref<System::Collections::Generic::List<UIVertex>> verts = generator->get_vertexList();
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The generator's last four vertices close the text and are never drawn.
    const int32_t count = verts->Count() - 4;

    toFill->Clear();
    UIVertex* quad = m_TempVerts->Data();
    // A list of four vertices or fewer gives a count of zero or less, and the mesh stays empty.
    for (int32_t i = 0; i < count; ++i)
    {
        // The low two bits pick the slot: i = 5 fills slot 1, and i = 7 fills slot 3 and completes
        // the second quad. The next quad overwrites the slots, so the helper must take their
        // values during the call.
        UIVertex& v = quad[i & 3];
        // Works on a copy, so the generator's cached vertices stay in pixels and are not scaled
        // again on the next rebuild.
        v = (*verts)[i];
        v.position.x *= unitsPerPixel;
        v.position.y *= unitsPerPixel;
        v.position.z *= unitsPerPixel;
        // Added after scaling because the offset is already in canvas units.
        if (offsetByRounding)
        {
            v.position.x += roundingOffset.x;
            v.position.y += roundingOffset.y;
        }
        if ((i & 3) == 3)
            toFill->AddUIVertexQuad(m_TempVerts);
    }
}

// --- Layout input ---

float Text::get_preferredWidth()
{
    // The rect plays no part in the width. The result is in generator pixels, so 240 at a scale of
    // 2 reports 120 units.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2{0.0f, 0.0f});
    return get_cachedTextGeneratorForLayout()->MeasureWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // The height depends on the current width, so a change of width can change the answer; the
    // layout must have set the width first.
    const Vector2 extents{get_rectTransform()->get_rect().RectGetWidth(), 0.0f};
    const TextGenerationSettings settings = GetGenerationSettings(extents);
    return get_cachedTextGeneratorForLayout()->MeasureHeight(m_Text, settings) / get_pixelsPerUnit();
}

// --- Engine messages ---

void Text::OnEnable()
{
    MaskAwareGraphic::OnEnable();
    // A disabled text is not tracked and misses font texture rebuilds, so the layout kept from
    // before cannot be relied on.
    get_cachedTextGenerator()->ForgetLastResult();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    // Untracked first, so no font callback is aimed at the text once the base class has shut it
    // down.
    FontUpdateTracker::UntrackText(this);
    MaskAwareGraphic::OnDisable();
}

void Text::OnDestroy()
{
    // Walks the addresses of both fields so that each can be cleared in place. A generator never
    // requested is null and is skipped; the others are disposed before their reference is dropped.
    for (Ref<TextGenerator>* cache : {&m_TextCache, &m_TextCacheForLayout})
    {
        if (!cache->IsNull())
            (*cache)->Dispose();
        *cache = nullptr;
    }
    MaskAwareGraphic::OnDestroy();
}

} // namespace MirelEngine::UI

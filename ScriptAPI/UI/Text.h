#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Text/Font.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "ScriptAPI/UI/FontData.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"

// MirelEngine.UI.Text ("UI/Text"): a string drawn with a font on a canvas. Its settings live in a
// stored FontData record; the engine's text generator lays the string out and the glyph quads
// become the mesh. It reports its preferred size to the layout system from a second generator, so
// measuring never throws away the drawn layout. While enabled with a font it is listed with the
// FontUpdateTracker and regenerates when that font's glyph texture is rebuilt. Main thread only.
namespace MirelEngine::UI
{

class Text : public MaskAwareGraphic, public ILayoutInput
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Text, MaskAwareGraphic, "MirelEngine.UI", "Text")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Text">)
    MIREL_IMPLEMENTS(ILayoutInput)
    using VertexArray = Mirel::ScriptRuntime::ManagedArray<UIVertex>;
    Text();

    // --- Stored ---
    MIREL_FIELD_F(Ref<FontData>, m_FontData, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldFamily, SerializeField);

    // --- Caches and state ---
    MIREL_FIELD_F(Ref<TextGenerator>, m_TextCache, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<TextGenerator>, m_TextCacheForLayout, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // Set while this text builds its mesh: a rebuilt font texture then is its own doing.
    MIREL_FIELD_F(bool, m_DisableFontTextureRebuiltCallback, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<VertexArray>, m_TempVerts, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    // --- Generators ---
    Ref<TextGenerator> get_cachedTextGenerator();
    Ref<TextGenerator> get_cachedTextGeneratorForLayout();
    MIREL_METHOD(get_cachedTextGenerator)
    MIREL_METHOD(get_cachedTextGeneratorForLayout)

    // --- Properties: an equal value changes nothing; none clamps ---
    Ref<Texture> get_mainTexture() override;
    Ref<Font> get_font() { return m_FontData->m_Font; }
    // Moves the text from the old font's list to the new one's.
    void set_font(Ref<Font> value);
    virtual Ref<System::String> get_text() { return m_Text; }
    // Null or empty empties the text and redraws it without asking for a layout; another text
    // redraws and asks for a layout.
    virtual void set_text(Ref<System::String> value);
    bool get_supportRichText() { return m_FontData->m_RichText; }
    void set_supportRichText(bool value);
    bool get_resizeTextForBestFit() { return m_FontData->m_BestFit; }
    void set_resizeTextForBestFit(bool value);
    int32_t get_resizeTextMinSize() { return m_FontData->m_MinSize; }
    void set_resizeTextMinSize(int32_t value);
    int32_t get_resizeTextMaxSize() { return m_FontData->m_MaxSize; }
    void set_resizeTextMaxSize(int32_t value);
    TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TextAnchor value);
    bool get_alignByGeometry() { return m_FontData->m_AlignByGeometry; }
    // Redraws only: the glyph bounds do not change the text's size.
    void set_alignByGeometry(bool value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    HorizontalOverflowMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalOverflowMode value);
    VerticalOverflowMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalOverflowMode value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(FontStyle value);
    // Generator pixels per canvas unit: the canvas scale for a dynamic font, the font's own size
    // over the requested one for a fixed-size font, 1 without a canvas.
    float get_pixelsPerUnit();
    MIREL_METHOD(get_mainTexture)
    MIREL_METHOD(get_font)
    MIREL_METHOD(set_font)
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_supportRichText)
    MIREL_METHOD(set_supportRichText)
    MIREL_METHOD(get_resizeTextForBestFit)
    MIREL_METHOD(set_resizeTextForBestFit)
    MIREL_METHOD(get_resizeTextMinSize)
    MIREL_METHOD(set_resizeTextMinSize)
    MIREL_METHOD(get_resizeTextMaxSize)
    MIREL_METHOD(set_resizeTextMaxSize)
    MIREL_METHOD(get_alignment)
    MIREL_METHOD(set_alignment)
    MIREL_METHOD(get_alignByGeometry)
    MIREL_METHOD(set_alignByGeometry)
    MIREL_METHOD(get_fontSize)
    MIREL_METHOD(set_fontSize)
    MIREL_METHOD(get_horizontalOverflow)
    MIREL_METHOD(set_horizontalOverflow)
    MIREL_METHOD(get_verticalOverflow)
    MIREL_METHOD(set_verticalOverflow)
    MIREL_METHOD(get_lineSpacing)
    MIREL_METHOD(set_lineSpacing)
    MIREL_METHOD(get_fontStyle)
    MIREL_METHOD(set_fontStyle)
    MIREL_METHOD(get_pixelsPerUnit)

    // --- Generation ---
    // Called by the tracker when the font's glyph texture was rebuilt.
    void FontTextureChanged();
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    // Where in the rect the anchor puts the text block: (0, 1) upper left to (1, 0) lower right;
    // (0, 0) for anything else.
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);
    MIREL_METHOD(FontTextureChanged)
    MIREL_METHOD(GetGenerationSettings)
    MIREL_METHOD(GetTextAnchorPivot)

    // Without a font the mesh stays as it was.
    void UpdateGeometry() override;
    using Graphic::OnPopulateMesh;
    void OnPopulateMesh(Ref<VertexHelper> toFill) override;
    MIREL_METHOD(UpdateGeometry)

    // --- Layout input: only preferred sizes ---
    void ComputeInputHorizontal() override {}
    void ComputeInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    // Measured at the rect's current width.
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(get_minWidth)
    MIREL_METHOD(get_preferredWidth)
    MIREL_METHOD(get_flexibleWidth)
    MIREL_METHOD(get_minHeight)
    MIREL_METHOD(get_preferredHeight)
    MIREL_METHOD(get_flexibleHeight)
    MIREL_METHOD(get_layoutPriority)

    // --- Engine messages ---
    void OnEnable() override;
    void OnDisable() override;
    // Releases the generators' native buffers with the label, and forgets the generators: the
    // collector keeps any object some stale word still points at, so their finalisers may come
    // much later than the label's end, or not before the process ends.
    void OnDestroy() override;
};

} // namespace MirelEngine::UI

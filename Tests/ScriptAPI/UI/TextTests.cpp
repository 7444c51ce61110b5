#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/FontUpdateTracker.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::FontData;
using ME::UI::FontUpdateTracker;
using ME::UI::Text;
using NativeFont = TextRenderingPrivate::Font;

Ref<System::String> Str(const char* text)
{
    return System::String::New(text);
}

std::string FixturePath(const char* fileName)
{
    std::string path = MIREL_TEXT_FIXTURE_DIR;
    path += '/';
    path += fileName;
    return path;
}

bool Queued(const Ref<ME::UI::Graphic>& graphic)
{
    return ME::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Contains(
        Ref<ME::UI::ICanvasElement>(graphic));
}

// The graphics scene with two fonts: a dynamic one over a fixture face at size 16 and a fixed-size
// one of size 32 without characters.
class TextTest : public UIGraphicTest
{
protected:
    void SetUp() override
    {
        setenv("FONTCONFIG_FILE", FixturePath("fonts.conf").c_str(), 1);
        UIGraphicTest::SetUp();
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;

        m_NativeDynamic = &NewFont();
        m_NativeDynamic->SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
        m_NativeDynamic->SetFontSize(16);
        std::ifstream face(FixturePath("Foo-Regular.ttf"), std::ios::binary);
        m_NativeDynamic->SetFontData(std::vector<char>(std::istreambuf_iterator<char>(face), {}));
        m_NativeDynamic->SetFontNames({"Foo"});
        auto* texture =
            static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        m_Natives.push_back(texture);
        m_NativeDynamic->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        m_NativeDynamic->InitializeAfterLoad(1);

        NativeFont& fixed = NewFont();
        fixed.SetFontSize(32);
        fixed.InitializeAfterLoad(1);
        m_Dynamic = Twin(m_NativeDynamic);
        m_Fixed = Twin(&fixed);
    }

    void TearDown() override
    {
        UIGraphicTest::TearDown();
        for (auto it = m_Natives.rbegin(); it != m_Natives.rend(); ++it)
            DestroySingleObject(*it);
        m_Natives.clear();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    NativeFont& NewFont()
    {
        auto* font = static_cast<NativeFont*>(ProduceObject(NativeFont::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetToDefaults();
        font->SetName("Fixture");
        m_Natives.push_back(font);
        return *font;
    }

    static Ref<ME::Font> Twin(NativeFont* font)
    {
        return Ref<ME::Font>::FromObject(ObjectToScriptingObject(font));
    }

    template <class T = Text>
    Ref<T> MakeText(const Ref<ME::Component>& parent, const Ref<ME::Font>& font, const char* text = "")
    {
        Ref<T> label = MakeGraphic<T>("Label", parent, 200, 50);
        label->set_font(font);
        label->set_text(Str(text));
        return label;
    }

    std::vector<::Object*> m_Natives;
    NativeFont* m_NativeDynamic = nullptr;
    Ref<ME::Font> m_Dynamic;
    Ref<ME::Font> m_Fixed;
    int32_t m_SavedMaxTextureSize = 0;
};

// The scene with the built-in resources of the built player data as the player maps them.
class BuiltinFontTextTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        CreatePersistentManager();
        GetPersistentManager().SetPathRemap(core::string("library/mirel default resources"),
                                            core::string(MIREL_DATA_DIR "/mirel default resources"));
        DestroyBuiltinResources();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }
    void TearDown() override
    {
        ME::UI::Graphic::s_WhiteTexture = nullptr;
        TextTest::TearDown();
        GetResourceManagerBuiltins().UnloadBuiltinResources();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        CleanupPersistentManager();
    }
};

// The main texture is the font material's: for the built-in font its glyph texture, with the
// default material or a material of the text's own; a font without a material gives the white
// texture to a text without one.
TEST_F(BuiltinFontTextTest, TheBuiltinFontsGlyphTextureIsTheMainTexture)
{
    auto* builtin =
        static_cast<NativeFont*>(GetResourceManagerBuiltins().GetBuiltinResource(NativeFont::kClassID, "Arial.ttf"));
    ASSERT_NE(builtin, nullptr);
    Ref<ME::Texture> glyphs = Ref<ME::Texture>::FromObject(
        ObjectToScriptingObject(DereferenceInstanceID(builtin->GetTexture().GetInstanceID())));
    ASSERT_NE(glyphs, nullptr);
    Ref<ME::Material> material = MakeStencilMaterial();
    material->SetTexture(Str("_MainTex"), MakeTexture(2, 2));
    ME::UI::Graphic::s_WhiteTexture = MakeTexture(1, 1);

    Ref<ME::Canvas> canvas = MakeCanvas();
    struct Case
    {
        Ref<ME::Font> font;
        bool ownMaterial;
        Ref<ME::Texture> expected;
    };
    const Case cases[] = {
        {Twin(builtin), false, glyphs},
        {Twin(builtin), true, glyphs},
        {m_Dynamic, false, ME::UI::Graphic::s_WhiteTexture},
    };
    for (const Case& c : cases)
    {
        Ref<Text> label = MakeText(canvas, c.font, "OK");
        if (c.ownMaterial)
            label->set_material(material);
        EXPECT_EQ(label->get_mainTexture(), c.expected) << (c.font == m_Dynamic ? "fixture" : "built-in") << " font, "
                                                        << (c.ownMaterial ? "own" : "default") << " material";
    }
}

// Loaded sizes are clamped in order: the size to 0..300, then the best-fit limits around it.
TEST_F(TextTest, ALoadedFontDataClampsItsSizesAroundTheFontSize)
{
    struct Case
    {
        int32_t size, min, max;
        int32_t keptSize, keptMin, keptMax;
    };
    const Case cases[] = {
        {500, 600, 5, 300, 300, 300},
        {-5, 3, 2, 0, 0, 2},
        {20, 30, 10, 20, 20, 20},
        {14, 10, 40, 14, 10, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        Ref<FontData> data = FontData::get_defaultFontData();
        data->m_FontSize = c.size;
        data->m_MinSize = c.min;
        data->m_MaxSize = c.max;
        data->OnAfterDeserialize();
        EXPECT_EQ(data->m_FontSize, c.keptSize);
        EXPECT_EQ(data->m_MinSize, c.keptMin);
        EXPECT_EQ(data->m_MaxSize, c.keptMax);
    }

    // A new record has the defaults, and setting from code does not clamp.
    Ref<FontData> fresh = FontData::get_defaultFontData();
    EXPECT_EQ(fresh->get_fontSize(), 14);
    EXPECT_EQ(fresh->get_minSize(), 10);
    EXPECT_EQ(fresh->get_maxSize(), 40);
    EXPECT_FALSE(fresh->get_bestFit());
    EXPECT_TRUE(fresh->get_richText());
    EXPECT_EQ(fresh->get_lineSpacing(), 1.0f);
    EXPECT_EQ(fresh->get_alignment(), ME::TextAnchor::UpperLeft);
    Ref<Text> label = MakeText(MakeCanvas(), m_Dynamic);
    label->set_fontSize(500);
    EXPECT_EQ(label->get_fontSize(), 500);
}

// A fixed-size font scales by its own size over the asked one on any canvas; a dynamic font and a
// missing font take the canvas scale; without a canvas it is 1.
TEST_F(TextTest, PixelsPerUnitFollowsTheFontKindAndTheCanvas)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    canvas->set_scaleFactor(1.5f);
    Ref<ME::RectTransform> plain = MakeRect("NoCanvas");
    struct Case
    {
        const char* name;
        bool onCanvas;
        Ref<ME::Font> font;
        int32_t fontSize;
        float expected;
    };
    const Case cases[] = {
        {"fixed", true, m_Fixed, 16, 2.0f},       {"fixed at 0", true, m_Fixed, 0, 1.0f},
        {"dynamic", true, m_Dynamic, 16, 1.5f},   {"no font", true, nullptr, 16, 1.5f},
        {"no canvas", false, m_Fixed, 16, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Text> label = c.onCanvas ? MakeText(canvas, c.font) : MakeText(plain, c.font);
        label->set_fontSize(c.fontSize);
        EXPECT_FLOAT_EQ(label->get_pixelsPerUnit(), c.expected);
    }

    // Only a dynamic font is handed the sizes; a fixed one draws at its own.
    Ref<Text> label = MakeText(canvas, m_Fixed);
    label->set_fontSize(16);
    ME::TextGenerationSettings fixedSettings = label->GetGenerationSettings(ME::Vector2{10, 20});
    EXPECT_EQ(fixedSettings.fontSize, 0);
    EXPECT_EQ(fixedSettings.bestFitMaxSize, 0);
    EXPECT_FLOAT_EQ(fixedSettings.scaleFactor, 2.0f);
    label->set_font(m_Dynamic);
    ME::TextGenerationSettings dynamicSettings = label->GetGenerationSettings(ME::Vector2{10, 20});
    EXPECT_EQ(dynamicSettings.fontSize, 16);
    EXPECT_EQ(dynamicSettings.bestFitMinSize, 10);
    EXPECT_EQ(dynamicSettings.bestFitMaxSize, 40);
    EXPECT_EQ(dynamicSettings.extents.y, 20.0f);
    EXPECT_FALSE(dynamicSettings.refitExtents);
}

TEST_F(TextTest, AnchorsMapToPivotsAndAnythingElseToTheOrigin)
{
    const std::pair<int32_t, ME::Vector2> cases[] = {
        {0, {0, 1}}, {1, {0.5f, 1}}, {2, {1, 1}}, {3, {0, 0.5f}}, {4, {0.5f, 0.5f}},
        {5, {1, 0.5f}}, {6, {0, 0}}, {7, {0.5f, 0}}, {8, {1, 0}}, {9, {0, 0}}, {-1, {0, 0}},
    };
    for (const auto& [anchor, pivot] : cases)
    {
        const ME::Vector2 got = Text::GetTextAnchorPivot(ME::TextAnchor(anchor));
        EXPECT_EQ(got.x, pivot.x) << anchor;
        EXPECT_EQ(got.y, pivot.y) << anchor;
    }
}

// The generator's last four vertices are never drawn: an empty text gives an empty mesh, two
// characters two quads. Without a font the builder keeps what it holds.
TEST_F(TextTest, TheMeshIsTheGeneratorsQuadsLessTheClosingFour)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<ME::UI::VertexHelper> vh = SR::New<ME::UI::VertexHelper>();
    struct Case
    {
        const char* text;
        int32_t generated, vertices, indices;
    };
    const Case cases[] = {{"", 4, 0, 0}, {"Hi", 12, 8, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ref<Text> label = MakeText(canvas, m_Dynamic, c.text);
        vh->AddVert(ME::Vector3{}, ME::Color32{}, ME::Vector2{});
        label->OnPopulateMesh(vh);
        EXPECT_EQ(label->get_cachedTextGenerator()->get_vertexCount(), c.generated);
        EXPECT_EQ(vh->get_currentVertCount(), c.vertices);
        EXPECT_EQ(vh->get_currentIndexCount(), c.indices);
        EXPECT_FALSE(label->m_DisableFontTextureRebuiltCallback);
    }
    Ref<Text> fontless = MakeText(canvas, nullptr, "Hi");
    fontless->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 8);
    vh->Dispose();

    // A pass draws the label through the shared builder.
    Pass();
    EXPECT_EQ(ME::UI::Graphic::get_workerMesh()->get_vertexCount(), 8);
    EXPECT_EQ(m_Log.Text(), "");
}

// Which writes redraw and which also ask for a layout; an equal value changes nothing.
TEST_F(TextTest, SettersRedrawAndAskForALayoutOnlyWhereTheSizeCanChange)
{
    Ref<Text> label = MakeText(MakeCanvas(), m_Dynamic, "abc");
    static int s_Layouts = 0;
    label->RegisterDirtyLayoutCallback(ME::UI::Graphic::Callback::FromLambda([] { ++s_Layouts; }));
    struct Case
    {
        const char* name;
        void (*write)(Text&);
        bool redraws, asksLayout;
    };
    const Case cases[] = {
        {"empty text", [](Text& t) { t.set_text(nullptr); }, true, false},
        {"empty again", [](Text& t) { t.set_text(Str("")); }, false, false},
        {"new text", [](Text& t) { t.set_text(Str("x")); }, true, true},
        {"same text", [](Text& t) { t.set_text(Str("x")); }, false, false},
        {"align by geometry", [](Text& t) { t.set_alignByGeometry(true); }, true, false},
        {"alignment", [](Text& t) { t.set_alignment(ME::TextAnchor::LowerRight); }, true, true},
        {"same alignment", [](Text& t) { t.set_alignment(ME::TextAnchor::LowerRight); }, false, false},
        {"line spacing", [](Text& t) { t.set_lineSpacing(2.0f); }, true, true},
        {"font style", [](Text& t) { t.set_fontStyle(ME::FontStyle::Bold); }, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pass();
        s_Layouts = 0;
        c.write(*label);
        EXPECT_EQ(Queued(label), c.redraws);
        EXPECT_EQ(s_Layouts, c.asksLayout ? 1 : 0);
    }
    EXPECT_EQ(label->get_text()->ToUTF8(), "x");
}

// Preferred sizes come from the layout generator in canvas units; the drawn layout is kept.
TEST_F(TextTest, PreferredSizesMeasureWithTheLayoutGenerator)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<Text> label = MakeText(canvas, m_Dynamic, "Hi");
    Pass();
    const float width = label->get_preferredWidth();
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(label->get_preferredHeight(), 0.0f);
    EXPECT_EQ(label->get_cachedTextGenerator()->get_vertexCount(), 12) << "the drawn layout stays";
    label->set_text(Str("HiHi"));
    EXPECT_GT(label->get_preferredWidth(), width);
    EXPECT_EQ(label->get_minWidth(), 0.0f);
    EXPECT_EQ(label->get_flexibleHeight(), -1.0f);
    EXPECT_EQ(label->get_layoutPriority(), 0);

    // At twice the canvas scale the glyphs are generated twice as large and measured back in units.
    canvas->set_scaleFactor(2.0f);
    const float scaled = label->get_preferredWidth();
    EXPECT_NEAR(scaled, label->get_cachedTextGeneratorForLayout()->get_rectExtents().RectGetWidth() / 2.0f, 1e-4f);
}

// The tracker listens while any text is listed: a font shared by two texts stays listened to until
// both are disabled, and a rebuild of it marks the enabled texts for redrawing.
TEST_F(TextTest, TwoTextsOnOneFontKeepTheTrackerListeningUntilBothAreDisabled)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<Text> first = MakeText(canvas, m_Dynamic, "A");
    Ref<Text> second = MakeText(canvas, m_Dynamic, "B");
    Pass();
    EXPECT_TRUE(FontUpdateTracker::IsListening());
    first->set_enabled(false);
    EXPECT_TRUE(FontUpdateTracker::IsListening());
    Pass();

    m_NativeDynamic->NotifyTextureRebuilt();
    EXPECT_TRUE(Queued(second));
    EXPECT_FALSE(Queued(first));
    Pass();

    second->set_enabled(false);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    EXPECT_TRUE(ME::Font::fontTextureRebuilt.IsNull());
    first->set_enabled(true);
    EXPECT_TRUE(FontUpdateTracker::IsListening());

    // Moving a text to another font moves it between the lists.
    first->set_font(m_Fixed);
    Pass();
    m_NativeDynamic->NotifyTextureRebuilt();
    EXPECT_FALSE(Queued(first));
    first->set_enabled(false);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
}

// A disabled text given a font is listed without ever being disabled again, so destroying it
// leaves it listed; the next rebuild drops it, and the texts after it in the list are still told.
TEST_F(TextTest, ARebuildDropsADestroyedTextAndStillTellsTheOthers)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<Text> doomed = MakeText(canvas, nullptr, "A");
    doomed->set_enabled(false);
    doomed->set_font(m_Dynamic);
    Ref<Text> after = MakeText(canvas, m_Dynamic, "B");
    Pass();
    ME::Object::DestroyImmediate(doomed, false);
    ASSERT_TRUE(doomed->IsDestroyed());
    after->set_enabled(false);
    after->set_enabled(true);
    Pass();
    ASSERT_TRUE(FontUpdateTracker::IsListening());

    m_NativeDynamic->NotifyTextureRebuilt();
    EXPECT_TRUE(Queued(after));
    after->set_enabled(false);
    EXPECT_FALSE(FontUpdateTracker::IsListening()) << "the destroyed text left the list";
}

// Destroying a text releases its two generators' native records at once, without waiting on
// their finalisers; a disabled text too, and a generator asked for afterwards is a new one.
TEST_F(TextTest, DestroyingATextReleasesItsGeneratorsAtOnce)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled);
        Ref<Text> label = MakeText(canvas, m_Dynamic, "Hi");
        label->set_enabled(enabled);
        Pass();
        label->get_preferredWidth();
        const Ref<ME::TextGenerator> generators[] = {label->get_cachedTextGenerator(),
                                                     label->get_cachedTextGeneratorForLayout()};
        for (const Ref<ME::TextGenerator>& generator : generators)
            ASSERT_NE(generator->m_NativeRecord.value, nullptr);

        ME::Object::DestroyImmediate(label, false);
        ASSERT_TRUE(label->IsDestroyed());
        for (const Ref<ME::TextGenerator>& generator : generators)
            EXPECT_EQ(generator->m_NativeRecord.value, nullptr);
        Ref<ME::TextGenerator> again = label->get_cachedTextGenerator();
        EXPECT_NE(again.Get(), generators[0].Get());
        EXPECT_NE(again->m_NativeRecord.value, nullptr);
    }
    EXPECT_EQ(m_Log.Text(), "");
}

// A rebuild told while the registry rebuilds graphics regenerates the text at once: a mark made
// then would wait for the next pass.
TEST_F(TextTest, ARebuildDuringTheRenderStageRegeneratesAtOnce)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<Text> label = MakeText(canvas, m_Dynamic, "Hi");
    Ref<FontRebuildingGraphic> trigger = MakeGraphic<FontRebuildingGraphic>("Trigger", canvas, 10, 10);
    Pass();
    trigger->rebuiltFont = m_Dynamic;
    trigger->SetVerticesDirty();
    Pass();
    EXPECT_FALSE(Queued(label));
    EXPECT_TRUE(label->get_cachedTextGenerator()->m_HasGenerated) << "laid out again in the same pass";
    EXPECT_EQ(m_Log.Text(), "");

    // Outside the pass the same notice only marks the text.
    FontUpdateTracker::RebuildForFont(m_Dynamic);
    EXPECT_TRUE(Queued(label));
    EXPECT_FALSE(label->get_cachedTextGenerator()->m_HasGenerated);
}

// A text whose generation raised is still reached by later font rebuilds.
TEST_F(TextTest, AFailedGenerationStillLetsFontRebuildsReachTheText)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RaisingText> label = MakeText<RaisingText>(canvas, m_Dynamic, "Hi");
    label->raiseOnRead = true;
    Pass();
    EXPECT_EQ(LogCount("the text cannot be read"), 1);
    EXPECT_FALSE(label->m_DisableFontTextureRebuiltCallback);

    label->raiseOnRead = false;
    ASSERT_FALSE(Queued(label));
    m_NativeDynamic->NotifyTextureRebuilt();
    EXPECT_TRUE(Queued(label));
    Pass();
    EXPECT_EQ(ME::UI::Graphic::get_workerMesh()->get_vertexCount(), 8);
}

} // namespace
} // namespace ui_graphic_test

#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
using NativeFont = TextRenderingPrivate::Font;
using VertexList = System::Collections::Generic::List<Script::UIVertex>;
using LineList = System::Collections::Generic::List<Script::UILineInfo>;

std::vector<char> FixtureFace(const char* fileName)
{
    std::ifstream file(std::string(MIREL_TEXT_FIXTURE_DIR) + "/" + fileName, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Ref<System::String> Str(const char* text)
{
    return System::String::New(text);
}

// A dynamic font over a fixture face at size 16 and a static font of size 12 with no characters,
// on a recording device; fontconfig sees only the fixture faces.
class ScriptTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("FONTCONFIG_FILE", (std::string(MIREL_TEXT_FIXTURE_DIR) + "/fonts.conf").c_str(), 1);
        SetGfxDevice(&m_Device);
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;

        m_Dynamic = &NewFont();
        m_Dynamic->SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
        m_Dynamic->SetFontSize(16);
        m_Dynamic->SetFontData(FixtureFace("Foo-Regular.ttf"));
        m_Dynamic->SetFontNames({"Foo"});
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        m_Objects.push_back(texture);
        m_Dynamic->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        m_Dynamic->InitializeAfterLoad(1);

        m_Static = &NewFont();
        m_Static->SetFontSize(12);
        m_Static->InitializeAfterLoad(1);
        Script::Font::fontTextureRebuilt = nullptr;
        m_Log.Clear();
    }

    void TearDown() override
    {
        // The collector finalises generators only at its leisure: their native records go now.
        for (const Ref<Script::TextGenerator>& generator : m_Generators)
            generator->Dispose();
        m_Generators.clear();
        Script::Font::fontTextureRebuilt = nullptr;
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        SetGfxDevice(nullptr);
    }

    Ref<Script::TextGenerator> NewGenerator()
    {
        m_Generators.push_back(SR::New<Script::TextGenerator>());
        return m_Generators.back();
    }

    NativeFont& NewFont()
    {
        auto* font = static_cast<NativeFont*>(ProduceObject(NativeFont::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetToDefaults();
        font->SetName("Fixture");
        m_Objects.push_back(font);
        return *font;
    }

    static Ref<Script::Font> Twin(NativeFont* font)
    {
        return Ref<Script::Font>::FromObject(ObjectToScriptingObject(font));
    }

    Script::TextGenerationSettings Settings(NativeFont* font)
    {
        Script::TextGenerationSettings settings{};
        settings.font = Twin(font);
        settings.color = Script::Color{1.0f, 1.0f, 1.0f, 1.0f};
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.richText = true;
        settings.extents = Script::Vector2{200.0f, 100.0f};
        return settings;
    }

    RecordingGfxDevice m_Device;
    LogCapture m_Log;
    NativeFont* m_Dynamic = nullptr;
    NativeFont* m_Static = nullptr;
    std::vector<Object*> m_Objects;
    Mirel::ScriptRuntime::TracedVector<Ref<Script::TextGenerator>> m_Generators;
    int32_t m_SavedMaxTextureSize = 0;
};

TEST_F(ScriptTextTest, FontQueriesAnswerFromTheNativeFont)
{
    Ref<Script::Font> dynamicFont = Twin(m_Dynamic);
    Ref<Script::Font> staticFont = Twin(m_Static);
    EXPECT_TRUE(dynamicFont->get_dynamic());
    EXPECT_FALSE(staticFont->get_dynamic());
    EXPECT_EQ(dynamicFont->get_fontSize(), 16);
    EXPECT_EQ(staticFont->get_fontSize(), 12);
    EXPECT_TRUE(dynamicFont->HasCharacter(u'A'));
    EXPECT_FALSE(staticFont->HasCharacter(u'A'));
    EXPECT_TRUE(dynamicFont->get_material().IsNull());
}

TEST_F(ScriptTextTest, ARebuiltTextureRunsTheStaticHandlersInOrderThenTheFontsCallback)
{
    static std::vector<std::string>* s_Calls = nullptr;
    std::vector<std::string> calls;
    s_Calls = &calls;
    Ref<Script::Font> font = Twin(m_Dynamic);

    // Nobody listening: nothing happens.
    m_Dynamic->NotifyTextureRebuilt();
    EXPECT_TRUE(calls.empty());

    Ref<Script::FontTextureRebuiltAction> first = Script::FontTextureRebuiltAction::FromLambda(
        [](Ref<Script::Font> f) { s_Calls->push_back(f.IsNull() ? "first:null" : "first"); });
    Ref<Script::FontTextureRebuiltAction> second =
        Script::FontTextureRebuiltAction::FromLambda([](Ref<Script::Font>) { s_Calls->push_back("second"); });
    Script::Font::add_fontTextureRebuilt(first);
    Script::Font::add_fontTextureRebuilt(second);
    Script::Font::add_fontTextureRebuilt(first);
    font->textureRebuildCallback = Script::FontTextureRebuildHandler::FromLambda([] { s_Calls->push_back("own"); });

    // The engine's rebuild reaches the script class by name.
    m_Dynamic->NotifyTextureRebuilt();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "own"}));

    // Removing a handler added twice leaves one of it.
    calls.clear();
    Script::Font::remove_fontTextureRebuilt(first);
    Script::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "own"}));

    // A null font: the static handlers run, then the null reference.
    calls.clear();
    EXPECT_EQ(Raised([] { Script::Font::InvokeTextureRebuilt_Internal(nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:null", "second"}));
    s_Calls = nullptr;
}

TEST_F(ScriptTextTest, AFreshGeneratorHasNoResultsAndRefusesNullLists)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    EXPECT_EQ(generator->get_vertexCount(), 0);
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);
    EXPECT_EQ(generator->get_vertexList()->Count(), 0);
    EXPECT_EQ(generator->get_visibleCharacterCount(), 0);

    const std::pair<std::string, std::string> refused{"ArgumentException", "The results list cannot be null"};
    EXPECT_EQ(Raised([&] { generator->CopyVertices(nullptr); }), refused);
    EXPECT_EQ(Raised([&] { generator->CopyCharacters(nullptr); }), refused);
    EXPECT_EQ(Raised([&] { generator->CopyLines(nullptr); }), refused);
    // A list of another element type never receives the records' bytes.
    Ref<System::Collections::Generic::List<int32_t>> ints = System::Collections::Generic::List<int32_t>::New();
    ints->Add(1);
    EXPECT_EQ(Raised([&] { generator->s_GetVertices(generator.Get(), ints.Get()); }).first, "ArgumentException");
    EXPECT_EQ(ints->Count(), 1);

    // Disposing twice releases once; the record is gone after it.
    generator->Dispose();
    generator->Dispose();
    EXPECT_EQ(Raised([&] { generator->get_vertexCount(); }), (std::pair<std::string, std::string>{"NullReferenceException", "GetRef"}));
    // The null list is refused before the record is looked at.
    EXPECT_EQ(Raised([&] { generator->CopyLines(nullptr); }), refused);
}

TEST_F(ScriptTextTest, PopulateFillsTheListsFromTheRecordAndCountsVisibleCharacters)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    ASSERT_TRUE(generator->Populate(Str("ABCDEFGHIJ"), Settings(m_Dynamic)));
    EXPECT_EQ(generator->get_vertexCount(), 44);
    EXPECT_EQ(generator->get_characterCount(), 11);
    EXPECT_EQ(generator->get_lineCount(), 1);
    EXPECT_EQ(generator->get_visibleCharacterCount(), 10);
    Ref<VertexList> vertices = generator->get_vertexList();
    EXPECT_EQ(vertices->Count(), 44);
    EXPECT_EQ(generator->get_characterList()->Count(), 11);
    EXPECT_EQ(generator->get_lineList()->Count(), 1);
    EXPECT_EQ(vertices->begin()[0].color.r, 255);
    EXPECT_GT(generator->get_rectExtents().RectGetWidth(), 0.0f);

    // A caller's list whose storage is large enough keeps it; only the count changes.
    Ref<LineList> lines = LineList::New();
    lines->_items = LineList::Items::New(8);
    LineList::Items* storage = lines->_items.Get();
    const int32_t version = lines->_version;
    generator->CopyLines(lines);
    EXPECT_EQ(lines->_items.Get(), storage);
    EXPECT_EQ(lines->Count(), 1);
    EXPECT_EQ(lines->_version, version + 1);

    ASSERT_TRUE(generator->Populate(Str(""), Settings(m_Dynamic)));
    EXPECT_EQ(generator->get_visibleCharacterCount(), 0);
    EXPECT_EQ(generator->get_vertexList().Get(), vertices.Get());
    EXPECT_EQ(vertices->Count(), 4);
}

// The colour reaches the vertices as bytes: each channel clamped to [0, 1], then x 255 rounded.
TEST_F(ScriptTextTest, TheColourIsClampedAndRoundedToBytes)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    Script::TextGenerationSettings settings = Settings(m_Dynamic);
    settings.color = Script::Color{2.0f, -1.0f, 0.5f, 0.2f};
    ASSERT_TRUE(generator->Populate(Str("A"), settings));
    const Script::Color32 color = generator->get_vertexList()->begin()[0].color;
    EXPECT_EQ(int(color.r), 255);
    EXPECT_EQ(int(color.g), 0);
    EXPECT_EQ(int(color.b), 128);
    EXPECT_EQ(int(color.a), 51);
}

TEST_F(ScriptTextTest, EqualTextAndSettingsReuseTheLastResultWithoutNativeWork)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    Script::TextGenerationSettings settings = Settings(m_Dynamic);
    ASSERT_TRUE(generator->Populate(Str("Hi"), settings));
    Ref<VertexList> vertices = generator->get_vertexList();
    ASSERT_EQ(vertices->Count(), 12);
    // Emptied by hand: a later read refills it only after a native populate.
    vertices->Clear();

    settings.keepOverflowingLines = true;
    EXPECT_TRUE(generator->Populate(Str("Hi"), settings));
    EXPECT_EQ(generator->get_vertexList()->Count(), 0);

    generator->ForgetLastResult();
    EXPECT_TRUE(generator->Populate(Str("Hi"), settings));
    EXPECT_EQ(generator->get_vertexList()->Count(), 12);

    vertices->Clear();
    EXPECT_TRUE(generator->Populate(Str("Ho"), settings));
    EXPECT_EQ(generator->get_vertexList()->Count(), 12);
}

TEST_F(ScriptTextTest, OverridesOnAStaticFontAreWarnedOfAndDroppedButTheCacheStillMatches)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    Script::TextGenerationSettings settings = Settings(m_Static);
    settings.fontSize = 12;
    settings.bestFit = true;
    generator->Populate(Str("Hi"), settings);
    const std::string log = m_Log.Text();
    EXPECT_NE(log.find("Font size and style overrides are only supported for dynamic fonts."), std::string::npos) << log;
    EXPECT_NE(log.find("Best fit is only supported for dynamic fonts."), std::string::npos) << log;

    m_Log.Clear();
    generator->Populate(Str("Hi"), settings);
    EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(ScriptTextTest, MeasuringWidthIgnoresWrappingAndMeasuringHeightKeepsIt)
{
    Ref<Script::TextGenerator> generator = NewGenerator();
    Script::TextGenerationSettings settings = Settings(m_Dynamic);
    settings.extents = Script::Vector2{1.0f, 1.0f};
    const float width = generator->MeasureWidth(Str("AB AB AB"), settings);
    const float height = generator->MeasureHeight(Str("AB AB AB"), settings);
    EXPECT_GE(generator->get_lineCount(), 3);

    settings.extents = Script::Vector2{1000.0f, 1000.0f};
    EXPECT_FLOAT_EQ(generator->MeasureWidth(Str("AB AB AB"), settings), width);
    const float oneLine = generator->MeasureHeight(Str("AB AB AB"), settings);
    EXPECT_EQ(generator->get_lineCount(), 1);
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(height, 2.5f * oneLine);
}

// Every field but keepOverflowingLines takes part in equality; floats compare approximately.
TEST_F(ScriptTextTest, SettingsEqualityCoversEveryFieldButKeepOverflowingLines)
{
    using Change = std::function<void(Script::TextGenerationSettings&)>;
    struct Case
    {
        const char* name;
        Change change;
        bool equal;
    };
    const Case cases[] = {
        {"keepOverflowingLines", [](auto& s) { s.keepOverflowingLines = true; }, true},
        {"near color", [](auto& s) { s.color.g = 1.0f + 1e-7f; }, true},
        {"near extents", [](auto& s) { s.extents.x = 200.0f + 1e-5f; }, true},
        {"color", [](auto& s) { s.color.a = 0.5f; }, false},
        {"fontSize", [](auto& s) { s.fontSize = 3; }, false},
        {"scaleFactor", [](auto& s) { s.scaleFactor = 2.0f; }, false},
        {"bestFitMinSize", [](auto& s) { s.bestFitMinSize = 1; }, false},
        {"bestFitMaxSize", [](auto& s) { s.bestFitMaxSize = 1; }, false},
        {"lineSpacing", [](auto& s) { s.lineSpacing = 1.5f; }, false},
        {"fontStyle", [](auto& s) { s.fontStyle = Script::FontStyle::Bold; }, false},
        {"anchor", [](auto& s) { s.anchor = Script::TextAnchor::LowerRight; }, false},
        {"richText", [](auto& s) { s.richText = false; }, false},
        {"alignToGlyphBounds", [](auto& s) { s.alignToGlyphBounds = true; }, false},
        {"bestFit", [](auto& s) { s.bestFit = true; }, false},
        {"refitExtents", [](auto& s) { s.refitExtents = true; }, false},
        {"horizontalOverflow", [](auto& s) { s.horizontalOverflow = Script::HorizontalOverflowMode::Overflow; }, false},
        {"verticalOverflow", [](auto& s) { s.verticalOverflow = Script::VerticalOverflowMode::Overflow; }, false},
        {"extents", [](auto& s) { s.extents.y = 50.0f; }, false},
        {"pivot", [](auto& s) { s.pivot.x = 0.5f; }, false},
        {"font", [](auto& s) { s.font = nullptr; }, false},
    };
    const Script::TextGenerationSettings base = Settings(m_Dynamic);
    for (const Case& c : cases)
    {
        Script::TextGenerationSettings changed = base;
        c.change(changed);
        EXPECT_EQ(changed.Equals(base), c.equal) << c.name;
        EXPECT_EQ(base.Equals(changed), c.equal) << c.name;
    }
}

} // namespace

/*
 * Runs the atlas builder over small materials and checks the textures, rectangles and log lines
 * that come out. Some tests go through the whole of BuildAtlases, others call one stage on its
 * own: collecting properties and texture sets, planning sizes, reporting tiling or assembling. The
 * stages pass their work on in managed lists that the caller creates, and the result's arrays are
 * indexed by texture property, _MainTex at 0 and _NormalTex at 1. The log collects across calls,
 * so a test that judges it empties it with TakeLog just before the step under test.
 */
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gc/gc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;
using Builder = MaterialAtlasBuilder;

// Source objects over strip meshes, each with its own material of a shader that declares the
// main colour, the main texture and the first normal-map property.
class AtlasBuilding : public MergeTest
{
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        // The device is installed before the shader is made, and TearDown removes it after the
        // shader is destroyed, so the shader's whole life falls within the device's.
        SetGfxDevice(&m_Device);
        using MaterialTesting::Declared;
        m_NativeShader = MaterialTesting::MakeShader({{"_Color", kShaderPropertyVector, {1, 1, 1, 1}, true},
                                                      {"_MainTex", kShaderPropertyTexture, {}},
                                                      {"_NormalTex", kShaderPropertyTexture, {}}});
        m_Shader = Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_NativeShader));
    }
    void TearDown() override
    {
        MergeTest::TearDown();
        // m_Shader still refers to this native object, so nothing may use the managed reference
        // from here on.
        DestroySingleObject(m_NativeShader);
        SetGfxDevice(nullptr);
    }

    // A separate material at each call. The result's rectangles are looked up by material, so two
    // materials with equal settings still count as two.
    Ref<ME::Material> NewMaterial() { return SR::New<ME::Material>(m_Shader); }

    // A readable w × h texture whose pixel (x, y) is (x / 16, y / 16, tint, 1).
    static Ref<ME::Texture2D> Pattern(int32_t w, int32_t h, float tint)
    {
        Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(w, h, ME::TextureFormat::ARGB32, false));
        // Neighbouring pixels differ by 1/16, about 16 steps of an 8-bit channel, so a copy from
        // the wrong column or row stands out against a tolerance of one step. From coordinate 17
        // on the value passes 1; patterns that large are used where sizes matter and no pixel is
        // read.
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                texture->SetPixel(x, y, ME::Color{float(x) / 16, float(y) / 16, tint, 1});
        texture->Apply();
        texture->set_filterMode(ME::FilterMode::Point);
        return texture;
    }

    Ref<ME::GameObject> SourceWith(const Ref<ME::Material>& material, const char* name)
    {
        Ref<ME::GameObject> object = Source(StripMesh(6), name);
        MergeUtil::ResolveRenderer(object)->set_sharedMaterial(material);
        return object;
    }

    static Ref<Builder::GameObjectList> List(std::initializer_list<Ref<ME::GameObject>> objects)
    {
        Ref<Builder::GameObjectList> list(Builder::GameObjectList::New());
        for (const Ref<ME::GameObject>& object : objects)
            list->Add(object);
        return list;
    }

    static Ref<System::String> Name(const char* text) { return System::String::New(text); }

    MaterialTesting::ProgramDevice m_Device;
    Shader* m_NativeShader = nullptr;
    Ref<ME::Shader> m_Shader;
};

// The tiling limit may run from 2 to 4096 and the padding from 0 up. A setting outside that makes
// BuildAtlases return false with one error line, even with the log level at None.
TEST_F(AtlasBuilding, SettingsOutsideTheirRangeAreRefusedWithOneErrorAtAnyLevel)
{
    struct Case
    {
        int32_t tilingLimit;
        int32_t padding;
        bool built;
    };
    // Both sides of each bound: 1 and 4097 fail where 2 and 4096 pass, and padding -1 fails where
    // 0 passes. A failing row breaks one setting alone, so the sign of the padding tells which
    // message to expect.
    const Case cases[] = {{1, 1, false}, {4097, 1, false}, {2, 1, true}, {4096, 1, true}, {1024, 0, true},
                          {1024, -1, false}};
    Ref<ME::Material> material = NewMaterial();
    material->SetTexture(Name("_MainTex"), Ref<ME::Texture>(Pattern(4, 4, 0).Get()));
    Ref<ME::GameObject> object = SourceWith(material, "Tiled");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tilingLimit << " padding " << c.padding);
        Ref<Builder> builder(SR::New<Builder>());
        builder->logLevel = MergeLogLevel::None;
        builder->tilingSizeLimit = c.tilingLimit;
        builder->paddingPixels = c.padding;
        Ref<AtlasBuildResult> result(SR::New<AtlasBuildResult>());
        TakeLog();
        // One object with one material forms a single texture set, so an accepted row succeeds
        // without packing anything.
        const bool built = builder->BuildAtlases(nullptr, result, NewMaterial(), List({object}), nullptr, nullptr);
        const std::string log = TakeLog();
        EXPECT_EQ(built, c.built) << log;
        if (!c.built)
        {
            EXPECT_TRUE(Contains(log, c.padding < 0 ? "padding" : "tiling size limit")) << log;
            EXPECT_EQ(CountOf(log, "] error:"), 1u) << log;
        }
    }
}

// Two objects share one material, which makes one texture set. With nothing to combine, the result
// holds the source texture itself and a full rectangle, whichever packer is chosen.
TEST_F(AtlasBuilding, OneTextureSetUsesItsSourceTexturesDirectly)
{
    Ref<ME::Material> material = NewMaterial();
    Ref<ME::Texture2D> texture = Pattern(8, 4, 0.5f);
    material->SetTexture(Name("_MainTex"), Ref<ME::Texture>(texture.Get()));
    material->SetTextureScale(Name("_MainTex"), ME::Vector2{2, 3});
    Ref<ME::Material> target = NewMaterial();
    for (AtlasPackingMode mode : {AtlasPackingMode::EnginePacker, AtlasPackingMode::RectPacker})
    {
        SCOPED_TRACE(int(mode));
        Ref<Builder> builder(SR::New<Builder>());
        builder->packingMode = mode;
        builder->atlasDimensionLimit = 4096;
        Ref<AtlasBuildResult> result(SR::New<AtlasBuildResult>());
        ASSERT_TRUE(builder->BuildAtlases(nullptr, result, target,
                                          List({SourceWith(material, "A"), SourceWith(material, "B")}), nullptr,
                                          nullptr));
        ASSERT_EQ(result->atlasTextures->GetLength(), 2);
        EXPECT_EQ((*result->atlasTextures)[0].Get(), texture.Get());
        // The result points at a texture the caller owns, so the builder must leave it alive when
        // it clears up its own.
        EXPECT_TRUE(ME::IsAlive(Ref<ME::Object>(texture.Get())));
        ME::Rect rect{};
        ASSERT_TRUE(result->materialRects->TryGetValue(material, rect));
        EXPECT_EQ(rect.m_XMin, 0);
        EXPECT_EQ(rect.m_YMin, 0);
        EXPECT_EQ(rect.m_Width, 1);
        EXPECT_EQ(rect.m_Height, 1);
        // The source repeats 2 by 3 times. As its texture is used unbaked, the target has to carry
        // that tiling, or the surface would show the texture once.
        EXPECT_FLOAT_EQ(target->GetTextureScale(Name("_MainTex")).y, 3);
        EXPECT_EQ((*result->propertyNames)[1]->ToUTF8(), "_NormalTex");
    }
}

// Builds a two-material atlas and walks the 2-pixel border round each rectangle. Border pixels
// must equal the nearest edge pixel, or filtering at the rim of a rectangle would pull in a
// foreign colour.
TEST_F(AtlasBuilding, RectPackerPaddingRepeatsTheEdgesAndCorners)
{
    Ref<ME::Material> a = NewMaterial();
    Ref<ME::Material> b = NewMaterial();
    a->SetTexture(Name("_MainTex"), Ref<ME::Texture>(Pattern(4, 4, 0.25f).Get()));
    b->SetTexture(Name("_MainTex"), Ref<ME::Texture>(Pattern(4, 4, 0.75f).Get()));
    Ref<Builder> builder(SR::New<Builder>());
    builder->packingMode = AtlasPackingMode::RectPacker;
    builder->paddingPixels = 2;
    builder->atlasDimensionLimit = 4096;
    Ref<AtlasBuildResult> result(SR::New<AtlasBuildResult>());
    Ref<ME::Material> target = NewMaterial();
    ASSERT_TRUE(builder->BuildAtlases(nullptr, result, target, List({SourceWith(a, "A"), SourceWith(b, "B")}), nullptr,
                                      nullptr));
    Ref<ME::Texture2D> atlas = (*result->atlasTextures)[0];
    ASSERT_FALSE(atlas.IsNull());
    EXPECT_EQ(target->GetTexture(Name("_MainTex")).Get(), static_cast<ME::Texture*>(atlas.Get()));
    const int32_t W = atlas->get_width();
    const int32_t H = atlas->get_height();
    for (const Ref<ME::Material>& material : {a, b})
    {
        ME::Rect rect{};
        ASSERT_TRUE(result->materialRects->TryGetValue(material, rect));
        // Back from fractions of the atlas to pixels. Rounding rather than truncating matters,
        // since a product such as 3.9999998 has to become 4.
        const int32_t x = ME::MathfRoundToInt(rect.m_XMin * float(W));
        const int32_t y = ME::MathfRoundToInt(rect.m_YMin * float(H));
        const int32_t w = ME::MathfRoundToInt(rect.m_Width * float(W));
        const int32_t h = ME::MathfRoundToInt(rect.m_Height * float(H));
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 4);
        // Compares a padding pixel with the edge pixel it should repeat, both read from the atlas,
        // so it proves the repetition and not where the colours came from. One step of an 8-bit
        // channel is allowed for rounding.
        auto same = [&](int32_t px, int32_t py, int32_t sx, int32_t sy) {
            const ME::Color p = atlas->GetPixel(px, py);
            const ME::Color s = atlas->GetPixel(sx, sy);
            EXPECT_NEAR(p.r, s.r, 1.0f / 255) << px << "," << py;
            EXPECT_NEAR(p.g, s.g, 1.0f / 255) << px << "," << py;
            EXPECT_NEAR(p.b, s.b, 1.0f / 255) << px << "," << py;
        };
        // d is the distance outside the edge and stops at the padding of 2. With h = 4 and d = 1,
        // the row y + 4 has to match the last inner row y + 3.
        for (int32_t d = 1; d <= 2; ++d)
        {
            for (int32_t i = 0; i < w; ++i)
            {
                same(x + i, y - d, x + i, y);
                same(x + i, y + h - 1 + d, x + i, y + h - 1);
            }
            for (int32_t j = 0; j < h; ++j)
            {
                same(x - d, y + j, x, y + j);
                same(x + w - 1 + d, y + j, x + w - 1, y + j);
            }
            // Distances d and c together cover the 2 × 2 block at each corner, where all four
            // pixels repeat the single corner pixel.
            for (int32_t c = 1; c <= 2; ++c)
            {
                same(x - d, y - c, x, y);
                same(x + w - 1 + d, y + h - 1 + c, x + w - 1, y + h - 1);
                same(x - d, y + h - 1 + c, x, y + h - 1);
                same(x + w - 1 + d, y - c, x + w - 1, y);
            }
        }
        // The interior is the source itself: the blue channel tells the two apart.
        EXPECT_NEAR(atlas->GetPixel(x + 1, y + 1).b, material.Get() == a.Get() ? 0.25f : 0.75f, 1.0f / 255);
    }
    // Neither normal map has a texture and both fill with the flat normal: no atlas.
    EXPECT_TRUE((*result->atlasTextures)[1].IsNull());
}

TEST_F(AtlasBuilding, EnginePackerTakesItsRectanglesFromTheFirstPackedProperty)
{
    // The main texture needs no atlas (both untextured, the same colour); the normal maps do.
    Ref<ME::Material> a = NewMaterial();
    Ref<ME::Material> b = NewMaterial();
    a->SetTexture(Name("_NormalTex"), Ref<ME::Texture>(Pattern(8, 8, 0.25f).Get()));
    b->SetTexture(Name("_NormalTex"), Ref<ME::Texture>(Pattern(8, 8, 0.75f).Get()));
    Ref<Builder> builder(SR::New<Builder>());
    builder->packingMode = AtlasPackingMode::EnginePacker;
    builder->atlasDimensionLimit = 4096;
    Ref<AtlasBuildResult> result(SR::New<AtlasBuildResult>());
    TakeLog();
    ASSERT_TRUE(builder->BuildAtlases(nullptr, result, NewMaterial(), List({SourceWith(a, "A"), SourceWith(b, "B")}),
                                      nullptr, nullptr))
        << TakeLog();
    // A null slot means that the property got no atlas. The slot itself stays, so index 1 remains
    // the normal map.
    EXPECT_TRUE((*result->atlasTextures)[0].IsNull());
    ASSERT_FALSE((*result->atlasTextures)[1].IsNull());
    ME::Rect ra{}, rb{};
    ASSERT_TRUE(result->materialRects->TryGetValue(a, ra));
    ASSERT_TRUE(result->materialRects->TryGetValue(b, rb));
    // Two sources in one atlas cannot start at the same corner. One shared coordinate is fine, as
    // they may lie in a row or a column.
    EXPECT_FALSE(ra.m_XMin == rb.m_XMin && ra.m_YMin == rb.m_YMin);
}

TEST_F(AtlasBuilding, TextureSetsGroupMaterialsByTexturesTilingAndFill)
{
    Ref<ME::Texture2D> shared = Pattern(4, 4, 0);
    auto materialWith = [&](ME::Vector2 scale) {
        Ref<ME::Material> m = NewMaterial();
        m->SetTexture(Name("_MainTex"), Ref<ME::Texture>(shared.Get()));
        m->SetTextureScale(Name("_MainTex"), scale);
        return m;
    };
    Ref<ME::Material> one = materialWith({1, 1});
    Ref<ME::Material> twin = materialWith({1, 1});
    Ref<ME::Material> tiled = materialWith({2, 2});
    Ref<Builder> builder(SR::New<Builder>());
    Ref<Builder::PropertyList> properties(Builder::PropertyList::New());
    ASSERT_TRUE(builder->CollectTextureProperties(NewMaterial(), properties));
    ASSERT_EQ(properties->Count(), 2);
    Ref<Builder::SetList> sets(Builder::SetList::New());
    Ref<Builder::GameObjectList> used(Builder::GameObjectList::New());
    Ref<ME::GameObject> first = SourceWith(one, "First");
    ASSERT_TRUE(builder->CollectMaterialTextureSets(
        List({first, SourceWith(twin, "Twin"), SourceWith(tiled, "Tiled"), SourceWith(one, "Again")}), nullptr,
        properties, nullptr, sets, used));
    ASSERT_EQ(sets->Count(), 2);
    // Set 0 holds one and twin, each listed once though one is on two objects; its objects are
    // First, Twin and Again. The used list counts all four, Tiled included.
    EXPECT_EQ((*sets)[0]->materials->Count(), 2);
    EXPECT_EQ((*sets)[0]->sourceObjects->Count(), 3);
    EXPECT_EQ(used->Count(), 4);
    // The untextured normal map: the flat normal as fill.
    const ME::Color fill = (*(*sets)[0]->entries)[1]->fillColor;
    EXPECT_FLOAT_EQ(fill.r, 0.5f);
    EXPECT_FLOAT_EQ(fill.b, 1);

    // An allowed list without the object's material leaves it out.
    Ref<Builder::MaterialList> allowed(Builder::MaterialList::New());
    allowed->Add(tiled);
    Ref<Builder::SetList> few(Builder::SetList::New());
    Ref<Builder::GameObjectList> usedFew(Builder::GameObjectList::New());
    // The object first carries the material one, which is not allowed, so it is skipped without
    // failing the call and T alone remains.
    ASSERT_TRUE(builder->CollectMaterialTextureSets(List({first, SourceWith(tiled, "T")}), allowed, properties, nullptr,
                                                    few, usedFew));
    EXPECT_EQ(few->Count(), 1);
    EXPECT_EQ(usedFew->Count(), 1);
}

// The planned size is the texture size times its scale, held between 1 and the tiling limit on
// each axis.
TEST_F(AtlasBuilding, PlannedSizesFollowTheLargestScaledTexture)
{
    struct Case
    {
        int32_t w, h;
        ME::Vector2 scale;
        int32_t limit;
        bool shrink;
        int32_t padding;
        int32_t plannedW, plannedH;
    };
    // 64 × 3 = 192 is cut to the limit 128. 64 × 40 = 2560 is cut to 1024 while the other axis
    // stays 64. 64 × 0.001 comes to less than a pixel and is raised to 1. With shrinking on, 256
    // and 128 lose 2 pixels a side, giving 252 and 124, which fill the original powers of two
    // again once padded; 300 × 200 has no power of two and stays.
    const Case cases[] = {
        {64, 64, {3, 3}, 128, false, 1, 128, 128},   {64, 64, {40, 1}, 1024, false, 1, 1024, 64},
        {64, 64, {0.001f, 0.001f}, 1024, false, 1, 1, 1}, {256, 128, {1, 1}, 1024, true, 2, 252, 124},
        {300, 200, {1, 1}, 1024, true, 2, 300, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale.x);
        Ref<Builder> builder(SR::New<Builder>());
        builder->tilingSizeLimit = c.limit;
        builder->shrinkPowerOfTwoSources = c.shrink;
        builder->paddingPixels = c.padding;
        builder->logLevel = MergeLogLevel::Error;
        Ref<Builder::PropertyList> properties(Builder::PropertyList::New());
        properties->Add((*Builder::StandardTextureProperties())[0]);
        Ref<Builder::SetList> sets(Builder::SetList::New());
        // Two sets with different textures, so that the property needs an atlas and its flag stays
        // false.
        for (int32_t s = 0; s < 2; ++s)
        {
            Ref<MaterialTextureSet::EntryArray> entries = MaterialTextureSet::EntryArray::New(1);
            (*entries)[0] = AtlasSourceEntry::Make(Pattern(c.w, c.h, float(s)), {0, 0}, c.scale, {0, 0}, {1, 1},
                                                   {0, 0, 0, 0}, {0, 0, 0, 0});
            sets->Add(MaterialTextureSet::Make(entries));
        }
        Ref<Builder::FlagArray> sameColorOnly = Builder::FlagArray::New(1);
        // The call returns the padding to use, while the sizes go into the sets themselves.
        EXPECT_EQ(builder->PlanTargetSizes(sets, properties, sameColorOnly), c.padding);
        EXPECT_EQ((*sets)[0]->targetWidth, c.plannedW);
        EXPECT_EQ((*sets)[0]->targetHeight, c.plannedH);
        EXPECT_FALSE((*sameColorOnly)[0]);
    }
}

TEST_F(AtlasBuilding, SourceReportNamesTilingBeyondTheUnitSquare)
{
    struct Case
    {
        ME::Vector2 offset, scale;
        bool reported;
    };
    // Offset and scale are added up on each axis: 0.5 + 1 = 1.5 is beyond 1, 0.25 + 0.5 = 0.75 is
    // inside, -0.1 starts below 0, and 0 + 2 = 2 in y alone is enough. Exactly 0 to 1 counts as
    // inside.
    const Case cases[] = {
        {{0.5f, 0}, {1, 1}, true}, {{0, 0}, {1, 1}, false}, {{0.25f, 0.25f}, {0.5f, 0.5f}, false},
        {{-0.1f, 0}, {1, 1}, true}, {{0, 0}, {1, 2}, true},
    };
    Ref<Builder::MaterialArray> targets = Builder::MaterialArray::New(1);
    (*targets)[0] = NewMaterial();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.scale.y);
        Ref<ME::Material> material = NewMaterial();
        material->SetTexture(Name("_MainTex"), Ref<ME::Texture>(Pattern(4, 4, 0).Get()));
        material->SetTextureOffset(Name("_MainTex"), c.offset);
        material->SetTextureScale(Name("_MainTex"), c.scale);
        Ref<Builder> builder(SR::New<Builder>());
        builder->logLevel = MergeLogLevel::None;
        TakeLog();
        // The property list is empty, so the tiling of _MainTex has to be found without the caller
        // naming it. The report is written although the log level is None.
        builder->ReportAtlasIssues(List({SourceWith(material, "Reported")}), targets, Builder::PropertyList::New());
        const std::string log = TakeLog();
        EXPECT_EQ(Contains(log, "tiles"), c.reported) << log;
        EXPECT_EQ(Contains(log, "nothing found"), !c.reported) << log;
    }
}

TEST_F(AtlasBuilding, EachAtlasPropertyFindsTheLastOnesBuffersCollected)
{
    // Two 1024 x 1024 sets make a 2048 x 1024 atlas; three properties of fill colours, each drawn
    // into a managed buffer of 2048 x 1024 colours.
    if (SR::RuntimeApiCollectsAtEveryAllocation())
        GTEST_SKIP() << "collecting at every allocation, no garbage is left between properties";
    constexpr int32_t kProperties = 3;
    // With 16-byte colours this is 2048 × 1024 × 16 = 33,554,432 bytes, or 32 MiB. The cast comes
    // first so that the product is formed in 64 bits.
    constexpr int64_t kBufferBytes = int64_t(2048) * 1024 * int64_t(sizeof(ME::Color));
    Ref<Builder::PropertyList> properties(Builder::PropertyList::New());
    Ref<Builder::FlagArray> sameColorOnly = Builder::FlagArray::New(kProperties);
    const char* const names[kProperties] = {"_MainTex", "_NormalTex", "_DetailTex"};
    for (const char* name : names)
    {
        Ref<AtlasTextureProperty> property(SR::New<AtlasTextureProperty>());
        property->propertyName = Name(name);
        properties->Add(property);
    }
    Ref<Builder::SetList> sets(Builder::SetList::New());
    for (float tint : {0.25f, 0.75f})
    {
        Ref<MaterialTextureSet::EntryArray> entries = MaterialTextureSet::EntryArray::New(kProperties);
        // No texture, just a fill colour that differs between the two sets, so each property has
        // something to draw.
        for (int32_t i = 0; i < kProperties; ++i)
            (*entries)[i] = AtlasSourceEntry::Make(Ref<ME::Texture2D>(), {0, 0}, {1, 1}, {0, 0}, {1, 1},
                                                   ME::Color{tint, float(i) / kProperties, 0, 1}, ME::Color{1, 1, 1, 1});
        Ref<MaterialTextureSet> set = MaterialTextureSet::Make(entries);
        // Set by hand, since PlanTargetSizes is not run here.
        set->targetWidth = 1024;
        set->targetHeight = 1024;
        sets->Add(set);
    }
    Ref<Builder> builder(SR::New<Builder>());
    builder->packingMode = AtlasPackingMode::RectPacker;
    builder->atlasDimensionLimit = 2048;
    // Without padding, two tiles of 1024 in a row fit the limit of 2048 exactly; a single padding
    // pixel would push them past it.
    builder->paddingPixels = 0;
    builder->logLevel = MergeLogLevel::None;
    Ref<AtlasBuildResult> result(SR::New<AtlasBuildResult>());
    Ref<ME::Material> target = NewMaterial();

    // The collector's own pacing would hide a missing collection: it is held back until the
    // allocations since the last collection pass twice what the heap holds in references, and
    // the heap holds 64 MB of them besides the bake, as a game's heap holds its objects.
    Ref<Builder::PixelRows> ballast = Builder::PixelRows::New(8 << 20);
    const GC_word pacing = GC_get_free_space_divisor();
    // In the Boehm collector a smaller divisor means a larger heap and fewer collections.
    GC_set_free_space_divisor(1);
    // The divisor is global to the process. A destructor puts it back also when a failed ASSERT or
    // FAIL leaves the test early, so later tests keep their pacing.
    struct RestorePacing
    {
        GC_word divisor;
        ~RestorePacing() { GC_set_free_space_divisor(divisor); }
    } restore{pacing};

    // The managed heap in use, sampled while each property's pixels are copied.
    SR::RuntimeApiCollect();
    // Read straight after a collection, so garbage from the set-up is not counted in the start
    // value.
    const int64_t before = SR::RuntimeApiGetUsedHeapSize();
    int64_t peak = before;
    int32_t calls = 0;
    Ref<AtlasProgressCallback> progress = AtlasProgressCallback::FromLambda([&](Ref<System::String>, float) {
        // One sample a few columns: every column reports.
        if (++calls % 64 == 0)
            peak = std::max(peak, SR::RuntimeApiGetUsedHeapSize());
    });
    try
    {
        builder->AssembleAtlases(progress, sets, properties, sameColorOnly, 0, nullptr, result, target);
    }
    catch (const SR::ManagedException& failure)
    {
        System::Exception* exception = failure.GetException();
        FAIL() << (exception != nullptr ? exception->ToString()->ToUTF8() : std::string("managed exception"));
    }
    for (int32_t i = 0; i < kProperties; ++i)
    {
        const Ref<ME::Texture2D> atlas = (*result->atlasTextures)[i];
        ASSERT_FALSE(atlas.IsNull()) << i;
        EXPECT_EQ(atlas->get_width(), 2048);
        EXPECT_EQ(atlas->get_height(), 1024);
    }
    // Using the ballast here keeps it reachable through the bake; its 8,388,608 references are
    // what hold the collector back.
    EXPECT_EQ(ballast->GetLength(), 8 << 20);
    // One property's rows (each a little over its colours in the heap's blocks), never two: the
    // rows of the property before are gone when the next ones are made.
    EXPECT_GT(peak - before, kBufferBytes);
    // With 32 MiB a buffer, the growth has to lie between 32 and 48 MiB, while two live buffers
    // would reach 64. The lower bound shows that the samples did catch a buffer.
    EXPECT_LT(peak - before, kBufferBytes + kBufferBytes / 2) << "peak " << peak - before << " bytes over the start";
}

} // namespace
} // namespace merge_test

/*
 * Runs the rendered atlas pass on a device that records its calls, so the tests can check which
 * parts of the atlas are read back without looking at pixels. The fixture lists a shader under the
 * pass's colour name and keeps one drawing component with a camera. Render fills in that
 * component, clears the recorded calls and starts the pass, after which Reads extracts the
 * read-back rectangles. The last test goes through the atlas builder instead and compares the
 * places it reports in its two packing modes.
 */
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/Atlas/RenderedAtlasPass.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

// The pass on the recording device: what it draws and which reads it makes. The atlas shader is
// listed under its name unless a test takes it away.
class RenderedAtlas : public MergeTest
{
protected:
    // The camera's culling runs on the job system.
    static void SetUpTestSuite()
    {
        // This static function hides the base one, so the base has to be called explicitly or its
        // assemblies would not be opened.
        MergeTest::SetUpTestSuite();
        CreateJobSystemWithWorkerCount(1, "Culling", "Culling worker");
    }
    static void TearDownTestSuite() { DestroyJobSystem(); }
    void SetUp() override
    {
        MergeTest::SetUp();
        // The recording device is in place before the shader, the component and the camera are
        // created.
        SetGfxDevice(&m_Device);
        m_NativeShader = MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}}}, 1, true);
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Only the colour shader gets a name here. The normal shader stays unlisted, which is what
        // the missing-shader test builds on.
        m_Mapper->AddShader(*m_NativeShader, RenderedAtlasPass::kColorShaderName);
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        m_Drawing = MakeGameObject("Drawing");
        m_Component = m_Drawing->AddComponent<RenderedAtlasComponent>();
        m_Drawing->AddComponent<ME::Camera>();
    }
    void TearDown() override
    {
        // The base teardown runs while shader, mapper and device are still in place. The global
        // mapper entry is then cleared before the mapper is destroyed, so it never points at a
        // dead object, and the device is taken away last.
        MergeTest::TearDown();
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_NativeShader);
        SetGfxDevice(nullptr);
    }

    // `count` sets, each with one entry of a 4 × 4 texture at the offset and scale.
    static Ref<RenderedAtlasPass::SetList> Sets(int32_t count, ME::Vector2 offset = {0, 0}, ME::Vector2 scale = {1, 1})
    {
        Ref<RenderedAtlasPass::SetList> sets(RenderedAtlasPass::SetList::New());
        for (int32_t k = 0; k < count; ++k)
        {
            // Each set has its own new texture, so no two sets share a source. A count of zero
            // gives an empty list.
            Ref<MaterialTextureSet> set(SR::New<MaterialTextureSet>());
            set->entries = MaterialTextureSet::EntryArray::New(1);
            Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(4, 4, ME::TextureFormat::ARGB32, false));
            (*set->entries)[0] = AtlasSourceEntry::Make(texture, offset, scale, ME::Vector2{0, 0}, ME::Vector2{1, 1},
                                                         ME::Color{0, 0, 0, 0}, ME::Color{1, 1, 1, 1});
            sets->Add(set);
        }
        return sets;
    }
    static Ref<RenderedAtlasPass::RectArray> Rects(std::initializer_list<ME::Rect> rects)
    {
        Ref<RenderedAtlasPass::RectArray> array = RenderedAtlasPass::RectArray::New(int32_t(rects.size()));
        int32_t i = 0;
        for (const ME::Rect& rect : rects)
            (*array)[i++] = rect;
        return array;
    }
    // The component reads its job from these fields, so they are set before RenderAtlas is called.
    // Clearing the calls first means that Reads reports this render alone. Other fields, such as
    // storesNormals, keep whatever the test gave them. The result is null when the pass cannot
    // run.
    Ref<ME::Texture2D> Render(int32_t width, int32_t height, int32_t padding, const Ref<RenderedAtlasPass::RectArray>& rects,
                              const Ref<RenderedAtlasPass::SetList>& sets, const Ref<MaterialAtlasBuilder>& builder)
    {
        m_Component->atlasWidth = width;
        m_Component->atlasHeight = height;
        m_Component->paddingPixels = padding;
        m_Component->rects = rects;
        m_Component->textureSets = sets;
        m_Device.calls.clear();
        return m_Component->RenderAtlas(builder);
    }
    // The source rectangles of the reads, as "x y w h -> x y".
    std::vector<std::string> Reads()
    {
        std::vector<std::string> reads;
        // The recorded text begins with an argument that is not part of the rectangle; the cut
        // drops it together with the comma and space behind it.
        for (const GfxDeviceCall& call : m_Device.CallsOf("ReadbackImage"))
            reads.push_back(call.arguments.substr(call.arguments.find(',') + 2));
        return reads;
    }

    MaterialTesting::ProgramDevice m_Device;
    Shader* m_NativeShader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Ref<ME::GameObject> m_Drawing;
    Ref<RenderedAtlasComponent> m_Component;
};

TEST_F(RenderedAtlas, LargeAtlasesAreReadInTilesIncludingThePartialOnesAtTheEdges)
{
    Ref<MaterialAtlasBuilder> builder(SR::New<MaterialAtlasBuilder>());
    struct Case
    {
        int32_t width;
        int32_t height;
        // The read-backs expected for this size. With tiles of at most 512, 1100 × 600 needs
        // widths of 512, 512 and 76 and heights of 512 and 88, which makes six. The 256 × 4096
        // case shows that a great height alone does not split the read.
        size_t reads;
    };
    // 2048 × 1024: 4 × 2 whole tiles; 256 × 4096: one piece; 1100 × 600: 3 × 2 with partial ones.
    for (const Case c : {Case{2048, 1024, 8}, Case{256, 4096, 1}, Case{1100, 600, 6}})
    {
        SCOPED_TRACE(c.width);
        // Empties the log, so that a failure message shows only what this case wrote.
        TakeLog();
        Ref<ME::Texture2D> atlas = Render(c.width, c.height, 0, Rects({ME::RectCtor(0, 0, 1, 1)}), Sets(1), builder);
        ASSERT_FALSE(atlas.IsNull()) << TakeLog();
        EXPECT_EQ(atlas->get_width(), c.width);
        EXPECT_EQ(atlas->get_height(), c.height);
        EXPECT_EQ(Reads().size(), c.reads);
        MergeUtil::DestroyByMode(Ref<ME::Object>(atlas.Get()));
    }
    // The partial tiles are read at their own size, so every pixel of the atlas is read once.
    const std::vector<std::string> reads = Reads();
    // The recorded calls are still those of the last case, 1100 × 600, because only the next
    // Render would clear them.
    long covered = 0;
    for (const GfxDeviceCall& call : m_Device.CallsOf("ReadbackImage"))
    {
        int left = 0, bottom = 0, width = 0, height = 0;
        const std::string& a = call.arguments;
        // All four numbers must be parsed; otherwise the zeros they start with would enter the sum
        // unnoticed.
        ASSERT_EQ(std::sscanf(a.substr(a.find(',') + 1).c_str(), " %d, %d, %d, %d", &left, &bottom, &width, &height), 4)
            << a;
        EXPECT_LE(width, 512);
        EXPECT_LE(height, 512);
        covered += long(width) * height;
    }
    // The six areas add up to (512 + 512 + 76) × (512 + 88) = 660000, so reading a partial tile at
    // full size would overshoot.
    EXPECT_EQ(covered, 1100L * 600L);
    // A second post-render message after the read-back does nothing.
    m_Device.calls.clear();
    m_Component->RenderHook();
    EXPECT_TRUE(Reads().empty());
}

TEST_F(RenderedAtlas, AMissingShaderIsOneErrorAndNoAtlas)
{
    // Makes the pass ask for the normal shader, the one SetUp did not list.
    m_Component->storesNormals = true;
    TakeLog();
    Ref<MaterialAtlasBuilder> builder(SR::New<MaterialAtlasBuilder>());
    EXPECT_TRUE(Render(64, 64, 0, Rects({ME::RectCtor(0, 0, 1, 1)}), Sets(1), builder).IsNull());
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, RenderedAtlasPass::kNormalShaderName), 1u) << log;
    EXPECT_TRUE(Reads().empty());
    // A start that failed must not leave the component marked as rendering.
    EXPECT_FALSE(m_Component->isRendering);
}

TEST_F(RenderedAtlas, TheBuilderDrawsEachAtlasAtTheRectPackersPlaces)
{
    Ref<MaterialAtlasBuilder::GameObjectList> objects(MaterialAtlasBuilder::GameObjectList::New());
    const Ref<ME::Shader> shader = Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_NativeShader));
    for (int32_t k = 0; k < 3; ++k)
    {
        Ref<ME::Material> material(SR::New<ME::Material>(shader));
        // Widths of 8, 16 and 32 give each source a rectangle of its own size, so swapped places
        // cannot pass as equal.
        Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(8 << k, 8, ME::TextureFormat::ARGB32, false));
        material->SetTexture(System::String::New("_MainTex"), Ref<ME::Texture>(texture.Get()));
        Ref<ME::GameObject> object = Source(StripMesh(3), "Source");
        // Replaces the fixture's shared material, since the rectangles are looked up by material
        // and each source needs its own entry.
        MergeUtil::ResolveRenderer(object)->set_sharedMaterial(material);
        objects->Add(object);
    }
    Ref<AtlasBuildResult> results[2];
    for (AtlasPackingMode mode : {AtlasPackingMode::RectPacker, AtlasPackingMode::RenderedRectPacker})
    {
        SCOPED_TRACE(int(mode));
        Ref<MaterialAtlasBuilder> builder(SR::New<MaterialAtlasBuilder>());
        builder->packingMode = mode;
        builder->paddingPixels = 2;
        builder->atlasDimensionLimit = 4096;
        Ref<AtlasBuildResult>& result = results[mode == AtlasPackingMode::RectPacker ? 0 : 1];
        result = SR::New<AtlasBuildResult>();
        // Cleared for each mode, so after the loop only the calls of the rendered build, which
        // runs second, are left for the check on Reads.
        m_Device.calls.clear();
        TakeLog();
        ASSERT_TRUE(builder->BuildAtlases(nullptr, result, Ref<ME::Material>(SR::New<ME::Material>(shader)), objects,
                                          nullptr, nullptr))
            << TakeLog();
        ASSERT_FALSE((*result->atlasTextures)[0].IsNull());
    }
    const Ref<ME::Texture2D> packed = (*results[0]->atlasTextures)[0];
    const Ref<ME::Texture2D> drawn = (*results[1]->atlasTextures)[0];
    EXPECT_EQ(drawn->get_width(), packed->get_width());
    EXPECT_EQ(drawn->get_height(), packed->get_height());
    EXPECT_FALSE(Reads().empty());
    results[0]->materialRects->ForEach([&](const Ref<ME::Material>& material, const ME::Rect& rect) {
        ME::Rect other{};
        // A failed assertion leaves only this lambda, so the remaining materials are still
        // compared.
        ASSERT_TRUE(results[1]->materialRects->TryGetValue(material, other));
        EXPECT_EQ(other.m_XMin, rect.m_XMin);
        EXPECT_EQ(other.m_YMin, rect.m_YMin);
        EXPECT_EQ(other.m_Width, rect.m_Width);
    });
    // The drawing object goes with the build's frame.
    Frame();
    // The search is for the object that the builder made for itself. The fixture's own component
    // sits on an object with another name and lives on.
    EXPECT_TRUE(ME::GameObject::Find(System::String::New("Atlas drawing")).IsNull());
    for (const Ref<AtlasBuildResult>& result : results)
        MergeUtil::DestroyByMode(Ref<ME::Object>((*result->atlasTextures)[0].Get()));
}

} // namespace
} // namespace merge_test

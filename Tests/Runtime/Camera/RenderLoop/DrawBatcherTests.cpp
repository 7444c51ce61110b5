/*
 * Feeds nodes and renderers to a DrawBatcher and compares what reaches the draw callbacks, in
 * order, with fixed expectations. Added entries are collected into a run; a change of pass or
 * type, an entry that may not batch, or Flush ends it. A run of one goes to the single-draw path
 * and a longer one to the draw-many path. The callbacks append to a global log, which the fixture
 * clears before each test. The remaining tests check the properties, keywords and built-in values
 * that the batcher and its helper functions set.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the node callbacks and renderers were asked to draw, in order: "one <node>" and
// "many <first node> x<count> <dynamic batching flag>", "renderer <subset>" and "renderers x<count>".
std::vector<std::string> s_Draws;

void DrawOne(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelBindings&, int32_t)
{
    s_Draws.push_back("one " + std::to_string(nodeIndex));
}

void DrawMany(const RenderNodeQueue&, const BatchList& list, const ShaderChannelBindings&)
{
    // Reads the first entry without a check, which holds because a batch has at least two entries;
    // a run of one goes to DrawOne.
    s_Draws.push_back("many " + std::to_string(list.items[0].nodeIndex) + " x" + std::to_string(list.count) + " " +
                      (list.dynamicBatchingAllowed ? "dynamic" : "static"));
}

class CountingRenderer : public RendererTesting::TestRenderer
{
public:
    void Render(int32_t subset, const ShaderChannelBindings&) override
    {
        s_Draws.push_back("renderer " + std::to_string(subset));
    }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings&) override
    {
        s_Draws.push_back("renderers x" + std::to_string(list.count));
    }
};

// A batching renderer of the given type whose draw-many call lists the renderers its entries name.
class NamingRenderer : public RendererTesting::TestRenderer
{
public:
    // Two or more of these must be added per run: a run of one would go to Render, which is not
    // overridden here, and leave the list of names empty.
    NamingRenderer(uint8_t type, std::vector<const BaseRenderer*>& named) : TestRenderer(type), m_Named(named)
    {
        canBatch = true;
    }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings&) override
    {
        for (uint32_t i = 0; i < list.count; ++i)
            m_Named.push_back(list.items[i].otherRenderer);
    }

private:
    std::vector<const BaseRenderer*>& m_Named;
};

// A queue of nodes that draw through the recording callbacks, on a recording device.
class DrawBatcherTest : public testing::Test
{
protected:
    DrawBatcherTest()
    {
        SetGfxDevice(&m_Device);
        s_Draws.clear();
        m_Batcher.Init();
        m_Batcher.SetRenderNodes(&m_Queue);
    }
    ~DrawBatcherTest() override { SetGfxDevice(nullptr); }

    // A node of the given type that may or may not batch.
    void AddNode(bool batchable, int32_t type = kRenderNodeMeshRenderer)
    {
        RenderNode& node = *m_Queue.AddNode();
        node = RenderNode{};
        node.worldMatrix.SetIdentity();
        node.flags = batchable ? kRenderNodeCanBatch : 0;
        node.nodeType = type;
        node.renderCallback = &DrawOne;
        node.renderBatchCallback = &DrawMany;
    }

    RecordingGfxDevice m_Device;
    RenderNodeQueue m_Queue;
    DrawBatcher m_Batcher;
    // Both bindings stay as constructed. They differ as objects, which is enough for the batcher
    // to treat them as two passes and split a run.
    ShaderChannelBindings m_Pass;
    ShaderChannelBindings m_OtherPass;
};
} // namespace

// AddNode only collects here, so the log stays empty until the flush, and the second flush finds
// nothing left to draw. The world matrix is set once, for the one draw.
TEST_F(DrawBatcherTest, OneCollectedEntryDrawsThroughTheDrawOnePath)
{
    AddNode(true);
    m_Batcher.AddNode(0, 0, m_Pass);
    EXPECT_TRUE(s_Draws.empty());
    m_Batcher.Flush();
    m_Batcher.Flush();
    EXPECT_EQ(s_Draws, std::vector<std::string>{"one 0"});
    EXPECT_EQ(m_Device.CallsOf("SetWorldMatrixAndType").size(), 1u);
}

TEST_F(DrawBatcherTest, RunsSplitOnPassTypeAndNodesThatMayNotBatch)
{
    // 0, 1 batch; 2 may not and flushes them; 3, 4 batch; 5 is another type; 6 another pass.
    for (const bool batchable : {true, true, false, true, true})
        AddNode(batchable);
    AddNode(true, kRenderNodeSkinnedMeshRenderer);
    AddNode(true);
    for (int32_t i = 0; i < 6; ++i)
        m_Batcher.AddNode(i, 0, m_Pass);
    // Node 5 ended the run of 3 and 4 by its type, and the other pass of node 6 now ends the run
    // of node 5, so both 5 and 6 are drawn singly although they may batch.
    m_Batcher.AddNode(6, 0, m_OtherPass);
    m_Batcher.Flush();
    const std::vector<std::string> expected = {"many 0 x2 dynamic", "one 2", "many 3 x2 dynamic", "one 5", "one 6"};
    EXPECT_EQ(s_Draws, expected);
    // Without the node array nothing is drawn.
    s_Draws.clear();
    m_Batcher.SetRenderNodes(nullptr);
    m_Batcher.AddNode(0, 0, m_Pass);
    m_Batcher.DrawNodeUnbatched(0, 0, m_Pass);
    m_Batcher.Flush();
    EXPECT_TRUE(s_Draws.empty());
}

TEST_F(DrawBatcherTest, DynamicBatchingOffInTheBuildSettingsClearsEveryDescriptorsFlag)
{
    Object* build = ProduceObject(BuildSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(build, nullptr);
    static_cast<BuildSettings*>(build)->SetEnableDynamicBatching(false);
    SetGlobalManager(kManagerBuildSettings, build);
    for (int32_t i = 0; i < 4; ++i)
        AddNode(true);
    m_Batcher.AddNode(0, 0, m_Pass);
    m_Batcher.AddNode(1, 0, m_Pass);
    m_Batcher.AddNode(2, 0, m_OtherPass);
    m_Batcher.AddNode(3, 0, m_OtherPass);
    m_Batcher.Flush();
    // The manager slot is global, so it is emptied before the settings object is destroyed and
    // before the checks, and later tests do not see it.
    SetGlobalManager(kManagerBuildSettings, nullptr);
    DestroySingleObject(build);
    const std::vector<std::string> expected = {"many 0 x2 static", "many 2 x2 static"};
    EXPECT_EQ(s_Draws, expected);
}

TEST_F(DrawBatcherTest, RenderersBatchByCanBatchAndDrawOneThroughRender)
{
    CountingRenderer batching;
    batching.canBatch = true;
    CountingRenderer single;
    VisibleNode visible{};
    visible.transformInfo.worldMatrix.SetIdentity();
    m_Batcher.AddRenderer(batching, visible, 1, m_Pass);
    m_Batcher.AddRenderer(batching, visible, 2, m_Pass);
    m_Batcher.AddRenderer(single, visible, 3, m_Pass);
    // Subset 4 may batch but has no neighbour, as the single renderer ended the run before it, so
    // it goes through Render. The flush comes before the unbatched draw so that subset 4 is logged
    // ahead of subset 5.
    m_Batcher.AddRenderer(batching, visible, 4, m_Pass);
    m_Batcher.Flush();
    m_Batcher.DrawRendererUnbatched(batching, visible, 5, m_Pass);
    const std::vector<std::string> expected = {"renderers x2", "renderer 3", "renderer 4", "renderer 5"};
    EXPECT_EQ(s_Draws, expected);
}

TEST_F(DrawBatcherTest, BatchEntriesOfOtherRendererTypesNameTheirRenderers)
{
    // The draw-many calls of these types find each entry's renderer in the entry; one left empty
    // is skipped, so that a batch of two particle systems drew neither.
    for (const uint8_t type : {kRendererSprite, kRendererTrail, kRendererLine, kRendererParticleSystem})
    {
        SCOPED_TRACE(int(type));
        std::vector<const BaseRenderer*> named;
        NamingRenderer first(type, named), second(type, named);
        VisibleNode visible{};
        visible.transformInfo.worldMatrix.SetIdentity();
        m_Batcher.AddRenderer(first, visible, 0, m_Pass);
        m_Batcher.AddRenderer(second, visible, 0, m_Pass);
        // The renderers live for one turn of the loop, so their entries must be drawn before they
        // go out of scope.
        m_Batcher.Flush();
        const std::vector<const BaseRenderer*> expected = {&first, &second};
        EXPECT_EQ(named, expected);
    }
}

// Adding a node that may not batch draws at once. The first draw sends the stored vector and
// empties the sheet, so the second finds nothing pending: one property call and two world
// matrices.
TEST_F(DrawBatcherTest, PendingPropertiesGoToTheDeviceBeforeTheNextDrawOnce)
{
    AddNode(false);
    const float value[4] = {1, 2, 3, 4};
    m_Batcher.SetVector(GetPropertyID("_PerDrawValue"), value, false);
    m_Batcher.AddNode(0, 0, m_Pass);
    m_Batcher.AddNode(0, 0, m_Pass);
    EXPECT_EQ(m_Batcher.GetPropertyCount(), 0);
    EXPECT_EQ(m_Device.CallNames({"SetShaderPropertiesCopied", "SetWorldMatrixAndType"}),
              (std::vector<std::string>{"SetShaderPropertiesCopied", "SetWorldMatrixAndType",
                                        "SetWorldMatrixAndType"}));
}

// Both fade keywords start enabled, so the test also sees the unwanted ones switched off. A
// negative fade selects percentage and reaches the device as its absolute value, a positive one
// selects crossfade, and either zero clears both; the fog keyword must stay untouched.
TEST_F(DrawBatcherTest, LODFadeStateSetsTheDeviceFadeAndOneKeywordBySign)
{
    struct Case
    {
        float fade;
        float deviceFade;
        bool percentage;
        bool crossfade;
    };
    for (const Case& c : {Case{0.0f, 0.0f, false, false}, Case{-0.0f, 0.0f, false, false},
                          Case{-0.3f, 0.3f, true, false}, Case{0.5f, 0.5f, false, true}})
    {
        ShaderPassContext context;
        context.keywords.Enable(kShaderKeywordLodFadePercentage);
        context.keywords.Enable(kShaderKeywordLodFadeCrossfade);
        context.keywords.Enable(kShaderKeywordFogLinear);
        SetLODFadeState(m_Device, context, c.fade);
        EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().Vector(kBuiltinVectorLODFade).x, c.deviceFade) << c.fade;
        EXPECT_EQ(context.keywords.IsEnabled(kShaderKeywordLodFadePercentage), c.percentage) << c.fade;
        EXPECT_EQ(context.keywords.IsEnabled(kShaderKeywordLodFadeCrossfade), c.crossfade) << c.fade;
        EXPECT_TRUE(context.keywords.IsEnabled(kShaderKeywordFogLinear));
    }
}

TEST_F(DrawBatcherTest, OddNegativeScaleSignIsTheWorldTransformParamsW)
{
    const int32_t index = FindVectorParam("mirel_WorldTransformParams");
    ASSERT_GE(index, 0);
    SetOddNegativeScaleSign(m_Device, true);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().Vector(index).w, -1.0f);
    SetOddNegativeScaleSign(m_Device, false);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().Vector(index).w, 1.0f);
}

TEST_F(DrawBatcherTest, ProbeSettersFlushAndPackTheirVectors)
{
    AddNode(true);
    m_Batcher.AddNode(0, 0, m_Pass);
    ReflectionProbeBlock probes{};
    probes.probes[0] = {{1, 2, 3}, {0.5f, 1, 2}, 7, {1, 2, 3, 4}, {5, 6, 7, 1}};
    probes.probes[1] = {{0, 0, 0}, {1, 1, 1}, 9, {4, 3, 2, 1}, {0, 0, 0, 0}};
    probes.blendFactor = 0.25f;
    // The node added above is still pending and has to be drawn with the values before the change,
    // hence the flush inside the setter.
    SetReflectionProbeProperties(m_Batcher, probes);
    EXPECT_EQ(s_Draws, std::vector<std::string>{"one 0"});

    // EXPECT does not stop the test, so a missing property yields a zero vector here instead of a
    // read at a negative offset.
    const auto sheetVector = [&](const char* name) {
        const int32_t offset = m_Batcher.FindProperty(kShaderPropertyVector, GetPropertyID(name));
        EXPECT_GE(offset, 0) << name;
        const ShaderVector4 v = offset >= 0 ? m_Batcher.ReadVectorAt(uint32_t(offset)) : ShaderVector4{};
        return std::vector<float>{v.x, v.y, v.z, v.w};
    };
    // A box corner is centre minus or plus extent: 1 - 0.5, 2 - 1 and 3 - 2 give the minimum 0.5,
    // 1, 1, and its w carries the blend factor 0.25. The maximum is 1.5, 3, 5.
    EXPECT_EQ(sheetVector("mirel_SpecCube0_BoxMin"), (std::vector<float>{0.5f, 1, 1, 0.25f}));
    EXPECT_EQ(sheetVector("mirel_SpecCube0_BoxMax"), (std::vector<float>{1.5f, 3, 5, 1}));
    EXPECT_EQ(sheetVector("mirel_SpecCube1_BoxMin"), (std::vector<float>{-1, -1, -1, 1}));
    EXPECT_EQ(sheetVector("mirel_SpecCube0_ProbePosition"), (std::vector<float>{5, 6, 7, 1}));
    EXPECT_EQ(sheetVector("mirel_SpecCube1_HDR"), (std::vector<float>{4, 3, 2, 1}));
    const int32_t boxMax = FindVectorParam("mirel_SpecCube0_BoxMax");
    ASSERT_GE(boxMax, 0);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().Vector(boxMax).z, 5.0f);
    const int32_t texture = m_Batcher.FindProperty(kShaderPropertyTexture, GetPropertyID("mirel_SpecCube1"));
    ASSERT_GE(texture, 0);
    EXPECT_EQ(m_Batcher.ReadTextureAt(uint32_t(texture)).textureId, 9);

    // Red, green and blue coefficients 0 ... 8 offset by 10 per channel.
    float sh[27];
    for (int i = 0; i < 27; ++i)
        sh[i] = float((i / 9) * 10 + i % 9);
    // Emptied first, so the count of seven covers the light probe vectors alone: two per channel
    // and one shared.
    m_Batcher.Clear(true);
    SetLightProbeProperties(m_Batcher, sh);
    EXPECT_EQ(m_Batcher.GetPropertyCount(), 7);
    // With red holding 0 to 8, the first vector is coefficients 3, 1, 2 and then 0 minus 6. For
    // green, 10 to 18, the second is coefficients 4, 5, three times 6, and 7, so 16 becomes 48.
    // The last gathers coefficient 8 of the three channels.
    EXPECT_EQ(sheetVector("mirel_SHAr"), (std::vector<float>{3, 1, 2, -6}));
    EXPECT_EQ(sheetVector("mirel_SHBg"), (std::vector<float>{14, 15, 48, 17}));
    EXPECT_EQ(sheetVector("mirel_SHC"), (std::vector<float>{8, 18, 28, 1}));
}

/*
 * Builds small shader trees, materials and renderers by hand, runs the depth and replacement
 * passes over them, and compares the collected items, the logged draws and the device calls with
 * fixed expectations. A typical test makes shaders, then materials from them, then visible nodes
 * that name the materials by instance id, and hands nodes or list entries to a pass. Tests that
 * look inside a pass prepare it themselves and hold a reference to it; the others call the free
 * render functions. The last two tests use no fixture and check the state comparison and the key
 * packing alone.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

using Mirel::Material;

namespace
{
// Records what it is asked to draw: "one" or "many x<count>".
class DrawingRenderer : public RendererTesting::TestRenderer
{
public:
    explicit DrawingRenderer(std::vector<std::string>& draws) : m_Draws(draws) {}
    void Render(int32_t, const ShaderChannelBindings&) override { m_Draws.push_back("one"); }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings&) override
    {
        m_Draws.push_back("many x" + std::to_string(list.count));
    }

private:
    std::vector<std::string>& m_Draws;
};

// Shaders of one sub-shader, with or without a shadow-caster pass and a "RenderType" tag, their
// materials and renderers, on a recording device.
class DepthPassTest : public testing::Test
{
protected:
    DepthPassTest() { SetGfxDevice(&m_Device); }
    ~DepthPassTest() override
    {
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        SetGfxDevice(nullptr);
    }

    // A negative renderType leaves the sub-shader without the tag; a value from zero up is a tag
    // id stored under m_RenderType.
    Shader& MakeShader(bool caster, int32_t renderType = -1)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        // A caster pass that runs (it has programs) on the fixture's device.
        subShader->AddPass(caster ? ShaderTreeTesting::MakePass("ShadowCaster", true, "caster", &m_PropertyIds)
                                  : MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal));
        if (renderType >= 0)
            subShader->tags[m_RenderType] = renderType;
        tree->AddSubShader(subShader);
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        m_Shaders.push_back(shader);
        return *shader;
    }
    InstanceID MakeMaterial(Shader& shader, int32_t queue = -1)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetRenderQueue(queue);
        m_Materials.push_back(material);
        return material->GetInstanceID();
    }
    // The returned reference points into m_Nodes, so it must be used before the next AddVisible,
    // which may move the array. The renderer sits behind a unique_ptr and keeps its address while
    // m_Renderers grows, which the raw pointer in the node relies on.
    VisibleNode& AddVisible(std::vector<InstanceID> materials, uint8_t castShadows = kShadowCastingOn)
    {
        auto& renderer = m_Renderers.emplace_back(std::make_unique<DrawingRenderer>(m_Draws));
        renderer->canBatch = true;
        renderer->materials = std::move(materials);
        renderer->SetCastShadows(castShadows);
        renderer->UpdateTransformInfo();
        VisibleNode& node = m_Nodes.push_back();
        node = VisibleNode {};
        node.transformInfo = renderer->GetTransformInfo();
        node.renderer = renderer.get();
        return node;
    }

    ShaderTreeTesting::ProgramRecordingDevice m_Device;
    std::vector<int32_t> m_PropertyIds;
    std::vector<std::string> m_Draws;
    const int32_t m_RenderType = ShaderTagNameToID("RenderType");
    std::vector<Shader*> m_Shaders;
    std::vector<Material*> m_Materials;
    std::vector<std::unique_ptr<RendererTesting::TestRenderer>> m_Renderers;
    dynamic_array<VisibleNode> m_Nodes;
};

// A pass kept alive for inspection, released at scope end.
template <class Pass>
struct Held
{
    // Filled by brace initialisation with a new pass, whose reference the destructor gives back. A
    // test that also submits the pass has to add a reference of its own first.
    Pass* pass;
    ~Held() { pass->Release(); }
    Pass* operator->() const { return pass; }
};
} // namespace

// Queue 2500 is still accepted and 2501 is not. A node enters the queue only when one of its
// materials yields an item, so three renderers leave a count of one.
TEST_F(DepthPassTest, TakesOneNodePerRendererAndOnlyOpaqueCasterMaterials)
{
    Shader& caster = MakeShader(true);
    Shader& plain = MakeShader(false);
    // Three drawable materials on one renderer: one node, three items.
    AddVisible({MakeMaterial(caster), MakeMaterial(caster, 2500), MakeMaterial(caster)});
    // Queue 2501, no caster pass, an empty slot: nothing, not even a node.
    AddVisible({MakeMaterial(caster, 2501), MakeMaterial(plain), 0});
    // Shadows only: skipped as a whole.
    AddVisible({MakeMaterial(caster)}, kShadowCastingShadowsOnly);

    Held<DepthPass> pass {MIREL_NEW(DepthPass, kMemTempJobAlloc, false)};
    pass->PrepareFromNodes(m_Nodes, ReplacementShaderInfo {});
    EXPECT_EQ(pass->GetNodeQueue().count, 1u);
    ASSERT_EQ(pass->GetItems().size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pass->GetItems()[size_t(i)].nodeIndex, 0u);
        EXPECT_EQ(pass->GetItems()[size_t(i)].materialIndex, i);
        EXPECT_EQ(pass->GetItems()[size_t(i)].shader, &caster);
    }
}

TEST_F(DepthPassTest, ListEntriesOfQueuesAbove2500OrMissingMaterialsNeverReachThePass)
{
    Shader& caster = MakeShader(true);
    const VisibleNode& node = AddVisible({MakeMaterial(caster), MakeMaterial(caster, 2501)});
    RenderObjectList list;
    // Material 1 is queue 2501; -1 and 2 are indices the renderer does not have.
    for (const int16_t i : {int16_t(0), int16_t(1), int16_t(-1), int16_t(2)})
    {
        RenderObjectEntry& entry = list.push_back();
        entry = RenderObjectEntry {};
        entry.materialIndex = i;
        entry.sortDistance = -8.0f;
        entry.visibleNode = &node;
    }
    Held<DepthPass> pass {MIREL_NEW(DepthPass, kMemTempJobAlloc, true)};
    pass->PrepareFromList(list, ReplacementShaderInfo {});
    ASSERT_EQ(pass->GetItems().size(), 1u);
    // Bits 9 to 18 of the key hold the top ten bits of the sort distance as a float: sign, eight
    // exponent bits and one mantissa bit. For -8.0f the pattern is 0xC1000000, and shifted right
    // by 22 it gives 0x304.
    EXPECT_EQ((pass->GetItems()[0].key >> 9) & 0x3FF, std::bit_cast<uint32_t>(-8.0f) >> 22);
    // The same list gives the replacement pass two items, for materials 0 and 1: the limit at
    // queue 2500 does not apply to it, but indices -1 and 2 are dropped here too.
    Held<ReplacementPass> replacement {MIREL_NEW(ReplacementPass, kMemTempJobAlloc)};
    replacement->PrepareFromList(list, &caster, -1);
    EXPECT_EQ(replacement->GetItems().size(), 2u);
}

TEST_F(DepthPassTest, ReplacementPassDrawsOnlyMaterialsWhoseTagTheReplacementOffers)
{
    const int32_t opaque = ShaderTagNameToID("Opaque");
    const int32_t other = ShaderTagNameToID("Other");
    Shader& replacement = MakeShader(false, opaque);
    AddVisible({MakeMaterial(MakeShader(false, opaque)), MakeMaterial(MakeShader(false, other)),
                MakeMaterial(MakeShader(false, opaque))});
    Held<ReplacementPass> pass {MIREL_NEW(ReplacementPass, kMemTempJobAlloc)};
    pass->PrepareFromNodes(m_Nodes, &replacement, m_RenderType);
    EXPECT_EQ(pass->GetNodeQueue().count, 1u);
    ASSERT_EQ(pass->GetItems().size(), 2u);
    EXPECT_EQ(pass->GetItems()[0].materialIndex, 0);
    EXPECT_EQ(pass->GetItems()[1].materialIndex, 2);
    EXPECT_EQ(pass->GetItems()[0].sortingKey, 0x80008000u);
}

TEST_F(DepthPassTest, ReplacementPassDrawsEveryPassOfTheChosenSubShaderUnbatched)
{
    const int32_t opaque = ShaderTagNameToID("Opaque");
    Shader& replacement = MakeShader(false, opaque);
    // Two runnable passes in the replacement's sub-shader.
    Corvan::SubShader& subShader = replacement.GetRuntimeShader()->GetSubShader(0);
    subShader.AddPass(ShaderTreeTesting::MakePass(nullptr, true, "first", &m_PropertyIds));
    subShader.AddPass(ShaderTreeTesting::MakePass(nullptr, true, "second", &m_PropertyIds));
    const InstanceID material = MakeMaterial(MakeShader(false, opaque));
    // The same material in both slots gives two items of equal state on a renderer that can batch,
    // so four single draws show that this pass does not merge neighbours.
    AddVisible({material, material});
    ShaderPassContext context;
    RenderReplacementPassFromNodes(m_Nodes, &replacement, "RenderType", context);
    // Two materials, two runnable passes each (the first pass has no programs and draws nothing).
    EXPECT_EQ(m_Draws, (std::vector<std::string> {"one", "one", "one", "one"}));
    // Two items times the three passes of the sub-shader make six: the pass without programs is
    // still set on the device, though it adds no draw.
    EXPECT_EQ(m_Device.CallsOf("SetShadersThreadable").size(), 6u);
}

TEST_F(DepthPassTest, EmptyPassesExecuteOnlyTheirSetUp)
{
    ShaderPassContext context;
    // The last two names are calls that come with drawing. Watching them as well makes the
    // comparison fail if an empty pass draws something.
    const std::vector<std::string> watched = {"ExecuteAsync", "SetViewMatrix", "ReleaseAsyncCommandArgs",
                                              "SetWorldMatrixAndType", "SetShadersThreadable"};
    const std::vector<std::string> expected = {"ExecuteAsync", "SetViewMatrix", "ReleaseAsyncCommandArgs"};
    RenderDepthPassFromList(RenderObjectList(), ReplacementShaderInfo {}, false, context);
    EXPECT_EQ(m_Device.CallNames(watched), expected);
    m_Device.ClearCalls();
    RenderDepthPassFromNodes(m_Nodes, ReplacementShaderInfo {}, true, context);
    EXPECT_EQ(m_Device.CallNames(watched), expected);
    m_Device.ClearCalls();
    RenderReplacementPassFromList(RenderObjectList(), &MakeShader(false), "RenderType", context);
    EXPECT_EQ(m_Device.CallNames(watched), expected);
    m_Device.ClearCalls();
    RenderReplacementPassFromNodes(m_Nodes, &MakeShader(false), "", context);
    EXPECT_EQ(m_Device.CallNames(watched), expected);
}

TEST_F(DepthPassTest, ALargePassSortsOnTheJobSystemBeforeItExecutes)
{
    CreateJobSystemWithWorkerCount(4, "DepthPassTest", "DepthPassTestWorker");
    Shader& caster = MakeShader(true);
    const InstanceID material = MakeMaterial(caster);
    for (int i = 0; i < 600; ++i)
    {
        VisibleNode& node = AddVisible({material});
        // 7919 and 600 share no factor, so the products modulo 600 hit each value from 0 to 599
        // once. The depths start with -300, -181, -62 and cover -300 to 299 without repeats, which
        // leaves the nodes out of order and gives the sort real work.
        node.transformInfo.worldAABB.m_Center.z = float((i * 7919) % 600) - 300.0f;
    }
    Held<DepthPass> pass {MIREL_NEW(DepthPass, kMemTempJobAlloc, false)};
    pass->PrepareFromNodes(m_Nodes, ReplacementShaderInfo {});
    // Submit uses up a reference, so the extra one keeps the pass alive for the checks below and
    // leaves Held one to release.
    pass.pass->AddRef();
    ShaderPassContext context;
    pass->Submit(context);
    // The job system goes before the first ASSERT, whose early return would otherwise leave the
    // workers running for later tests.
    DestroyJobSystem();

    ASSERT_EQ(pass->GetItems().size(), 600u);
    const auto& items = pass->GetItems();
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), DepthPassItemLess()));
    EXPECT_EQ(m_Device.CallNames({"ExecuteAsync", "SetViewMatrix", "ReleaseAsyncCommandArgs"}),
              (std::vector<std::string> {"ExecuteAsync", "SetViewMatrix", "ReleaseAsyncCommandArgs"}));
    // Executed: the node queue's references are given back.
    EXPECT_EQ(pass->GetNodeQueue().count, 0u);
}

// Multiplied by 16 and cut to whole numbers, the fades become 8, 8, 8 and 9, so the first three
// nodes share a state and the fourth has its own. Splitting changes how the draws are grouped, not
// the number of states, which is why shaders are set twice in both cases.
TEST_F(DepthPassTest, EqualDrawStatesShareOnePassAndBatchUnlessSplitOnUnbatchedStaticKeys)
{
    Shader& caster = MakeShader(true);
    const InstanceID material = MakeMaterial(caster);
    // In depth order; the last fade is in another sixteenth.
    const float fades[] = {0.5f, 0.52f, 0.5f, 0.57f};
    for (int i = 0; i < 4; ++i)
    {
        VisibleNode& node = AddVisible({material});
        node.lodFade = fades[i];
        // Depths of 1 to 4 keep the nodes in the order of the fades. Were 0.57 sorted between the
        // others, the run of three would break.
        node.transformInfo.worldAABB.m_Center.z = float(i + 1);
    }
    struct Case
    {
        bool split;
        std::vector<std::string> draws;
    };
    const Case cases[] = {{false, {"many x3", "one"}}, {true, {"one", "one", "one", "one"}}};
    for (const Case& c : cases)
    {
        m_Draws.clear();
        m_Device.ClearCalls();
        ShaderPassContext context;
        RenderDepthPassFromNodes(m_Nodes, ReplacementShaderInfo {}, c.split, context);
        EXPECT_EQ(m_Draws, c.draws) << c.split;
        EXPECT_EQ(m_Device.CallsOf("SetShadersThreadable").size(), 2u) << c.split;
    }
}

// Positive fades are compared by their sixteenth: 0.9 and 0.93 give 14.4 and 14.88, both 14, while
// 0.5 and 0.57 give 8 and 9.12. Zero is kept apart, since 0.01 also lies in the first sixteenth
// and must still differ from it. A negative fade matches one within 1e-6, so a shift of 5e-7
// passes and one of 0.01 does not.
TEST(DepthPassState, FadesShareAStateWithinOneSixteenthOrWithin1e6WhenNegative)
{
    struct Case
    {
        float a;
        float b;
        bool equal;
    };
    const Case cases[] = {{0.50f, 0.52f, true},         {0.50f, 0.57f, false},       {0.0f, -0.0f, true},
                          {0.0f, 0.01f, false},          {-0.3f, -0.3f + 5e-7f, true}, {-0.3f, -0.31f, false},
                          {-0.3f, 0.3f, false},          {0.9f, 0.93f, true}};
    for (const Case& c : cases)
    {
        DepthPassState a;
        a.lodFade = c.a;
        DepthPassState b;
        b.lodFade = c.b;
        EXPECT_EQ(DepthPassStateEquals(a, b), c.equal) << c.a << " " << c.b;
    }
    DepthPassState a;
    DepthPassState b;
    EXPECT_TRUE(DepthPassStateEquals(a, b));
    b.customPropertiesHash = 5;
    EXPECT_FALSE(DepthPassStateEquals(a, b));
    // Back to the defaults, so that the subshader field alone makes the difference; index 0 is not
    // the default.
    b = DepthPassState {};
    b.subshader = 0;
    EXPECT_FALSE(DepthPassStateEquals(a, b));
}

// From the top, the key holds five bits of sub-shader, eight of batch, ten of depth and five of
// material, ending at bit 4. Values too wide for their field are cut to its low bits: 33 leaves 1,
// 0x1FF leaves 0xFF and 0x7F leaves 0x1F. The depth keeps its high bits instead, so -2.0f, with
// the pattern 0xC0000000, becomes 0x300.
TEST(PassSortKey, PacksSubshaderBatchDepthAndMaterialBits)
{
    EXPECT_EQ(MakePassSortKey(0, 0, 0.0f, 0), 0u);
    EXPECT_EQ(MakePassSortKey(33, 0, 0.0f, 0), 1u << 27);
    EXPECT_EQ(MakePassSortKey(0, 0x1FF, 0.0f, 0), 0xFFu << 19);
    EXPECT_EQ(MakePassSortKey(0, 0, -2.0f, 0), (std::bit_cast<uint32_t>(-2.0f) >> 22) << 9);
    EXPECT_EQ(MakePassSortKey(0, 0, 0.0f, 0x7F), 0x1Fu << 4);
}

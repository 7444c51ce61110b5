/*
 * Exercises the warm-up of shader variant collections and their stored form. Shaders are built by
 * hand with MakeTree, wrapped by NewShaderWith and listed in a collection through AddVariant;
 * WarmUp is then judged by the calls the fake device recorded. Calls recorded while preparing are
 * cleared just before the warm-up, so the expected lists describe the warm-up alone. A collection
 * draws only on its first warm-up, so a case that expects draws needs a new one.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace MaterialTesting;

namespace
{
// A pass of a hand-made shader: its pass type (light mode), whether it is disabled, and whether it
// has programs, so that setting it up answers channels.
struct PassLayout
{
    int32_t passType;
    bool disabled = false;
    bool runnable = true;
};
// In the nested braces of the tests, {100, {{4, true}}} reads as a sub-shader of LOD 100 with one
// pass of type 4 that is disabled but has programs.
struct SubShaderLayout
{
    int32_t lod;
    std::vector<PassLayout> passes;
};

Corvan::RuntimeShader* MakeTree(const std::vector<SubShaderLayout>& subShaders)
{
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    for (const SubShaderLayout& layout : subShaders)
    {
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        subShader->lod = layout.lod;
        for (const PassLayout& p : layout.passes)
        {
            auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
            // The type is written straight into the state, with no tags and no ComputeLightMode,
            // so a layout can use any number.
            pass->state.lightMode = p.passType;
            pass->disabled = p.disabled;
            if (p.runnable)
            {
                std::vector<int32_t> ids;
                const std::vector<uint8_t> code = {'c'};
                // Each stage gets a single variant without keywords, so whatever keywords a
                // collection lists there is only this one to choose from.
                for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
                {
                    auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
                    program->AddSubProgram(
                        MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &ids));
                    pass->state.AddStageProgram(stage, program);
                    // The pass state keeps the program; this gives up only the reference from its
                    // creation. The default property sheet below is handled the same way.
                    program->Release();
                }
            }
            subShader->AddPass(pass);
        }
        tree->AddSubShader(subShader);
    }
    auto* defaults = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    tree->SetDefaultProperties(defaults);
    defaults->Release();
    // Comes after the loop because it chooses among the sub-shaders added so far.
    tree->SelectActiveSubShader();
    return tree;
}

// A device of renderer type 4 whose programs run.
class NullRendererDevice : public RecordingGfxDevice
{
public:
    // Its programs are runnable like those of a drawing device, so a missing draw comes from the
    // renderer type and not from an unsupported program.
    NullRendererDevice() : RecordingGfxDevice(kGfxRendererNull) {}
    GpuProgram* CreateGpuProgram(int32_t, const char*, GpuProgramOutput&) override { return new RunnableProgram; }
};

// Scaled(2) scales by 2, 3 and 4, Scaled(3) by 3, 4 and 5. Each argument gives a different matrix,
// so restoring the view in place of the world would be noticed.
Matrix4x4f Scaled(float s)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(s, s + 1.0f, s + 2.0f));
    return m;
}

// Compares bytes, with no tolerance, so a restored matrix must be the saved value itself and not
// one computed back to nearly the same numbers.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

class ShaderVariantCollectionTest : public MaterialTest
{
protected:
    ShaderVariantCollection* NewCollection()
    {
        return Keep(static_cast<ShaderVariantCollection*>(
            ProduceObject(ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    }
    Shader* NewShaderWith(const std::vector<SubShaderLayout>& subShaders)
    {
        Shader* shader =
            Keep(static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault)));
        shader->SetRuntimeShader(MakeTree(subShaders));
        return shader;
    }
    size_t Count(RecordingGfxDevice& recording, const char* name) const { return recording.CallsOf(name).size(); }
};
} // namespace

TEST_F(ShaderVariantCollectionTest, DrawsTheVariantsThatFindAnEnabledPass)
{
    const std::vector<SubShaderLayout> forwardBase = {{100, {{4}}}};
    struct Case
    {
        const char* what;
        std::vector<SubShaderLayout> shader;
        std::vector<int32_t> passTypes;
        size_t draws;
        // -1: the global maximum, which starts unlimited.
        int32_t maximumLOD = -1;
    };
    // Two rows turn on the same pair of passes. At LOD 100 the disabled pass of type 4 comes first
    // and ends the search, giving 0 draws. At LOD 900 with a maximum of 500 that sub-shader is not
    // considered, so the second one is reached and draws once.
    const Case cases[] = {
        {"one variant of each listed type", {{100, {{0}, {4}, {11}}}}, {0, 4, 11}, 3},
        {"pass types from 12 on", {{100, {{0}}}}, {12, 13, -1}, 0},
        {"no pass of that type", forwardBase, {5}, 0},
        {"the first sub-shader with the type decides, though its pass is disabled",
         {{100, {{4, true}}}, {100, {{4}}}},
         {4},
         0},
        {"a sub-shader beyond the maximum LOD is passed over", {{900, {{4, true}}}, {100, {{4}}}}, {4}, 1, 500},
        {"a pass without programs sets nothing up", {{100, {{4, false, false}}}}, {4}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Shader* shader = NewShaderWith(c.shader);
        shader->SetMaximumLOD(c.maximumLOD);
        ShaderVariantCollection* collection = NewCollection();
        for (int32_t passType : c.passTypes)
            collection->AddVariant(*shader, "", passType);
        // Cleared after the shader and collection are built, so that only the warm-up is counted.
        device.ClearCalls();
        LogCapture log;
        collection->WarmUp();
        EXPECT_EQ(Count(device, "DrawBuffers"), c.draws);
        // Variants that lead to no draw are skipped silently; the log has to stay empty in those
        // rows as well.
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(ShaderVariantCollectionTest, WarmsUpOnceInAFrameOfItsOwn)
{
    Shader* shader = NewShaderWith({{100, {{0}}}});
    ShaderVariantCollection* collection = NewCollection();
    collection->AddVariant(*shader, "FOG_LINEAR", 0);
    // A shader that is gone: its reference resolves to nothing and is passed over without a word.
    ShaderVariantCollection* unresolved = NewCollection();
    // Made without Keep, since the test destroys this shader itself. The variant has to be added
    // while it still exists, which leaves the collection with a reference to a destroyed object.
    Shader* gone = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    gone->SetRuntimeShader(MakeTree({{100, {{0}}}}));
    unresolved->AddVariant(*gone, "", 0);
    DestroySingleObject(gone);
    // A live shader in the same collection shows that the warm-up carries on past the dead
    // reference: exactly one draw is expected later.
    unresolved->AddVariant(*shader, "", 0);
    ShaderVariantCollection* empty = NewCollection();

    device.ClearCalls();
    collection->WarmUp();
    EXPECT_EQ(device.CallNames({"BeginFrame", "DrawBuffers", "EndFrame"}),
              (std::vector<std::string>{"BeginFrame", "DrawBuffers", "EndFrame"}));
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_TRUE(collection->IsWarmedUp());
    // From here on nothing may be recorded: a second warm-up and an empty collection must not even
    // open a frame, though the empty one still counts as warmed up.
    device.ClearCalls();
    collection->WarmUp();
    empty->WarmUp();
    EXPECT_TRUE(empty->IsWarmedUp());
    EXPECT_TRUE(device.calls.empty());

    // Inside a frame the warm-up draws in it and leaves it open.
    device.BeginFrame();
    // Drops the test's own BeginFrame from the record, so one in the list below could only come
    // from the warm-up.
    device.ClearCalls();
    LogCapture log;
    unresolved->WarmUp();
    EXPECT_EQ(device.CallNames({"BeginFrame", "DrawBuffers", "EndFrame"}), (std::vector<std::string>{"DrawBuffers"}));
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
}

TEST_F(ShaderVariantCollectionTest, DrawsNothingWhereTheDeviceCannotAndPutsStateBack)
{
    Shader* shader = NewShaderWith({{100, {{0}}}});
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // These keywords differ from the ones the variant asks for, so any left over from the warm-up,
    // or lost by it, shows in the comparison.
    ShaderKeywordSet before;
    ParseShaderKeywordString("SHADOWS_SCREEN _EMISSION", before);

    NullRendererDevice nullRenderer;
    struct Case
    {
        const char* what;
        RecordingGfxDevice* device;
        bool valid;
        std::vector<std::string> calls;
    };
    // The frame is opened and closed in all three rows; only the draw depends on the device being
    // valid and on its renderer type.
    const Case cases[] = {
        {"a device that can draw", &device, true, {"BeginFrame", "DrawBuffers", "EndFrame"}},
        {"a device that cannot draw in the frame", &device, false, {"BeginFrame", "EndFrame"}},
        {"renderer type 4", &nullRenderer, true, {"BeginFrame", "EndFrame"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGfxDevice(c.device);
        c.device->valid = c.valid;
        // The view resets the world, so it goes first.
        c.device->SetViewMatrix(Scaled(3.0f));
        c.device->SetWorldMatrix(Scaled(2.0f));
        c.device->SetProjectionMatrix(Scaled(4.0f));
        context.keywords = before;
        // A collection that is already warmed up does nothing, so each device needs a fresh one.
        ShaderVariantCollection* collection = NewCollection();
        collection->AddVariant(*shader, "FOG_EXP2 DIRECTIONAL", 0);
        c.device->ClearCalls();
        collection->WarmUp();
        EXPECT_EQ(c.device->CallNames({"BeginFrame", "DrawBuffers", "EndFrame"}), c.calls);
        // The keywords and all three matrices must come back in the rows without a draw too.
        EXPECT_TRUE(context.keywords == before);
        EXPECT_TRUE(SameMatrix(c.device->GetWorldMatrix(), Scaled(2.0f)));
        EXPECT_TRUE(SameMatrix(c.device->GetViewMatrix(), Scaled(3.0f)));
        EXPECT_TRUE(SameMatrix(c.device->GetProjectionMatrix(), Scaled(4.0f)));
        // The first two rows share the fixture's device, which must not be left marked as unable
        // to draw.
        c.device->valid = true;
    }
    // The pass context is global, so keywords left in it would reach later tests.
    context.keywords.Reset();
    // nullRenderer is a local object and was installed by the last row; the fixture's device has
    // to replace it before it goes out of scope.
    SetGfxDevice(&device);
}

TEST_F(ShaderVariantCollectionTest, StoredFormKeepsShadersVariantsAndKeywords)
{
    Shader* first = NewShaderWith({{100, {{0}}}});
    Shader* second = NewShaderWith({{100, {{4}}}});
    ShaderVariantCollection* collection = NewCollection();
    // The second shader is added first and its two variants are separated by one of the other
    // shader. This shows that entries are grouped by shader and that variants keep the order they
    // were added in.
    collection->AddVariant(*second, "FOG_LINEAR SHADOWS_SCREEN", 4);
    collection->AddVariant(*first, "", 0);
    collection->AddVariant(*second, "POINT", 5);
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting);
        ShaderVariantCollection* copy = NewCollection();
        ObjectTransferTesting::Read(*copy, *collection, sizeof(ShaderVariantCollection), converting);
        // Stops the test here on a mismatch, since the lines below dereference two entries.
        ASSERT_EQ(copy->GetShaders().size(), 2u);
        // In instance-id order: the later shader has the lower id.
        auto entry = copy->GetShaders().begin();
        ASSERT_EQ(entry->first.GetInstanceID(), second->GetInstanceID());
        EXPECT_EQ(std::next(entry)->first.GetInstanceID(), first->GetInstanceID());
        EXPECT_EQ(std::next(entry)->second.variants.size(), 1u);
        // Also an assertion that stops, because variants 0 and 1 are indexed next.
        ASSERT_EQ(entry->second.variants.size(), 2u);
        const ShaderVariantCollection::ShaderVariant& variant = entry->second.variants[0];
        EXPECT_EQ(variant.keywords, "FOG_LINEAR SHADOWS_SCREEN");
        EXPECT_EQ(variant.passType, 4);
        // The keyword set of the copy must agree with its text. The count of 2 rules out extra
        // keywords that the two single checks would miss.
        EXPECT_TRUE(variant.keywordSet.IsEnabled(kShaderKeywordFogLinear));
        EXPECT_TRUE(variant.keywordSet.IsEnabled(kShaderKeywordShadowsScreen));
        EXPECT_EQ(variant.keywordSet.Count(), 2);
        EXPECT_EQ(entry->second.variants[1].passType, 5);
    }
    // The field name is part of the stored form, so renaming it would change the data layout; this
    // lookup by path notices that.
    const TypeTree tree = ObjectTransferTesting::BuildTree(*collection, sizeof(ShaderVariantCollection));
    EXPECT_FALSE(tree.FindByPath(tree.Root(), "m_Shaders").IsNull());
}

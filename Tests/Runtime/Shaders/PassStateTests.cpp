/*
 * Checks how a pass turns its render state into device objects and calls, how it chooses programs
 * when the device refuses some, and how grabs, clears and property lookups behave around it. Most
 * tests set literal or property values on a pass, let PrepareStateObjects make the device objects,
 * then apply the pass and read the recorded calls or the description kept in each object. The
 * property sheet in the context and the recording device are shared within a test. Capabilities,
 * repair queues and the current camera view are global, so what one case leaves there can reach
 * the next.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Graphics/DeviceClear.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Utilities/Hash.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ShaderTreeTesting;
using Corvan::Pass;
using Corvan::PassState;
using Corvan::StateValue;

namespace
{
// Owns the passes that NewPass makes. A pass that a test makes itself is not in the list, so the
// test has to release it or hand it to a sub-shader.
class PassStateTests : public ShaderTreeTest
{
protected:
    void TearDown() override
    {
        // Released before the base's tear-down, while the device that made their programs and
        // state objects is still there.
        for (Pass* pass : m_Passes)
            pass->Release();
        ShaderTreeTest::TearDown();
    }
    // A null code string leaves that stage without a program. The returned pass stays with the
    // fixture, so a test must not release it: tear-down does.
    Pass& NewPass(const char* fragmentCode = "ok", const char* vertexCode = "ok")
    {
        auto* pass = MIREL_NEW(Pass, kMemShader, Pass::kNormal);
        if (vertexCode != nullptr)
            AddProgram(*pass, Corvan::kShaderStageVertex,
                       MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), vertexCode}}, &propertyIds));
        if (fragmentCode != nullptr)
            AddProgram(*pass, Corvan::kShaderStageFragment,
                       MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), fragmentCode}}, &propertyIds));
        m_Passes.push_back(pass);
        return *pass;
    }
    // Keeps the calls that apply state or programs, in the order they were made. Calls that create
    // objects are not in the filter, so a test about creation has to ask the device for them by
    // name.
    std::vector<std::string> StateCalls()
    {
        return device.CallNames({"SetBlendState", "SetDepthState", "SetRasterState", "SetStencilState",
                                 "SetStencilRefBits", "SetShadersThreadable", "SetShadersMainThread"});
    }

    // Its property sheet is where a pass applied with a null sheet finds its values.
    ShaderPassContext context;

private:
    std::vector<Pass*> m_Passes;
};
} // namespace

// Without a property in the state the key is 0 at each application, so the entry from
// PrepareStateObjects serves all three and the list stays at one. Each application makes the same
// five calls in the same order, 15 in total.
TEST_F(PassStateTests, AllLiteralStateMakesOneEntryThatEveryApplicationUses)
{
    Pass& pass = NewPass();
    pass.state.PrepareStateObjects(0, nullptr, &context.properties);
    // Drops the record of the preparation, so a CreateBlendState found below could only come from
    // Apply.
    device.ClearCalls();
    for (int i = 0; i < 3; ++i)
        pass.Apply(0, nullptr, context, &shader);
    ASSERT_EQ(pass.state.GetStateObjects().size(), 1u);
    EXPECT_EQ(pass.state.GetStateObjects()[0].key, 0);
    EXPECT_TRUE(device.CallsOf("CreateBlendState").empty());
    const std::vector<std::string> once = {"SetShadersThreadable", "SetBlendState", "SetDepthState", "SetRasterState",
                                           "SetStencilState"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(StateCalls(), expected);
}

// Numbers outside a range are pulled to the nearest limit instead of being refused: mask 20
// becomes 15, operation 40 becomes 35, factor 12 becomes 10, comparison -3 becomes 0 and cull mode
// 7 becomes 2.
TEST_F(PassStateTests, ValuesAreClampedIntoTheDeviceRanges)
{
    Pass& pass = NewPass();
    pass.state.blend[PassState::kBlendWriteMask] = StateValue::Literal(20.0f);
    pass.state.blend[PassState::kBlendColorOperation] = StateValue::Literal(40.0f);
    pass.state.blend[PassState::kBlendSourceColor] = StateValue::Literal(12.0f);
    pass.state.depth[PassState::kDepthComparison] = StateValue::Literal(-3.0f);
    pass.state.depth[PassState::kDepthWrite] = StateValue::Literal(1.0f);
    pass.state.raster[PassState::kRasterCullMode] = StateValue::Literal(7.0f);
    // The constant bias is cut to a whole number towards zero, -2.7 to -2, where rounding down
    // would give -3. The slope bias of 1.5 keeps its fraction.
    pass.state.raster[PassState::kRasterDepthBias] = StateValue::Literal(-2.7f);
    pass.state.raster[PassState::kRasterSlopeDepthBias] = StateValue::Literal(1.5f);
    pass.state.PrepareStateObjects(0, nullptr, nullptr);
    const GfxBlendState blend = pass.state.GetStateObjects()[0].blend->sourceState;
    EXPECT_EQ(blend.renderTargetWriteMask, 15u);
    EXPECT_EQ(blend.blendOp, 35);
    EXPECT_EQ(blend.srcBlend, 10);
    const GfxDepthState depth = pass.state.GetStateObjects()[0].depth->sourceState;
    EXPECT_EQ(depth.depthFunc, 0);
    EXPECT_TRUE(depth.depthWrite);
    const GfxRasterState raster = pass.state.GetStateObjects()[0].raster->sourceState;
    EXPECT_EQ(raster.cullMode, 2);
    EXPECT_EQ(raster.depthBias, -2.0f);
    EXPECT_EQ(raster.slopeScaledDepthBias, 1.5f);
}

// With a block set for both faces, a drawn face reads that shared block and a culled face reads
// its own. With the back culled, the front gets 3, 2 from the shared block and the back 6, 3 from
// its own; without culling both get 3, 2. With no shared block, each face reads its own. One set
// block is enough to enable stencil.
TEST_F(PassStateTests, StencilFacesFollowTheBlocksAndTheCulledFace)
{
    // Within a block the pass operation sits right after the comparison, so block is the index of
    // a face's first value.
    const auto setBlock = [](PassState& state, int32_t block, float comparison, float passOp) {
        state.stencil[block] = StateValue::Literal(comparison);
        state.stencil[block + 1] = StateValue::Literal(passOp);
    };
    struct Case
    {
        const char* what;
        bool both, front, back;
        // 2 culls the back face, 1 the front face and 0 neither.
        float cull;
        bool enabled;
        int32_t frontComparison, frontPass, backComparison, backPass;
    };
    // Both faces: comparison 3, pass 2; front block 5, 1; back block 6, 3; an unset face keeps
    // comparison 8 and keep (0).
    const Case cases[] = {
        {"nothing set: disabled", false, false, false, 2.0f, false, 8, 0, 8, 0},
        {"both set, back culled: front from both, back from its block", true, true, true, 2.0f, true, 3, 2, 6, 3},
        {"both set, front culled: front from its block, back from both", true, true, true, 1.0f, true, 5, 1, 3, 2},
        {"both set, no culling: both from both", true, true, true, 0.0f, true, 3, 2, 3, 2},
        {"both set alone, back culled: the back block is unset", true, false, false, 2.0f, true, 3, 2, 8, 0},
        {"front and back only", false, true, true, 2.0f, true, 5, 1, 6, 3},
        {"back only", false, false, true, 2.0f, true, 8, 0, 6, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pass& pass = NewPass();
        // Set in each case, the disabled one included: masks alone do not enable stencil, yet they
        // still reach the description.
        pass.state.stencil[PassState::kStencilReadMask] = StateValue::Literal(7.0f);
        pass.state.stencil[PassState::kStencilWriteMask] = StateValue::Literal(9.0f);
        pass.state.raster[PassState::kRasterCullMode] = StateValue::Literal(c.cull);
        if (c.both)
            setBlock(pass.state, PassState::kStencilBothFaces, 3.0f, 2.0f);
        if (c.front)
            setBlock(pass.state, PassState::kStencilFrontFaces, 5.0f, 1.0f);
        if (c.back)
            setBlock(pass.state, PassState::kStencilBackFaces, 6.0f, 3.0f);
        pass.state.PrepareStateObjects(0, nullptr, nullptr);
        const GfxStencilState stencil = pass.state.GetStateObjects()[0].stencil->sourceState;
        EXPECT_EQ(stencil.stencilEnable, c.enabled);
        EXPECT_EQ(stencil.readMask, 7);
        EXPECT_EQ(stencil.writeMask, 9);
        EXPECT_EQ(stencil.front.stencilFunc, c.frontComparison);
        EXPECT_EQ(stencil.front.stencilPassOp, c.frontPass);
        EXPECT_EQ(stencil.back.stencilFunc, c.backComparison);
        EXPECT_EQ(stencil.back.stencilPassOp, c.backPass);
    }
}

// Colour and alpha blend apart on the device: each factor and operation reaches its own field,
// and what the device records is what the support test reads.
TEST_F(PassStateTests, SeparateAlphaBlendingReachesTheDevice)
{
    struct Case
    {
        const char* what;
        float srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp;
        // The device's own text for the blend state it created. No row sets the write mask, so the
        // 15 is what a new pass starts with.
        const char* recorded;
    };
    const Case cases[] = {
        {"alpha blending over additive alpha", 5, 10, 1, 1, 0, 0,
         "{mask 15 color 5 10 op 0 alpha 1 1 op 0 alphaToMask false}"},
        {"multiply over keep-destination alpha", 2, 0, 0, 1, 0, 0,
         "{mask 15 color 2 0 op 0 alpha 0 1 op 0 alphaToMask false}"},
        {"add colour, maximum alpha", 1, 1, 1, 1, 0, 4, "{mask 15 color 1 1 op 0 alpha 1 1 op 4 alphaToMask false}"},
        {"reverse subtract colour, subtract alpha", 1, 1, 1, 1, 2, 1,
         "{mask 15 color 1 1 op 2 alpha 1 1 op 1 alphaToMask false}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pass& pass = NewPass();
        pass.state.blend[PassState::kBlendSourceColor] = StateValue::Literal(c.srcColor);
        pass.state.blend[PassState::kBlendDestinationColor] = StateValue::Literal(c.dstColor);
        pass.state.blend[PassState::kBlendSourceAlpha] = StateValue::Literal(c.srcAlpha);
        pass.state.blend[PassState::kBlendDestinationAlpha] = StateValue::Literal(c.dstAlpha);
        pass.state.blend[PassState::kBlendColorOperation] = StateValue::Literal(c.colorOp);
        pass.state.blend[PassState::kBlendAlphaOperation] = StateValue::Literal(c.alphaOp);
        // Cleared here so that the one CreateBlendState counted below belongs to this pass.
        device.ClearCalls();
        pass.state.PrepareStateObjects(0, nullptr, nullptr);
        const std::vector<GfxDeviceCall> created = device.CallsOf("CreateBlendState");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].arguments, c.recorded);
        const GfxBlendState blend = pass.state.GetStateObjects()[0].blend->sourceState;
        EXPECT_EQ(blend.srcBlendAlpha, int32_t(c.srcAlpha));
        EXPECT_EQ(blend.dstBlendAlpha, int32_t(c.dstAlpha));
        EXPECT_EQ(blend.blendOpAlpha, int32_t(c.alphaOp));

        device.ClearCalls();
        pass.Apply(0, nullptr, context, &shader);
        const std::vector<GfxDeviceCall> set = device.CallsOf("SetBlendState");
        ASSERT_EQ(set.size(), 1u);
        // The device records the state pointer as text, so the expected text is made with %p as
        // well; 32 characters hold a 64-bit address and its prefix. The check shows that Apply
        // sets the very object that was prepared.
        char address[32];
        std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(pass.state.GetStateObjects()[0].blend));
        EXPECT_EQ(set[0].arguments, address);
    }
}

// Forbidding stencil state holds back the state object but not the reference, which then goes out
// alone through SetStencilRefBits. When stencil is allowed, the reference travels with
// SetStencilState and the separate call is not made.
TEST_F(PassStateTests, WithoutStencilPermissionOnlyTheReferenceReachesTheDevice)
{
    const int32_t refId = GetPropertyID("_StencilRef");
    Pass& pass = NewPass();
    pass.state.stencilReference = StateValue::Property(refId);
    context.properties.SetFloat(refId, false, 5.0f);
    // No sheet is passed here, so the reference of 5 has to be read from the context when the pass
    // applies.
    pass.state.PrepareStateObjects(0, nullptr, nullptr);

    device.ClearCalls();
    context.stencilStateAllowed = false;
    pass.Apply(0, nullptr, context, &shader);
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"SetShadersThreadable", "SetBlendState", "SetDepthState",
                                                      "SetRasterState", "SetStencilRefBits"}));
    EXPECT_EQ(device.GetStencilRefBits(), 5u);

    device.ClearCalls();
    context.stencilStateAllowed = true;
    pass.Apply(0, nullptr, context, &shader);
    const std::vector<GfxDeviceCall> stencil = device.CallsOf("SetStencilState");
    ASSERT_EQ(stencil.size(), 1u);
    EXPECT_NE(stencil[0].arguments.find("5"), std::string::npos) << stencil[0].arguments;
    EXPECT_TRUE(device.CallsOf("SetStencilRefBits").empty());
}

// A state property without a default makes the state depend on values seen at draw time.
// Preparation makes the first entry, applying with 1 adds a second, the repeat with 1 finds that
// one again, and 0 adds a third.
TEST_F(PassStateTests, UndeclaredStatePropertiesMakeAnEntryPerValue)
{
    const int32_t zWrite = GetPropertyID("_GlobalZWrite");
    Pass& pass = NewPass();
    pass.state.depth[PassState::kDepthWrite] = StateValue::Property(zWrite);
    std::vector<int32_t> shaderIds;
    // Passing no defaults makes _GlobalZWrite undeclared. This has to run before Apply, because
    // the key is hashed from the list collected here; with an empty list it would stay 0.
    pass.state.CollectStateProperties(nullptr, shaderIds);
    ASSERT_TRUE(pass.state.HasUndeclaredStateProperties());
    pass.state.PrepareStateObjects(0, nullptr, &context.properties);

    context.properties.SetFloat(zWrite, false, 1.0f);
    pass.Apply(0, nullptr, context, &shader);
    pass.Apply(0, nullptr, context, &shader);
    ASSERT_EQ(pass.state.GetStateObjects().size(), 2u);
    const float one = 1.0f;
    // The key is the hash of the listed values' raw bytes, here the four bytes of 1.0f, cast to a
    // signed number. The seed has to be the one the pass state uses.
    EXPECT_EQ(pass.state.GetStateObjects()[1].key, int32_t(MurmurHash2A(&one, 4, 0x9747B28Cu)));
    EXPECT_TRUE(static_cast<const DeviceDepthState*>(pass.state.GetStateObjects()[1].depth)->sourceState.depthWrite);
    context.properties.SetFloat(zWrite, false, 0.0f);
    pass.Apply(0, nullptr, context, &shader);
    EXPECT_EQ(pass.state.GetStateObjects().size(), 3u);
}

// The material's value goes before the global one: _KeyFirst gives 0.5 and the global 9 is
// ignored. _KeySecond is set in the global sheet alone and gives 2.
TEST_F(PassStateTests, StateKeysHashTheListedValuesInOrder)
{
    const int32_t first = GetPropertyID("_KeyFirst");
    const int32_t second = GetPropertyID("_KeySecond");
    Pass& pass = NewPass();
    // Nothing has been collected yet, so the list is empty and the key is the same 0 that an
    // all-literal state has.
    EXPECT_EQ(pass.state.ComputeStateKey(nullptr, nullptr), 0) << "no listed property";
    pass.state.blend[PassState::kBlendSourceColor] = StateValue::Property(second);
    pass.state.depth[PassState::kDepthWrite] = StateValue::Property(first);
    std::vector<int32_t> shaderIds;
    pass.state.CollectStateProperties(nullptr, shaderIds);
    ShaderPropertySheet material(kMemShader);
    material.SetFloat(first, false, 0.5f);
    ShaderPropertySheet global(kMemShader);
    global.SetFloat(second, false, 2.0f);
    global.SetFloat(first, false, 9.0f);
    // The list follows the layout of the state, blend before depth, so the 2 of the blend factor
    // comes first. Both floats are hashed as one run of 8 bytes.
    const float values[] = {2.0f, 0.5f};
    EXPECT_EQ(pass.state.ComputeStateKey(&material, &global), int32_t(MurmurHash2A(values, 8, 0x9747B28Cu)));
}

// The order comes from the state's layout and not from the assignments: the source colour factor
// is listed before the write mask, although the mask is set first. The second use of _SrcBlend
// adds nothing, and the cull mode comes last.
TEST_F(PassStateTests, CollectsStatePropertiesInValueOrderOnceEach)
{
    const int32_t mask = GetPropertyID("_ColorMask");
    const int32_t src = GetPropertyID("_SrcBlend");
    const int32_t ref = GetPropertyID("_StencilRefOnly");
    const int32_t cull = GetPropertyID("_Cull");
    Pass& pass = NewPass();
    pass.state.blend[PassState::kBlendWriteMask] = StateValue::Property(mask);
    pass.state.blend[PassState::kBlendDestinationAlpha] = StateValue::Property(src);
    pass.state.blend[PassState::kBlendSourceColor] = StateValue::Property(src);
    pass.state.raster[PassState::kRasterCullMode] = StateValue::Property(cull);
    // The stencil reference is read when the pass applies and takes no part in the state objects,
    // so its property must not be listed.
    pass.state.stencilReference = StateValue::Property(ref);
    // This id must appear in neither list. It has no default in the sheet, and even so it must not
    // count as undeclared at the end.
    pass.state.depth[PassState::kDepthWrite] = StateValue::Property(0x40000003);
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(src, false, 1.0f);
    defaults.SetFloat(mask, false, 15.0f);
    // Starts with _Cull already in it, as a list shared by several passes would. New ids are
    // appended behind it, and _Cull is not repeated.
    std::vector<int32_t> shaderIds = {cull};
    pass.state.CollectStateProperties(&defaults, shaderIds);
    EXPECT_EQ(pass.state.GetStatePropertyIds(), (std::vector<int32_t>{src, mask, cull}));
    EXPECT_EQ(shaderIds, (std::vector<int32_t>{cull, src, mask}));
    EXPECT_TRUE(pass.state.HasUndeclaredStateProperties());
    // _Cull was the one listed property without a default. Collecting again after adding it turns
    // the flag off, so the flag is worked out anew and not just raised.
    defaults.SetFloat(cull, false, 2.0f);
    pass.state.CollectStateProperties(&defaults, shaderIds);
    EXPECT_FALSE(pass.state.HasUndeclaredStateProperties());
}

// Each row is paired with one capability, and switching that one alone must switch the answer. The
// switch comes after PrepareStateObjects, so IsSupported has to consult the capabilities when it
// is asked.
TEST_F(PassStateTests, BlendDescriptionsNeedTheirCapabilities)
{
    struct Case
    {
        const char* what;
        float srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp;
        // A pointer to a bool member, which lets one loop body switch whichever capability the row
        // names.
        bool GraphicsCapabilities::*capability;
    };
    const Case cases[] = {
        {"constant-colour source factor", 3, 0, 3, 0, 0, 0, &GraphicsCapabilities::hasBlendColorFactors},
        {"constant-colour destination factor", 1, 4, 1, 4, 0, 0, &GraphicsCapabilities::hasBlendColorFactors},
        {"separate alpha factors", 5, 10, 1, 0, 0, 0, &GraphicsCapabilities::hasSeparateAlphaBlend},
        {"subtraction", 1, 1, 1, 1, 1, 1, &GraphicsCapabilities::hasBlendSubtract},
        {"maximum on alpha", 1, 1, 1, 1, 0, 4, &GraphicsCapabilities::hasBlendMinMax},
        {"logical operation", 1, 0, 1, 0, 7, 7, &GraphicsCapabilities::hasBlendLogicOps},
        {"advanced operation", 1, 0, 1, 0, 22, 22, &GraphicsCapabilities::hasBlendAdvanced},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pass& pass = NewPass();
        // The order has to match slots 0 to 5 of the blend array, because the loop assigns by
        // index.
        const float values[] = {c.srcColor, c.dstColor, c.srcAlpha, c.dstAlpha, c.colorOp, c.alphaOp};
        for (int32_t i = 0; i < 6; ++i)
            pass.state.blend[i] = StateValue::Literal(values[i]);
        pass.state.PrepareStateObjects(0, nullptr, nullptr);
        GetGraphicsCaps().*c.capability = true;
        EXPECT_TRUE(pass.state.IsSupported());
        GetGraphicsCaps().*c.capability = false;
        EXPECT_FALSE(pass.state.IsSupported());
        // Put back, so that a later row is not refused for lack of this row's capability.
        GetGraphicsCaps().*c.capability = true;
    }
    // The capability is present here, so the refusal below comes from the mismatch alone: 22 for
    // colour against 0 for alpha.
    GetGraphicsCaps().hasBlendAdvanced = true;
    Pass& mixed = NewPass();
    mixed.state.blend[PassState::kBlendColorOperation] = StateValue::Literal(22.0f);
    mixed.state.blend[PassState::kBlendAlphaOperation] = StateValue::Literal(0.0f);
    mixed.state.PrepareStateObjects(0, nullptr, nullptr);
    EXPECT_FALSE(mixed.state.IsSupported()) << "an advanced operation must be the alpha one too";
}

// When the device refuses a program, Apply marks its keyword set unsupported and chooses again.
// Nine refusals still leave a tenth try. The tenth refusal ends the search, and so does running
// out of variants; both end with the error shader being drawn and the shader queued for a purge.
TEST_F(PassStateTests, RejectedVariantsAreChosenAgainAndTheTenthSwitchesToTheErrorShader)
{
    // The error shader: one pass whose programs are recognisable.
    ShaderTesting::BuiltinShaderPlaces builtins;
    auto* errorTree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    auto* errorSub = MIREL_NEW(Corvan::SubShader, kMemShader);
    auto* errorPass = MIREL_NEW(Pass, kMemShader, Pass::kNormal);
    AddProgram(*errorPass, Corvan::kShaderStageVertex,
               MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), "error"}}, &propertyIds));
    AddProgram(*errorPass, Corvan::kShaderStageFragment,
               MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), "error"}}, &propertyIds));
    errorSub->AddPass(errorPass);
    errorTree->AddSubShader(errorSub);
    builtins.MakeErrorShader(errorTree);
    // Its device program is what tells below whether the error shader was drawn.
    Corvan::SubProgram* errorFragment = errorPass->state.GetProgram(Corvan::kShaderStageFragment)->GetVariants()[0];

    struct Case
    {
        const char* what;
        int32_t rejecting;
        bool errorShaderUsed;
        size_t purgeQueued;
    };
    const Case cases[] = {
        {"one rejection, another variant runs", 1, false, 0},
        {"nine rejections, the tenth variant runs", 9, false, 0},
        {"ten rejections", 10, true, 1},
        {"every variant rejected: no variant left", 3, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The queues are static, so entries from an earlier case would be counted in this one.
        Shader::ClearRepairQueues();
        auto* pass = MIREL_NEW(Pass, kMemShader, Pass::kNormal);
        AddProgram(*pass, Corvan::kShaderStageVertex,
                   MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), "ok"}}, &propertyIds));
        auto* fragment = MIREL_NEW(Corvan::Program, kMemShader, 12, Corvan::kShaderStageFragment);
        // With 3 of 3 rejected no variant is left. The other rows have 12, so after ten rejections
        // two good ones remain, which shows that the limit ends the search and not a lack of
        // variants.
        const int32_t total = c.rejecting == 3 ? 3 : 12;
        for (int32_t i = 0; i < total; ++i)
        {
            const char* code = i < c.rejecting ? "reject" : "ok";
            const std::vector<uint8_t> bytes(code, code + std::strlen(code));
            auto* variant = MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst, bytes, &propertyIds);
            // Ever costlier variants, so they are tried in order.
            ShaderKeywordSet keywords;
            // Variant i enables keywords 40 to 40 + i - 1: none for variant 0, and 40 and 41 for
            // variant 2.
            for (int32_t k = 0; k < i; ++k)
                keywords.Enable(40 + k);
            variant->SetKeywords(keywords);
            fragment->AddSubProgram(variant);
        }
        AddProgram(*pass, Corvan::kShaderStageFragment, fragment);
        pass->state.PrepareStateObjects(0, nullptr, nullptr);
        // The vertex program's only variant has the empty set, which the first rejection marks
        // unsupported for every stage: give the vertex stage as many sets as the fragment one.
        Corvan::Program* vertex = pass->state.GetProgram(Corvan::kShaderStageVertex);
        // Starts at 1 because variant 0, with the empty set, is already in the program. The sets
        // are the same as those of the fragment variants, so a runnable fragment variant finds a
        // vertex partner.
        for (int32_t i = 1; i < total; ++i)
        {
            const std::vector<uint8_t> bytes{'o', 'k'};
            auto* variant = MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst, bytes, &propertyIds);
            ShaderKeywordSet keywords;
            for (int32_t k = 0; k < i; ++k)
                keywords.Enable(40 + k);
            variant->SetKeywords(keywords);
            vertex->AddSubProgram(variant);
        }

        device.ClearCalls();
        pass->Apply(0, nullptr, context, &shader);
        const std::vector<GfxDeviceCall> set = device.CallsOf("SetShadersThreadable");
        // One call even after several rejections: the choice is settled before the device is given
        // its programs.
        ASSERT_EQ(set.size(), 1u);
        const bool usedError = device.shownPrograms[kShaderFragment] == errorFragment->GetGpuProgram();
        EXPECT_EQ(usedError, c.errorShaderUsed);
        if (!c.errorShaderUsed)
        {
            EXPECT_FALSE(device.shownPrograms[kShaderFragment]->notSupported);
        }
        // Rejections that end in a running variant queue nothing. Giving up queues the shader
        // once, not once per rejection.
        EXPECT_EQ(Shader::GetNeedsVariantPurgeQueue().size(), c.purgeQueued);
        if (c.purgeQueued != 0)
        {
            EXPECT_EQ(Shader::GetNeedsVariantPurgeQueue()[0], shader.GetInstanceID());
        }
        EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());
        // Made outside NewPass, so tear-down would not release it.
        pass->Release();
    }
}

// A GLSL fragment program without a vertex program puts the shader in the error-shader queue and
// not in the purge queue, as there is no refused variant to remove. With both stages present
// nothing is queued.
TEST_F(PassStateTests, GlslFragmentWithoutVertexProgramDrawsWithTheErrorShaderAndQueuesIt)
{
    Pass& pass = NewPass("glsl", nullptr);
    pass.Apply(0, nullptr, context, &shader);
    EXPECT_EQ(Shader::GetNeedsErrorShaderQueue(), (std::vector<int32_t>{shader.GetInstanceID()}));
    EXPECT_TRUE(Shader::GetNeedsVariantPurgeQueue().empty());

    // The entry of the first pass would otherwise still be there when the second one is checked.
    Shader::ClearRepairQueues();
    Pass& both = NewPass("glsl", "glsl");
    both.Apply(0, nullptr, context, &shader);
    EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());
}

// This device gets SetShadersMainThread in place of SetShadersThreadable, while the state calls
// keep their order. Apply returns the vertex variant's own channel bindings, the same address and
// not a copy.
TEST_F(PassStateTests, MainThreadDeviceTakesTheProgramsDirectly)
{
    MainThreadDevice mainThread;
    // Installed before the pass is made, so its programs and state objects are made while this
    // device is current.
    SetGfxDevice(&mainThread);
    Pass& pass = NewPass();
    pass.state.PrepareStateObjects(0, nullptr, nullptr);
    context.stencilStateAllowed = false;
    // Set after the preparation and still seen by the device as 3, since the reference is not part
    // of the prepared objects.
    pass.state.stencilReference = StateValue::Literal(3.0f);
    const ShaderChannelBindings* channels = pass.Apply(0, nullptr, context, &shader);
    EXPECT_EQ(mainThread.calls, (std::vector<std::string>{"SetShadersMainThread", "SetBlendState", "SetDepthState",
                                                          "SetRasterState", "SetStencilRefBits"}));
    const Corvan::SubProgram* vertex = pass.state.GetProgram(Corvan::kShaderStageVertex)->GetVariants()[0];
    const Corvan::SubProgram* fragment = pass.state.GetProgram(Corvan::kShaderStageFragment)->GetVariants()[0];
    EXPECT_EQ(mainThread.shownPrograms[kShaderVertex], vertex->GetGpuProgram());
    EXPECT_EQ(mainThread.shownPrograms[kShaderFragment], fragment->GetGpuProgram());
    EXPECT_EQ(channels, &vertex->GetChannels());
    EXPECT_EQ(mainThread.GetStencilRefBits(), 3u);
    // mainThread is a local, so the fixture's device has to be current again before it is
    // destroyed and before TearDown releases the pass.
    SetGfxDevice(&device);
}

// Both passes are made from the same code, so the last check shows that the pass itself goes into
// the hash along with the keyword set. Equal input has to give an equal hash on a repeat.
TEST_F(PassStateTests, PropertiesHashTellsKeywordSetsAndPassesApart)
{
    Pass& pass = NewPass();
    Pass& other = NewPass();
    const int32_t a = pass.ComputePropertiesHash(Keys({}), nullptr, nullptr, &shader);
    EXPECT_EQ(a, pass.ComputePropertiesHash(Keys({}), nullptr, nullptr, &shader));
    EXPECT_NE(a, pass.ComputePropertiesHash(Keys({kShaderKeywordFogLinear}), nullptr, nullptr, &shader));
    EXPECT_NE(a, other.ComputePropertiesHash(Keys({}), nullptr, nullptr, &shader));
}

// Without a current camera view Apply returns null instead of channel bindings and makes no device
// call. ReleaseGrabTextures also has to cope with having nothing to give back.
TEST_F(PassStateTests, GrabPassWithoutACameraDoesNothing)
{
    auto* grab = MIREL_NEW(Pass, kMemShader, Pass::kGrab);
    device.ClearCalls();
    EXPECT_EQ(grab->Apply(0, nullptr, context, &shader), nullptr);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(GetGrabTextureCount(), 0);
    ReleaseGrabTextures();
    EXPECT_EQ(GetGrabTextureCount(), 0);
    grab->Release();
}

// With a camera rendering, an unnamed grab pass grabs every time: the previous texture goes back
// to the pool (and so is the one handed out again), the grabbed one is published as
// "_GrabTexture"; ReleaseGrabTextures returns it.
TEST_F(PassStateTests, UnnamedGrabPassGrabsEveryTimeOverThePool)
{
    // Saved as a whole, since the format table changes along with single values, and written back
    // at the end of the test.
    const GraphicsCapabilities savedCaps = GetGraphicsCaps();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 1024;
    caps.npotSupportRT = kNPOTFull;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = true;
    // Lives on the stack while the current view points at it, which is why the view is set to null
    // before the test ends.
    CurrentCameraView camera;
    camera.pixelRect = {0, 0, 96, 48};
    camera.targetWidth = 96.0f;
    camera.targetHeight = 48.0f;
    camera.isRendering = true;
    SetCurrentCameraView(&camera);
    TempBufferPool& pool = GetTempBufferPool();

    auto* grab = MIREL_NEW(Pass, kMemShader, Pass::kGrab);
    device.ClearCalls();
    grab->Apply(0, nullptr, context, &shader);
    grab->Apply(0, nullptr, context, &shader);
    // Two grabs but one texture: the second Apply gives the first texture back to the pool and
    // receives it again, so the created count stays at 1.
    EXPECT_EQ(device.CallsOf("GrabIntoRenderTexture").size(), 2u);
    EXPECT_EQ(GetGrabTextureCount(), 1);
    EXPECT_EQ(pool.GetCreatedCount(), 1);
    ShaderPropertySource source;
    // The 5 does not tie the lookup to the stored dimension: the lookup test further down finds a
    // texture of dimension 2 with it.
    const TextureId published =
        GetShaderTextureProperty(&context.properties, nullptr, GetPropertyID("_GrabTexture"), 5, source);
    EXPECT_NE(published, 0u);
    // Comes before the pool is destroyed, so the texture is back in the pool when the counts are
    // read: one free, none taken.
    ReleaseGrabTextures();
    EXPECT_EQ(GetGrabTextureCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetTakenCount(), 0u);

    grab->Release();
    DestroyTempBufferPool();
    SetCurrentCameraView(nullptr);
    GetGraphicsCaps() = savedCaps;
}

// A fresh value has texture 0 and remembers its default by the id of the name. Once a texture is
// set, the binding carries that texture, 42, together with the unit and sampler data it was given.
TEST_F(PassStateTests, TextureValuesBindTheirTextureAndNameTheirFallback)
{
    TexturePropertyValue value{};
    InitTexturePropertyValue(value, "white", 2);
    EXPECT_EQ(value.textureId, 0);
    EXPECT_EQ(value.declaredDimension, 2);
    EXPECT_EQ(value.defaultTexture, GetPropertyID("white"));
    InitTexturePropertyValue(value, "", 5);
    EXPECT_EQ(value.defaultTexture, -1);

    GfxTextureBinding binding;
    value.textureId = 42;
    MakeTextureBinding(value, 3, 9, binding);
    EXPECT_EQ(binding.textureUnit, 3);
    EXPECT_EQ(binding.samplerData, 9);
    EXPECT_EQ(binding.texture, 42u);
}

// --- Clears ---

namespace
{
// Puts a hand-made tree in the place of the built-in clear shader, so that a test decides how many
// passes the clear finds.
class DeviceClearTests : public PassStateTests
{
protected:
    // A clear shader with passCount passes, pass n's fragment program made from code "clear<n>".
    void InstallClearShader(int32_t passCount)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* sub = MIREL_NEW(Corvan::SubShader, kMemShader);
        for (int32_t i = 0; i < passCount; ++i)
        {
            auto* pass = MIREL_NEW(Pass, kMemShader, Pass::kNormal);
            AddProgram(*pass, Corvan::kShaderStageVertex,
                       MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), "ok"}}, &propertyIds));
            AddProgram(*pass, Corvan::kShaderStageFragment,
                       MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), "ok"}}, &propertyIds));
            // Prepares the state objects but makes no device programs. The test of the drawn pass
            // relies on those being absent until a pass is applied.
            pass->state.PrepareStateObjects(0, nullptr, nullptr);
            sub->AddPass(pass);
        }
        tree->AddSubShader(sub);
        m_Clear.SetRuntimeShader(tree);
    }
    // The tree's programs go back to the device, which the base's tear-down takes away.
    void TearDown() override
    {
        m_Clear.SetRuntimeShader(nullptr);
        PassStateTests::TearDown();
    }
    ShaderTesting::BuiltinShaderPlaces m_Builtins;
    // Refers into m_Builtins and so has to be declared after it, because members are initialised
    // in the order of their declaration.
    Shader& m_Clear = m_Builtins.Make("Internal-Clear.shader");
};
} // namespace

// kGfxClearAll draws with pass 7, so a shader with passes 0 to 6 is one short. The clear is then
// given up before the first device call.
TEST_F(DeviceClearTests, ASevenPassClearShaderDoesNothing)
{
    InstallClearShader(7);
    device.ClearCalls();
    ClearWithShader(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), context);
    EXPECT_TRUE(device.calls.empty());
}

// The drawn pass is recognised by a side effect: a device program is made when a pass is applied,
// so pass 7 has one afterwards and passes 0 to 6 have none.
TEST_F(DeviceClearTests, ShaderClearDrawsTheFlagsPassAndRestoresTheDevice)
{
    InstallClearShader(8);
    Matrix4x4f world;
    world.SetIdentity();
    // A value that differs from identity, like the 3 in the projection, so that resetting the
    // matrices instead of restoring them would be noticed.
    world.m_Data[12] = 4.0f;
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 3.0f;
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    device.SetWireframe(true);
    device.ClearCalls();

    ClearWithShader(kGfxClearAll, ColorRGBAf(1, 0.5f, 0, 1), context);
    const Corvan::SubProgram* pass7 = m_Clear.GetRuntimeShader()
                                          ->GetActiveSubShader()
                                          .GetPass(7)
                                          ->state.GetProgram(Corvan::kShaderStageFragment)
                                          ->GetVariants()[0];
    const std::vector<GfxDeviceCall> set = device.CallsOf("SetShadersThreadable");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(device.CallNames({"ImmediateBegin", "ImmediateColor", "ImmediateVertex", "ImmediateEnd"}),
              (std::vector<std::string>{"ImmediateBegin", "ImmediateColor", "ImmediateVertex", "ImmediateVertex",
                                        "ImmediateVertex", "ImmediateVertex", "ImmediateEnd"}));
    EXPECT_NE(pass7->GetGpuProgram(), nullptr);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(m_Clear.GetRuntimeShader()
                      ->GetActiveSubShader()
                      .GetPass(i)
                      ->state.GetProgram(Corvan::kShaderStageFragment)
                      ->GetVariants()[0]
                      ->GetGpuProgram(),
                  nullptr)
            << "pass " << i << " was not applied";
    EXPECT_TRUE(device.GetWireframe());
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 4.0f);
    EXPECT_EQ(device.GetProjectionMatrix().m_Data[0], 3.0f);
    // The drawn quad takes the place of the device's own clear, so no Clear call may come with it.
    EXPECT_TRUE(device.CallsOf("Clear").empty());
}

// A clear is drawn when the device asks for shader clears, or when it does not honour the viewport
// and the viewport is smaller than the target. The viewport one pixel in is therefore drawn on the
// device without viewport clears, while the honouring device uses Clear for the same rectangle.
TEST_F(DeviceClearTests, PartialViewportClearsAreDrawnWhereTheDeviceClearWouldSpill)
{
    InstallClearShader(8);
    // Read from the device, so the rows describe whole and partial viewports whatever size the
    // target has.
    const int32_t width = device.GetActiveRenderTargetWidth();
    const int32_t height = device.GetActiveRenderTargetHeight();
    struct Case
    {
        const char* what;
        bool honours;
        bool shaderClears;
        RectInt viewport;
        bool drawn;
    };
    const Case cases[] = {
        {"whole target, honouring device", true, false, {0, 0, width, height}, false},
        {"whole target, device without viewport clears", false, false, {0, 0, width, height}, false},
        {"one pixel in, device without viewport clears", false, false, {1, 1, width - 2, height - 2}, true},
        {"one pixel in, honouring device", true, false, {1, 1, width - 2, height - 2}, false},
        {"device asks for shader clears", true, true, {0, 0, width, height}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().clearHonoursViewport = c.honours;
        GetGraphicsCaps().usesShaderClear = c.shaderClears;
        device.SetViewport(c.viewport);
        device.ClearCalls();
        ClearRenderTarget(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 0.25f, 3, context);
        // One of the two ways is taken, never both: one quad and no Clear, or one Clear and no
        // quad.
        EXPECT_EQ(device.CallsOf("ImmediateEnd").size(), c.drawn ? 1u : 0u);
        const std::vector<GfxDeviceCall> clears = device.CallsOf("Clear");
        ASSERT_EQ(clears.size(), c.drawn ? 0u : 1u);
        if (!c.drawn)
        {
            EXPECT_NE(clears[0].arguments.find("0.25"), std::string::npos) << clears[0].arguments;
        }
    }
}

// A lookup tries the material, then the global sheet, and passes over a texture of the wrong
// dimension. For _LookupA the material holds texture 5 of dimension 2 and the global sheet texture
// 6 of dimension 4. Asking for 2 gives 5, asking for 4 gives 6, and asking for 3 gives nothing.
// Asking for 5 takes the first one found, the material's.
TEST_F(PassStateTests, TextureAndBufferLookupsPassOverValuesThatHoldNothingSuitable)
{
    const int32_t builtin = FastPropertyName::kTextureTag | 3;
    // Built-in slot 3 gets texture 9 with dimension 2, so asking for dimension 4 there gives 0.
    device.GetBuiltinParamValues().texEnvs[3][0] = 9;
    device.GetBuiltinParamValues().texEnvs[3][1] = 2;
    const int32_t a = GetPropertyID("_LookupA");
    const int32_t b = GetPropertyID("_LookupB");
    ShaderPropertySheet material(kMemShader);
    ShaderPropertySheet global(kMemShader);
    material.SetTextureId(a, 5, 2);
    global.SetTextureId(a, 6, 4);
    material.SetTextureId(b, 0, 2);
    // The record is read, given the built-in texture as its default and written back whole. As its
    // own texture is 0, the lookup follows the default to texture 9 but still names the material
    // as the source.
    TexturePropertyValue fallback = material.ReadTextureAt(uint32_t(material.FindProperty(kShaderPropertyTexture, b)));
    fallback.defaultTexture = builtin;
    material.SetTextureRecord(b, fallback);

    struct Case
    {
        int32_t id;
        int32_t dimension;
        TextureId texture;
        ShaderPropertySource source;
    };
    // Where the texture is 0, the source tells why: missing when neither sheet had a fitting
    // value, built-in when the slot's dimension did not fit, and no name for the id -1.
    const Case cases[] = {
        {a, 2, 5, kShaderPropertyLocal},         {a, 4, 6, kShaderPropertyGlobal},
        {a, 5, 5, kShaderPropertyLocal},         {a, 3, 0, kShaderPropertyMissing},
        {b, 2, 9, kShaderPropertyLocal},         {b, 4, 0, kShaderPropertyMissing},
        {builtin, 2, 9, kShaderPropertyBuiltin}, {builtin, 4, 0, kShaderPropertyBuiltin},
        {-1, 5, 0, kShaderPropertyNoName},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " dimension " << c.dimension);
        ShaderPropertySource source;
        EXPECT_EQ(GetShaderTextureProperty(&material, &global, c.id, c.dimension, source), c.texture);
        EXPECT_EQ(source, c.source);
    }

    const int32_t buffer = GetPropertyID("_LookupBuffer");
    // Buffer 0 counts as holding nothing, so the lookup goes on to the global sheet and finds 7.
    material.SetBuffer(buffer, 0);
    global.SetBuffer(buffer, 7);
    ShaderPropertySource source;
    EXPECT_EQ(GetShaderBufferProperty(&material, &global, buffer, source), 7);
    EXPECT_EQ(source, kShaderPropertyGlobal);
}

// A stage without a program is fine, as the pass is supported before the empty program is offered.
// A program that has no variants breaks the pass.
TEST_F(PassStateTests, AStageProgramWithoutVariantsBreaksThePass)
{
    Pass& pass = NewPass();
    EXPECT_TRUE(pass.IsSupported());
    auto* empty = MIREL_NEW(Corvan::Program, kMemShader, 0, 3);
    // The pass neither stores the empty program nor keeps a reference to it, so the count stays at
    // 1 and the test has to release it.
    pass.state.AddStageProgram(3, empty);
    EXPECT_EQ(pass.state.GetProgram(3), nullptr) << "not stored";
    EXPECT_EQ(empty->GetRefCount(), 1);
    empty->Release();
    EXPECT_TRUE(pass.state.IsBroken());
    EXPECT_FALSE(pass.IsSupported());

    // The loader's purge removes the variants the programs listed as unsupported; a stage left
    // without any breaks the pass.
    auto* purged = MIREL_NEW(Pass, kMemShader, Pass::kNormal);
    Corvan::Program* fragment = MakeProgram(Corvan::kShaderStageFragment,
                                            {{Keys({}), "ok"}, {Keys({kShaderKeywordFogLinear}), "ok"}}, &propertyIds);
    fragment->AddUnsupportedKeywords(Keys({}));
    AddProgram(*purged, Corvan::kShaderStageFragment, fragment);
    // The purge removes the listed keyword sets and no others: the variant with the empty set goes
    // and the fog one stays, which is enough to keep the stage alive.
    purged->state.PurgeUnsupportedVariants(&shader);
    EXPECT_FALSE(purged->state.IsBroken());
    EXPECT_EQ(fragment->GetVariants().size(), 1u);
    // Now the last fragment set is listed too, as is the single set of the new vertex program, so
    // the next purge leaves both stages without variants.
    fragment->AddUnsupportedKeywords(Keys({kShaderKeywordFogLinear}));
    auto* vertex = MakeProgram(Corvan::kShaderStageVertex, {{Keys({kShaderKeywordFogLinear}), "ok"}}, &propertyIds);
    vertex->AddUnsupportedKeywords(Keys({kShaderKeywordFogLinear}));
    AddProgram(*purged, Corvan::kShaderStageVertex, vertex);
    purged->state.PurgeUnsupportedVariants(&shader);
    EXPECT_TRUE(purged->state.IsBroken());
    EXPECT_TRUE(fragment->GetVariants().empty());
    purged->Release();
}

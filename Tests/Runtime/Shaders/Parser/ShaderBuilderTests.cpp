/*
 * Builds parse trees by hand, turns them into run-time shaders with BuildShaderFromParse, and
 * checks what was copied, changed, dropped or reported. The helpers assemble a tree from the
 * inside out: variants go into a pass, passes into a sub-shader, sub-shaders into a shader that
 * frees itself through TreeDeleter. The fixture's Build then passes that tree on, with the
 * fixture's error list and shader, and hands back an owned run-time tree. Capabilities and the
 * shader's compiled programs influence the result, so a test has to set them before it builds.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ShaderTreeTesting;
using BinaryRecordWriting::Bytes;

// GLSL for the OpenGL ES 3.0 level the tests' device runs at.
constexpr int32_t kRunnableType = 4;

// Lets unique_ptr free a parsed tree. The other helpers return raw pointers that go straight into
// a parent, so the shader at the top is the one object a test has to own.
struct TreeDeleter
{
    void operator()(Corvan::ParserShader* p) const { Corvan::DestroyParserShader(p); }
};
using ParsedPtr = std::unique_ptr<Corvan::ParserShader, TreeDeleter>;

// BuildShaderFromParse returns a raw pointer. Owning it through this deleter means that a failing
// ASSERT, which returns from the test at once, still frees the tree.
struct RuntimeDeleter
{
    void operator()(Corvan::RuntimeShader* p) const { MIREL_DELETE(p, kMemShader); }
};
using RuntimePtr = std::unique_ptr<Corvan::RuntimeShader, RuntimeDeleter>;

// The code is stored without its terminating zero, because strlen stops before it: "ok" gives two
// bytes. blobIndex picks a record of the shader's compiled programs; the default of -1 names none,
// so such a variant is built from this text.
Corvan::ParserSubProgram* TextVariant(const char* code, int32_t blobIndex = -1)
{
    auto* variant = MIREL_NEW(Corvan::ParserSubProgram, kMemShader);
    variant->gpuProgramType = kRunnableType;
    variant->code.assign(code, code + std::strlen(code));
    variant->gpuProgramIndex = blobIndex;
    return variant;
}

// A pass with the default state and vertex and fragment programs of the variants given (the
// fragment program gets one plain variant of its own).
Corvan::ParserPass* ParsedPass(std::vector<Corvan::ParserSubProgram*> vertexVariants)
{
    auto* pass = MIREL_NEW(Corvan::ParserPass, kMemShader);
    // Runs before a test changes anything, so a test sets just the values it is about. The depth
    // comparison of 4 and the stencil read mask of 255 expected further down are such untouched
    // defaults.
    Corvan::InitDefaultParserState(pass->state);
    pass->programs[Corvan::kShaderStageVertex] = MIREL_NEW(Corvan::ParserProgram, kMemShader);
    pass->programs[Corvan::kShaderStageVertex]->subPrograms = std::move(vertexVariants);
    pass->programs[Corvan::kShaderStageFragment] = MIREL_NEW(Corvan::ParserProgram, kMemShader);
    pass->programs[Corvan::kShaderStageFragment]->subPrograms.push_back(TextVariant("ok"));
    return pass;
}

// Takes base-pass pointers, so ordinary, grab and use passes can be mixed. Their order is kept,
// and the pass indices of the built sub-shader follow it, less the passes that were dropped.
Corvan::ParserSubShader* ParsedSubShader(std::vector<Corvan::ParserBasePass*> passes)
{
    auto* subShader = MIREL_NEW(Corvan::ParserSubShader, kMemShader);
    subShader->passes = std::move(passes);
    return subShader;
}

// The tests here pass "Test/Built", the name SetUp also makes current, and the self-fallback test
// uses that same name as its fallback.
ParsedPtr ParsedShader(const char* name, std::vector<Corvan::ParserSubShader*> subShaders)
{
    ParsedPtr shader(MIREL_NEW(Corvan::ParserShader, kMemShader));
    shader->name = name;
    shader->subShaders = std::move(subShaders);
    return shader;
}

// The reference is stored unsplit, as shader name, slash and pass name. Splitting is left to the
// builder, so malformed text can be handed in here.
Corvan::ParserUsePass* UsePass(const std::string& reference)
{
    auto* pass = MIREL_NEW(Corvan::ParserUsePass, kMemShader);
    pass->name = reference.c_str();
    return pass;
}

std::vector<std::string> Messages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderError& error : errors.GetErrors())
        messages.push_back(std::string(error.warning ? "warning: " : "error: ") + error.message.c_str() + " @" +
                           std::to_string(error.line));
    return messages;
}

// The error list and the dependencies are members, so they outlive a single Build. A test that
// builds several trees and compares errors has to clear the list in between.
class ShaderBuilderTest : public ShaderTreeTest
{
protected:
    void SetUp() override
    {
        // The base's set-up comes first, so the values below have the last word on the
        // capabilities.
        ShaderTreeTest::SetUp();
        InitializeBuiltinShaderKeywords();
        GetGraphicsCaps().gles.apiLevel = 2;
        // Deferred shading and native shadow maps start switched off. A test has to turn them on
        // to keep the passes and variants that need them.
        GetGraphicsCaps().supportsDeferred = false;
        GetGraphicsCaps().hasNativeShadowMaps = false;
        // The same name as the parsed shader's, so a message that quotes a shader reads
        // 'Test/Built' whichever of the two it takes.
        SetCurrentShaderName("Test/Built");
    }
    void TearDown() override
    {
        SetCurrentShaderName("");
        ShaderTreeTest::TearDown();
    }

    // Writes into the fixture's error list as a side effect and passes the base's shader, whose
    // compiled programs serve the variants that name a record by index. The parsed tree is taken
    // as const, so one tree can be built twice under different capabilities.
    RuntimePtr Build(const Corvan::ParserShader& parsed)
    {
        return RuntimePtr(BuildShaderFromParse(parsed, dependencies, false, errors, &shader));
    }
    // The vertex program of the first pass of the first sub-shader.
    const Corvan::Program* VertexProgram(const Corvan::RuntimeShader& tree)
    {
        // Indexes sub-shader 0 and pass 0 without a check, so a caller must first make sure that
        // the sub-shader was kept.
        return tree.GetSubShader(0).GetPass(0)->state.GetProgram(Corvan::kShaderStageVertex);
    }

    std::vector<int32_t> dependencies;
    ShaderErrors errors;
};

// Literals and property references both have to come through as they are. The cull mode is still
// Property(cullProperty) in the built pass, not a number looked up during the build.
TEST_F(ShaderBuilderTest, CopiesThePassStateTheRunTimePassKeeps)
{
    Corvan::ParserPass* pass = ParsedPass({TextVariant("ok")});
    Corvan::ParserRenderState& block = pass->state.block;
    const int32_t cullProperty = GetPropertyID("_Cull");
    const int32_t referenceProperty = GetPropertyID("_StencilRef");
    block.cull = Corvan::StateValue::Property(cullProperty);
    block.sourceBlend = Corvan::StateValue::Literal(5.0f);
    block.destinationBlend = Corvan::StateValue::Literal(10.0f);
    block.colorMask = Corvan::StateValue::Literal(14.0f);
    block.depthWrite = Corvan::StateValue::Literal(0.0f);
    block.offsetFactor = Corvan::StateValue::Literal(2.0f);
    block.offsetUnits = Corvan::StateValue::Literal(3.0f);
    block.stencilReference = Corvan::StateValue::Property(referenceProperty);
    block.stencil[Corvan::ParserRenderState::kStencilBackFace].passOperation = Corvan::StateValue::Literal(2.0f);
    block.gpuProgramId = 77;
    pass->state.name = "FORWARD";
    pass->state.tags[kShaderTagLightMode] = ShaderTagNameToID("ForwardBase");
    const ParsedPtr parsed = ParsedShader("Test/Built", {ParsedSubShader({pass})});

    const RuntimePtr tree = Build(*parsed);
    ASSERT_EQ(tree->GetSubShaderCount(), 1);
    const Corvan::Pass& built = *tree->GetSubShader(0).GetPass(0);
    using Corvan::PassState;
    EXPECT_EQ(built.name, "FORWARD");
    EXPECT_EQ(built.state.raster[PassState::kRasterCullMode], Corvan::StateValue::Property(cullProperty));
    EXPECT_EQ(built.state.blend[PassState::kBlendSourceColor], Corvan::StateValue::Literal(5.0f));
    EXPECT_EQ(built.state.blend[PassState::kBlendDestinationColor], Corvan::StateValue::Literal(10.0f));
    EXPECT_EQ(built.state.blend[PassState::kBlendWriteMask], Corvan::StateValue::Literal(14.0f));
    EXPECT_EQ(built.state.depth[PassState::kDepthWrite], Corvan::StateValue::Literal(0.0f));
    EXPECT_EQ(built.state.depth[PassState::kDepthComparison], Corvan::StateValue::Literal(4.0f));
    // The factor becomes the slope bias and the units become the constant bias. The differing
    // values 2 and 3 would show a swap.
    EXPECT_EQ(built.state.raster[PassState::kRasterSlopeDepthBias], Corvan::StateValue::Literal(2.0f));
    EXPECT_EQ(built.state.raster[PassState::kRasterDepthBias], Corvan::StateValue::Literal(3.0f));
    // A face's values lie side by side from the first index of its block, with the comparison at
    // +0 and the pass operation at +1.
    EXPECT_EQ(built.state.stencil[PassState::kStencilBackFaces + 1], Corvan::StateValue::Literal(2.0f));
    EXPECT_EQ(built.state.stencil[PassState::kStencilReadMask], Corvan::StateValue::Literal(255.0f));
    EXPECT_EQ(built.state.stencilReference, Corvan::StateValue::Property(referenceProperty));
    EXPECT_EQ(built.state.gpuProgramId, 77);
    // One id is expected in two places, the pass state and the program of its vertex stage.
    EXPECT_EQ(VertexProgram(*tree)->GetGpuProgramId(), 77);
    EXPECT_EQ(built.tags.at(kShaderTagLightMode), ShaderTagNameToID("ForwardBase"));
    // The stencil reference's property is read when the pass applies.
    EXPECT_TRUE(
        std::binary_search(built.programPropertyIds.begin(), built.programPropertyIds.end(), referenceProperty));
    // The build has already prepared at least one state object, without a call to
    // PrepareStateObjects from here.
    EXPECT_FALSE(built.state.GetStateObjects().empty());
    EXPECT_TRUE(errors.GetErrors().empty());
}

// The offset becomes 0, 0 when three things hold together: the light mode is ShadowCaster, both
// values are literals, and both are 1. So 1, 2 on a shadow caster stays, as does 1, 1 under
// ForwardBase. A property factor is kept as well, although it might hold 1 by the time the pass
// applies.
TEST_F(ShaderBuilderTest, ShadowCastersDropALiteralOffsetOfOneOne)
{
    struct Case
    {
        Corvan::StateValue factor;
        Corvan::StateValue units;
        const char* lightMode;
        Corvan::StateValue endFactor;
        Corvan::StateValue endUnits;
    };
    const auto literal = Corvan::StateValue::Literal;
    const Corvan::StateValue property = Corvan::StateValue::Property(GetPropertyID("_Offset"));
    const Case cases[] = {
        {literal(1), literal(1), "ShadowCaster", literal(0), literal(0)},
        {literal(1), literal(2), "ShadowCaster", literal(1), literal(2)},
        {literal(1), literal(1), "ForwardBase", literal(1), literal(1)},
        {literal(1), literal(1), nullptr, literal(1), literal(1)},
        {property, literal(1), "ShadowCaster", property, literal(1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightMode != nullptr ? c.lightMode : "no tags");
        Corvan::ParserPass* pass = ParsedPass({TextVariant("ok")});
        pass->state.block.offsetFactor = c.factor;
        pass->state.block.offsetUnits = c.units;
        // The null case writes no tag at all, so it covers a pass without a light mode rather than
        // one with a different mode.
        if (c.lightMode != nullptr)
            pass->state.tags[kShaderTagLightMode] = ShaderTagNameToID(c.lightMode);
        const ParsedPtr parsed = ParsedShader("Test/Built", {ParsedSubShader({pass})});
        const RuntimePtr tree = Build(*parsed);
        ASSERT_EQ(tree->GetSubShaderCount(), 1);
        const Corvan::PassState& state = tree->GetSubShader(0).GetPass(0)->state;
        EXPECT_EQ(state.raster[Corvan::PassState::kRasterSlopeDepthBias], c.endFactor);
        EXPECT_EQ(state.raster[Corvan::PassState::kRasterDepthBias], c.endUnits);
    }
}

// The first sub-shader holds a good pass next to the use pass. A count of 1 therefore shows that a
// failed reference takes its whole sub-shader along, while the second, plain sub-shader stays.
TEST_F(ShaderBuilderTest, UsePassesThatAddNoPassDropTheirSubShader)
{
    struct Case
    {
        std::string reference;
        // True where the reference cannot be split: there is no slash, or nothing stands before
        // it. "Trailing/" does count as splittable and fails without a report, just as an unknown
        // shader name does.
        bool reported;
    };
    // No shader is found by name yet, so every well-formed reference fails by name; a shader name
    // far past any fixed buffer fails the same way and is not cut.
    const Case cases[] = {
        {"NoSlashHere", true},          {"/PASS", true},
        {"Missing/Shader/PASS", false}, {std::string(300, 'S') + "/PASS", false},
        {"Trailing/", false},
    };
    for (const Case& c : cases)
    {
        // The long reference has 305 characters; the first 40 are enough to tell the cases apart
        // in a failure message.
        SCOPED_TRACE(c.reference.substr(0, 40));
        // A report from the previous case would otherwise be compared in this one too.
        errors.Clear();
        const ParsedPtr parsed =
            ParsedShader("Test/Built", {ParsedSubShader({ParsedPass({TextVariant("ok")}), UsePass(c.reference)}),
                                        ParsedSubShader({ParsedPass({TextVariant("ok")})})});
        const RuntimePtr tree = Build(*parsed);
        EXPECT_EQ(tree->GetSubShaderCount(), 1);
        const std::vector<std::string> expected = {"error: UsePass: unable to separate shader/passname part in '" +
                                                   c.reference + "' @-1"};
        EXPECT_EQ(Messages(errors), c.reported ? expected : std::vector<std::string>{});
    }
}

// Passes of different kinds keep their order, and shader-level values land in their run-time
// fields: customEditorName, for one, ends up in auxiliaryName.
TEST_F(ShaderBuilderTest, BuildsGrabPassesAndShaderLevelRecords)
{
    auto* named = MIREL_NEW(Corvan::ParserGrabPass, kMemShader);
    named->name = "GRAB";
    named->textureName = "_Behind";
    named->tags[kShaderTagQueue] = ShaderTagNameToID("Transparent");
    auto* unnamed = MIREL_NEW(Corvan::ParserGrabPass, kMemShader);
    ParsedPtr parsed = ParsedShader("Test/Built", {ParsedSubShader({named, unnamed, ParsedPass({TextVariant("ok")})})});
    parsed->subShaders[0]->lod = 300;
    // The same tag key is set on the named grab pass and on the sub-shader with different values,
    // so mixing up the two tag maps would show.
    parsed->subShaders[0]->tags[kShaderTagQueue] = ShaderTagNameToID("Geometry");
    parsed->customEditorName = "LitEditor";
    parsed->fallbackName = "Diffuse";
    parsed->dependencies.push_back({"BaseMap", "Hidden/Base"});

    Corvan::ParserProperty color;
    color.name = "_Color";
    color.kind = Corvan::ParserProperty::kColor;
    color.defaultValue[0] = 0.5f;
    Corvan::ParserProperty gloss;
    gloss.name = "_Gloss";
    gloss.kind = Corvan::ParserProperty::kRange;
    gloss.defaultValue[0] = 0.25f;
    Corvan::ParserProperty texture;
    texture.name = "_MainTex";
    texture.kind = Corvan::ParserProperty::kTexture;
    texture.defaultTexture = "white";
    texture.textureDimension = 4;
    // The braces copy the three properties, so they have to be complete by this line.
    parsed->properties = {color, gloss, texture};
    // Set before Build, because passes the device cannot run are left out during the build.
    GetGraphicsCaps().supportsRenderTextures = true;
    GetGraphicsCaps().npotSupportRT = kNPOTFull;

    const RuntimePtr tree = Build(*parsed);
    ASSERT_EQ(tree->GetSubShaderCount(), 1);
    const Corvan::SubShader& subShader = tree->GetSubShader(0);
    EXPECT_EQ(subShader.lod, 300);
    EXPECT_EQ(subShader.tags.at(kShaderTagQueue), ShaderTagNameToID("Geometry"));
    ASSERT_EQ(subShader.GetPassCount(), 3);
    EXPECT_EQ(subShader.GetPass(0)->GetKind(), Corvan::Pass::kGrab);
    EXPECT_EQ(subShader.GetPass(0)->name, "GRAB");
    EXPECT_EQ(subShader.GetPass(0)->grabTextureName, GetPropertyID("_Behind"));
    EXPECT_EQ(subShader.GetPass(0)->tags.at(kShaderTagQueue), ShaderTagNameToID("Transparent"));
    // A grab pass without a texture name gets -1 in place of a property id.
    EXPECT_EQ(subShader.GetPass(1)->grabTextureName, -1);
    EXPECT_EQ(tree->auxiliaryName, "LitEditor");
    EXPECT_EQ(tree->fallbackName, "Diffuse");
    ASSERT_EQ(tree->dependencies.size(), 1u);
    EXPECT_EQ(tree->dependencies[0].second, "Hidden/Base");

    const ShaderPropertySheet& defaults = *tree->GetDefaultProperties();
    // Declared kinds are folded into storage kinds: the color is found among the vectors and the
    // range among the floats.
    EXPECT_GE(defaults.FindProperty(kShaderPropertyVector, GetPropertyID("_Color")), 0);
    EXPECT_GE(defaults.FindProperty(kShaderPropertyFloat, GetPropertyID("_Gloss")), 0);
    const int32_t textureIndex = defaults.FindPropertyIndex(kShaderPropertyTexture, GetPropertyID("_MainTex"));
    ASSERT_GE(textureIndex, 0);
    const TexturePropertyValue value = defaults.GetTexture(textureIndex);
    EXPECT_EQ(value.declaredDimension, 4);
    // The default texture is kept as the id of its name, the same kind of id that a property has,
    // and not as a texture.
    EXPECT_EQ(value.defaultTexture, GetPropertyID("white"));
}

// A fallback equal to the shader's own name would lead straight back to this shader, so it is
// cleared. The report is a warning, not an error. A different name is kept, as "Diffuse" is in the
// test above.
TEST_F(ShaderBuilderTest, AFallbackToItselfIsWarnedAndDropped)
{
    ParsedPtr parsed = ParsedShader("Test/Built", {ParsedSubShader({ParsedPass({TextVariant("ok")})})});
    parsed->fallbackName = "Test/Built";
    const RuntimePtr tree = Build(*parsed);
    EXPECT_TRUE(tree->fallbackName.empty());
    EXPECT_EQ(Messages(errors),
              std::vector<std::string>{"warning: can't fallback to the same shader name 'Test/Built' @0"});
}

// The first build keeps two of the three passes: the deferred one goes, so the shadow pass moves
// up to index 1 and has one of its two variants left. With both capabilities on, nothing is
// dropped, and the shadow pass is back at index 2 with two variants.
TEST_F(ShaderBuilderTest, LeavesOutWhatTheDeviceCannotRun)
{
    // A deferred-only pass goes without deferred shading; a lit pass without a light mode is a
    // vertex-lit one.
    Corvan::ParserPass* deferred = ParsedPass({TextVariant("ok")});
    deferred->state.tags[kShaderTagLightMode] = ShaderTagNameToID("Deferred");
    Corvan::ParserPass* lit = ParsedPass({TextVariant("ok")});
    lit->state.block.lighting = Corvan::StateValue::Literal(1.0f);
    // Native-shadow variants go without native shadow maps.
    Corvan::ParserSubProgram* native = TextVariant("native");
    native->keywords.Enable(GetOrCreateShaderKeyword("SHADOWS_NATIVE"));
    Corvan::ParserPass* shadows = ParsedPass({TextVariant("plain"), native});
    const ParsedPtr parsed = ParsedShader("Test/Built", {ParsedSubShader({deferred, lit, shadows})});

    const RuntimePtr tree = Build(*parsed);
    ASSERT_EQ(tree->GetSubShaderCount(), 1);
    const Corvan::SubShader& subShader = tree->GetSubShader(0);
    ASSERT_EQ(subShader.GetPassCount(), 2);
    // The parsed pass had lighting on but no light mode tag; the build adds the tag.
    EXPECT_EQ(subShader.GetPass(0)->tags.at(kShaderTagLightMode), ShaderTagNameToID("Vertex"));
    EXPECT_EQ(subShader.GetPass(1)->state.GetProgram(Corvan::kShaderStageVertex)->GetVariants().size(), 1u);

    GetGraphicsCaps().hasNativeShadowMaps = true;
    GetGraphicsCaps().supportsDeferred = true;
    // The same parsed tree is built a second time, which works because Build leaves it intact.
    const RuntimePtr withShadows = Build(*parsed);
    ASSERT_EQ(withShadows->GetSubShader(0).GetPassCount(), 3);
    EXPECT_EQ(
        withShadows->GetSubShader(0).GetPass(2)->state.GetProgram(Corvan::kShaderStageVertex)->GetVariants().size(),
        2u);
}

// Variants named by index come from the shader's compiled programs: a good record replaces the
// text's, a bad one or a missing entry is reported and the text's record is used, and a record
// of a type the device cannot make drops the variant.
TEST_F(ShaderBuilderTest, ReadsIndexedVariantsFromTheCompiledPrograms)
{
    // Created before the build, so that the id the record's keyword name has to lead to is known
    // here.
    const int32_t keyword = GetOrCreateShaderKeyword("FROM_BLOB");
    // A record's position in this list is the index a variant names, so the cases below depend on
    // the order of the pushes.
    std::vector<std::vector<uint8_t>> records;
    {
        Bytes good;
        good.Header(kRunnableType).Word(1).Text("FROM_BLOB").Text("blob code").Word(0);
        // One channel, given as the pair 0 and 3. After the build channels[3] is 0 and the input
        // mask is 1 << 3, which is 8.
        good.Word(1).Word(0).Word(3);
        good.Word(2)
            .Text("$Globals")
            .Word(0)
            .Word(2)
            .Parameter("_Color", 0, 1, 4, 0, 0)
            .Parameter("_World", 0, 4, 4, 1, 1);
        // A size of 20 does not fill whole rows of 16 bytes, so the built buffer reports two rows,
        // 32 bytes. PerDraw becomes the one constant buffer; the $Globals group gets none.
        good.Text("PerDraw").Word(20).Word(1).Parameter("_Tint", 0, 1, 4, 0, 0);
        good.Word(2).Text("_MainTex").Word(0).Word(0).Word(0xFFFFFF02).Text("PerDraw").Word(1).Word(2).Word(0);
        records.push_back(good.data);
    }
    {
        Bytes oneGroup;
        oneGroup.Header(kRunnableType).Word(0).Text("one").Word(0).Word(0);
        // The single group is $Globals, so _Only ends up among the loose values and no constant
        // buffer is created.
        oneGroup.Word(1).Text("$Globals").Word(16).Word(1).Parameter("_Only", 0, 1, 4, 0, 0).Word(0);
        records.push_back(oneGroup.data);
    }
    {
        // A copy of the good one-group record with one byte changed, so that byte alone can be the
        // reason for a refusal. The copy still carries _Only, whose absence later shows that
        // nothing of it was used.
        std::vector<uint8_t> badMagic = records[1];
        badMagic[0] += 1;
        records.push_back(badMagic);
    }
    {
        Bytes otherPlatform;
        // Laid out like the other records but of a type the device here does not make. The variant
        // is dropped without a log message and without turning to the text.
        otherPlatform.Header(9).Word(0).Text("d3d").Word(0).Word(0).Word(0).Word(0);
        records.push_back(otherPlatform.data);
    }
    shader.GetSubProgramBlob() = BinaryRecordWriting::Blob(records);
    // The first index past the end, 4 with these four records: the smallest value a bounds check
    // has to refuse.
    const int32_t count = int32_t(records.size());

    struct Case
    {
        const char* what;
        int32_t index;
        bool kept;
        const char* logged;
    };
    const Case cases[] = {
        {"good record", 0, true, nullptr},
        {"one parameter group", 1, true, nullptr},
        {"magic off by one", 2, true, "Failed to load GpuProgram from binary shader data in 'Test/Built'."},
        {"index equal to the count", count, true, "Failed to find expected binary shader data in 'Test/Built'."},
        {"other platform's type", 3, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture per case keeps an expected failure of one case out of the check of the
        // next.
        LogCapture log;
        device.ClearCalls();
        const ParsedPtr parsed =
            ParsedShader("Test/Built", {ParsedSubShader({ParsedPass({TextVariant("text code", c.index)})})});
        const RuntimePtr tree = Build(*parsed);
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
        }
        if (!c.kept)
        {
            // The vertex program is left without variants, which breaks its pass.
            EXPECT_EQ(tree->GetSubShaderCount(), 0);
            continue;
        }
        ASSERT_EQ(tree->GetSubShaderCount(), 1);
        const Corvan::Program* program = VertexProgram(*tree);
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->GetVariants().size(), 1u);
        const Corvan::SubProgram& variant = *program->GetVariants()[0];
        // The first variant's device program is made at once: the code went to the device.
        EXPECT_NE(variant.GetGpuProgram(), nullptr);
        const GpuProgramParameters& parameters = variant.GetParameters();
        if (c.index == 0)
        {
            // The text variant enables no keyword, so this one must have come from the record.
            EXPECT_TRUE(variant.GetKeywords().IsEnabled(keyword));
            EXPECT_EQ(variant.GetChannels().inputMask, 1u << 3);
            EXPECT_EQ(variant.GetChannels().channels[3], 0);
            ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
            EXPECT_EQ(parameters.GetConstantBuffers()[0].nameID, GetPropertyID("PerDraw"));
            // Sizes are kept in whole 16-byte rows.
            EXPECT_EQ(parameters.GetConstantBuffers()[0].size, 32);
            EXPECT_EQ(parameters.GetConstantBuffers()[0].valueParams.size(), 1u);
            EXPECT_EQ(device.CallsOf("CreateConstantBuffer").size(), 1u);
            ASSERT_EQ(parameters.GetTextureParams().size(), 1u);
            EXPECT_EQ(parameters.GetTextureParams()[0].samplerIndex, -1);
            // binary_search needs the ids in sorted order. The three names come from a loose
            // group, a constant buffer and a texture, and all have to be in this one list.
            const std::vector<int32_t>& ids = tree->GetSubShader(0).GetPass(0)->programPropertyIds;
            for (const char* name : {"_Color", "_Tint", "_MainTex"})
                EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), GetPropertyID(name))) << name;
        }
        if (c.index == 1)
        {
            EXPECT_TRUE(parameters.GetConstantBuffers().empty());
            ASSERT_EQ(parameters.GetValueParams().size(), 1u);
            EXPECT_EQ(parameters.GetValueParams()[0].nameID, GetPropertyID("_Only"));
            EXPECT_TRUE(device.CallsOf("CreateConstantBuffer").empty());
        }
        // Reached with index 2 and index 4, as index 3 has already left the loop body. The text
        // has no parameters, whereas a partly used copy of record 1 would bring _Only along.
        if (c.index >= 2)
        {
            EXPECT_TRUE(variant.GetParameters().GetValueParams().empty());
        }
    }
}
} // namespace

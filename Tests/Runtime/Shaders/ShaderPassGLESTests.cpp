/*
 * Draws quads and clears into an 8 by 8 target on a GLES device and reads the pixels back, to
 * check that material colour, blending, stencil and partial clears come out as asked. The fixture
 * starts the device, MakePass builds a pass from GLSL text, and Pass::Apply returns the channel
 * bindings that ImmediateBegin takes, so Apply has to come before the quad. The tests compare the
 * bytes from Read with values worked out by hand. The suite runs at two device levels, and the
 * level decides which GLSL dialect MakePass hands over.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/DeviceClear.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr int32_t kProgramType = kGpuProgramGLSLFirst + 3;

// The quad's corners are 0-1; the program maps them over the viewport and draws the vertex colour.
constexpr const char* kVertexColorProgram =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec4 _glesColor;\nout vec4 v;\n"
    "void main() { v = _glesColor; gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nin vec4 v;\nout vec4 o;\n"
    "void main() { o = v; }\n#endif\n";
// The same drawing in the older dialect: no #version line, attribute and varying in place of in
// and out, and gl_FragColor as the output. A change to one text has to be made in the other too,
// or the two levels stop testing the same thing.
constexpr const char* kVertexColorProgramES2 =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nvarying vec4 v;\n"
    "void main() { v = _glesColor; gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nvarying vec4 v;\n"
    "void main() { gl_FragColor = v; }\n#endif\n";

// The colour comes from the _Color uniform, which the tests fill through a property sheet, so
// vertices need no colour. Corner 0 maps to 0 * 2 - 1 = -1 and corner 1 to 1, and z is fixed at 0
// whatever depth the vertex carries.
constexpr const char* kColorProgram =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
    "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nuniform vec4 _Color;\nout vec4 o;\n"
    "void main() { o = _Color; }\n#endif\n";
constexpr const char* kColorProgramES2 = "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                         "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                                         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Color;\n"
                                         "void main() { gl_FragColor = _Color; }\n#endif\n";

class ShaderPassGLESTests : public HeadlessGLESScene, public testing::WithParamInterface<int32_t>
{
protected:
    static constexpr int32_t kSize = 8;

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before a device is started.
        if (IsSkipped())
            return;
        m_Level = GetParam();
        StartDevice(m_Level, kSize, kSize);
        if (m_Device == nullptr)
            return;
        m_Device->SetViewport({0, 0, kSize, kSize});
    }
    void TearDown() override
    {
        // gtest runs TearDown even when SetUp skipped the test, so there may be no device to stop.
        if (m_Device != nullptr)
        {
            // The clear shader's passes were prepared on this device, so the shader lets go of
            // them while the device is still running.
            m_Clear.SetRuntimeShader(nullptr);
            StopDevice();
        }
        HeadlessGLES::TearDown();
    }

    // A pass of one GLSL program in both stages, without depth test, depth write or culling;
    // configure sets further state values before the device objects are built.
    Corvan::Pass* MakePass(const char* es3, const char* es2,
                           const std::function<void(Corvan::PassState&)>& configure = nullptr)
    {
        const char* text = m_Level == 1 ? es2 : es3;
        // strlen leaves out the terminating zero, so code holds just the text. Both stages get the
        // same text, and its VERTEX and FRAGMENT sections tell them apart.
        const std::vector<uint8_t> code(text, text + std::strlen(text));
        // The caller is responsible for the returned pass: the tests release theirs, while
        // InstallClearShader hands its passes to a subshader.
        auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
        {
            auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
            program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kProgramType, code, &m_PropertyIds));
            pass->state.AddStageProgram(stage, program);
            // The pass state goes on using the program, so this gives up only the reference that
            // came from MIREL_NEW.
            program->Release();
        }
        pass->state.depth[Corvan::PassState::kDepthWrite] = Corvan::StateValue::Literal(0.0f);
        pass->state.depth[Corvan::PassState::kDepthComparison] = Corvan::StateValue::Literal(8.0f);
        pass->state.raster[Corvan::PassState::kRasterCullMode] = Corvan::StateValue::Literal(0.0f);
        // Running after the defaults lets configure override them; running before
        // PrepareStateObjects gets its values into the built objects.
        if (configure)
            configure(pass->state);
        pass->state.PrepareStateObjects(0, nullptr, nullptr);
        return pass;
    }

    // Eight passes drawing the vertex colour.
    void InstallClearShader()
    {
        // The tree, its subshader and their passes are handed on without a Release here; m_Clear
        // holds them until TearDown sets its shader to null.
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* sub = MIREL_NEW(Corvan::SubShader, kMemShader);
        for (int32_t i = 0; i < 8; ++i)
            sub->AddPass(MakePass(kVertexColorProgram, kVertexColorProgramES2));
        tree->AddSubShader(sub);
        m_Clear.SetRuntimeShader(tree);
    }

    // The unit quad over the whole target, wound one way or the other (the device's front faces
    // are the clockwise ones unless culling is inverted).
    void DrawQuad(const ShaderChannelBindings* channels, bool clockwise)
    {
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        m_Device->ImmediateBegin(kPrimitiveQuads, channels);
        for (int32_t i = 0; i < 4; ++i)
        {
            // Forward order goes (0,0), (0,1), (1,1), (1,0), which is clockwise with y pointing
            // up. Index 3 - i walks the same corners backwards from (1,0), which turns the quad's
            // other face to the viewer without moving it.
            const float* corner = corners[clockwise ? i : 3 - i];
            m_Device->ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        m_Device->ImmediateEnd();
    }

    // Returns four bytes per pixel, row by row, so 8 * 8 * 4 = 256 in all. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return pixels;
    }

    int32_t m_Level = 3;
    std::vector<int32_t> m_PropertyIds;
    ShaderTesting::BuiltinShaderPlaces m_Builtins;
    // Made from m_Builtins, so it has to stay declared after it: members are initialised in
    // declaration order. Tests also pass it to Apply as the shader.
    Shader& m_Clear = m_Builtins.Make("Internal-Clear.shader");
    ShaderPassContext m_Context;
};
} // namespace

TEST_P(ShaderPassGLESTests, PartialViewportClearChangesOnlyTheInnerRectangle)
{
    // The partial clear is only worth testing here if the device's own clear ignores the viewport;
    // with the flag set, the inner rectangle would prove nothing about the clear shader.
    ASSERT_FALSE(GetGraphicsCaps().clearHonoursViewport);
    InstallClearShader();
    // The viewport still covers the whole target from SetUp, so this paints all 64 pixels red as
    // the background for the second clear.
    ClearRenderTarget(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    m_Device->SetViewport({1, 1, kSize - 2, kSize - 2});
    ClearRenderTarget(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0, m_Context);

    const std::vector<uint8_t> pixels = Read();
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The viewport {1, 1, 6, 6} covers x and y from 1 to 6. Pixel (1,1) must be blue and
            // (0,3) must stay red, which makes 36 blue and 28 red pixels.
            const bool inner = x >= 1 && y >= 1 && x < kSize - 1 && y < kSize - 1;
            const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            const uint8_t expected[4] = {uint8_t(inner ? 0 : 255), 0, uint8_t(inner ? 255 : 0), 255};
            // The increment runs for each mismatch, so wrong counts them all while only the first
            // four are printed. An exact compare works because the channels are 0 or 1, which
            // become 0 or 255 without rounding.
            if (std::memcmp(p, expected, 4) != 0 && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                              << " " << int(p[3]);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(ShaderPassGLESTests, AppliedPassDrawsTheSheetsColour)
{
    Corvan::Pass* pass = MakePass(kColorProgram, kColorProgramES2);
    ShaderPropertySheet material(kMemShader);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    material.SetVector(GetPropertyID("_Color"), color, false);
    // Clearing to zero first makes a pixel the quad misses show up as wrong in all four channels.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    const ShaderChannelBindings* channels = pass->Apply(0, &material, m_Context, &m_Clear);
    m_Device->ImmediateBegin(kPrimitiveQuads, channels);
    m_Device->ImmediateVertex(0.0f, 0.0f, 0.1f);
    m_Device->ImmediateVertex(0.0f, 1.0f, 0.1f);
    m_Device->ImmediateVertex(1.0f, 1.0f, 0.1f);
    m_Device->ImmediateVertex(1.0f, 0.0f, 0.1f);
    m_Device->ImmediateEnd();

    const std::vector<uint8_t> pixels = Read();
    // 0.25 * 255 = 63.75 gives 64 and 0.75 * 255 = 191.25 gives 191. 0.5 * 255 = 127.5 may round
    // either way, hence the tolerance of one step below.
    const int32_t expected[4] = {64, 128, 191, 255};
    int32_t wrong = 0;
    // Counts bytes, not pixels; i % 4 picks the channel.
    for (size_t i = 0; i < pixels.size(); ++i)
        wrong += std::abs(int32_t(pixels[i]) - expected[i % 4]) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                        << int(pixels[3]);
    EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());
    pass->Release();
}

// Colour blends with source alpha, alpha adds: over (0, 0, 1, 0.5) the colour (1, 0, 0, 0.25) gives
// colour (0.25, 0, 0.75) and alpha 0.25 + 0.5. Shared factors would give alpha 0.4375 (112).
TEST_P(ShaderPassGLESTests, SeparateAlphaBlendingBlendsAlphaWithItsOwnFactors)
{
    using Corvan::PassState;
    using Corvan::StateValue;
    Corvan::Pass* pass = MakePass(kColorProgram, kColorProgramES2, [](PassState& state) {
        state.blend[PassState::kBlendSourceColor] = StateValue::Literal(5.0f);
        state.blend[PassState::kBlendDestinationColor] = StateValue::Literal(10.0f);
        state.blend[PassState::kBlendSourceAlpha] = StateValue::Literal(1.0f);
        state.blend[PassState::kBlendDestinationAlpha] = StateValue::Literal(1.0f);
    });
    ShaderPropertySheet material(kMemShader);
    const float color[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    material.SetVector(GetPropertyID("_Color"), color, false);
    // The background supplies the destination values of the blend, so its alpha of 0.5 matters as
    // much as its blue.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 0.5f), 1.0f, 0);
    DrawQuad(pass->Apply(0, &material, m_Context, &m_Clear), true);

    const std::vector<uint8_t> pixels = Read();
    // Red is 1 * 0.25 = 0.25 (64), blue is 1 * (1 - 0.25) = 0.75 (191), and alpha is 0.75, which
    // lands on 191 or 192 depending on how the stored 0.5 was rounded.
    const int32_t expected[4] = {64, 0, 191, 192};
    int32_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        wrong += std::abs(int32_t(pixels[i]) - expected[i % 4]) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                        << int(pixels[3]);
    pass->Release();
}

// Front and back faces test the stencil apart: over a stencil cleared to 0 with reference 0, the
// face whose comparison is "equal" draws and the one whose comparison is "not equal" does not.
TEST_P(ShaderPassGLESTests, StencilFacesTestEachWindingApart)
{
    using Corvan::PassState;
    using Corvan::StateValue;
    struct Case
    {
        const char* what;
        // True gives "equal" to the front faces and "not equal" to the back faces; false swaps
        // them. The quad is therefore drawn exactly when frontPasses and clockwise have the same
        // value.
        bool frontPasses;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {"front passes, front-facing quad", true, true, true},
        {"front passes, back-facing quad", true, false, false},
        {"back passes, front-facing quad", false, true, false},
        {"back passes, back-facing quad", false, false, true},
    };
    ShaderPropertySheet material(kMemShader);
    const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    material.SetVector(GetPropertyID("_Color"), color, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // MakePass turns culling off, so both windings reach the stencil test and a missing quad
        // can be put down to the stencil alone. The lambda may capture c by reference because it
        // is called before MakePass returns.
        Corvan::Pass* pass = MakePass(kColorProgram, kColorProgramES2, [&](PassState& state) {
            const float equal = 3.0f;
            const float notEqual = 6.0f;
            state.stencil[PassState::kStencilFrontFaces] = StateValue::Literal(c.frontPasses ? equal : notEqual);
            state.stencil[PassState::kStencilBackFaces] = StateValue::Literal(c.frontPasses ? notEqual : equal);
        });
        // Each case starts from black and a stencil of 0; otherwise red left by the case before
        // could pass for a drawn quad.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        DrawQuad(pass->Apply(0, &material, m_Context, &m_Clear), c.clockwise);
        const std::vector<uint8_t> pixels = Read();
        int32_t wrong = 0;
        // Looks at the red byte of each pixel only, since red is the one channel in which the quad
        // differs from the black background.
        for (size_t i = 0; i < pixels.size(); i += 4)
            wrong += pixels[i] != (c.drawn ? 255 : 0) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "first pixel red " << int(pixels[0]);
        pass->Release();
    }
}

// Level 1 makes MakePass take the ES2 texts and level 3 the ES3 ones; a further level would get
// the ES3 texts as well.
INSTANTIATE_TEST_SUITE_P(Levels, ShaderPassGLESTests, testing::Values(1, 3));

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/FullScreenQuad.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The quad comes in 0-1 coordinates; the vertex program maps them onto the whole target itself,
// so the check needs no matrices. The fragment program outputs the sheet's colour.
constexpr const char* kSheetColorProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                           "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                                           "#endif\n"
                                           "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                           "uniform vec4 _Color;\nout vec4 o;\nvoid main() { o = _Color; }\n#endif\n";
constexpr const char* kSheetColorProgramES2 =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n#endif\n";

constexpr int32_t kSize = 32;

// A device at the level on the test's headless context, installed as the process's device, with a
// colour and depth target of kSize square bound and the viewport over all of it.
class FullScreenQuadGLES : public HeadlessGLES, public testing::WithParamInterface<int32_t>
{
protected:
    GfxDeviceGLES* Start(int32_t level)
    {
        if (!MakeContext(level))
            return nullptr;
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        {
            LogCapture quiet;
            m_Device = CreateGfxDeviceGLES(level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x, level);
        }
        if (m_Device == nullptr)
            return nullptr;
        SetGfxDevice(m_Device);
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, kSize, kSize, 1, kTexDim2D, 2, 0);
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->SetViewport({0, 0, kSize, kSize});
        return m_Device;
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The target goes while bound: the switch to the default target is expected.
            LogCapture quiet;
            GpuProgram* none[kShaderTypeCount] = {};
            const GpuProgramParameters* noParameters[kShaderTypeCount] = {};
            const uint8_t* noBuffers[kShaderTypeCount] = {};
            m_Device->SetShadersThreadable(none, noParameters, noBuffers);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
            if (m_Pass != nullptr)
                m_Pass->Release();
            SetGfxDevice(nullptr);
            MIREL_DELETE(m_Device, kMemGfxDevice);
            m_Device = nullptr;
        }
        HeadlessGLES::TearDown();
    }

    // Builds a pass of the sheet-colour program for the level (no depth test or write, no
    // culling: the quad's winding is not the pass's business here) and applies it with the sheet
    // as its material. The one place that says how a program reaches the device.
    const ShaderChannelBindings* ApplySheetColorPass(int32_t level, const ShaderPropertySheet& sheet)
    {
        const char* text = level == 1 ? kSheetColorProgramES2 : kSheetColorProgram;
        const std::vector<uint8_t> code(text, text + std::strlen(text));
        m_Pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
        {
            auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
            program->AddSubProgram(
                MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &m_PropertyIds));
            m_Pass->state.AddStageProgram(stage, program);
            program->Release();
        }
        m_Pass->state.depth[Corvan::PassState::kDepthWrite] = Corvan::StateValue::Literal(0.0f);
        m_Pass->state.depth[Corvan::PassState::kDepthComparison] = Corvan::StateValue::Literal(8.0f);
        m_Pass->state.raster[Corvan::PassState::kRasterCullMode] = Corvan::StateValue::Literal(0.0f);
        m_Pass->state.PrepareStateObjects(0, nullptr, nullptr);
        return m_Pass->Apply(0, &sheet, m_Context, &m_Shader);
    }

    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
        ImageReference image(kTexFormatRGBA32, kSize, kSize, kSize * 4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
        return pixels;
    }

    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    Corvan::Pass* m_Pass = nullptr;
    std::vector<int32_t> m_PropertyIds;
    ShaderTesting::ShaderObject m_ShaderObject;
    Shader& m_Shader = *m_ShaderObject;
    ShaderPassContext m_Context;
};
INSTANTIATE_TEST_SUITE_P(Levels, FullScreenQuadGLES, testing::Values(1, 3));
} // namespace

// The quad covers every pixel of the target with the colour the sheet gave the program.
TEST_P(FullScreenQuadGLES, TheSheetColourFillsTheWholeTarget)
{
    const int32_t level = GetParam();
    if (Start(level) == nullptr)
        GTEST_SKIP() << "no OpenGL ES device at level " << level;
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(GetPropertyID("_Color"), ShaderVector4{0.25f, 0.5f, 0.75f, 1.0f}, false);
    const ShaderChannelBindings* channels = ApplySheetColorPass(level, sheet);
    ASSERT_NE(channels, nullptr);
    DrawFullScreenQuad(*m_Device, channels, false, 1.0f, 1.0f);

    const std::vector<uint8_t> pixels = Read();
    const int expected[4] = {64, 128, 191, 255};
    int wrong = 0;
    for (size_t at = 0; at < pixels.size(); at += 4)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            if (std::abs(int(pixels[at + size_t(channel)]) - expected[channel]) > 1)
            {
                if (wrong++ < 4)
                    ADD_FAILURE() << "pixel " << at / 4 << " channel " << channel << " is "
                                  << int(pixels[at + size_t(channel)]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

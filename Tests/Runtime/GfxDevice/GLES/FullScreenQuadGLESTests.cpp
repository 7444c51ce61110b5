#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/FullScreenQuad.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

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
            if (m_Program != nullptr)
                MIREL_DELETE(m_Program, kMemGfxDevice);
            SetGfxDevice(nullptr);
            MIREL_DELETE(m_Device, kMemGfxDevice);
            m_Device = nullptr;
        }
        HeadlessGLES::TearDown();
    }

    // Builds the sheet-colour program for the level and binds it with the sheet's values through
    // the device's threadable path. The one place that says how a program reaches the device.
    void BindSheetColorProgram(int32_t level, const ShaderPropertySheet& sheet)
    {
        const char* text = level == 1 ? kSheetColorProgramES2 : kSheetColorProgram;
        m_Program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, text, std::strlen(text), m_Output, "SheetColor");
        ASSERT_TRUE(m_Program->IsSupported());
        ASSERT_NE(m_Output.GetParameters(), nullptr);
        bool anyTextureMissing = false;
        m_Values.Clear();
        PrepareValues(*m_Output.GetParameters(), &sheet, nullptr, m_Values, nullptr, anyTextureMissing);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Program};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, m_Output.GetParameters()};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_Values.Data()};
        m_Device->SetShadersThreadable(programs, parameters, buffers);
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
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramOutput m_Output;
    GpuProgramParamsStream m_Values;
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
    // The quad's winding is not the pass's business here: blits draw it with culling off.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));

    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(GetPropertyID("_Color"), ShaderVector4{0.25f, 0.5f, 0.75f, 1.0f}, false);
    BindSheetColorProgram(level, sheet);
    DrawFullScreenQuad(*m_Device, m_Output.GetChannels(), false, 1.0f, 1.0f);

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

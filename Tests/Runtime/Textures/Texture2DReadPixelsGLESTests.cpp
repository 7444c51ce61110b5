/*
 * Draws a quad of one colour into a render texture on a real OpenGL ES 3 device, reads the target
 * back with Texture2D::ReadPixels and compares every byte. The fixture starts the engine classes
 * once and a device for each test, and builds the shader pass. The render texture has to be bound
 * before the draw and stay bound until the read, since ReadPixels takes its pixels from the
 * current target.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Shared by the target, the viewport, the texture and the read, so pixels map one to one and no
// clipping takes part.
constexpr int32_t kSize = 64;
constexpr int32_t kProgramType = kGpuProgramGLSLFirst + 3;

// The unit quad mapped over the viewport, drawn in the sheet's _Color.
constexpr const char* kColorProgram =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
    "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nuniform vec4 _Color;\nout vec4 o;\n"
    "void main() { o = _Color; }\n#endif\n";

// A quad drawn into a render texture on the OpenGL ES 3 device over a headless context, read back
// into a 2D texture.
class Texture2DReadPixelsGLESTests : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        HeadlessGLES::SetUpTestSuite();
        // The suite set-up can run more than once in a process, for instance when gtest repeats
        // the tests; the flag keeps the classes from being started again.
        static bool s_ClassesStarted = false;
        if (!s_ClassesStarted)
        {
            s_ClassesStarted = true;
            StartAllEngineClasses();
        }
    }
    void SetUp() override
    {
        HeadlessGLES::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be checked
        // here before a device is started.
        if (IsSkipped())
            return;
        StartDevice(3);
    }
    void TearDown() override
    {
        // The device is null after a skipped set-up. Otherwise the made objects are destroyed
        // first, while the device they were created on still runs.
        if (m_Device != nullptr)
        {
            LogCapture capture;
            DestroyMade();
        }
        StopDevice();
        HeadlessGLES::TearDown();
    }

    // Builds a pass with a vertex and a fragment program. The caller owns the returned reference
    // and has to release it.
    Corvan::Pass* MakeColorPass()
    {
        // The length from strlen leaves out the terminating zero. Both stages get this same text,
        // whose VERTEX and FRAGMENT blocks separate them.
        const std::vector<uint8_t> code(kColorProgram, kColorProgram + std::strlen(kColorProgram));
        auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
        {
            auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
            program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kProgramType, code, &m_PropertyIds));
            pass->state.AddStageProgram(stage, program);
            // Gives up the reference from creation; the pass state goes on using the program it
            // was given.
            program->Release();
        }
        // Literal values don't depend on the material, so the null sheets passed to
        // PrepareStateObjects are enough.
        pass->state.depth[Corvan::PassState::kDepthWrite] = Corvan::StateValue::Literal(0.0f);
        pass->state.depth[Corvan::PassState::kDepthComparison] = Corvan::StateValue::Literal(8.0f);
        pass->state.raster[Corvan::PassState::kRasterCullMode] = Corvan::StateValue::Literal(0.0f);
        pass->state.PrepareStateObjects(0, nullptr, nullptr);
        return pass;
    }

    // Both sub-programs receive its address. As a fixture member it is still there when the test
    // applies and releases the pass.
    std::vector<int32_t> m_PropertyIds;
};

TEST_F(Texture2DReadPixelsGLESTests, QuadDrawnIntoARenderTextureReadsBackInItsColour)
{
    auto* target = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*target);
    target->ResetToDefaults();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->InitializeAfterLoad(4);
    // Listed before the first ASSERT, so TearDown destroys the target even if the test stops
    // early.
    m_Made.push_back(target);
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    m_Device->SetViewport({0, 0, kSize, kSize});
    // Cleared to zero in all channels, so pixels the quad misses fail the comparison, alpha
    // included.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    Corvan::Pass* pass = MakeColorPass();
    ShaderPropertySheet material(kMemShader);
    // Four different values, so swapped channels can't pass. As bytes they are 63.75, 127.5,
    // 191.25 and 255, which gives 64, 128, 191 and 255.
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    material.SetVector(GetPropertyID("_Color"), color, false);
    ShaderPassContext context;
    const ShaderChannelBindings* channels = pass->Apply(0, &material, context, nullptr);
    // The shader maps 0 to -1 and 1 to 1, so these corners cover the viewport. It writes its own
    // depth of 0, and the 0.1 has no effect.
    m_Device->ImmediateBegin(kPrimitiveQuads, channels);
    m_Device->ImmediateVertex(0.0f, 0.0f, 0.1f);
    m_Device->ImmediateVertex(0.0f, 1.0f, 0.1f);
    m_Device->ImmediateVertex(1.0f, 1.0f, 0.1f);
    m_Device->ImmediateVertex(1.0f, 0.0f, 0.1f);
    m_Device->ImmediateEnd();

    // The whole target read back into a 2D texture.
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
    m_Made.push_back(texture);
    ASSERT_TRUE(texture->Resize(kSize, kSize, kTexFormatARGB32, 0, 1, -1, nullptr));
    texture->ReadPixels(0, 0, 0, kSize, kSize, 0, 0, false, false);
    ImageBuffer view;
    ASSERT_TRUE(texture->GetWritableImage(view, 0, 0));
    // ARGB32: alpha first.
    const int32_t expected[4] = {255, 64, 128, 191};
    // Counts the bytes that are off by more than 1, which allows for rounding such as 127.5 to 127
    // or 128. One total replaces up to 64 * 64 * 4 = 16384 separate failures.
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            for (int32_t c = 0; c < 4; ++c)
                wrong += std::abs(int32_t(view.GetRowPtr(y)[x * 4 + c]) - expected[c]) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "first pixel " << int(view.GetRowPtr(0)[0]) << " " << int(view.GetRowPtr(0)[1]) << " "
                        << int(view.GetRowPtr(0)[2]) << " " << int(view.GetRowPtr(0)[3]);
    pass->Release();
    // Unbinds the target before TearDown destroys it.
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
}
} // namespace

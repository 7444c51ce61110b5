#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include "GLESSceneSupport.h"
#include "MeshBatchCube.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kSize = 64;

class MeshBatchGLESTest : public HeadlessGLESScene
{
protected:
    // The cubes' vertex format and declarations, for this test's device only.
    VertexFormatScope m_VertexFormats;
};
} // namespace

// Cubes moved by their matrices (a scaled one among them) read back the same pixels whether the
// list is drawn as one dynamic batch or one draw per cube.
TEST_F(MeshBatchGLESTest, DynamicBatchDrawsTheSamePixelsAsPerItemDraws)
{
    StartDevice(3, kSize, kSize);
    if (m_Device == nullptr)
        return;
    m_Device->SetViewport({0, 0, kSize, kSize});
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetViewMatrix(identity);
    m_Device->SetProjectionMatrix(identity);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));

    GpuProgramOutput output;
    auto* program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, kBatchTestCubeProgram,
                              std::strlen(kBatchTestCubeProgram), output, "Cubes");
    ASSERT_TRUE(program->IsSupported());
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, output.GetParameters()};
    const uint8_t* buffers[kShaderTypeCount] = {};
    m_Device->SetShadersThreadable(programs, parameters, buffers);

    // Places and a scale the CPU and the GPU compute to the same bits.
    RegisterMeshRendererClasses();
    Mesh* cube = MakeBatchTestCube(0.125f);
    MeshRenderer* renderers[4];
    BatchInstance items[4];
    const float places[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        renderers[i] = ProduceMeshRenderer(*cube);
        items[i].renderer = renderers[i];
        items[i].worldMatrix.SetTranslate(Vector3f(places[i][0], places[i][1], 0.5f));
    }
    items[3].worldMatrix.Get(0, 0) = 2.0f;
    items[3].transformType = kBatchTransformScaled;

    auto frame = [&](bool dynamic) {
        m_Device->ResetFrameStats();
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        DrawMeshBatch({items, 4, dynamic}, program->GetChannels(), false);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return pixels;
    };
    const std::vector<uint8_t> batched = frame(true);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 1);
    EXPECT_EQ(m_Device->GetFrameStats().dynamicBatch.objects, 4);
    const std::vector<uint8_t> perItem = frame(false);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 4);
    size_t lit = 0;
    for (size_t p = 0; p < batched.size(); p += 4)
        lit += batched[p + 1] != 0 ? 1 : 0;
    // Three cubes of 8 x 8 pixels and the scaled one of 16 x 8.
    EXPECT_EQ(lit, size_t(3 * 64 + 128));
    EXPECT_TRUE(batched == perItem);

    for (MeshRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    DestroySingleObject(cube);
    MIREL_DELETE(program, kMemGfxDevice);
}

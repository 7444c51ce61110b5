/*
 * Skins small quads through SkinnedMeshRenderer on a headless OpenGL ES device and checks what
 * comes out. One test sets a blend shape weight, skins on demand, draws, and finds the lit columns
 * in the pixels read back. The other runs the same bones and weights through the CPU job and then
 * through the device, and compares the two buffers float by float. Classes must be registered
 * before an object is produced, so both tests do that first. The second test also changes
 * process-wide state, which its fixture puts back.
 */
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Image/TextureFormat.h"

#include "GLESLevel3Device.h"
#include "GLESSceneSupport.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kSize = 64;

// Writes pure green, so a non-zero second byte in a pixel read back marks the quad against the
// black clear.
constexpr const char* kFlatProgram =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
    "void main() { o = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";

void RegisterSkinnedMeshClasses()
{
    // Both tests call this, and the registry outlives a test, so a record that is already there
    // means the list must not be registered again.
    if (FindClassRecord(SkinnedMeshRenderer::kClassID) != nullptr)
        return;
    static const ImplementedClass kClasses[] = {
        Abstract<Object>(),        Concrete<EditorExtension>(), Concrete<Component>(),
        Abstract<NamedObject>(),   Concrete<Mesh>(),            Abstract<Renderer>(),
        Concrete<MeshRenderer>(), Concrete<SkinnedMeshRenderer>(), Concrete<Transform>(),
    };
    RegisterClassList(kClasses, std::size(kClasses));
    InitializeClassRegistry();
}

class SkinnedMeshGLESTest : public HeadlessGLESScene
{
protected:
    // First lit column and one past the last, {-1, -1} when nothing is lit. litColumns stores them
    // here rather than returning them because the ASSERT macros it uses need a function that
    // returns void.
    std::pair<int32_t, int32_t> m_Columns {-1, -1};
    VertexFormatScope m_VertexFormats;
};
} // namespace

// A quad from x = -0.75 to -0.25 with one blend shape moving its right edge by +1 in x, drawn at
// full weight through the renderer's own draw: the lit columns reach x = 0.75.
TEST_F(SkinnedMeshGLESTest, ABlendShapeAtFullWeightMovesTheDrawnEdge)
{
    StartDevice(3, kSize, kSize);
    if (m_Device == nullptr)
        return;
    m_Device->SetViewport({0, 0, kSize, kSize});
    // With identity view and projection the corners are already clip coordinates, so x lands on
    // column (x + 1) * 32: -0.75 gives 8.
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetViewMatrix(identity);
    m_Device->SetProjectionMatrix(identity);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));

    GpuProgramOutput output;
    auto* program =
        MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, kFlatProgram, std::strlen(kFlatProgram), output, "Flat");
    ASSERT_TRUE(program->IsSupported());
    // The one program object holds both stages, so a single slot is filled and the other entries
    // stay null.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, output.GetParameters()};
    const uint8_t* buffers[kShaderTypeCount] = {};
    m_Device->SetShadersThreadable(programs, parameters, buffers);

    RegisterSkinnedMeshClasses();
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[4] = {{-0.75f, -0.5f, 0.5f}, {-0.25f, -0.5f, 0.5f}, {-0.25f, 0.5f, 0.5f}, {-0.75f, 0.5f, 0.5f}};
    mesh->SetVertices(corners, 4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(indices, 6, 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    BlendShapeData shapes;
    // Vertices 1 and 2 are the right edge, at x = -0.25. Deltas are stored only for vertices that
    // move, each naming its mesh vertex in index.
    for (uint32_t v : {1u, 2u})
    {
        BlendShapeVertex delta;
        delta.vertex = Vector3f(1, 0, 0);
        delta.index = v;
        shapes.vertices.push_back(delta);
    }
    MeshBlendShape frame;
    frame.vertexCount = 2;
    shapes.shapes.push_back(frame);
    // The weight at which the frame applies in full: 100 adds the whole delta, 0 none of it.
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    ASSERT_TRUE(mesh->SetBlendShapeData(shapes));

    auto* renderer = static_cast<SkinnedMeshRenderer*>(
        ProduceObject(SkinnedMeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->SetSharedMesh(mesh);
    renderer->SetQuality(1);

    // The order matters: the weight feeds the skinning, and the skinned vertices feed the draw. A
    // failed ASSERT leaves only this lambda, so the test goes on with the columns of the call
    // before.
    auto litColumns = [&](float weight) {
        renderer->SetBlendShapeWeight(0, weight);
        ASSERT_TRUE(renderer->SkinOnDemand());
        // Wipes the quad of the call before, whose lit columns would otherwise be counted again.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        renderer->Render(0, program->GetChannels());
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
        // The middle row: its first and one-past-last lit column.
        const uint8_t* row = pixels.data() + size_t(kSize / 2) * kSize * 4;
        int32_t first = -1, end = -1;
        for (int32_t x = 0; x < kSize; ++x)
            if (row[x * 4 + 1] != 0)
            {
                if (first < 0)
                    first = x;
                // Overwritten at each lit column, so the last one wins; a gap inside the span
                // would not show.
                end = x + 1;
            }
        m_Columns = {first, end};
    };
    // x = -0.75 is column 8, -0.25 column 24 and 0.75 column 56.
    litColumns(0.0f);
    EXPECT_NEAR(m_Columns.first, 8, 1);
    EXPECT_NEAR(m_Columns.second, 24, 1);
    // The right edge moves from -0.25 to 0.75, column (0.75 + 1) * 32 = 56, while vertices 0 and 3
    // have no delta and hold the left edge at 8.
    litColumns(100.0f);
    EXPECT_NEAR(m_Columns.first, 8, 1);
    EXPECT_NEAR(m_Columns.second, 56, 1);

    // The renderer goes first because it still refers to the mesh.
    DestroySingleObject(renderer);
    DestroySingleObject(mesh);
    MIREL_DELETE(program, kMemGfxDevice);
}

namespace
{
class SkinnedMeshGPUGLESTest : public GLESLevel3Device
{
protected:
    // Also runs after a skip or a failed ASSERT, so each restore first checks that its change was
    // made.
    void TearDown() override
    {
        if (m_Settings != nullptr)
        {
            // The saved manager goes back before the delete, so the table never points at freed
            // settings.
            SetGlobalManager(kManagerPlayerSettings, m_SavedSettings);
            MIREL_DELETE(m_Settings, kMemBaseObject);
        }
        if (m_SupportSet)
            GetGraphicsCaps().supportsGPUSkinning = m_SavedSupport;
        GLESLevel3Device::TearDown();
    }
    VertexFormatScope m_VertexFormats;
    bool m_SavedSupport = false;
    // Kept apart from m_SavedSupport, where false is a valid saved value and cannot mean "not
    // changed".
    bool m_SupportSet = false;
    PlayerSettings* m_Settings = nullptr;
    Object* m_SavedSettings = nullptr;
};
} // namespace

// Bones with no active weight take the device's skinning when it can; what it writes into the
// renderer's buffer equals the CPU kernels' positions.
TEST_F(SkinnedMeshGPUGLESTest, GPUPositionsEqualTheCPUOnes)
{
    if (Start() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3.1 device";
    if (!GetGraphicsCaps().supportsTransformFeedback)
        GTEST_SKIP() << "no transform feedback";
    // The device skins through transform feedback; its caps do not say so themselves.
    m_SavedSupport = GetGraphicsCaps().supportsGPUSkinning;
    // The capability and the player setting are both switched on before the renderer is asked to
    // prepare a skin.
    GetGraphicsCaps().supportsGPUSkinning = true;
    m_SupportSet = true;
    m_SavedSettings = GetGlobalManager(kManagerPlayerSettings);
    m_Settings = MIREL_NEW(PlayerSettings, kMemBaseObject, kMemBaseObject);
    m_Settings->SetGPUSkinning(true);
    SetGlobalManager(kManagerPlayerSettings, m_Settings);
    RegisterSkinnedMeshClasses();

    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    mesh->SetVertices(corners, 4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(indices, 6, 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    Matrix4x4f bindPoses[2];
    bindPoses[0].SetIdentity();
    bindPoses[1].SetTranslate(Vector3f(0.25f, 0, 0));
    mesh->SetBindposes(bindPoses, 2);
    BoneInfluence weights[4];
    for (int v = 0; v < 4; ++v)
    {
        // The weights sum to 1. Even vertices lean on bone 0 and odd ones on bone 1; since the
        // bones differ in bind pose and position, mixing them up would change the result.
        weights[v].weight[0] = 0.75f;
        weights[v].weight[1] = 0.25f;
        weights[v].boneIndex[0] = v % 2;
        weights[v].boneIndex[1] = (v + 1) % 2;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    Transform* bones[2];
    dynamic_array<PPtr<Transform>> references;
    for (int b = 0; b < 2; ++b)
    {
        bones[b] = static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        bones[b]->SetLocalPosition(Vector3f(0.1f * float(b + 1), -0.2f, 0));
        // The renderer gets instance IDs, so the bones have to stay alive until both skinning
        // passes are done.
        references.push_back(PPtr<Transform>(bones[b]->GetInstanceID()));
    }
    auto* renderer = static_cast<SkinnedMeshRenderer*>(
        ProduceObject(SkinnedMeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->InitializeAfterLoad(0);
    renderer->SetSharedMesh(mesh);
    renderer->SetBones(references);
    renderer->SetQuality(2);
    ASSERT_NE(renderer->GetSkinPoseBuffer(), nullptr);

    SkinMeshInfo* cpu = renderer->PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
    ASSERT_NE(cpu, nullptr);
    ASSERT_FALSE(cpu->onGPU);
    // Called directly, so the output is complete when it returns.
    SkinJob(cpu);
    // Copied before the renderer is prepared again, so the second pass cannot touch the expected
    // bytes.
    const std::vector<uint8_t> expected(renderer->GetCPUSkinOutput().begin(), renderer->GetCPUSkinOutput().end());

    SkinMeshInfo* gpu = renderer->PrepareSkinForRender(kSkinAllowGPU);
    ASSERT_NE(gpu, nullptr);
    // Without this a fall back to the CPU would go unnoticed, with the CPU result compared to
    // itself.
    ASSERT_TRUE(gpu->onGPU);
    renderer->QueueSkin(gpu, true, *m_Device);
    const std::vector<uint8_t> bytes = ReadVertexBuffer(renderer->GetSkinnedVertexBuffer(), expected.size());
    std::vector<float> got(expected.size() / 4), want(expected.size() / 4);
    std::memcpy(got.data(), bytes.data(), bytes.size());
    std::memcpy(want.data(), expected.data(), expected.size());
    // CPU and GPU arithmetic may round differently, so the values are compared within a tolerance
    // and not bit by bit.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << "float " << i;

    DestroySingleObject(renderer);
    for (Transform* bone : bones)
        DestroySingleObject(bone);
    DestroySingleObject(mesh);
}

// The realtime GI's whole engine path, headless on the OpenGL ES device: a baked corner of a white
// floor and a white wall made to emit red, loaded by the GI runtime, its albedo rendered through
// the built-in "Standard" shader's meta pass, stepped by the solver kit frame by frame and its atlas
// texture uploaded; the texture is read back from the device.
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"
#include "Tests/Runtime/GI/GIStandardShaderScene.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/Tools/GIBaker/GIBakeScenes.h"
#include "Tools/GIBaker/GIBaker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace Kit = GIKit::Enlighten;

constexpr int32_t kSize = 16;

class GISolverGLESTest : public gi_test::GIStandardShaderScene
{
protected:
    void SetUp() override
    {
        if (!StartSquareScene(kSize))
            return;
        GetFileSystem().AcquireMemoryFileSystem();
    }
    void TearDown() override { StopStandardScene(); }

    // A quad whose realtime lightmap coordinates cover its whole rectangle, as the bake lays it.
    Mesh& MakeQuad()
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(corners, 4);
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh.SetUV(0, uv, 4);
        mesh.SetUV(2, uv, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles, 6, 0));
        return mesh;
    }

    MeshRenderer& MakeRenderer(Mesh& mesh, Mirel::Material& material)
    {
        MeshRenderer& renderer = Produce<MeshRenderer>();
        renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
        return renderer;
    }

    // The texture's texels as the device holds them, row 0 first.
    std::vector<uint32_t> ReadBack(Texture2D& texture)
    {
        const int32_t size = texture.GetDataWidth();
        std::vector<uint32_t> texels(size_t(size) * size_t(texture.GetDataHeight()), 0xDEADBEEFu);
        GLCallLayerGLES& layer = m_Device->GetCallLayer();
        const GLuint name = GLuint(reinterpret_cast<uintptr_t>(texture.GetNativeTexturePtr()));
        EXPECT_NE(name, 0u);
        GLuint framebuffer = 0;
        layer.gl.GenFramebuffers(1, &framebuffer);
        layer.gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        layer.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        EXPECT_EQ(layer.gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        layer.gl.ReadPixels(0, 0, size, texture.GetDataHeight(), GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        layer.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        layer.gl.DeleteFramebuffers(1, &framebuffer);
        // The device's own framebuffer binding is as it was before.
        m_Device->SetRenderTarget(m_Color, m_Depth);
        return texels;
    }

    VertexFormatScope m_VertexFormats;
};

} // namespace

// After ten frames the floor's texels next to the corner are red, from the wall's emission; they
// were 0 before the first step.
TEST_F(GISolverGLESTest, TheFloorBesideARedEmissiveWallReadsBackRedFromTheUploadedAtlas)
{
    const float whiteColor[4] = {1, 1, 1, 1};
    Mirel::Material* white = MakeStandardMaterial(whiteColor);
    if (white == nullptr)
        GTEST_SKIP() << "no Standard shader for this device";
    Mesh& quad = MakeQuad();
    MeshRenderer& floor = MakeRenderer(quad, *white);
    MeshRenderer& wall = MakeRenderer(quad, *white);

    GIBakeScene scene = gibaker_test::MakeCornerScene(floor.GetInstanceID(), wall.GetInstanceID());
    GIBakeResult result;
    std::string error;
    ASSERT_TRUE(BakeGI(scene, result, error)) << error;
    const core::string folder = GetSceneGIFolder(-1, "mem:/gisolvergles/corner/Assets/Scenes/Corner.scene");
    ASSERT_TRUE(WriteGIFiles(result, folder.c_str(), error)) << error;

    auto& settings = Produce<LightmapSettings>();
    LightmapSettings* previousSettings = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, &settings);
    settings.GetEnlightenSceneMapping() = result.mapping;
    {
        auto runtime = std::make_unique<EnlightenRuntimeManager>(2);
        LogCapture log;
        runtime->LoadGIData(folder);
        const EnlightenSystemInformation& system = result.mapping.GetSystems()[0];
        Texture2D* atlas = GetSystemOutputTexture(*runtime, system.radiositySystemHash, 0);
        ASSERT_NE(atlas, nullptr);
        const RadiosityData* data = runtime->FindSystemRecord(system.inputSystemHash);
        ASSERT_TRUE(data && data->inputWorkspace);
        const std::vector<size_t> nearCorner =
            gibaker_test::FloorTexelsNearCorner(*data, system, atlas->GetDataWidth());
        ASSERT_FALSE(nearCorner.empty());
        const std::vector<uint32_t> before = ReadBack(*atlas);
        for (size_t texel : nearCorner)
            EXPECT_EQ(before[texel], 0u) << "before the first step";

        EXPECT_TRUE(runtime->UpdateRendererEmission(wall, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)));
        for (int frame = 0; frame < 10; ++frame)
            runtime->Update();
        EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
        // The meta pass gave the solver the floor's white (the pass's largest value, 0.97).
        ASSERT_NE(data->albedoBuffer, nullptr);
        const uint32_t floorCluster = data->inputWorkspace->points[0].cluster;
        EXPECT_NEAR(data->albedoBuffer->Colours()[floorCluster * 4], 0.97f, 0.02f);

        const std::vector<uint32_t> after = ReadBack(*atlas);
        const TextureDecodeValues decode = LightmapSettings::GetDynamicLightmapDecodeValues();
        for (size_t texel : nearCorner)
        {
            const uint32_t v = after[texel];
            const float scale = decode.x * std::pow(float(v >> 24) / 255.0f, decode.y) / 255.0f;
            const float red = scale * float(v & 0xFFu);
            const float green = scale * float(v >> 8 & 0xFFu);
            EXPECT_GT(red, 0.1f) << texel;
            EXPECT_GT(red, 2.0f * green) << texel;
        }
    }
    SetGlobalManager(kManagerLightmapSettings, previousSettings);
}

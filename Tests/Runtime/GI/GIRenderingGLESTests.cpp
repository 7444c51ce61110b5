#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/GI/Enlighten/EnvironmentCapture.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GI/GIStandardShaderScene.h"
#include "Tests/Runtime/GI/GISystemRecord.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// What the realtime GI asks the device to draw, drawn headless on the OpenGL ES device and read
// back: a mesh drawn now under a matrix, the systems' albedo and emission through the meta pass of
// the built-in "Standard" shader (from the built data), and the ambient environment captured from
// a skybox. Expected values are computed here.

namespace
{
constexpr int32_t kSize = 16;
constexpr int32_t kGLSLType = 5;

// The sRGB curve, written out here as the shared colour helpers define it.
float ExpectedGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return v == 1.0f ? 1.0f : std::pow(v, 2.2f);
}

float ExpectedLinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    return v == 1.0f ? 1.0f : std::pow(v, 0.45454547f);
}

// One program of both stages, the position bound: the position through the model-view-projection
// matrix, one flat colour.
std::vector<uint8_t> FlatColorRecord(const std::array<int32_t, 3>& color)
{
    const std::string code = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nout vec4 o;\n"
                             "void main() { o = vec4(" +
                             std::to_string(color[0] / 255.0f) + ", " + std::to_string(color[1] / 255.0f) + ", " +
                             std::to_string(color[2] / 255.0f) + ", 1.0); }\n#endif\n";
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(0).Text(code).Word(0);
    record.Word(1).Word(0).Word(0);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

std::string PassText(size_t index)
{
    const std::string i = std::to_string(index);
    return "Pass { ZWrite Off ZTest Always Cull Off Program \"vp\" { SubProgram \"gles3\" { GpuProgramIndex " + i +
           " } } Program \"fp\" { SubProgram \"gles3\" { GpuProgramIndex " + i + " } } } ";
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class GIRenderingGLESTest : public gi_test::GIStandardShaderScene
{
protected:
    void SetUp() override { StartSquareScene(kSize); }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetGlobalManager(kManagerRenderSettings, nullptr);
            SetGlobalManager(kManagerScriptMapper, m_SavedNames);
        }
        StopStandardScene();
    }

    // A material of a shader of one sub-shader whose pass i draws colour i.
    Mirel::Material* MakeFlatMaterial(const std::vector<std::array<int32_t, 3>>& colors)
    {
        std::vector<std::vector<uint8_t>> records;
        std::string text = "Shader \"Test/Flat\" { SubShader { ";
        for (size_t i = 0; i < colors.size(); ++i)
        {
            records.push_back(FlatColorRecord(colors[i]));
            text += PassText(i);
        }
        Shader* shader = MakeShader(text + "} }", records);
        if (shader == nullptr)
            return nullptr;
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
        m_Made.push_back(material);
        return material;
    }

    Mirel::Material* MakeStandardMaterial(const float color[4], uint32_t lightmapFlags)
    {
        Mirel::Material* material = GIStandardShaderScene::MakeStandardMaterial(color);
        if (material != nullptr)
            material->SetLightmapFlags(lightmapFlags);
        return material;
    }

    // The unit quad at z = 0, its realtime lightmap coordinates over the left half of the
    // lightmap.
    Mesh& MakeQuad()
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(corners, 4);
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh.SetUV(0, uv, 4);
        const float lightmapUV[8] = {0, 0, 0.5f, 0, 0.5f, 1, 0, 1};
        mesh.SetUV(2, lightmapUV, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles, 6, 0));
        return mesh;
    }

    template <class RendererType>
    RendererType& MakeRenderer(Mesh& mesh, Mirel::Material& material)
    {
        RendererType& renderer = Produce<RendererType>();
        if constexpr (std::is_same_v<RendererType, MeshRenderer>)
            renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        else
            renderer.SetSharedMesh(&mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
        return renderer;
    }

    VertexFormatScope m_VertexFormats;
    ShaderPassContext m_Context;
    Object* m_SavedNames = nullptr;
};
} // namespace

// A unit quad drawn now under a matrix that puts it over the left half of the target shows the
// pass colour there and the clear colour on the right; the view and world matrices are as before.
TEST_F(GIRenderingGLESTest, DrawMeshNowCoversTheLeftHalfAndLeavesTheMatricesAsTheyWere)
{
    Mirel::Material* material = MakeFlatMaterial({{51, 153, 204}});
    ASSERT_NE(material, nullptr);
    Mesh& quad = MakeQuad();
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetProjectionMatrix(identity);
    Matrix4x4f view;
    view.SetTranslate({0, 0, -0.25f});
    Matrix4x4f world;
    world.SetTranslate({3, 0, 0});
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

    // Clip x = 2x - 1 - 0 ... the quad's x from 0 to 1 lands on -1 to 0; y from 0 to 1 on -1 to 1.
    // The view's z shift moves nothing across the target.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = 1.0f;
    matrix.Get(1, 1) = 2.0f;
    matrix.Get(0, 3) = -1.0f;
    matrix.Get(1, 3) = -1.0f;
    const ShaderChannelBindings* bindings = material->SetPass(0, m_Context, 0);
    ASSERT_NE(bindings, nullptr);
    Graphics::DrawMeshNow(*bindings, quad, matrix, -1);
    EXPECT_TRUE(SameMatrix(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldMatrix(), world));

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    for (int32_t y : {1, kSize / 2, kSize - 2})
    {
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, kSize / 2 - 2, y), {51, 153, 204})) << "row " << y;
        EXPECT_TRUE(Near(PixelAt(pixels, kSize, kSize / 2 + 1, y), {0, 0, 0})) << "row " << y;
    }
}

// The albedo of a quad over the left half of the lightmap: the material colour where it lies,
// uncovered texels elsewhere; post-processed, one dilation pass fills the next column and the
// downsample halves it into the column after the chart's.
TEST_F(GIRenderingGLESTest, AlbedoRendersTheMetaPassIntoTheLightmapLayout)
{
    const float color[4] = {0.6f, 0.4f, 0.2f, 1.0f};
    Mirel::Material* material = MakeStandardMaterial(color, 1);
    ASSERT_NE(material, nullptr);
    ASSERT_GE(FindMetaPassIndex(material), 0);
    Mesh& quad = MakeQuad();
    MeshRenderer& renderer = MakeRenderer<MeshRenderer>(quad, *material);
    GIRenderRequestEntry entry;
    entry.instanceId = renderer.GetInstanceID();

    std::vector<uint8_t> raw(size_t(kSize) * kSize * 4, 7);
    ASSERT_TRUE(RenderGIAlbedo(kSize, kSize, &entry, 1, raw.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
    const std::array<int32_t, 3> albedo = {153, 102, 51};
    for (int32_t y : {0, kSize / 2, kSize - 1})
    {
        for (int32_t x : {0, kSize / 2 - 1})
        {
            const uint8_t* texel = &raw[(size_t(y) * kSize + size_t(x)) * 4];
            EXPECT_TRUE(Near({texel[0], texel[1], texel[2], texel[3]}, albedo)) << x << "," << y;
            EXPECT_EQ(texel[3], 255) << x << "," << y;
        }
        for (int32_t x : {kSize / 2, kSize - 1})
            EXPECT_EQ(raw[(size_t(y) * kSize + size_t(x)) * 4 + 3], 0) << x << "," << y;
    }

    const int32_t half = kSize / 2;
    std::vector<uint8_t> processed(size_t(half) * half * 4, 7);
    ASSERT_TRUE(RenderGIAlbedo(kSize, kSize, &entry, 1, processed.data(), 1, 1, kGIRenderAlbedo, true, nullptr));
    const int32_t y = half / 2;
    auto alphaAt = [&](int32_t x) { return int32_t(processed[(size_t(y) * half + size_t(x)) * 4 + 3]); };
    EXPECT_EQ(alphaAt(half / 2 - 1), 255);
    // The dilated column and the uncovered one beside it: (255 + 255 + 0 + 0) >> 2.
    EXPECT_EQ(alphaAt(half / 2), 127);
    EXPECT_EQ(alphaAt(half / 2 + 1), 0);
}

// Emission draws only the materials whose lightmap flags ask for the requested emission and do not
// mark them as having none; a skinned mesh renderer is not a mesh renderer and draws nothing; a
// material without a meta pass draws the default material's.
TEST_F(GIRenderingGLESTest, EmissionFlagsAndExactClassesDecideWhatDraws)
{
    const float color[4] = {1, 1, 1, 1};
    Mesh& quad = MakeQuad();
    struct Case
    {
        const char* name;
        uint32_t lightmapFlags;
        bool skinned;
        GIRenderMode mode;
        bool expectDrawn;
    };
    const Case cases[] = {
        {"realtime emission", 1, false, kGIRenderModeEmission, true},
        {"emission marked as none", 5, false, kGIRenderModeEmission, false},
        {"baked emission only", 2, false, kGIRenderModeEmission, false},
        {"skinned renderer", 1, true, kGIRenderModeAlbedo, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mirel::Material* material = MakeStandardMaterial(color, c.lightmapFlags);
        ASSERT_NE(material, nullptr);
        GIRenderRequestEntry entry;
        entry.instanceId = c.skinned ? MakeRenderer<SkinnedMeshRenderer>(quad, *material).GetInstanceID()
                                     : MakeRenderer<MeshRenderer>(quad, *material).GetInstanceID();
        std::vector<uint8_t> image;
        const uint32_t flags = c.mode == kGIRenderModeEmission ? kGIRenderEmissionRealtime : kGIRenderAlbedo;
        ASSERT_TRUE(RenderMetaPassToImage(c.mode, kSize, kSize, &entry, 1, flags, image));
        const uint8_t* left = &image[(size_t(kSize / 2) * kSize + 2) * 4];
        EXPECT_EQ(left[3], c.expectDrawn ? 255 : 0);
        if (c.expectDrawn)
        {
            EXPECT_EQ(left[0] + left[1] + left[2], 0) << "the shader has no emission";
        }
    }

    // The flat material has no meta pass: the default material's albedo (white, clamped) draws,
    // the default material being of the built-in shader the name map finds.
    Mirel::Material* flat = MakeFlatMaterial({{255, 0, 0}});
    ASSERT_NE(flat, nullptr);
    ScriptMapper& names = Produce<ScriptMapper>();
    names.AddShader(*m_Standard, "Standard");
    m_SavedNames = GetGlobalManager(kManagerScriptMapper);
    SetGlobalManager(kManagerScriptMapper, &names);
    DestroySingleObject(Mirel::Material::GetDefaultMaterial());
    Mirel::Material* fallback = Mirel::Material::GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    ASSERT_EQ(fallback->GetShader(), m_Standard);
    fallback->SetTexture(GetPropertyID("_MainTex"), GetWhiteTexture());
    GIRenderRequestEntry entry;
    entry.instanceId = MakeRenderer<MeshRenderer>(quad, *flat).GetInstanceID();
    std::vector<uint8_t> image;
    ASSERT_TRUE(RenderMetaPassToImage(kGIRenderModeAlbedo, kSize, kSize, &entry, 1, kGIRenderAlbedo, image));
    const uint8_t* left = &image[(size_t(kSize / 2) * kSize + 2) * 4];
    EXPECT_EQ(left[3], 255);
    EXPECT_NEAR(left[0], int32_t(0.97f * 255.0f), 2);
}

// A six-pass sky draws face +z with pass 0 and face +x with pass 2; a sky of one colour stores
// that colour, converted to linear, in all six faces, read back through half floats and through
// 8-bit colour.
TEST_F(GIRenderingGLESTest, SkyboxEnvironmentStoresEachFacesColour)
{
    const std::vector<std::array<int32_t, 3>> faces = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                                       {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    Mirel::Material* sixColours = MakeFlatMaterial(faces);
    ASSERT_NE(sixColours, nullptr);
    RenderSettings& settings = InstallRenderSettings();
    settings.SetAmbientMode(0);
    settings.SetSkyboxMaterialID(sixColours->GetInstanceID());
    constexpr int32_t kFace = 8;
    std::vector<float> buffer(6 * kFace * kFace * 4, -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(kFace, buffer.data()));
    auto texel = [&](int32_t face, int32_t i) { return &buffer[(size_t(face) * kFace * kFace + size_t(i)) * 4]; };
    // +z (face 4) with pass 0, +x (face 0) with pass 2.
    EXPECT_NEAR(texel(4, 27)[0], 1.0f, 0.01f);
    EXPECT_NEAR(texel(4, 27)[2], 0.0f, 0.01f);
    EXPECT_NEAR(texel(0, 27)[0], 0.0f, 0.01f);
    EXPECT_NEAR(texel(0, 27)[2], 1.0f, 0.01f);

    const std::array<int32_t, 3> sky = {64, 128, 191};
    Mirel::Material* oneColour = MakeFlatMaterial({sky, sky, sky, sky, sky, sky});
    ASSERT_NE(oneColour, nullptr);
    settings.SetSkyboxMaterialID(oneColour->GetInstanceID());
    for (bool halfFloat : {true, false})
    {
        SCOPED_TRACE(halfFloat ? "half-float target" : "8-bit target");
        GetGraphicsCaps().renderTextureFormatSupport[2] = halfFloat;
        std::fill(buffer.begin(), buffer.end(), -1.0f);
        ASSERT_TRUE(RenderGIEnvironment(kFace, buffer.data()));
        int32_t wrong = 0;
        for (int32_t face = 0; face < 6; ++face)
        {
            for (int32_t i = 0; i < kFace * kFace; ++i)
            {
                const float* t = texel(face, i);
                for (int c = 0; c < 3; ++c)
                {
                    // Within 2/255 before the conversion.
                    const float expected = ExpectedGammaToLinear(float(sky[size_t(c)]) / 255.0f);
                    const float low = ExpectedGammaToLinear(float(sky[size_t(c)] - 2) / 255.0f);
                    const float high = ExpectedGammaToLinear(float(sky[size_t(c)] + 2) / 255.0f);
                    if (t[c] < low || t[c] > high)
                    {
                        if (++wrong <= 4)
                            ADD_FAILURE()
                                << "face " << face << " texel " << i << " channel " << c << ": " << t[c] << " (gamma "
                                << ExpectedLinearToGamma(t[c]) * 255.0f << "), expected " << expected;
                    }
                }
                wrong += t[3] == 1.0f ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A system whose emission is not wanted gets all-zero emission texture data, and its albedo and
// emissive buffers are still rebuilt; the stored cluster image, of the output's size and not of the
// size rendered, is not read as the dilation's id map.
TEST_F(GIRenderingGLESTest, SystemAlbedoWithoutEmissionStoresZeroEmission)
{
    RadiosityData record;
    gi_test::MakeSystemRecord(record, 4, 2);
    uint8_t* emission = record.GetEmissiveTextureData();
    ASSERT_NE(emission, nullptr);
    std::memset(emission, 0xAB, 4 * 2 * 4);
    Hash128 guid;
    guid.u64[0] = 5;
    EXPECT_TRUE(RenderSystemAlbedo(guid, &record, false));
    EXPECT_EQ(std::vector<uint8_t>(emission, emission + 4 * 2 * 4), std::vector<uint8_t>(4 * 2 * 4, 0));
    EXPECT_FALSE(RenderSystemAlbedo(guid, nullptr, true));
    record.Release();
}

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/DeviceClear.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The engine's own shaders as the player loads them from the built data (the built-in resource
// file), parsed and drawn on the OpenGL ES device over a headless context at both levels, with
// the materials that use them.

namespace
{
std::string ReadContentFile(const std::string& name)
{
    std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BuiltinShader
{
    const char* file;
    const char* name;
    int32_t passCount;
    // The local id of a shader found by the name map; 0 for those the engine loads by file name.
    int64_t pathID;
};
constexpr BuiltinShader kBuiltinShaders[] = {
    {"Internal-ErrorShader", "Hidden/InternalErrorShader", 1, 0},
    {"Internal-Clear", "Hidden/InternalClear", 8, 0},
    {"Standard", "Standard", 4, 200},
    {"UI-Default", "UI/Default", 1, 10770},
    {"Internal-BlitCopy", "Hidden/BlitCopy", 1, 66},
    {"Internal-CubeBlend", "Hidden/CubeBlend", 1, 10771},
    {"Internal-CubeCopy", "Hidden/CubeCopy", 1, 10772},
    {"Internal-CubeBlur", "Hidden/CubeBlur", 1, 10773},
    {"Internal-GUITextureClip", "Hidden/Internal-GUITextureClip", 1, 9000},
    {"Internal-GUITextureClipText", "Hidden/Internal-GUITextureClipText", 1, 9001},
    {"Internal-GUITextureBlit", "Hidden/Internal-GUITextureBlit", 1, 9003},
    {"Internal-PrePassCollectShadows", "Hidden/Internal-PrePassCollectShadows", 2, 64},
    {"Internal-Flare", "Hidden/Internal-Flare", 1, 102},
    {"Internal-Halo", "Hidden/Internal-Halo", 1, 105},
    {"Internal-GUITexture", "Hidden/Internal-GUITexture", 1, 9002},
    {"Internal-DeferredShading", "Hidden/Internal-DeferredShading", 2, 70},
    {"Internal-DeferredReflections", "Hidden/Internal-DeferredReflections", 2, 71},
    {"Internal-PrePassLighting", "Hidden/Internal-PrePassLighting", 2, 72},
    {"Internal-CombineDepthNormals", "Hidden/Internal-CombineDepthNormals", 1, 65},
    {"Camera-DepthNormalTexture", "Hidden/Camera-DepthNormalTexture", 1, 62},
    {"Atlas-Copy", "Hidden/AtlasCopy", 1, 10780},
    {"Atlas-CopyNormals", "Hidden/AtlasCopyNormals", 1, 10781},
    {"MeshModelling-VertexSquare", "MeshModelling/VertexSquare", 1, 10782},
    {"MovieCapture-SceneConversion", "MovieCapture/SceneConversion", 1, 10783},
    {"Unlit-Color", "Unlit/Color", 1, 10804},
    {"GIDebug-TextureUV", "Hidden/GIDebug/TextureUV", 1, 10805},
    {"GIDebug-UV1sAsPositions", "Hidden/GIDebug/UV1sAsPositions", 1, 10806},
    {"Font", "Text/Font", 1, 10101},
};

class BuiltinShadersGLESTests : public HeadlessGLESScene, public testing::WithParamInterface<int32_t>
{
protected:
    static constexpr int32_t kSize = 8;

    // The device layer's test main stops below the shader module, which the parser needs.
    static void SetUpTestSuite()
    {
        // The classes the shaders and materials need.
        StartDrawingSuite({}, Mirel::Material::kClassID);
    }
    static void TearDownTestSuite() { StopSceneSuite(); }

    // The device of the level, with the data as the player start-up maps it.
    void SetUp() override
    {
        m_Level = GetParam();
        StartScene(m_Level, kSize, kSize, kSurfaceViewport);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (Shader* shader : m_ByLocalID)
                DestroySingleObject(shader);
            m_ByLocalID.clear();
        }
        StopScene();
    }

    // The shader loaded (and so parsed) from where the player finds it: the error and clear shaders
    // through the built-in resources, the others from the same file by their local ids (the name
    // map finds them there). Null with a failure
    // when it does not load or does not run on the device.
    Shader* Load(const BuiltinShader& source)
    {
        Shader* shader = nullptr;
        {
            LogCapture capture;
            if (&source == &kBuiltinShaders[0])
                shader = Shader::GetErrorShader();
            else if (&source == &kBuiltinShaders[1])
                shader = GetInternalClearShader();
            else
            {
                const InstanceID id = GetPersistentManager().InstanceIDForPathObject(
                    core::string(kBuiltinResourcesPath), source.pathID);
                shader = dynamic_cast<Shader*>(DereferenceInstanceID(id));
                if (shader != nullptr && std::find(m_ByLocalID.begin(), m_ByLocalID.end(), shader) == m_ByLocalID.end())
                    m_ByLocalID.push_back(shader);
            }
            EXPECT_EQ(capture.Text(), "") << source.file;
        }
        if (shader == nullptr)
        {
            ADD_FAILURE() << source.file << " did not load";
            return nullptr;
        }
        // The error shader's own tree is the default tree, which "supported" tells apart from.
        const bool runs = &source == &kBuiltinShaders[0]
                              ? shader->GetRuntimeShader() != nullptr &&
                                    shader->GetRuntimeShader() == Shader::GetDefaultRuntimeShader()
                              : shader->IsSupported();
        EXPECT_TRUE(runs) << source.file;
        EXPECT_STREQ(shader->GetName(), source.name);
        // Stored as written, with the Metal sub-programs the builder derived beside every program's.
        const std::string stored(shader->GetScript().c_str());
        const std::string written = ReadContentFile(std::string(source.file) + ".shader");
        static const std::regex kMetal(R"re(SubProgram "metal" \{ GpuProgramIndex [0-9]+ \} )re");
        EXPECT_EQ(std::regex_replace(stored, kMetal, ""), written);
        EXPECT_EQ(stored.find("SubProgram \"metal\"") != std::string::npos,
                  written.find("GpuProgramIndex") != std::string::npos)
            << source.file;
        // Parsed: the compiled programs went with the parse.
        EXPECT_TRUE(shader->GetSubProgramBlob().empty());
        return runs ? shader : nullptr;
    }

    // The unit quad with identity matrices: over the whole viewport in clip space.
    void DrawFullTargetQuad(const ShaderChannelBindings* channels)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        m_Device->ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& corner : corners)
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0f);
        m_Device->ImmediateEnd();
    }

    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kSize, kSize));
        return pixels;
    }

    // The pixels that differ from expected by more than 1 in a channel; the first few are reported.
    int32_t CountWrong(const std::vector<uint8_t>& pixels, const std::function<std::array<int32_t, 4>(int32_t, int32_t)>& expected)
    {
        int32_t wrong = 0;
        for (int32_t y = 0; y < kSize; ++y)
        {
            for (int32_t x = 0; x < kSize; ++x)
            {
                const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
                const std::array<int32_t, 4> e = expected(x, y);
                bool off = false;
                for (int32_t c = 0; c < 4; ++c)
                    off = off || std::abs(int32_t(p[c]) - e[size_t(c)]) > 1;
                if (off && ++wrong <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                  << int(p[2]) << " " << int(p[3]);
            }
        }
        return wrong;
    }

    int32_t m_Level = 3;
    // The shaders loaded by local id, unloaded after each test.
    std::vector<Shader*> m_ByLocalID;
    ShaderPassContext m_Context;
};
} // namespace

// Each shader builds whole on the device: its declared name, one sub-shader with its passes, and
// every pass's stage programs made and supported.
TEST_P(BuiltinShadersGLESTests, EveryBuiltinShaderBuildsWithSupportedPrograms)
{
    for (const BuiltinShader& source : kBuiltinShaders)
    {
        SCOPED_TRACE(source.file);
        Shader* shader = Load(source);
        if (shader == nullptr)
            continue;
        const Corvan::RuntimeShader& tree = *shader->GetRuntimeShader();
        ASSERT_EQ(tree.GetSubShaderCount(), 1);
        const Corvan::SubShader& subShader = tree.GetSubShader(0);
        ASSERT_EQ(subShader.GetPassCount(), source.passCount);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
            {
                const Corvan::Program* program = subShader.GetPass(p)->state.GetProgram(stage);
                ASSERT_NE(program, nullptr) << "pass " << p << " stage " << stage;
                ASSERT_FALSE(program->GetVariants().empty());
                // Every variant compiles, but for those through a shadow sampler on a device
                // without them.
                for (size_t v = 0; v < program->GetVariants().size(); ++v)
                {
                    Corvan::SubProgram* variant = program->GetVariants()[v];
                    variant->EnsureGpuProgram();
                    const GpuProgram* made = variant->GetGpuProgram();
                    ASSERT_NE(made, nullptr) << "pass " << p << " stage " << stage << " variant " << v;
                    if (GetGraphicsCaps().hasShadowSamplers ||
                        !variant->GetKeywords().IsEnabled(kShaderKeywordShadowsNative))
                    {
                        EXPECT_TRUE(made->IsSupported()) << "pass " << p << " stage " << stage << " variant " << v;
                    }
                }
            }
        }
    }
}

// The error shader's one pass paints the whole target in the colour its source writes, magenta.
TEST_P(BuiltinShadersGLESTests, TheErrorShaderDrawsItsSolidColourOnEveryPixel)
{
    Shader* error = Load(kBuiltinShaders[0]);
    ASSERT_NE(error, nullptr);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    Corvan::Pass* pass = error->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    DrawFullTargetQuad(pass->Apply(0, nullptr, m_Context, error));
    EXPECT_EQ(CountWrong(Read(), [](int32_t, int32_t) { return std::array<int32_t, 4>{255, 0, 255, 255}; }), 0);
}

// Under a viewport one pixel in from every edge, the device's clear would reach the whole target;
// the clear shader's colour pass changes only the inner rectangle.
TEST_P(BuiltinShadersGLESTests, TheClearShaderClearsOnlyThePartialViewport)
{
    ASSERT_NE(Load(kBuiltinShaders[1]), nullptr);
    ASSERT_FALSE(GetGraphicsCaps().clearHonoursViewport);
    ClearRenderTarget(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    m_Device->SetViewport({1, 1, kSize - 2, kSize - 2});
    ClearRenderTarget(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(CountWrong(Read(),
                         [](int32_t x, int32_t y) {
                             const bool inner = x >= 1 && y >= 1 && x < kSize - 1 && y < kSize - 1;
                             return std::array<int32_t, 4>{inner ? 0 : 255, 0, inner ? 255 : 0, 255};
                         }),
              0);
}

// A material of the error shader sets up its pass and the full-target quad reads back, on every
// pixel, the colour the shader's source writes.
TEST_P(BuiltinShadersGLESTests, AMaterialOfTheErrorShaderDrawsItsColourOnEveryPixel)
{
    Shader* error = Load(kBuiltinShaders[0]);
    ASSERT_NE(error, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*error, 0);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    const ShaderChannelBindings* channels = material->SetPass(0, m_Context, 0);
    EXPECT_NE(channels, nullptr);
    DrawFullTargetQuad(channels);
    EXPECT_EQ(CountWrong(Read(), [](int32_t, int32_t) { return std::array<int32_t, 4>{255, 0, 255, 255}; }), 0);
    DestroySingleObject(material);
}

// A material whose shader does not resolve, none set or one destroyed since, draws with the error
// shader: the same colour on every pixel.
TEST_P(BuiltinShadersGLESTests, AMaterialWhoseShaderDoesNotResolveDrawsTheErrorShadersColour)
{
    ASSERT_NE(Load(kBuiltinShaders[0]), nullptr);
    for (const bool destroyedShader : {false, true})
    {
        SCOPED_TRACE(destroyedShader ? "a destroyed shader" : "no shader");
        Mirel::Material* material = Mirel::Material::Create();
        if (destroyedShader)
        {
            Shader* gone = ShaderTesting::ProduceShader();
            material->SetShader(gone);
            DestroySingleObject(gone);
        }
        ASSERT_EQ(material->ResolveShader(), nullptr);
        ASSERT_EQ(material->GetShader(), Shader::GetErrorShader());
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        DrawFullTargetQuad(material->SetPass(0, m_Context, 0));
        EXPECT_EQ(CountWrong(Read(), [](int32_t, int32_t) { return std::array<int32_t, 4>{255, 0, 255, 255}; }), 0);
        DestroySingleObject(material);
    }
}

// The font shader's colour is the vertex colour times "_Color" whatever colour the glyph texels
// hold, its alpha the texels' alpha, blended over the target: texel alpha 255, 128 and 0 in
// columns over a blue target give the text colour, half of each, and the blue untouched.
TEST_P(BuiltinShadersGLESTests, TheFontShaderTintsTheGlyphAlphaAndBlendsIt)
{
    const BuiltinShader& font = kBuiltinShaders[std::size(kBuiltinShaders) - 1];
    ASSERT_STREQ(font.file, "Font");
    Shader* shader = Load(font);
    ASSERT_NE(shader, nullptr);
    const uint8_t alphas[kSize] = {255, 255, 255, 128, 128, 128, 0, 0};
    auto* glyphs = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(glyphs->Resize(kSize, 1, kTexFormatRGBA32, 0, 1, -1, nullptr));
    std::vector<ColorRGBA32> texels;
    for (uint8_t alpha : alphas)
        texels.push_back(ColorRGBA32{0, 255, 255, alpha});
    glyphs->SetPixels32(0, texels.data(), int32_t(texels.size()));
    glyphs->SetFilterMode(0);
    glyphs->Apply();
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    material->SetTexture(GetPropertyID("_MainTex"), glyphs);
    const float textColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    material->SetVector(GetPropertyID("_Color"), textColour);

    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const ShaderChannelBindings* channels = material->SetPass(0, m_Context, 0);
    ASSERT_NE(channels, nullptr);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetProjectionMatrix(identity);
    m_Device->SetViewMatrix(identity);
    m_Device->SetWorldMatrix(identity);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    m_Device->ImmediateBegin(kPrimitiveQuads, channels);
    for (const auto& corner : corners)
    {
        m_Device->ImmediateColor(1.0f, 0.5f, 1.0f, 1.0f);
        m_Device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0.0f);
        m_Device->ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    m_Device->ImmediateEnd();

    // (1, 0.5, 1) x (1, 1, 0) = (1, 0.5, 0) at the texel's alpha over opaque blue.
    EXPECT_EQ(CountWrong(Read(),
                         [&](int32_t x, int32_t) {
                             const float a = alphas[x] / 255.0f;
                             auto channel = [](float value) { return int32_t(value * 255.0f + 0.5f); };
                             return std::array<int32_t, 4>{channel(a), channel(0.5f * a), channel(1.0f - a),
                                                           channel(a * a + (1.0f - a))};
                         }),
              0);
    DestroySingleObject(material);
    DestroySingleObject(glyphs);
}

INSTANTIATE_TEST_SUITE_P(Levels, BuiltinShadersGLESTests, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int32_t>& info) { return "Level" + std::to_string(info.param); });

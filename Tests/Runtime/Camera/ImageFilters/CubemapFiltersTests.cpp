#include "Runtime/Camera/ImageFilters/CubemapFilters.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using MaterialTesting::Declared;

// One face drawn: where to, from what, at which level, with the quad's first texture coordinate
// and depth.
struct FaceDraw
{
    RenderTexture* target;
    int32_t mip;
    int32_t face;
    int32_t source;
    float level;
    float texel;
};

// A device whose programs run, with back-buffer surfaces of its own, that notes every face the
// filters hand their per-draw values for.
class CubeDevice : public MaterialTesting::ProgramDevice
{
public:
    CubeDevice()
    {
        RenderSurfaceBase* color = AllocRenderSurface(true);
        RenderSurfaceBase* depth = AllocRenderSurface(false);
        SetBackBufferColorDepthSurface(color, depth);
        DeallocRenderSurface(color);
        DeallocRenderSurface(depth);
    }
    void BindBackBuffer() { SetBackBufferActive(); }

    void SetShaderProperties(const ShaderPropertySheet& sheet) override
    {
        ProgramDevice::SetShaderProperties(sheet);
        const auto floatOf = [&](const char* name) {
            const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID(name));
            return index < 0 ? -100.0f : sheet.GetFloat(index);
        };
        const int32_t texture = sheet.FindPropertyIndex(kShaderPropertyTexture, GetPropertyID("_MainTex"));
        const RenderTargetSetup& setup = GetLastRenderTargetSetup();
        faces.push_back({RenderTexture::GetActive(0), setup.mipLevel, setup.cubemapFace,
                         texture < 0 ? 0 : sheet.GetTexture(texture).textureId, floatOf("_Level"), floatOf("_Texel")});
    }

    std::vector<FaceDraw> faces;
};

// Cube render textures on a device that renders into them, and the three filter shaders (each
// may be left out) in the global name map.
class CubemapFiltersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = SupportRenderTextures();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToCubemap = true;
        caps.hasMipMappedRenderTextures = true;
        SetGfxDevice(&device);
        device.BindBackBuffer();
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        CleanupCubemapFilters();
        for (Object* object : m_Made)
            DestroySingleObject(object);
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        ClearImmediateModeState();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    void AddShaders(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            Shader* shader = MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}},
                                                          {"_TexA", kShaderPropertyTexture, {}},
                                                          {"_TexB", kShaderPropertyTexture, {}},
                                                          {"_value", kShaderPropertyFloat, {0.5f}}},
                                                         1, true);
            m_Made.push_back(shader);
            m_Mapper->AddShader(*shader, name);
        }
    }
    void AddAllShaders() { AddShaders({"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"}); }

    RenderTexture* MakeCube(int32_t size)
    {
        auto* texture = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
        Object::AssignNewInstanceId(*texture);
        texture->ResetToDefaults();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCube);
        texture->SetUseMipMap(true);
        texture->InitializeAfterLoad(4);
        m_Made.push_back(texture);
        return texture;
    }

    static Mirel::Material* FilterMaterial(const char* shaderName)
    {
        Shader* shader = ScriptMapper::FindShaderInGlobalMap(shaderName);
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(Mirel::Material::kClassID, materials, false);
        for (Object* object : materials)
        {
            auto* material = static_cast<Mirel::Material*>(object);
            if (material->GetShader() == shader)
                return material;
        }
        return nullptr;
    }

    CubeDevice device;

private:
    GraphicsCapabilities m_SavedCaps;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Made;
};

// The factor is clamped to [0, 1] into "_value"; every mip of the target gets its six faces, in
// face order, each reading its own level, and the back buffer is active again afterwards.
TEST_F(CubemapFiltersTest, BlendDrawsEveryMipAndFaceWithTheClampedFactor)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(4);
    RenderTexture* b = MakeCube(4);
    RenderTexture* target = MakeCube(4);
    const struct
    {
        float factor;
        float used;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases)
    {
        device.faces.clear();
        ASSERT_TRUE(BlendCubemaps(a, b, target, c.factor)) << c.factor;
        Mirel::Material* material = FilterMaterial("Hidden/CubeBlend");
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetFloat(GetPropertyID("_value")), c.used) << c.factor;
        EXPECT_EQ(material->GetTexture(GetPropertyID("_TexA")), a);
        EXPECT_EQ(material->GetTexture(GetPropertyID("_TexB")), b);
        ASSERT_EQ(device.faces.size(), 3u * 6u) << c.factor;
        for (size_t i = 0; i < device.faces.size(); ++i)
        {
            const FaceDraw& f = device.faces[i];
            EXPECT_EQ(f.target, target);
            EXPECT_EQ(f.mip, int32_t(i / 6));
            EXPECT_EQ(f.face, int32_t(i % 6));
            EXPECT_EQ(f.level, float(i / 6));
        }
        EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    }
}

// Each face's quad samples its corner directions at vertices (0,0), (0,1), (1,1), (1,0); every
// quad of a blend lies at one depth.
TEST_F(CubemapFiltersTest, FaceQuadsSampleTheFaceCorners)
{
    AddAllShaders();
    RenderTexture* target = MakeCube(1);
    device.ClearCalls();
    ASSERT_TRUE(BlendCubemaps(nullptr, nullptr, target, 0.5f));
    const char* const kCorners[6][4] = {
        {"1, 1, 1", "1, -1, 1", "1, -1, -1", "1, 1, -1"}, {"-1, 1, -1", "-1, -1, -1", "-1, -1, 1", "-1, 1, 1"},
        {"-1, 1, -1", "-1, 1, 1", "1, 1, 1", "1, 1, -1"}, {"-1, -1, 1", "-1, -1, -1", "1, -1, -1", "1, -1, 1"},
        {"-1, 1, 1", "-1, -1, 1", "1, -1, 1", "1, 1, 1"}, {"1, 1, -1", "1, -1, -1", "-1, -1, -1", "-1, 1, -1"},
    };
    const std::vector<GfxDeviceCall> coords = device.CallsOf("ImmediateTexCoordAll");
    const std::vector<GfxDeviceCall> vertices = device.CallsOf("ImmediateVertex");
    ASSERT_EQ(coords.size(), 24u);
    ASSERT_EQ(vertices.size(), 24u);
    const std::string depth = vertices[0].arguments.substr(std::string("0, 0, ").size());
    EXPECT_EQ(depth, "0.999985");
    const char* const kQuad[4] = {"0, 0, ", "0, 1, ", "1, 1, ", "1, 0, "};
    for (size_t face = 0; face < 6; ++face)
        for (size_t v = 0; v < 4; ++v)
        {
            EXPECT_EQ(coords[face * 4 + v].arguments, kCorners[face][v]) << face << " " << v;
            EXPECT_EQ(vertices[face * 4 + v].arguments, kQuad[v] + depth) << face << " " << v;
        }
}

// Without its shader (or a target) a filter draws nothing and says nothing.
TEST_F(CubemapFiltersTest, MissingShadersDrawNothingAndLogNothing)
{
    RenderTexture* a = MakeCube(8);
    RenderTexture* b = MakeCube(8);
    LogCapture log;
    EXPECT_FALSE(BlendCubemaps(a, b, a, 0.5f));
    EXPECT_EQ(ConvolveCubemap(a, b, false, 0x3f, 0, -1, true), -1);
    AddShaders({"Hidden/CubeCopy"});
    EXPECT_EQ(ConvolveCubemap(a, b, false, 0x3f, 0, -1, true), -1);
    AddShaders({"Hidden/CubeBlend", "Hidden/CubeBlur"});
    EXPECT_EQ(ConvolveCubemap(nullptr, b, false, 0x3f, 0, -1, true), -1);
    EXPECT_EQ(ConvolveCubemap(a, nullptr, false, 0x3f, 0, -1, true), -1);
    EXPECT_FALSE(BlendCubemaps(a, b, nullptr, 0.5f));
    EXPECT_TRUE(device.faces.empty());
    EXPECT_EQ(log.Text(), "");
}

// The blur chain of a 128-pixel cube: mips 1 to 7, odd ones into the work cube from the source,
// even ones back into the source from the work cube, each from the level above with the texel
// size of the mip; z steps down once per face.
TEST_F(CubemapFiltersTest, BlurChainAlternatesBetweenTheCubes)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(128);
    RenderTexture* b = MakeCube(128);
    device.ClearCalls();
    EXPECT_EQ(ConvolveCubemap(a, b, false, 1u << 2, 0, -1, false), 0);
    // The chain, then b's odd mips copied back into a.
    ASSERT_EQ(device.faces.size(), 7u + 4u);
    for (int32_t i = 1; i <= 7; ++i)
    {
        const FaceDraw& f = device.faces[size_t(i - 1)];
        const bool odd = (i & 1) != 0;
        EXPECT_EQ(f.target, odd ? b : a) << i;
        EXPECT_EQ(f.mip, i);
        EXPECT_EQ(f.face, 2);
        EXPECT_EQ(f.source, (odd ? a : b)->GetTextureID()) << i;
        EXPECT_EQ(f.level, float(i - 1));
        EXPECT_FLOAT_EQ(f.texel, 1.0f / float(128 >> i)) << i;
    }
    for (int32_t k = 0; k < 4; ++k)
    {
        const FaceDraw& f = device.faces[size_t(7 + k)];
        EXPECT_EQ(f.target, a);
        EXPECT_EQ(f.mip, 2 * k + 1);
        EXPECT_EQ(f.source, b->GetTextureID());
        EXPECT_EQ(f.texel, -100.0f);
    }
    const std::vector<GfxDeviceCall> vertices = device.CallsOf("ImmediateVertex");
    ASSERT_EQ(vertices.size(), 11u * 4u);
    EXPECT_EQ(vertices[0].arguments, "0, 0, 0.999985");
    EXPECT_EQ(vertices[4].arguments, "0, 0, 0.999969");
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}
// Finishing a 128-pixel cube: after the chain b takes a's even mips and mip 0, turns trilinear,
// and a's mips 1 to 7 are resampled from b at the glossy levels; face 5 in the mask reports done
// and leaves a trilinear.
TEST_F(CubemapFiltersTest, FinishResamplesTheGlossyLevels)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(128);
    RenderTexture* b = MakeCube(128);
    device.ClearCalls();
    EXPECT_EQ(ConvolveCubemap(a, b, false, 1u << 5, 0, -1, true), 1);
    ASSERT_EQ(device.faces.size(), 7u + 4u + 7u);
    const int32_t copied[] = {0, 2, 4, 6};
    for (size_t k = 0; k < 4; ++k)
    {
        const FaceDraw& f = device.faces[7 + k];
        EXPECT_EQ(f.target, b);
        EXPECT_EQ(f.mip, copied[k]);
        EXPECT_EQ(f.source, int32_t(a->GetTextureID()));
        EXPECT_EQ(f.level, float(copied[k]));
    }
    // v = (t / 6)^1.9 x 256: 2^e <= v, level (e - 1) + (v - 2^e) / 2^e; below 1 it is -1; the
    // 1-pixel mip reads level 7.
    for (int32_t t = 1; t <= 7; ++t)
    {
        const FaceDraw& f = device.faces[size_t(10 + t)];
        EXPECT_EQ(f.target, a);
        EXPECT_EQ(f.mip, t);
        EXPECT_EQ(f.face, 5);
        EXPECT_EQ(f.source, int32_t(b->GetTextureID()));
        float expected = 7.0f;
        if (t < 7)
        {
            const double v = std::pow(t / 6.0, 1.9) * 256.0;
            int32_t e = 8;
            while (e > 0 && double(1 << e) > v)
                --e;
            expected = float(e - 1) + float((v - double(1 << e)) / double(1 << e));
        }
        EXPECT_NEAR(f.level, expected, 1e-4f) << t;
    }
    EXPECT_EQ(a->GetFilterMode(), 2);
    EXPECT_EQ(b->GetFilterMode(), 2);
}

// Face 5 is the last of a cube's faces: without it no call reports done, finished or not, and the
// source keeps point filtering.
TEST_F(CubemapFiltersTest, MaskWithoutTheLastFaceNeverReportsDone)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(16);
    RenderTexture* b = MakeCube(16);
    for (bool finish : {false, true})
    {
        EXPECT_EQ(ConvolveCubemap(a, b, false, 0x1f, 0, -1, finish), 0) << finish;
        EXPECT_EQ(a->GetFilterMode(), 0) << finish;
    }
    // With it, an unfinished call is done once the 1-pixel mip, odd on a 32-pixel cube, is copied
    // back; a 16-pixel cube's 1-pixel mip is even, so only finishing completes it.
    EXPECT_EQ(ConvolveCubemap(a, b, false, 0x20, 0, -1, false), 0);
    RenderTexture* c = MakeCube(32);
    RenderTexture* d = MakeCube(32);
    EXPECT_EQ(ConvolveCubemap(c, d, false, 0x20, 0, -1, false), 1);
    EXPECT_EQ(c->GetFilterMode(), 2);
}

// A slice of the chain: the mip below the first, when odd and in the work cube, is seeded from
// the source unless told not to; mips past the last are left alone, so the chain is not finished.
TEST_F(CubemapFiltersTest, MipRangeSeedsAndStops)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(64);
    RenderTexture* b = MakeCube(64);
    const struct
    {
        bool skipSeed;
        int32_t firstMip;
        std::vector<std::pair<RenderTexture*, int32_t>> drawn;
    } cases[] = {
        // Seed mip 1 into b, blur 2 and 3; copy odd mip 3 back.
        {false, 2, {{b, 1}, {a, 2}, {b, 3}, {a, 3}}},
        {true, 2, {{a, 2}, {b, 3}, {a, 3}}},
        // Mip 2 lives in a already: no seed.
        {false, 3, {{b, 3}, {a, 3}}},
    };
    for (const auto& c : cases)
    {
        device.faces.clear();
        EXPECT_EQ(ConvolveCubemap(a, b, c.skipSeed, 1u, c.firstMip, 3, true), 0);
        std::vector<std::pair<RenderTexture*, int32_t>> drawn;
        for (const FaceDraw& f : device.faces)
            drawn.emplace_back(f.target, f.mip);
        EXPECT_EQ(drawn, c.drawn) << c.skipSeed << " " << c.firstMip;
    }
}

// Outside a frame the work is wrapped in one; inside, the frame is left to its owner. The device
// matrices come back as they were.
TEST_F(CubemapFiltersTest, ConvolveKeepsTheFrameAndTheMatrices)
{
    AddAllShaders();
    RenderTexture* a = MakeCube(4);
    RenderTexture* b = MakeCube(4);
    Matrix4x4f projection;
    projection.SetOrtho(-3.0f, 5.0f, -2.0f, 7.0f, 0.5f, 9.0f);
    device.SetProjectionMatrix(projection);
    const Matrix4x4f view = device.GetViewMatrix();
    for (bool inside : {false, true})
    {
        if (inside)
            device.BeginFrame();
        device.ClearCalls();
        ConvolveCubemap(a, b, false, 0x3f, 0, -1, true);
        EXPECT_EQ(device.CallsOf("BeginFrame").size(), inside ? 0u : 1u);
        EXPECT_EQ(device.CallsOf("EndFrame").size(), inside ? 0u : 1u);
        EXPECT_EQ(device.IsInsideFrame(), inside);
        for (int32_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ(device.GetProjectionMatrix().GetPtr()[i], projection.GetPtr()[i]) << i;
            EXPECT_EQ(device.GetViewMatrix().GetPtr()[i], view.GetPtr()[i]) << i;
        }
        if (inside)
            device.EndFrame();
    }
}
} // namespace

// A camera culled and rendered headless on the OpenGL ES device with a particle system of 200
// additive billboards in front of it, moved by hand for 60 frames from a fixed seed; the frame read
// back matches the stored one within 3/255 per channel away from quad edges (pixels within 2 of a
// colour change in the stored frame are left out) and differs from the same scene without the
// system. MIREL_WRITE_PARTICLE_GOLDEN=1 stores the frame of a run first.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Device, camera target, read-back and stored frame share this size: 64 x 48 pixels of four bytes
// make 12288 bytes. A change here needs a newly stored frame.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kGLSLType = 5;
constexpr size_t kParticles = 200;
// 60 steps of 1/60 s make one second. The particles start at age 0 with an inverse lifetime of
// 0.1, which is ten seconds, so none may die before the count is checked again.
constexpr int kFrames = 60;

// The vertex colour, added over the target.
std::vector<uint8_t> AdditiveRecord()
{
    // One text holds both stages; the VERTEX and FRAGMENT macros pick the part to compile. The
    // colour goes through without a texture or lighting, so a quad has one flat colour inside.
    const std::string code = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\nvarying lowp vec4 color;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }\n"
                             "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nvarying lowp vec4 color;\n"
                             "void main() { gl_FragColor = color; }\n#endif\n";
    BinaryRecordWriting::Bytes record;
    // The record is a plain sequence of words and texts. The order and number of these calls is
    // the format itself, and a dropped zero would shift whatever follows it.
    record.Header(kGLSLType).Word(0).Text(code).Word(0);
    // Position to its input, colour to its input.
    record.Word(2).Word(0).Word(0).Word(2).Word(1);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

std::string GoldenPath()
{
    // Writing and reading both go through this path. The size in the name is literal text and does
    // not follow kWidth and kHeight.
    return std::string(MIREL_TEST_DATA_DIR) + "/Particles/additive-billboards-64x48.rgba";
}

class ParticleRenderGLESTest : public HeadlessGLESEngineScene
{
protected:
    static void SetUpTestSuite() { StartEngineSuite(kWidth, kHeight); }
    static void TearDownTestSuite() { StopEngineSuite(); }
    void SetUp() override
    {
        HeadlessGLES::SetUp();
        // A skip raised inside the base SetUp returns from that function alone, so it has to be
        // asked for here before a device is started.
        if (IsSkipped())
            return;
        StartDevice(3, kWidth, kHeight);
        // Without a device no camera is made either; the test body looks at the same pointer
        // before it renders.
        if (m_Device == nullptr)
            return;
        StartCamera();
        // A solid clear gives the empty frame one colour, so a single pixel can stand for the
        // background. The colour is dark to leave room for what the particles add.
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f));
    }

    Mirel::Material* AdditiveMaterial()
    {
        // Both the gles and gles3 entries name record 0, so either choice runs the same program.
        // With Blend One One and no depth writes, overlapping quads add up instead of hiding one
        // another.
        const std::string text = "Shader \"Test/ParticleAdd\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                 "Pass { ZWrite Off Cull Off Blend One One "
                                 "Program \"vp\" { SubProgram \"gles\" { GpuProgramIndex 0 } "
                                 "SubProgram \"gles3\" { GpuProgramIndex 0 } } "
                                 "Program \"fp\" { SubProgram \"gles\" { GpuProgramIndex 0 } "
                                 "SubProgram \"gles3\" { GpuProgramIndex 0 } } } } }";
        Shader* shader = MakeShader(text, {AdditiveRecord()});
        if (shader == nullptr)
            return nullptr;
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
        m_Made.push_back(material);
        return material;
    }

    // 200 particles from a fixed seed in front of the camera, moved for 60 frames of 1/60 s.
    void MakeParticles(Mirel::Material& material)
    {
        // The renderer is not in this list, yet it is fetched below without a null check: adding a
        // ParticleSystem brings its renderer along.
        GameObject& object = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
        m_Objects.push_back(&object);
        ParticleSystem& system = *object.QueryComponent<ParticleSystem>();
        auto& renderer = *object.QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
        system.GetMainParameters().moveWithTransform = false;
        ParticleStore& store = system.GetStore();
        // Resize gives the store's arrays their length, so it comes before the loop that indexes
        // them.
        ASSERT_TRUE(store.Resize(kParticles));
        XorshiftRandom random;
        // Ten numbers are drawn per particle. One draw more or less would shift the values of the
        // particles after it and so change the picture.
        random.Seed(12345u);
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float x = random.NextFloat() * 8.0f - 4.0f, y = random.NextFloat() * 6.0f - 3.0f;
            store.position[i] = Vector3f(x, y, 10.0f + random.NextFloat() * 4.0f);
            store.velocity[i] = Vector3f(random.NextFloat() - 0.5f, random.NextFloat() * 0.5f, 0.0f);
            store.animatedVelocity[i] = Vector3f(0, 0, 0);
            store.rotation[2][i] = random.NextFloat() * 6.2831853f;
            store.size[i] = 0.3f + 0.4f * random.NextFloat();
            // Red is at least 40, far above the 8 by which the test calls a pixel brighter. It
            // stays under 100, so two overlapping quads over a background red near 26 do not
            // saturate.
            store.color[i] = ColorRGBA32(uint8_t(40 + 60 * random.NextFloat()), uint8_t(30 * random.NextFloat()),
                                         uint8_t(20 + 40 * random.NextFloat()), 255);
            store.randomSeed[i] = uint32_t(i);
            store.agePercent[i] = 0.0f;
            store.invStartLifetime[i] = 0.1f;
        }
        for (int frame = 0; frame < kFrames; ++frame)
            system.UpdateParticles(0, 1.0f / 60.0f);
        ASSERT_EQ(store.GetParticleCount(), kParticles);
        // The bounds are set by hand around the whole cloud, depths 10 to 14, so that culling
        // keeps the system. They must be in place before the scene memberships are updated.
        renderer.SetWorldBounds(AABB(Vector3f(0, 0, 12), Vector3f(20, 20, 20)));
        Renderer::UpdateAllSceneMemberships(true);
    }

    std::vector<uint8_t> Render()
    {
        CameraManager::CullAndRenderCamera(*m_Camera);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so it spans the
    // making of the shader and both renders.
    VertexFormatScope m_VertexFormats;
};

// Pixels farther than 3/255 in a channel from the stored frame, leaving out those whose 5 x 5
// neighbourhood in the stored frame is not of one colour (quad edges).
int32_t MismatchesAwayFromEdges(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& golden)
{
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const std::array<int32_t, 4> g = PixelAt(golden, kWidth, x, y);
            bool edge = false;
            // The first differing neighbour ends both loops. The edges come from the stored frame
            // alone, so a quad that wrongly appears in the new frame is not masked out.
            for (int32_t dy = -2; dy <= 2 && !edge; ++dy)
                for (int32_t dx = -2; dx <= 2 && !edge; ++dx)
                {
                    // At the border the clamp reads the outermost pixel again: for x = 0 and dx =
                    // -2 it compares column 0.
                    const int32_t nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
                    edge = PixelAt(golden, kWidth, nx, ny) != g;
                }
            if (edge)
                continue;
            const std::array<int32_t, 4> p = PixelAt(frame, kWidth, x, y);
            // Alpha is not compared, and the break counts a pixel once even if several channels
            // are off.
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[size_t(c)] - g[size_t(c)]) > 3)
                {
                    ++wrong;
                    break;
                }
        }
    return wrong;
}
} // namespace

TEST_F(ParticleRenderGLESTest, AdditiveBillboardsMatchTheStoredFrame)
{
    if (m_Device == nullptr)
        return;
    // This has to come before MakeParticles, since nothing takes the system out of the scene
    // again.
    const std::vector<uint8_t> empty = Render();
    Mirel::Material* material = AdditiveMaterial();
    ASSERT_NE(material, nullptr);
    MakeParticles(*material);
    const std::vector<uint8_t> frame = Render();
    // The size is fatal because the pixel loops below index the frame by kWidth and kHeight.
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight * 4));

    // Without the system the background shows everywhere; with it, many pixels are brighter.
    const std::array<int32_t, 4> background = PixelAt(empty, kWidth, kWidth / 2, kHeight / 2);
    int32_t brighter = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            EXPECT_EQ(PixelAt(empty, kWidth, x, y), background);
            brighter += PixelAt(frame, kWidth, x, y)[0] > background[0] + 8 ? 1 : 0;
        }
    // A tenth of the 3072 pixels is 307, so a few stray pixels do not pass for a drawn system.
    EXPECT_GT(brighter, kWidth * kHeight / 10);

    // A variable set to an empty text counts as not set. The stream is a temporary that closes at
    // the end of the statement, so the read below finds the complete file.
    if (const char* write = std::getenv("MIREL_WRITE_PARTICLE_GOLDEN"); write != nullptr && *write != '\0')
        std::ofstream(GoldenPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    std::ifstream in(GoldenPath(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty vector, and the size check then fails with the path.
    const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(golden.size(), frame.size()) << GoldenPath();
    EXPECT_EQ(MismatchesAwayFromEdges(frame, golden), 0);
    // The stored frame is no picture of the empty scene.
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const std::array<int32_t, 4> e = PixelAt(empty, kWidth, x, y), g = PixelAt(golden, kWidth, x, y);
            differing += std::abs(e[0] - g[0]) > 3 || std::abs(e[1] - g[1]) > 3 || std::abs(e[2] - g[2]) > 3 ? 1 : 0;
        }
    // A run that drew nothing could store its own empty frame and match it perfectly; this count
    // is what fails then.
    EXPECT_GT(differing, kWidth * kHeight / 10);
}

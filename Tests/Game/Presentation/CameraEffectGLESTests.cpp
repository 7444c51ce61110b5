#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// The water and the blur on the real OpenGL ES device, headless: their shaders from the game's
// content through the baker, the game's components driven by the engine's camera render (the
// tile's will-render notice, the image-effect step) and the pixels read back.
namespace
{
using camera_effect_gles::Scene;

class CameraEffectGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartScreen(Scene::kWidth, Scene::kHeight);
        camera_effect_gles::StartSuite();
    }
    static void TearDownTestSuite()
    {
        camera_effect_gles::StopSuite();
        ReleaseScreenManager();
        StopSceneSuite();
    }
    void StartSceneManagers() override { m_Scene.StartManagers(); }
    void StopSceneManagers() override { m_Scene.StopManagers(); }
    void SetUp() override
    {
        if (!StartScene(3, Scene::kWidth, Scene::kHeight, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Scene.Stop(*m_Device);
        StopScene();
    }

    VertexFormatScope m_VertexFormats;
    Scene m_Scene;
};

bool IsRed(const std::array<int32_t, 4>& pixel)
{
    return pixel[0] > 160 && pixel[1] < 60 && pixel[2] < 60;
}

// A red cube floats above a water plane seen from above at a slant: below the horizon line the
// water shows the cube's mirror image in red, under the cube itself; beside it the water shows the
// reflection's black clear colour. One reflection camera rendered, into half the camera's pixels.
TEST_F(CameraEffectGLESTest, ARedCubeAboveTheWaterReadsBackRedInItsReflection)
{
    if (m_Device == nullptr)
        return;
    m_Scene.BuildWaterScene();
    const std::vector<uint8_t> pixels = m_Scene.RenderFrame();

    const Vector3f cube = m_Scene.CameraScreenPoint(Vector3f(0.0f, Scene::kCubeHeight, 0.0f));
    const Vector3f mirror = m_Scene.CameraScreenPoint(Vector3f(0.0f, -Scene::kCubeHeight, 0.0f));
    const Vector3f horizon = m_Scene.CameraScreenPoint(Vector3f(0.0f, 0.0f, Scene::kWaterHalfSize));
    ASSERT_LT(mirror.y, horizon.y);
    ASSERT_LT(mirror.y, cube.y - 4.0f);
    const auto at = [&](const Vector3f& p) { return PixelAt(pixels, Scene::kWidth, int32_t(p.x), int32_t(p.y)); };
    EXPECT_TRUE(IsRed(at(cube))) << at(cube)[0] << " " << at(cube)[1] << " " << at(cube)[2];
    EXPECT_TRUE(IsRed(at(mirror))) << at(mirror)[0] << " " << at(mirror)[1] << " " << at(mirror)[2];
    // Beside the mirror image: the water over the reflection's clear colour, no red.
    const Vector3f beside = m_Scene.CameraScreenPoint(Vector3f(-3.0f, 0.0f, -1.0f));
    EXPECT_LT(at(beside)[0], 60);
    EXPECT_GT(at(beside)[2], at(beside)[0]);
    // Above the horizon: the main camera's clear colour.
    EXPECT_TRUE(Near(PixelAt(pixels, Scene::kWidth, Scene::kWidth / 2, Scene::kHeight - 2), ColorBytes(Scene::kSky)));

    const camera_effect_gles::ReflectionState reflection = m_Scene.Reflection();
    EXPECT_EQ(reflection.cameras, 1);
    EXPECT_EQ(reflection.width, Scene::kWidth / 2);
    EXPECT_EQ(reflection.height, Scene::kHeight / 2);
}

// The blur of a sharp red-blue edge at the middle of the frame, three pixels left of it and far
// left of it. With no iterations the frame is only downsampled (and stretched back): the edge stays
// sharp. With iterations it spreads across the three pixels.
TEST_F(CameraEffectGLESTest, BlurWithoutIterationsIsTheDownsampleAlone)
{
    if (m_Device == nullptr)
        return;
    struct Case
    {
        int32_t iterations;
        bool edgeSharp;
    };
    for (const Case c : {Case{0, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.iterations);
        m_Scene.BuildBlurScene(/*freeze*/ false, c.iterations);
        const std::vector<uint8_t> pixels = m_Scene.RenderFrame();
        const int32_t y = Scene::kHeight / 2;
        const std::array<int32_t, 3> red = {255, 0, 0};
        EXPECT_TRUE(Near(PixelAt(pixels, Scene::kWidth, 4, y), red));
        EXPECT_EQ(bool(Near(PixelAt(pixels, Scene::kWidth, Scene::kWidth / 2 - 3, y), red)), c.edgeSharp);
        EXPECT_EQ(m_Scene.ExtraTemporaries(), 0);
        m_Scene.ClearScene();
    }
}

// Freeze mode: the first frame is blurred and kept; the second frame, after the cube moved across
// the edge, shows the kept frame while the camera draws nothing (its mask 0); disabling the blur
// gives the camera its mask back and the next frame shows the moved cube.
TEST_F(CameraEffectGLESTest, FrozenBlurShowsTheKeptFrameWithoutDrawingTheScene)
{
    if (m_Device == nullptr)
        return;
    m_Scene.BuildBlurScene(/*freeze*/ true, 2);
    const int32_t mask = m_Scene.CullingMask();
    const std::vector<uint8_t> first = m_Scene.RenderFrame();
    EXPECT_EQ(m_Scene.CullingMask(), 0);

    m_Scene.MoveCubeRight();
    const std::vector<uint8_t> second = m_Scene.RenderFrame();
    // The kept frame's copy alone: fewer triangles than the cube has.
    EXPECT_LT(m_Scene.LastFrameTriangles(), 12);
    EXPECT_EQ(second, first);

    m_Scene.SetBlurEnabled(false);
    EXPECT_EQ(m_Scene.CullingMask(), mask);
    const std::vector<uint8_t> third = m_Scene.RenderFrame();
    EXPECT_GE(m_Scene.LastFrameTriangles(), 12);
    const int32_t y = Scene::kHeight / 2;
    EXPECT_TRUE(Near(PixelAt(third, Scene::kWidth, Scene::kWidth - 4, y), {255, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(third, Scene::kWidth, 4, y), ColorBytes(Scene::kBlue)));
}

} // namespace

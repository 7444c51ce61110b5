#pragma once

// The fixture of the suites that cull and render cameras headless on the OpenGL ES device, one
// suite per render stage: the engine's scene with a camera drawing into surfaces of its own, as a
// camera's turn in the player renders them, at both device levels; the test programs' records and
// the pixels read back.
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camera_render_gles
{
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
// GLSL that every OpenGL ES level makes.
constexpr int32_t kGLSLType = 5;

// A program of both stages as one sub-program record; with the position bound, meshes feed it their
// vertices (immediate-mode drawing needs no binding).
std::vector<uint8_t> ProgramRecord(const std::string& code, bool bindPosition = false);
} // namespace camera_render_gles

// Each test at both levels (1 and 3), with a camera object drawing into the test's 48 x 32 colour
// and depth surfaces.
class CameraRenderGLESTest : public HeadlessGLESEngineScene, public testing::WithParamInterface<int32_t>
{
protected:
    static void SetUpTestSuite() { StartEngineSuite(camera_render_gles::kWidth, camera_render_gles::kHeight); }
    static void TearDownTestSuite() { StopEngineSuite(); }
    void SetUp() override;
    void TearDown() override;

    // One pass of the given state whose two programs are record index.
    static std::string PassText(const std::string& state, size_t index);
    // The camera's target read back, and its centre pixel.
    std::vector<uint8_t> ReadTarget();
    std::array<int32_t, 3> CenterPixel();

    // The camera drawing into colour and depth surfaces of the size for the rest of the test; at
    // its end the camera's own are its targets again and these are gone.
    void DrawIntoSurfaces(int32_t width, int32_t height);

    // The meshes' vertex formats, which the device tests' main does not start.
    VertexFormatScope m_VertexFormats;

private:
    RenderSurfaceBase* m_SizedColor = nullptr;
    RenderSurfaceBase* m_SizedDepth = nullptr;
};

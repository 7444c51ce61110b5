/*
 * Takes a test from a headless context to a camera whose pixels can be compared. SetUp starts the
 * device and then the camera, and stops early on a skip or without a device, so TearDown may find
 * the device and both sized surfaces null. A test may swap the camera's targets through
 * DrawIntoSurfaces, and TearDown then swaps them back.
 */
#include "Tests/Runtime/Camera/CameraRenderGLESScene.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"

using namespace camera_render_gles;

std::vector<uint8_t> camera_render_gles::ProgramRecord(const std::string& code, bool bindPosition)
{
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(0).Text(code).Word(0);
    if (bindPosition)
        record.Word(1).Word(0).Word(0);
    else
        record.Word(0);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

void CameraRenderGLESTest::SetUp()
{
    HeadlessGLES::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be asked about
    // again here.
    if (IsSkipped())
        return;
    StartDevice(GetParam(), kWidth, kHeight);
    if (m_Device == nullptr)
        return;
    StartCamera();
}

void CameraRenderGLESTest::TearDown()
{
    // googletest runs TearDown after a skipped SetUp too, hence the null checks.
    if (m_Device != nullptr && m_SizedColor != nullptr)
    {
        // The sized surfaces leave the camera, and then the device's active target, before they
        // are destroyed.
        RenderSurfaceBase* const own[1] = {m_Color};
        EXPECT_TRUE(m_Camera->SetTargetBuffers(0, 1, own, m_Depth, nullptr));
        m_Device->SetBackBufferActive();
        m_Device->DestroyRenderSurface(m_SizedColor);
        m_Device->DestroyRenderSurface(m_SizedDepth);
        m_SizedColor = nullptr;
        m_SizedDepth = nullptr;
    }
    HeadlessGLESEngineScene::TearDown();
}

void CameraRenderGLESTest::DrawIntoSurfaces(int32_t width, int32_t height)
{
    m_SizedColor = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                      kRenderTextureARGB32, 0);
    m_SizedDepth = m_Device->CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, 2, 0);
    RenderSurfaceBase* const colors[1] = {m_SizedColor};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, m_SizedDepth, nullptr));
}

std::string CameraRenderGLESTest::PassText(const std::string& state, size_t index)
{
    const std::string i = std::to_string(index);
    return "Pass { " + state + " Program \"vp\" { SubProgram \"gles3\" { GpuProgramIndex " + i +
           " } } Program \"fp\" { SubProgram \"gles3\" { GpuProgramIndex " + i + " } } } ";
}

std::vector<uint8_t> CameraRenderGLESTest::ReadTarget()
{
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
    return pixels;
}

std::array<int32_t, 3> CameraRenderGLESTest::CenterPixel()
{
    // With 48 x 32 pixels the centre is (24, 16); alpha is dropped.
    const std::array<int32_t, 4> p = PixelAt(ReadTarget(), kWidth, kWidth / 2, kHeight / 2);
    return {p[0], p[1], p[2]};
}

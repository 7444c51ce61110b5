/*
 * Runs real blits on a GLES device and checks the pixels that come back, once for each level the
 * suite is instantiated with. Both tests load their built-in shaders first, fill sources with
 * known colours, run the filter, then bind the result and read it back through the fixture.
 * Reading depends on the current binding, so a result has to be bound before its pixels are
 * fetched, and both tests unbind at the end.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Camera/CameraRenderGLESScene.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

// The image filters' blits headless on the OpenGL ES device with the engine's built-in shaders:
// the plain copy and the cube filters' blend and blur, read back texel by texel.

namespace
{
using namespace camera_render_gles;

// Adds nothing to the base fixture; having its own suite name lets these tests be instantiated
// with their own list of levels.
class ImageFiltersGLESTest : public CameraRenderGLESTest
{
};

// A plain blit of a 64 x 64 texture of known pixels into a render texture of the same size reads
// back the same pixels (within 1), through the built-in copy shader.
TEST_P(ImageFiltersGLESTest, PlainBlitCopiesEveryPixel)
{
    constexpr int32_t kSize = 64;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(66, "Hidden/BlitCopy"), nullptr);
    auto* source = &Produce<Texture2D>();
    ASSERT_TRUE(source->Resize(kSize, kSize, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const auto expected = [](int32_t x, int32_t y) {
        // With x and y up to 63 the values stay within 0 to 255, so the byte cast below loses
        // nothing. Red and green step by 4 per texel, more than the tolerance of 1, so a shifted
        // or flipped image fails. Texel (10, 20) is 40, 80, 60, 245.
        return std::array<int32_t, 4>{x * 4, y * 4, (x + y) * 2, 255 - x};
    };
    {
        ImageBuffer texels;
        ASSERT_TRUE(source->GetWritableImage(texels, 0, 0));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const std::array<int32_t, 4> c = expected(x, y);
                for (int32_t ch = 0; ch < 4; ++ch)
                    texels.GetRowPtr(y)[x * 4 + ch] = uint8_t(c[size_t(ch)]);
            }
    }
    source->SetFilterMode(0);
    source->UploadTexture(false);
    auto* target = &Produce<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(0);
    ASSERT_TRUE(target->Create());

    {
        LogCapture capture;
        Graphics::Blit(source, target);
        EXPECT_EQ(capture.Text(), "");
    }
    ASSERT_TRUE(RenderTexture::BindAsRenderTarget(target, 0, -1, 0));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kSize, kSize));
    int32_t wrong = 0;
    std::string first;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // Rows are tightly packed at four bytes a texel: x = 1, y = 2 starts at byte (2 * 64 +
            // 1) * 4 = 516.
            const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            const std::array<int32_t, 4> c = expected(x, y);
            bool off = false;
            for (int32_t ch = 0; ch < 4; ++ch)
                off = off || std::abs(int32_t(p[ch]) - c[size_t(ch)]) > 1;
            // The increment runs only for a texel that is off, so wrong counts the bad texels
            // while the text keeps just the first.
            if (off && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                        std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
        }
    EXPECT_EQ(wrong, 0) << "first " << first;
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
}

// The built-in cube filter shaders on the device: a blend at 0.25 of two flat cubes reads back three
// quarters of the first and one of the second on every face, and the blurred mip chain of a flat
// cube keeps its colour on every face of every mip.
TEST_P(ImageFiltersGLESTest, CubeFilterShadersBlendAndBlurFlatCubes)
{
    if (GetParam() == 1)
        GTEST_SKIP() << "no mip-mapped render textures at this level";
    constexpr int32_t kSize = 8;
    BuiltinShaderScope builtins;
    ASSERT_NE(builtins.Load(10771, "Hidden/CubeBlend"), nullptr);
    ASSERT_NE(builtins.Load(10772, "Hidden/CubeCopy"), nullptr);
    ASSERT_NE(builtins.Load(10773, "Hidden/CubeBlur"), nullptr);
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns void and this lambda
    // returns a pointer; a failed Create is recorded and the cube still comes back.
    const auto makeCube = [&](bool mipMapped) {
        auto* cube = &Produce<RenderTexture>();
        cube->SetWidth(kSize);
        cube->SetHeight(kSize);
        cube->SetDimension(kTexDimCube);
        cube->SetDepthFormat(0);
        cube->SetUseMipMap(mipMapped);
        cube->SetGenerateMips(false);
        EXPECT_TRUE(cube->Create());
        return cube;
    };
    const auto fill = [&](RenderTexture* cube, const ColorRGBAf& color) {
        for (int32_t mip = 0; (kSize >> mip) > 0; ++mip)
            for (int32_t face = 0; face < 6; ++face)
            {
                RenderTexture::BindAsRenderTarget(cube, mip, face, 0);
                m_Device->Clear(kGfxClearColor, color, 1.0f, 0);
            }
    };
    // The centre texel of a face's mip.
    const auto read = [&](RenderTexture* cube, int32_t mip, int32_t face) {
        // Leaves the face bound, which is why the test unbinds once its last read is done.
        RenderTexture::BindAsRenderTarget(cube, mip, face, 0);
        const int32_t size = kSize >> mip;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, size, size));
        // On the 8-wide mip this is texel (4, 4), byte 144; on the 1-wide mip the halves are 0, so
        // it is the only texel.
        const uint8_t* p = &pixels[(size_t(size / 2) * size + size_t(size / 2)) * 4];
        return std::array<int32_t, 3>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
        for (size_t ch = 0; ch < 3; ++ch)
            if (std::abs(a[ch] - b[ch]) > 2)
                return false;
        return true;
    };

    RenderTexture* a = makeCube(false);
    RenderTexture* b = makeCube(false);
    RenderTexture* blended = makeCube(false);
    fill(a, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    fill(b, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_TRUE(BlendCubemaps(a, b, blended, 0.25f));
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::array<int32_t, 3> c = read(blended, 0, face);
        // Red is 0.75 * 255 = 191.25 and blue 0.25 * 255 = 63.75. Swapped weights would give about
        // 64 and 191, far outside the tolerance of 2.
        EXPECT_TRUE(near(c, {191, 0, 64})) << "face " << face << ": " << c[0] << " " << c[1] << " " << c[2];
    }

    RenderTexture* chain = makeCube(true);
    RenderTexture* work = makeCube(true);
    ASSERT_TRUE(chain->HasMipMaps());
    fill(chain, ColorRGBAf(0.2f, 0.6f, 0.4f, 1.0f));
    EXPECT_EQ(ConvolveCubemap(chain, work, false, 63, 1, -1, true), 1);
    // The shift gives sizes 8, 4, 2, 1 and then 0, so four mips are checked.
    for (int32_t mip = 0; (kSize >> mip) > 0; ++mip)
        for (int32_t face = 0; face < 6; ++face)
        {
            const std::array<int32_t, 3> c = read(chain, mip, face);
            // The fill colour times 255. Averaging equal colours changes nothing, so a drift here
            // would mean blur weights that do not sum to one or a face left unwritten with other
            // contents.
            EXPECT_TRUE(near(c, {51, 153, 102}))
                << "mip " << mip << " face " << face << ": " << c[0] << " " << c[1] << " " << c[2];
        }
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    CleanupCubemapFilters();
}

// At level 1 the cube test skips itself, so its body runs only at level 3.
INSTANTIATE_TEST_SUITE_P(Levels, ImageFiltersGLESTest, testing::Values(1, 3));
} // namespace

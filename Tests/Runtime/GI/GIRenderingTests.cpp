#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/EnvironmentCapture.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The CPU side of what the realtime GI renders: the dilation and downsample of read-back images,
// the albedo's refusal without a device, and the environment of the trilight and flat ambient
// modes. The GPU side is in the OpenGL ES suite beside this one.

namespace
{
// The engine's classes, for the render settings.
class GIRenderingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new GIRenderingEnvironment);

using Texel = std::array<uint8_t, 4>;

std::vector<uint8_t> Flatten(const std::vector<Texel>& texels)
{
    std::vector<uint8_t> bytes;
    for (const Texel& t : texels)
        bytes.insert(bytes.end(), t.begin(), t.end());
    return bytes;
}

Texel TexelAt(const std::vector<uint8_t>& bytes, size_t i)
{
    return {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
}

// The average the dilation writes for an uncovered texel, computed here from its covered neighbours.
Texel ExpectedAverage(const std::vector<Texel>& neighbours)
{
    float sum[3] = {0, 0, 0}, weights = 0;
    for (const Texel& n : neighbours)
    {
        const float w = float(n[3]) / 255.0f;
        for (int c = 0; c < 3; ++c)
            sum[c] += float(n[c]) / 255.0f * w;
        weights += w;
    }
    return {uint8_t(sum[0] / weights * 255.0f), uint8_t(sum[1] / weights * 255.0f), uint8_t(sum[2] / weights * 255.0f),
            uint8_t(weights / float(neighbours.size()) * 255.0f)};
}

std::string Text(const Texel& t)
{
    return std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " " + std::to_string(t[3]);
}
} // namespace

TEST(GIDilation, UncoveredTexelsTakeTheWeightedAverageOfTheirCoveredNeighboursOnly)
{
    const Texel none = {0, 0, 0, 0};
    const Texel a = {200, 100, 40, 255};
    const Texel b = {0, 60, 250, 51};
    const Texel c = {90, 90, 90, 255};
    // One row of seven: a, gap, b | gap, gap, gap | c. The isolated middle texel has no covered
    // neighbour; the gap between a and b averages both by their alpha.
    const std::vector<Texel> row = {a, none, b, none, none, none, c};
    const std::vector<uint8_t> image = Flatten(row);
    std::vector<uint8_t> out(image.size(), 0xEE);
    DilateAndDownsample(image.data(), 7, 1, 0, 1, out.data(), nullptr);
    const Texel expected[7] = {a, ExpectedAverage({a, b}), b, ExpectedAverage({b}), none, ExpectedAverage({c}), c};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Text(TexelAt(out, i)), Text(expected[i])) << "texel " << i;

    // With a chart id map, the gap between two charts takes its own chart's texels alone; a map of
    // another size (the stored cluster image of a system rendered at twice its size) is not read.
    const int32_t ids[7] = {1, 1, 2, 2, 2, 3, 3};
    const GIChartIdMap map{ids, 7, 1};
    DilateAndDownsample(image.data(), 7, 1, 0, 1, out.data(), &map);
    EXPECT_EQ(Text(TexelAt(out, 1)), Text(a));
    const int32_t small[2] = {1, 2};
    const GIChartIdMap other{small, 2, 1};
    DilateAndDownsample(image.data(), 7, 1, 0, 1, out.data(), &other);
    EXPECT_EQ(Text(TexelAt(out, 1)), Text(ExpectedAverage({a, b})));
}

TEST(GIDilation, DownsampleStepsAverageTwoByTwoBlocks)
{
    // 4 x 2 texels, all covered, into 2 x 1: each channel the sum of four shifted right by 2.
    const std::vector<Texel> texels = {{0, 4, 8, 255},  {1, 5, 9, 255},  {100, 0, 3, 255}, {101, 0, 3, 255},
                                       {2, 6, 10, 255}, {3, 7, 11, 251}, {102, 0, 3, 255}, {103, 0, 3, 255}};
    const std::vector<uint8_t> image = Flatten(texels);
    std::vector<uint8_t> out(2 * 4, 0xEE);
    DilateAndDownsample(image.data(), 4, 2, 1, 1, out.data(), nullptr);
    EXPECT_EQ(Text(TexelAt(out, 0)), "1 5 9 254");
    EXPECT_EQ(Text(TexelAt(out, 1)), "101 0 3 255");

    // An image one texel wide has no texels left after a step: nothing is written.
    std::vector<uint8_t> none(8, 0xEE);
    DilateAndDownsample(image.data(), 1, 2, 1, 1, none.data(), nullptr);
    EXPECT_EQ(none, std::vector<uint8_t>(8, 0xEE));
}

TEST(GIAlbedoRender, WithoutAGraphicsDeviceItIsRefused)
{
    const char* message = "Error: Global Illumination requires a graphics device to render albedo.";
    GIRenderRequestEntry entry;
    std::vector<uint8_t> destination(16, 7);
    GfxDevice* previous = GetGfxDevicePtr();
    {
        SetGfxDevice(nullptr);
        LogCapture capture;
        EXPECT_FALSE(RenderGIAlbedo(2, 2, &entry, 1, destination.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
        EXPECT_TRUE(Contains(capture.Text(), message)) << capture.Text();
    }
    {
        RecordingGfxDevice nullKind(kGfxRendererNull);
        SetGfxDevice(&nullKind);
        LogCapture capture;
        EXPECT_FALSE(RenderGIAlbedo(2, 2, &entry, 1, destination.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
        EXPECT_TRUE(Contains(capture.Text(), message)) << capture.Text();
        SetGfxDevice(previous);
    }
    EXPECT_EQ(destination, std::vector<uint8_t>(16, 7));
}

class GIEnvironmentTest : public testing::Test
{
protected:
    GIEnvironmentTest()
    {
        m_Settings = static_cast<RenderSettings*>(
            ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->ResetToDefaults();
        SetGlobalManager(kManagerRenderSettings, m_Settings);
    }
    ~GIEnvironmentTest() override
    {
        SetGlobalManager(kManagerRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
    }
    // The face's first texel after a capture of 2 x 2 faces.
    std::array<float, 4> Capture(int32_t face)
    {
        m_Buffer.assign(6 * 4 * 4, -1.0f);
        EXPECT_TRUE(RenderGIEnvironment(2, m_Buffer.data()));
        const float* t = &m_Buffer[size_t(face) * 16];
        return {t[0], t[1], t[2], t[3]};
    }

    RenderSettings* m_Settings = nullptr;
    std::vector<float> m_Buffer;
};

TEST_F(GIEnvironmentTest, TrilightAndFlatModesWriteTheirColoursWithoutRendering)
{
    struct Case
    {
        int32_t mode;
        ColorRGBAf sky, equator, ground;
        float intensity;
        int32_t face;
        std::array<float, 4> expected;
    };
    const ColorRGBAf red{1, 0, 0, 1}, grey{0.6f, 0.6f, 0.6f, 0.5f}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    const Case cases[] = {
        // The sky for +Y, the ground for -Y, the equator for the sides; through 8 bits, alpha 1.
        {1, red, green, blue, 1.0f, 2, {1, 0, 0, 1}},
        {1, red, green, blue, 1.0f, 3, {0, 0, 1, 1}},
        {1, red, green, blue, 1.0f, 0, {0, 1, 0, 1}},
        {1, red, green, blue, 1.0f, 5, {0, 1, 0, 1}},
        // 0.6 x 2 clamps to 255 before the conversion: 1, not the conversion of 1.2.
        {1, grey, grey, grey, 2.0f, 2, {1, 1, 1, 1}},
        // Flat: the sky colour times the intensity converted, its alpha times the intensity.
        {3, grey, blue, blue, 2.0f, 4, {1.4934777f, 1.4934777f, 1.4934777f, 1.0f}},
        {3, {0.2f, 0.4f, 0.6f, 1.0f}, blue, blue, 1.0f, 1, {0.0331048f, 0.1328683f, 0.3185468f, 1.0f}},
        // A skybox mode without a skybox material is flat too.
        {0, {0.2f, 0.4f, 0.6f, 0.25f}, blue, blue, 1.0f, 2, {0.0331048f, 0.1328683f, 0.3185468f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        m_Settings->SetAmbientMode(c.mode);
        m_Settings->SetAmbientColors(c.sky, c.equator, c.ground);
        m_Settings->SetAmbientIntensity(c.intensity);
        m_Settings->SetSkyboxMaterialID(0);
        const std::array<float, 4> got = Capture(c.face);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[size_t(i)], c.expected[size_t(i)], 1e-4f)
                << "mode " << c.mode << " face " << c.face << " channel " << i;
    }
    EXPECT_FALSE(RenderGIEnvironment(2, nullptr));
}

// The player itself on the build's data, run as a process of its own and started on a named scene
// ("-firstScene"): the frame it captures ("-captureFrame", "-captureFile") is read back from its
// PNG file and checked. GoldenLit is held to the golden lit frame's own evaluation at both OpenGL
// ES levels and on Metal, with the API chosen by the build settings' graphics list (a copy of the
// data whose global managers list only OpenGL ES 2 gives level 1; one listing only Metal, with
// the Metal bundle beside the player, gives Metal). Each test level shows its ground where its
// camera sees the banks, the water scene shows its boxes mirrored, a level at the highest quality
// level (multisampled) is drawn as at the data's own, every capture is opaque, and a first scene
// the data cannot give fails the start.
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Tests/Runtime/Camera/GoldenLitFrame.h"
#include "Tests/TestSupport/DecodedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The exit status of a shell command, -1 when it did not exit.
int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A frame read back from its PNG file: RGBA, the bottom row first; empty when the file is missing
// or does not decode.
using Frame = test::DecodedFrame;

Frame ReadFrame(const fs::path& path)
{
    const std::string bytes = FileText(path);
    return test::DecodePngFrame(bytes.data(), bytes.size());
}

// A bundle of the player's own: a copy of the player beside a copy of the built data's loose files
// (no archive, so that files rebuilt into the folder are the ones read), in a temporary folder
// that goes with it.
class PlayerBundle
{
public:
    PlayerBundle()
    {
        std::string folder = (fs::temp_directory_path() / "PlayerFrameXXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            return;
        m_Root = folder;
        fs::create_directories(m_Root / "Data");
        // The player is only read: a link saves copying it (the program finds its data beside the
        // path it was started by, not beside the linked file). Another file system takes a copy.
        std::error_code noLink;
        fs::create_hard_link(MIREL_PLAYER, m_Root / "MirelPlayer", noLink);
        if (noLink)
            fs::copy(MIREL_PLAYER, m_Root / "MirelPlayer");
        fs::copy(MIREL_BUILD_DIR "/Data", m_Root / "Data", fs::copy_options::recursive);
        fs::remove(m_Root / "Data" / "data.mirel3d");
    }
    ~PlayerBundle()
    {
        std::error_code ignored;
        if (!m_Root.empty())
            fs::remove_all(m_Root, ignored);
    }
    PlayerBundle(const PlayerBundle&) = delete;
    PlayerBundle& operator=(const PlayerBundle&) = delete;

    bool Made() const { return !m_Root.empty(); }
    const fs::path& Root() const { return m_Root; }

    // The content file rebuilt from its source with one text replaced (it must be there), beside
    // the sources it names (extra inputs the builder resolves names in); the built file named
    // `output` replaces the bundle's.
    bool Rebuild(const std::string& source, const std::string& from, const std::string& to,
                 const std::vector<std::string>& alsoNamed, const std::string& output)
    {
        std::string text = FileText(fs::path(MIREL_CONTENT_DIR) / source);
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        const fs::path work = m_Root / "Rebuilt";
        fs::create_directories(work / "Out");
        WriteFile(work / source, text);
        std::string command = Quoted(MIREL_CONTENT_BUILDER) + " --output " + Quoted(work / "Out") + " " +
                              Quoted(work / source);
        for (const std::string& other : alsoNamed)
            command += " " + Quoted(fs::path(MIREL_CONTENT_DIR) / other);
        if (Run(command + " > " + Quoted(work / "builder.txt") + " 2>&1") != 0)
            return false;
        fs::copy_file(work / "Out" / output, m_Root / "Data" / output, fs::copy_options::overwrite_existing);
        return true;
    }

    // The global managers rebuilt with the build settings' graphics list holding only Metal (16),
    // and the Metal bundle over Mesa's CPU driver in the bundle's "Frameworks" folder, where the
    // player looks for it.
    bool UseMetal()
    {
        if (!Rebuild("globalgamemanagers.json", kGraphicsAPIs, "\"m_GraphicsAPIs\": [\n                    16\n",
                     {"mirel default resources.json"}, "globalgamemanagers"))
            return false;
        fs::create_directories(m_Root / "Frameworks");
        fs::copy_file(MIREL_METAL_VULKAN_BUNDLE, m_Root / "Frameworks" / "MirelMetalVulkan.so");
        return true;
    }

    // The scene built from its source (a path of its own) as the bundle's first scene.
    bool UseFirstScene(const fs::path& source)
    {
        const fs::path work = m_Root / "Scene";
        fs::create_directories(work);
        if (Run(Quoted(MIREL_CONTENT_BUILDER) + " --output " + Quoted(work) + " " + Quoted(source) + " > " +
                Quoted(work / "builder.txt") + " 2>&1") != 0)
            return false;
        fs::copy_file(work / "level0", m_Root / "Data" / "level0", fs::copy_options::overwrite_existing);
        return true;
    }

    // The build settings' graphics list as the game's content holds it.
    static constexpr const char* kGraphicsAPIs =
        "\"m_GraphicsAPIs\": [\n                    16,\n                    11,\n                    8\n";

    // The player run headless on a screen of that size (320 x 200 unless given) with these
    // options; its exit status, and what it printed in `log`.
    int RunPlayer(const std::string& options, std::string& log, const std::string& screen = "320 200")
    {
        WriteFile(m_Root / "screen.txt", "screen " + screen + " 1\n");
        const std::string command = "XDG_DATA_HOME=" + Quoted(m_Root / "UserData") +
                                    " VK_DRIVER_FILES=" + Quoted(MIREL_LAVAPIPE_ICD) + " timeout -k 5 60 " +
                                    Quoted(m_Root / "MirelPlayer") + " -batchmode -hostScript " +
                                    Quoted(m_Root / "screen.txt") + " " + options + " > " +
                                    Quoted(m_Root / "player.txt") + " 2>&1";
        const int status = Run(command);
        log = FileText(m_Root / "player.txt");
        return status;
    }

private:
    fs::path m_Root;
};

// The golden lit frame's view as the GoldenLit scene holds it: the camera's projection over the
// whole 320 x 200 screen, the light's direction and colour (in gamma space the colour times the
// intensity of 1) and the constant term of the flat ambient's probe (the render settings convert
// the colour to linear).
golden_lit::View GoldenLitView(const std::array<float, 3>& lightColor)
{
    golden_lit::View view;
    view.origin = golden_lit::kCameraPosition;
    view.rotation = EulerToQuaternion(golden_lit::kCameraEuler);
    const float focal = 1.0f / std::tan(golden_lit::kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    view.projectionX = focal * float(golden_lit::kHeight) / float(golden_lit::kWidth);
    view.projectionY = focal;
    view.toLight = RotateVectorByQuat(EulerToQuaternion(golden_lit::kLightEuler), Vector3f(0, 0, -1));
    view.lightColor = lightColor;
    SphericalHarmonicsL2 probe;
    probe.AddAmbientLight(ColorRGBAf(GammaToLinear(golden_lit::kAmbientColor[0]),
                                     GammaToLinear(golden_lit::kAmbientColor[1]),
                                     GammaToLinear(golden_lit::kAmbientColor[2]), 1.0f));
    view.ambient = {probe.sh[0] - probe.sh[6], probe.sh[9] - probe.sh[15], probe.sh[18] - probe.sh[24]};
    return view;
}

// The parameter: the OpenGL ES level, or Metal.
constexpr int32_t kMetal = 16;

class PlayerGoldenLit : public testing::TestWithParam<int32_t>
{
};

// GoldenLit captured at frame 10 headless matches the evaluation within 3/255 on every pixel not
// within 2 of a silhouette, with the scene's warm white light and with the light made red (the
// scene rebuilt with that colour); the red light changes no green or blue of the faces it does not
// reach.
TEST_P(PlayerGoldenLit, CapturedFrameMatchesTheEvaluation)
{
    const int32_t level = GetParam();
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    if (level == 1)
    {
        ASSERT_TRUE(bundle.Rebuild("globalgamemanagers.json", PlayerBundle::kGraphicsAPIs,
                                   "\"m_GraphicsAPIs\": [\n                    8\n", {"mirel default resources.json"},
                                   "globalgamemanagers"))
            << FileText(bundle.Root() / "Rebuilt" / "builder.txt");
    }
    if (level == kMetal)
    {
        ASSERT_TRUE(bundle.UseMetal()) << FileText(bundle.Root() / "Rebuilt" / "builder.txt");
    }

    struct Light
    {
        const char* what;
        std::array<float, 3> color;
    };
    const Light lights[] = {{"warm white", golden_lit::kWhiteLight}, {"red", golden_lit::kRedLight}};
    std::vector<uint8_t> previous;
    for (const Light& light : lights)
    {
        SCOPED_TRACE(light.what);
        if (light.color == golden_lit::kRedLight)
        {
            ASSERT_TRUE(bundle.Rebuild("level7.json", "\"m_Color\": {\"r\": 1, \"g\": 0.95, \"b\": 0.85, \"a\": 1}",
                                       "\"m_Color\": {\"r\": 1, \"g\": 0, \"b\": 0, \"a\": 1}",
                                       {"sharedassets7.assets.json"}, "level7"))
                << FileText(bundle.Root() / "Rebuilt" / "builder.txt");
        }
        const fs::path png = bundle.Root() / "frame.png";
        fs::remove(png);
        std::string log;
        const int status =
            bundle.RunPlayer("-firstScene GoldenLit -frameLimit 12 -captureFrame 10 -captureFile " + Quoted(png), log);
        if (log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(status, 0) << log;
        ASSERT_NE(log.find(level == 1 ? "Creating OpenGL ES 2."
                           : level == 3 ? "Creating OpenGL ES 3."
                                        : "Initializing Metal device caps: llvmpipe"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("GameStartup: loading the scene GoldenLit"), std::string::npos) << log;

        const Frame frame = ReadFrame(png);
        ASSERT_EQ(frame.width, golden_lit::kWidth);
        ASSERT_EQ(frame.height, golden_lit::kHeight);
        const golden_lit::View view = GoldenLitView(light.color);
        const golden_lit::Comparison result = golden_lit::Compare(view, frame.rgba);
        EXPECT_EQ(result.wrong, 0) << "of " << result.compared << "; first " << result.firstWrong;
        EXPECT_GT(result.compared, golden_lit::kWidth * golden_lit::kHeight / 2);
        EXPECT_GT(result.lit, golden_lit::kWidth * golden_lit::kHeight / 4) << "the light reaches much of the frame";
        if (!previous.empty())
        {
            EXPECT_EQ(golden_lit::UnlitGreenBlueChanges(view, frame.rgba, previous), 0)
                << "unlit pixels do not change with the light's colour";
        }
        previous = frame.rgba;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayerGoldenLit, testing::Values(1, 3, kMetal));

// A run whose build settings list only Metal, with the Metal bundle beside the player, draws on the
// Metal device over Mesa's CPU driver: each frame takes a drawable, and the frame it captures holds
// the first scene's camera clear colour (1, 0.4, 0.2) on every pixel, opaque.
TEST(PlayerMetal, ClearsToTheCameraColourAndReadsItBack)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    ASSERT_TRUE(bundle.UseMetal()) << FileText(bundle.Root() / "Rebuilt" / "builder.txt");
    ASSERT_TRUE(bundle.UseFirstScene(MIREL_CAPTURE_SCENE)) << FileText(bundle.Root() / "Scene" / "builder.txt");
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status = bundle.RunPlayer("-frameLimit 5 -captureFrame 3 -captureFile " + Quoted(png), log);
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Initializing Metal device caps: llvmpipe"), std::string::npos) << log;
    EXPECT_NE(log.find("Init: screen size 320x200"), std::string::npos) << log;
    EXPECT_EQ(log.find("OPENGL LOG: Creating"), std::string::npos) << log;
    EXPECT_NE(log.find("Mirel player: 5 frames run"), std::string::npos) << log;

    const Frame frame = ReadFrame(png);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    const uint8_t expected[4] = {255, 102, 51, 255};
    size_t wrong = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i)
        wrong += std::abs(int(frame.rgba[i]) - int(expected[i % 4])) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "first pixel " << int(frame.rgba[0]) << "," << int(frame.rgba[1]) << ","
                         << int(frame.rgba[2]) << "," << int(frame.rgba[3]);
}

// The pixel at column x of row y counted from the top.
const uint8_t* PixelFromTop(const Frame& frame, int32_t x, int32_t y)
{
    return &frame.rgba[(size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 4];
}

// The test levels' ground material lit: green above red and blue, which none of the cameras'
// clear colours has.
bool IsGroundColour(const uint8_t* pixel)
{
    return pixel[1] > pixel[0] && pixel[1] > pixel[2];
}

// The scene started in a bundle of its own and captured at captureFrame of frameLimit frames, on the
// player's 320 x 200 screen; skips the test where EGL surfaceless is unavailable.
void CaptureScene(const std::string& scene, int frameLimit, int captureFrame, Frame& frame)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status = bundle.RunPlayer("-firstScene " + scene + " -frameLimit " + std::to_string(frameLimit) +
                                            " -captureFrame " + std::to_string(captureFrame) + " -captureFile " +
                                            Quoted(png),
                                        log);
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("GameStartup: loading the scene " + scene), std::string::npos) << log;

    frame = ReadFrame(png);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
}

class PlayerLevelFrame : public testing::TestWithParam<const char*>
{
};

// Each test level captured headless while building: its camera looks at the banks from above
// their top face, so the upper third of the frame shows no ground, and a band below the middle
// shows it on the left and right (beside any gap between the banks).
TEST_P(PlayerLevelFrame, ShowsTheGroundBelowTheSky)
{
    Frame frame;
    CaptureScene(GetParam(), 32, 30, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    int32_t groundAbove = 0;
    for (int32_t y = 0; y < frame.height / 3; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            groundAbove += IsGroundColour(PixelFromTop(frame, x, y)) ? 1 : 0;
    EXPECT_EQ(groundAbove, 0) << "ground pixels in the upper third";

    struct Band
    {
        const char* side;
        int32_t left, right;
    };
    // The framed building camera puts the right bank's edge at about x = 212 over a gap.
    const Band bands[] = {{"left", 20, 100}, {"right", 215, 265}};
    for (const Band& band : bands)
    {
        int32_t ground = 0, pixels = 0;
        for (int32_t y = 130; y < 170; ++y)
            for (int32_t x = band.left; x < band.right; ++x, ++pixels)
                ground += IsGroundColour(PixelFromTop(frame, x, y)) ? 1 : 0;
        EXPECT_EQ(ground, pixels) << "the ground on the " << band.side;
    }
}

INSTANTIATE_TEST_SUITE_P(TestLevels, PlayerLevelFrame,
                         testing::Values("TestFlat", "TestGap", "TestGapTight", "TestGround", "TestGapTruss"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class PlayerWorldLevelFrame : public testing::TestWithParam<const char*>
{
};

// Each level of the game's worlds captured headless on its first frame once its scene is shown
// (the start scene boots for two): the frame is not one colour, and holds both the sky the camera
// clears to and the ground its builder made.
TEST_P(PlayerWorldLevelFrame, IsDrawnOnItsFirstFrame)
{
    Frame frame;
    CaptureScene(GetParam(), 4, 3, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    int32_t likeTheFirst = 0, ground = 0, sky = 0;
    const uint8_t* first = PixelFromTop(frame, 0, 0);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
        {
            const uint8_t* pixel = PixelFromTop(frame, x, y);
            likeTheFirst += std::equal(pixel, pixel + 3, first) ? 1 : 0;
            ground += IsGroundColour(pixel) ? 1 : 0;
            // The clear colour: blue above green above red.
            sky += pixel[2] > pixel[1] && pixel[1] > pixel[0] ? 1 : 0;
        }
    EXPECT_LT(likeTheFirst, frame.width * frame.height) << "one colour";
    EXPECT_GT(ground, frame.width * frame.height / 50) << "the ground";
    EXPECT_GT(sky, frame.width * frame.height / 4) << "the sky";
}

INSTANTIATE_TEST_SUITE_P(Worlds, PlayerWorldLevelFrame,
                         testing::Values("W1L1", "W1L2", "W1L3", "W1L4", "W1L5", "W1L6", "W2L1", "W2L2", "W2L3", "W2L4",
                                         "W2L5", "W2L6"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// TestFlat's camera clears to the default background colour, whose alpha is almost 0: the capture
// is written opaque all the same, as the screen shows the frame.
// WaterScene captured at frame 10: GoldenLit's camera over the game's water with the two boxes
// above it. Below each box, at its mirror image, the water shows the box: reddish under the red
// box, darker than the open water and blue under the blue one; the open water between them shows
// the reflected sky, and the sky stays above the water's far edge.
TEST(PlayerWaterScene, ShowsTheBoxesMirroredInTheWater)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status =
        bundle.RunPlayer("-firstScene WaterScene -frameLimit 12 -captureFrame 10 -captureFile " + Quoted(png), log);
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const Frame frame = ReadFrame(png);
    ASSERT_EQ(frame.width, golden_lit::kWidth);
    ASSERT_EQ(frame.height, golden_lit::kHeight);

    // Where a world point lands in the frame (from the bottom left).
    const golden_lit::View view = GoldenLitView(golden_lit::kWhiteLight);
    const auto at = [&](const Vector3f& world) {
        const Vector3f d = RotateVectorByQuat(Conjugate(view.rotation), world - view.origin);
        const int32_t x = int32_t((d.x / d.z * view.projectionX + 1.0f) * 0.5f * float(frame.width));
        const int32_t y = int32_t((d.y / d.z * view.projectionY + 1.0f) * 0.5f * float(frame.height));
        const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
        return std::array<int32_t, 3>{p[0], p[1], p[2]};
    };
    // The boxes' centres as the scene places them, mirrored in the water's plane y = 0.
    const std::array<int32_t, 3> red = at(Vector3f(-1.5f, -1.4f, 1.0f));
    const std::array<int32_t, 3> blue = at(Vector3f(2.0f, -1.0f, 3.5f));
    const std::array<int32_t, 3> open = at(Vector3f(0.25f, 0.0f, -1.0f));
    const std::array<int32_t, 3> sky = at(Vector3f(0.0f, 2.0f, 30.0f));
    EXPECT_GT(red[0], red[2] + 10) << red[0] << " " << red[1] << " " << red[2];
    EXPECT_GT(red[0], red[1] + 10);
    EXPECT_GT(blue[2], blue[0] + 30) << blue[0] << " " << blue[1] << " " << blue[2];
    EXPECT_LT(blue[0] + blue[1] + blue[2], open[0] + open[1] + open[2] - 60);
    EXPECT_GT(open[2], open[0] + 30) << open[0] << " " << open[1] << " " << open[2];
    // The clear colour (0.45, 0.6, 0.85) above the water.
    EXPECT_NEAR(sky[0], 115, 3);
    EXPECT_NEAR(sky[1], 153, 3);
    EXPECT_NEAR(sky[2], 217, 3);
}

// W1L1 captured at the data's quality level (3, one sample) and at the highest (5, two samples:
// the screen's multisampled image is resolved before it is read): the highest level's frame shows
// the sky at the top and the ground, as the data's own level does, and differs from it only a
// little (its edges smoothed, its shadows reaching further).
TEST(PlayerQualityLevel, TheHighestDrawsTheLevelAsTheDatasOwnDoes)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::vector<Frame> frames;
    for (const int quality : {3, 5})
    {
        SCOPED_TRACE("quality level " + std::to_string(quality));
        if (quality != 3)
        {
            ASSERT_TRUE(bundle.Rebuild("globalgamemanagers.json", "\"m_CurrentQuality\": 3",
                                       "\"m_CurrentQuality\": " + std::to_string(quality),
                                       {"mirel default resources.json"}, "globalgamemanagers"))
                << FileText(bundle.Root() / "Rebuilt" / "builder.txt");
        }
        fs::remove(png);
        std::string log;
        const int status =
            bundle.RunPlayer("-firstScene W1L1 -frameLimit 4 -captureFrame 3 -captureFile " + Quoted(png), log);
        if (log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(status, 0) << log;
        EXPECT_EQ(log.find("OpenGLES error"), std::string::npos) << log;
        frames.push_back(ReadFrame(png));
        const Frame& frame = frames.back();
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.height, 200);
        int32_t skyAtTop = 0, ground = 0;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
            {
                const uint8_t* pixel = PixelFromTop(frame, x, y);
                // The clear colour: blue above green above red.
                skyAtTop += y < 10 && pixel[2] > pixel[1] && pixel[1] > pixel[0] ? 1 : 0;
                ground += IsGroundColour(pixel) ? 1 : 0;
            }
        EXPECT_GT(skyAtTop, frame.width * 10 * 9 / 10) << "the sky at the top";
        EXPECT_GT(ground, frame.width * frame.height / 50) << "the ground";
    }
    int64_t difference = 0;
    for (size_t i = 0; i < frames[0].rgba.size(); ++i)
        difference += std::abs(int32_t(frames[0].rgba[i]) - int32_t(frames[1].rgba[i]));
    EXPECT_LT(difference / int64_t(frames[0].rgba.size()), 8) << "mean difference per channel";
}

TEST(PlayerCapture, IsWrittenOpaque)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status =
        bundle.RunPlayer("-firstScene TestFlat -frameLimit 5 -captureFrame 3 -captureFile " + Quoted(png), log);
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    const Frame frame = ReadFrame(png);
    ASSERT_GT(frame.width, 0);
    size_t translucent = 0;
    for (size_t i = 3; i < frame.rgba.size(); i += 4)
        translucent += frame.rgba[i] != 255 ? 1 : 0;
    EXPECT_EQ(translucent, 0u) << "of " << frame.rgba.size() / 4 << " pixels; the first alpha is " << int(frame.rgba[3]);
}

// A first scene the player data cannot give fails the start before any frame, with the reason and
// the scene named: a name the build does not list, the folder that holds the build's scenes, a
// listed scene whose level file is gone, one whose level file is a folder, one whose own shared
// assets are gone and one whose level file names the menu's shared assets, which are a folder.
TEST(PlayerFirstScene, ASceneThatCannotBeLoadedFailsTheStart)
{
    struct Case
    {
        const char* scene;
        const char* levelFile; // the data file removed, or made a folder; null for neither
        bool folder;
        const char* reason;
    };
    const Case cases[] = {
        {"NoSuchScene", nullptr, false, "Scene 'NoSuchScene' (-1) couldn't be loaded"},
        {"Assets/Scenes", nullptr, false, "Scene 'Assets/Scenes' (-1) couldn't be loaded"},
        {"TestFlat", "level1", false, "The scene 'TestFlat' was not found in the player data: 'level1' is not a file."},
        {"TestGapTight", "level3", true,
         "The scene 'TestGapTight' was not found in the player data: 'level3' is not a file."},
        {"W1L1", "sharedassets8.assets", false,
         "The shared assets of the scene 'W1L1' were not found in the player data: 'sharedassets8.assets' is not a "
         "file."},
        {"W1L2", "sharedassets5.assets", true,
         "The shared assets of the scene 'W1L2' were not found in the player data: 'sharedassets5.assets' is not a "
         "file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        PlayerBundle bundle;
        ASSERT_TRUE(bundle.Made());
        if (c.levelFile != nullptr)
        {
            const fs::path level = bundle.Root() / "Data" / c.levelFile;
            ASSERT_TRUE(fs::remove(level));
            if (c.folder)
                fs::create_directory(level);
        }
        std::string log;
        const int status = bundle.RunPlayer("-firstScene '" + std::string(c.scene) + "' -frameLimit 5", log);
        if (log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        EXPECT_EQ(status, 1) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find("   the scene '" + std::string(c.scene) + "' could not be loaded\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("frames run"), std::string::npos) << log;
    }
}

// A 256 x 256 capture against the golden frame `name`.png stored beside this suite: a mean
// difference of at most 2 of 255 in each channel (MIREL_UPDATE_GOLDEN_FRAMES=1 stores the capture
// instead). A differing capture is kept in the temporary folder for a look.
void ExpectMatchesGolden(const fs::path& png, const Frame& frame, const std::string& name)
{
    const fs::path golden = fs::path(MIREL_PLAYER_GOLDEN_DIR) / (name + ".png");
    const char* update = std::getenv("MIREL_UPDATE_GOLDEN_FRAMES");
    if (update != nullptr && std::string(update) == "1")
    {
        fs::create_directories(golden.parent_path());
        fs::copy_file(png, golden, fs::copy_options::overwrite_existing);
        return;
    }
    const Frame expected = ReadFrame(golden);
    ASSERT_EQ(expected.width, 256) << golden << " is missing: MIREL_UPDATE_GOLDEN_FRAMES=1 writes it";
    ASSERT_EQ(expected.height, 256);
    double sums[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += std::abs(int(frame.rgba[i + c]) - int(expected.rgba[i + c]));
    const fs::path kept = fs::temp_directory_path() / (name + ".actual.png");
    fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_LE(sums[c] / double(256 * 256), 2.0) << "channel " << c << "; the frame is " << kept;
}

// TestTerrain captured headless at 256 x 256: its terrain of noise hills, drawn through the quad
// tree with both splat layers near the camera and the base map far away, matches the golden frame
// stored beside this suite (mean difference at most 2 of 255 a channel;
// MIREL_UPDATE_GOLDEN_FRAMES=1 stores the capture instead), and the lower half, terrain from edge to
// edge, shows no pixel of the clear colour through a crack.
TEST(TerrainGoldenPlayer, TestTerrainMatchesItsGoldenFrameWithoutCracks)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status = bundle.RunPlayer(
        "-firstScene TestTerrain -frameLimit 6 -captureFrame 4 -captureFile " + Quoted(png), log, "256 256");
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    for (const char* unwanted : {"Exception", "OpenGLES error", "Unable to find shaders used for the terrain engine",
                                 "no memory allocator owns", "splatdatabase", "TerrainData is missing",
                                 "shader 'Hidden/TerrainEngine/Splatmap/Diffuse-AddPass' not found"})
        EXPECT_EQ(log.find(unwanted), std::string::npos) << unwanted << "\n" << log;
    const Frame frame = ReadFrame(png);
    ASSERT_EQ(frame.width, 256);
    ASSERT_EQ(frame.height, 256);

    int32_t cracks = 0;
    for (int32_t y = 0; y < frame.height / 2; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
        {
            const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            cracks += std::abs(p[0] - 115) <= 3 && std::abs(p[1] - 153) <= 3 && std::abs(p[2] - 217) <= 3 ? 1 : 0;
        }
    EXPECT_EQ(cracks, 0) << "clear-colour pixels inside the terrain";

    ExpectMatchesGolden(png, frame, "TestTerrain");
}

// TestTerrain again after the camera stood still long enough for the tree atlas to be redrawn
// into its mip-mapped texture: mesh trees near the camera, billboards far off, against a golden
// frame of its own (mean difference at most 2 of 255 a channel; MIREL_UPDATE_GOLDEN_FRAMES=1
// stores the capture instead).
TEST(TerrainVegetationGolden, TestTerrainTreesMatchTheirGoldenFrame)
{
    PlayerBundle bundle;
    ASSERT_TRUE(bundle.Made());
    const fs::path png = bundle.Root() / "frame.png";
    std::string log;
    const int status = bundle.RunPlayer(
        "-firstScene TestTerrain -frameLimit 24 -captureFrame 22 -captureFile " + Quoted(png), log, "256 256");
    if (log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    ASSERT_EQ(status, 0) << log;
    for (const char* unwanted : {"Exception", "OpenGLES error", "Unable to find shaders used for the terrain engine",
                                 "couldn't be instanced", "must use the Nature/Soft Occlusion shader",
                                 "Shader compilation failed", "Destroying object multiple times"})
        EXPECT_EQ(log.find(unwanted), std::string::npos) << unwanted << "\n" << log;
    const Frame frame = ReadFrame(png);
    ASSERT_EQ(frame.width, 256);
    ASSERT_EQ(frame.height, 256);

    ExpectMatchesGolden(png, frame, "TestTerrainVegetation");
}

} // namespace

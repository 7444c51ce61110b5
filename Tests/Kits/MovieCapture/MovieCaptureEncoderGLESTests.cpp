// The movie-capture kit with its encoder library found beside the player: the texture source
// records 60 frames of a camera's scene on the real OpenGL ES device, headless, with a pause in
// the middle, and the file plays back through the media stack's decoder with those 60 frames of
// the scene's size and colours. The statistics follow the recorder until it is freed. Recorded to
// a pipe, the frames reach the pipe's reader.
#include "Kits/MovieCapture/MovieCaptureFromScene.h"
#include "Kits/MovieCapture/MovieCaptureFromTexture.h"
#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/TestSupport/DecodedMovie.h"
#include "Tests/TestSupport/FifoReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
namespace fs = std::filesystem;
using Kits::MovieCapture::MovieCaptureFromScene;
using Kits::MovieCapture::MovieCaptureFromTexture;
using Kits::MovieCapture::MovieCapturePlugin;
using Mirel::ScriptRuntime::Ref;

constexpr int32_t kSize = 64;
constexpr int32_t kFrames = 60;

template <class T>
Ref<T> TwinOf(::Object* object)
{
    return Ref<T>::FromObject(ObjectToScriptingObject(object));
}

std::string ReadContent(const std::string& name)
{
    std::ifstream in(fs::path(MIREL_CONTENT_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces every occurrence; false when there is none.
bool ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    bool found = false;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
        found = true;
    }
    return found;
}

// The mean difference per colour channel between a decoded picture (BGRA from the top) and the
// camera's own picture (RGBA from the bottom, or from the top when flipped) of the same size: a
// few steps of the video's rounding and chroma subsampling for the same picture, far more for a
// black or another one.
double MeanDifference(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& camera, int32_t width,
                      int32_t height, bool flipped = false)
{
    if (decoded.size() != camera.size() || camera.size() != size_t(width) * size_t(height) * 4)
        return 255.0;
    double sum = 0.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* d = &decoded[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const int32_t row = flipped ? y : height - 1 - y;
            const uint8_t* c = &camera[(size_t(row) * size_t(width) + size_t(x)) * 4];
            sum += std::abs(int(d[2]) - int(c[0])) + std::abs(int(d[1]) - int(c[1])) + std::abs(int(d[0]) - int(c[2]));
        }
    return sum / (3.0 * width * height);
}

// How many pixels of the camera's picture (RGBA) show the sky and the red cube.
struct SceneCounts
{
    int32_t sky = 0;
    int32_t cube = 0;
};

SceneCounts CountSceneColours(const std::vector<uint8_t>& camera)
{
    SceneCounts counts;
    for (size_t i = 0; i + 3 < camera.size(); i += 4)
    {
        counts.sky += camera[i] > 90 && camera[i] < 115 && camera[i + 2] > 215 ? 1 : 0;
        counts.cube += camera[i] > 150 && camera[i + 1] < 60 && camera[i + 2] < 60 ? 1 : 0;
    }
    return counts;
}

class MovieCaptureEncoderGLES : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        // The test program's folder holds no encoder; the player's build folder does.
        SR::SetNativeLibraryFolder(MIREL_MOVIE_ENCODER_FOLDER);
        StartSceneSuite();
        StartScreen(kSize, kSize);
        camera_effect_gles::StartSuite();
    }
    static void TearDownTestSuite()
    {
        camera_effect_gles::StopSuite();
        ReleaseScreenManager();
        StopSceneSuite();
        SR::SetNativeLibraryFolder(nullptr);
    }
    void StartSceneManagers() override { m_Scene.StartManagers(); }
    void StopSceneManagers() override { m_Scene.StopManagers(); }
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("MovieCaptureEncoderGLES-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        if (!StartScene(3, kSize, kSize, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
        m_Conversion = camera_effect_gles::BuildContentShader(*m_Device, "MovieCapture-SceneConversion");
        ASSERT_NE(m_Conversion, nullptr);
        // The texture source's RGBA conversion: the same copy drawn upside down, since the source
        // is drawn upright and the frame texture's rows are read back from the bottom while the
        // frame is handed over as rows from the top (the packed conversion flips for its flag).
        std::string text = ReadContent("MovieCapture-SceneConversion.shader");
        std::string programs = ReadContent("MovieCapture-SceneConversion.programs.json");
        ASSERT_TRUE(ReplaceAll(text, "MovieCapture/SceneConversion", "MovieCaptureTest/FlippedConversion"));
        ASSERT_TRUE(ReplaceAll(programs, "gl_Position = glstate_matrix_mvp * _glesVertex;",
                               "gl_Position = glstate_matrix_mvp * _glesVertex; gl_Position.y = -gl_Position.y;"));
        m_FlippedConversion = camera_effect_gles::BuildShaderFromText(*m_Device, text, programs);
        ASSERT_NE(m_FlippedConversion, nullptr);
        // The capture saves and restores the vertical sync, which lives in the quality settings.
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        if (!m_Holder.IsNull())
            if (::Object* object = FindObjectInInstanceIDMap(m_Holder->EngineObjectGetInstanceID()))
                DestroyObjectHighLevel(object);
        if (m_Device != nullptr)
        {
            m_Scene.ClearScene();
            m_Scene.Stop(*m_Device);
        }
        if (m_Conversion != nullptr)
            DestroySingleObject(m_Conversion);
        if (m_FlippedConversion != nullptr)
            DestroySingleObject(m_FlippedConversion);
        if (m_Quality != nullptr)
        {
            SetGlobalManager(kManagerQualitySettings, nullptr);
            DestroySingleObject(m_Quality);
        }
        StopScene();
        fs::remove_all(m_Root);
    }

    // The meshes' vertex formats, which this test program's main does not start: without them the
    // scene's cube draws nothing.
    VertexFormatScope m_VertexFormats;
    camera_effect_gles::Scene m_Scene{kSize, kSize};

    // A capture of the kind on its own object, recording fixed steps into "<name>" in the test's
    // folder.
    template <class Capture>
    Ref<Capture> AddCapture(const char* name)
    {
        m_Holder = Ref<ME::GameObject>(SR::New<ME::GameObject>(System::String::New("Capture")));
        Ref<Capture> capture = m_Holder->AddComponent<Capture>();
        capture->isRealTime = false;
        capture->outputFolderType = 1;
        capture->outputFolderPath = Ref<System::String>(System::String::New(m_Root.c_str()));
        capture->autoGenerateFilename = false;
        capture->forceFilename = Ref<System::String>(System::String::New(name));
        return capture;
    }
    Shader* m_Conversion = nullptr;
    Shader* m_FlippedConversion = nullptr;
    QualitySettings* m_Quality = nullptr;
    Ref<ME::GameObject> m_Holder;
    fs::path m_Root;
};

TEST_F(MovieCaptureEncoderGLES, TheTextureSourceRecordsSixtyFramesOfTheScene)
{
    if (m_Device == nullptr)
        return;
    m_Scene.BuildWaterScene(false);
    Ref<ME::RenderTexture> target = TwinOf<ME::RenderTexture>(m_Scene.Target());
    ASSERT_FALSE(target.IsNull());

    Ref<MovieCaptureFromTexture> capture = AddCapture<MovieCaptureFromTexture>("scene.ogv");
    capture->rgbaShader = TwinOf<ME::Shader>(m_FlippedConversion);
    capture->packedShader = capture->rgbaShader;
    capture->useFastPixelFormat = false;
    capture->Start();
    capture->SetSourceTexture(Ref<ME::Texture>(target.Get()));
    // The camera's pictures with the cube in the middle and, later, moved out of the view (taken
    // while not capturing, so that they record nothing).
    const std::vector<uint8_t> left = m_Scene.RenderFrame();
    ASSERT_GT(CountSceneColours(left).sky, 0);
    ASSERT_GT(CountSceneColours(left).cube, 0);

    ASSERT_TRUE(capture->StartCapture());
    const int32_t handle = capture->handle;
    ASSERT_GE(handle, 0);
    EXPECT_EQ(capture->GetRecordingWidth(), kSize);
    EXPECT_EQ(capture->GetRecordingHeight(), kSize);
    // Each frame of the scene runs the scripts (the capture's update takes the camera's last
    // picture), then renders.
    for (int32_t f = 0; f < kFrames / 2; ++f)
        m_Scene.RenderOnly();
    EXPECT_EQ(capture->get_NumEncodedFrames(), uint32_t(kFrames / 2));

    // Paused, frames rendered are not recorded; resumed, they are again.
    capture->PauseCapture();
    EXPECT_TRUE(capture->get_IsPaused());
    for (int32_t f = 0; f < 3; ++f)
        m_Scene.RenderOnly();
    EXPECT_EQ(MovieCapturePlugin::GetNumEncodedFrames(handle), uint32_t(kFrames / 2));
    capture->ResumeCapture();
    EXPECT_FALSE(capture->get_IsPaused());
    m_Scene.MoveCubeRight();
    for (int32_t f = kFrames / 2; f < kFrames; ++f)
        m_Scene.RenderOnly();
    EXPECT_EQ(capture->get_NumEncodedFrames(), uint32_t(kFrames));
    EXPECT_EQ(MovieCapturePlugin::GetNumDroppedFrames(handle), 0u);

    // Stop ends the file and frees the recorder: its handle counts nothing any more.
    const fs::path path = capture->get_LastFilePath()->ToUTF8();
    capture->StopCapture();
    EXPECT_FALSE(capture->get_IsCapturing());
    EXPECT_LT(capture->handle, 0);
    EXPECT_EQ(MovieCapturePlugin::GetNumEncodedFrames(handle), 0u);
    EXPECT_EQ(path, m_Root / "scene.ogv");
    const std::vector<uint8_t> moved = m_Scene.RenderFrame();
    ASSERT_EQ(CountSceneColours(moved).cube, 0);

    const test::DecodedMovie movie = test::DecodeMovieFile(path);
    EXPECT_TRUE(movie.opened) << movie.error;
    EXPECT_EQ(movie.format.pictureWidth, uint32_t(kSize));
    EXPECT_EQ(movie.format.pictureHeight, uint32_t(kSize));
    EXPECT_EQ(movie.format.frameCount, kFrames);
    ASSERT_NE(movie.format.fpsDenominator, 0u);
    EXPECT_EQ(movie.format.fpsNumerator / movie.format.fpsDenominator, 30u);
    ASSERT_EQ(movie.pictures.size(), size_t(kFrames));
    // The scene's colours, upright: the last frame before the pause shows the cube, the last one
    // of all the sky alone.
    EXPECT_LT(MeanDifference(movie.pictures[kFrames / 2 - 1], left, kSize, kSize), 4.0);
    EXPECT_GT(MeanDifference(movie.pictures[kFrames / 2 - 1], left, kSize, kSize, true), 4.0);
    EXPECT_LT(MeanDifference(movie.pictures[kFrames - 1], moved, kSize, kSize), 4.0);
    EXPECT_GT(MeanDifference(movie.pictures[kFrames - 1], left, kSize, kSize), 4.0);
}
// The scene source hands over no pixels: each frame it issues the render event, which reaches the
// encoder library as a native plugin of the engine once the first platform call loaded it, and
// the library reads the frame on screen back itself. Rows come from the bottom, as read.
TEST_F(MovieCaptureEncoderGLES, TheSceneSourceRecordsTheFramesOnScreen)
{
    if (m_Device == nullptr)
        return;
    constexpr int32_t kSceneFrames = 12;
    m_Scene.BuildWaterScene(false);
    // The camera draws into the test's surfaces, the screen of this headless device.
    Ref<ME::GameObject> holder = ME::GameObject::Find(Ref<System::String>(System::String::New("Main")));
    ASSERT_FALSE(holder.IsNull());
    Ref<ME::Camera> camera = holder->GetComponent<ME::Camera>();
    camera->set_targetTexture(nullptr);
    auto* native = static_cast<::Camera*>(FindObjectInInstanceIDMap(camera->EngineObjectGetInstanceID()));
    ASSERT_NE(native, nullptr);
    RenderSurfaceBase* const colors[1] = {m_Color};
    ASSERT_TRUE(native->SetTargetBuffers(0, 1, colors, m_Depth, nullptr));

    Ref<MovieCaptureFromScene> capture = AddCapture<MovieCaptureFromScene>("screen.ogv");
    capture->conversionShader = TwinOf<ME::Shader>(m_Conversion);
    capture->Start();
    // A frame of the player: the scripts (the capture's end-of-frame grab of what is on screen),
    // the camera, and the screen bound again as the frame ends, as a back buffer is.
    const auto frame = [&] {
        m_Scene.RenderOnly();
        m_Device->SetRenderTarget(m_Color, m_Depth);
    };
    // The scene on screen before the first frame taken; the same scene in every frame after.
    frame();
    std::vector<uint8_t> screen;
    ASSERT_TRUE(ReadPixels(screen, kSize, kSize));
    ASSERT_GT(CountSceneColours(screen).sky, 0);
    ASSERT_GT(CountSceneColours(screen).cube, 0);

    ASSERT_TRUE(capture->StartCapture());
    EXPECT_EQ(capture->pixelFormat, 0);
    EXPECT_FALSE(capture->isTopDown);
    bool listed = false;
    for (int32_t i = 0; i < GetNativePluginCount(); ++i)
        listed = listed || std::string(GetNativePlugin(i)->name) == MovieCapturePlugin::kLibraryName;
    EXPECT_TRUE(listed);
    for (int32_t f = 0; f < kSceneFrames; ++f)
        frame();
    // The capture's own count is read in its update, a frame before that frame's grab.
    EXPECT_EQ(MovieCapturePlugin::GetNumEncodedFrames(capture->handle), uint32_t(kSceneFrames));
    const fs::path path = capture->get_LastFilePath()->ToUTF8();
    capture->StopCapture();

    const test::DecodedMovie movie = test::DecodeMovieFile(path);
    EXPECT_TRUE(movie.opened) << movie.error;
    EXPECT_EQ(movie.format.pictureWidth, uint32_t(kSize));
    EXPECT_EQ(movie.format.pictureHeight, uint32_t(kSize));
    EXPECT_EQ(movie.format.frameCount, kSceneFrames);
    ASSERT_EQ(movie.pictures.size(), size_t(kSceneFrames));
    for (size_t f = 0; f < movie.pictures.size(); ++f)
        EXPECT_LT(MeanDifference(movie.pictures[f], screen, kSize, kSize), 4.0) << "frame " << f;
}
// A pipe output (`outputType` 1) is the FIFO its reader made and waits on: the frames of the
// texture source reach that reader as one stream the media stack decodes.
TEST_F(MovieCaptureEncoderGLES, TheTextureSourceRecordsIntoTheReadersPipe)
{
    if (m_Device == nullptr)
        return;
    constexpr int32_t kPipeFrames = 10;
    m_Scene.BuildWaterScene(false);
    Ref<ME::RenderTexture> target = TwinOf<ME::RenderTexture>(m_Scene.Target());
    ASSERT_FALSE(target.IsNull());
    const fs::path fifo = m_Root / "movie.pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::FifoReader reader(fifo);
    ASSERT_TRUE(reader.IsOpen());

    Ref<MovieCaptureFromTexture> capture = AddCapture<MovieCaptureFromTexture>("movie.pipe");
    capture->outputType = 1;
    capture->rgbaShader = TwinOf<ME::Shader>(m_FlippedConversion);
    capture->packedShader = capture->rgbaShader;
    capture->useFastPixelFormat = false;
    capture->Start();
    capture->SetSourceTexture(Ref<ME::Texture>(target.Get()));
    const std::vector<uint8_t> scene = m_Scene.RenderFrame();
    ASSERT_TRUE(capture->StartCapture());
    EXPECT_EQ(capture->get_LastFilePath()->ToUTF8(), fifo.string());
    reader.Start();
    for (int32_t f = 0; f < kPipeFrames; ++f)
        m_Scene.RenderOnly();
    EXPECT_EQ(capture->get_NumEncodedFrames(), uint32_t(kPipeFrames));
    capture->StopCapture();

    const test::DecodedMovie movie = test::DecodeMovieBytes(reader.Finish());
    EXPECT_TRUE(movie.opened) << movie.error;
    EXPECT_EQ(movie.format.pictureWidth, uint32_t(kSize));
    EXPECT_EQ(movie.format.pictureHeight, uint32_t(kSize));
    ASSERT_EQ(movie.pictures.size(), size_t(kPipeFrames));
    EXPECT_LT(MeanDifference(movie.pictures.back(), scene, kSize, kSize), 4.0);
    EXPECT_TRUE(fs::exists(fifo));
}
} // namespace

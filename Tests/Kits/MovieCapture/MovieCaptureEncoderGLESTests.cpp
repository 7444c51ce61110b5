// The movie-capture kit with its encoder library found beside the player: the texture source
// records 60 frames of a camera's scene on the real OpenGL ES device, headless, with a pause in
// the middle, and the file plays back through the media stack's decoder with those 60 frames of
// the scene's size. The statistics follow the recorder until it is freed.
#include "Kits/MovieCapture/MovieCaptureFromTexture.h"
#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/Media/TheoraMovie.h"
#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
namespace fs = std::filesystem;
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
        if (m_Quality != nullptr)
        {
            SetGlobalManager(kManagerQualitySettings, nullptr);
            DestroySingleObject(m_Quality);
        }
        StopScene();
        fs::remove_all(m_Root);
    }

    camera_effect_gles::Scene m_Scene{kSize, kSize};
    Shader* m_Conversion = nullptr;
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

    m_Holder = Ref<ME::GameObject>(SR::New<ME::GameObject>(System::String::New("Capture")));
    Ref<MovieCaptureFromTexture> capture = m_Holder->AddComponent<MovieCaptureFromTexture>();
    capture->rgbaShader = TwinOf<ME::Shader>(m_Conversion);
    capture->packedShader = capture->rgbaShader;
    capture->useFastPixelFormat = false;
    capture->isRealTime = false;
    capture->outputFolderType = 1;
    capture->outputFolderPath = Ref<System::String>(System::String::New(m_Root.c_str()));
    capture->autoGenerateFilename = false;
    capture->forceFilename = Ref<System::String>(System::String::New("scene.ogv"));
    capture->Start();
    capture->SetSourceTexture(Ref<ME::Texture>(target.Get()));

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

    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    Mirel::Media::TheoraMovieReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 4096, error)) << error;
    EXPECT_EQ(reader.GetFormat().pictureWidth, uint32_t(kSize));
    EXPECT_EQ(reader.GetFormat().pictureHeight, uint32_t(kSize));
    EXPECT_EQ(reader.GetFormat().frameCount, kFrames);
    EXPECT_EQ(reader.GetFormat().fpsNumerator / reader.GetFormat().fpsDenominator, 30u);
    ASSERT_TRUE(reader.StartDecoding(error)) << error;
    int64_t index = 0;
    int32_t decoded = 0;
    while (reader.DecodeNextFrame(index))
        ++decoded;
    EXPECT_EQ(decoded, kFrames);
}
} // namespace

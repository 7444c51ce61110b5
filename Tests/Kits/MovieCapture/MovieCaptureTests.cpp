// The movie-capture kit where the encoder library is missing: every native entry fails with the
// runtime's library-not-found error, a failed start leaves the game's pacing as it was and writes
// or deletes nothing, hostile output names are refused; sizes, the texture source's frame
// texture, the render event id and the control panel's option rows, custom size, rate colours,
// chooser lists and sound lines.
#include "Kits/MovieCapture/ListenerAudioCapture.h"
#include "Kits/MovieCapture/MovieCaptureFromCamera.h"
#include "Kits/MovieCapture/MovieCaptureFromScene.h"
#include "Kits/MovieCapture/MovieCaptureFromTexture.h"
#include "Kits/MovieCapture/MovieCapturePanel.h"
#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Kits/MovieCapture/MovieCaptureSetting.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
namespace fs = std::filesystem;
using Kits::MovieCapture::ListenerAudioCapture;
using Kits::MovieCapture::MovieCaptureBase;
using Kits::MovieCapture::MovieCaptureFromCamera;
using Kits::MovieCapture::MovieCaptureFromScene;
using Kits::MovieCapture::MovieCaptureFromTexture;
using Kits::MovieCapture::MovieCapturePanel;
using Kits::MovieCapture::MovieCapturePlugin;
using SR::Ref;

// Compared in full with EXPECT_EQ, so the library's name and the punctuation must match to the
// character. MissingLibraryMessage's two fallback texts, "another exception" and "no exception",
// can never equal it, so a single comparison tells the three outcomes apart and a failure prints
// which one happened.
constexpr const char* kMissingLibrary =
    "Unable to load DLL 'mirelmoviecapture': The specified module could not be found.";

// Takes a plain C string, which ends at its first NUL. Names with a NUL inside are therefore built
// in the tests with NewUTF16 and an explicit length.
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The exception's message when the call raised DllNotFoundException, else what it did.
std::string MissingLibraryMessage(const std::function<void()>& call)
{
    // Managed exceptions alone are caught here. Any other C++ exception passes through and is
    // reported by gtest as a failure of the running test.
    try
    {
        call();
    }
    catch (const SR::ManagedException& e)
    {
        // As gives null when the managed exception is of another type, so a wrong error is
        // reported as such and its message is never mistaken for the expected one.
        if (e.As<System::DllNotFoundException>() == nullptr)
            return "another exception";
        return e.GetException()->get_Message()->ToUTF8();
    }
    return "no exception";
}

// Lists everything below the folder, subfolders included, as paths relative to it; that is why an
// empty output folder still appears as "out". The folder itself must exist, or the iterator
// throws.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no defined order; sorting is what lets the tests compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a scene capture whose output goes to a fresh folder of its own, m_Root/out, and
// a quality settings manager that holds the vertical sync. The checks that nothing was written
// compare Entries(m_Root) with the state SetUp leaves, which is just "out".
class MovieCaptureTest : public framework_test::FrameworkTest
{
protected:
    // Runs once before the first test of the suite, while SetUp and TearDown run around each test.
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The vertical sync lives in the quality settings, which the headless engine has not.
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults are filled in before the manager is registered, so nobody who looks it up
        // sees unset values.
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The remove_all below clears what an earlier process with the same id may have
        // left; on a path that does not exist it does nothing.
        m_Root = fs::temp_directory_path() / ("MovieCaptureTests-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "out");
        m_Capture = AddScript<MovieCaptureFromScene>(MakeGameObject("Capture"));
        // Type 1 takes the folder as it is given, without putting the application's folder before
        // it, so every output path of m_Capture begins with m_Root/out unless a test changes it.
        m_Capture->outputFolderType = 1;
        m_Capture->outputFolderPath = Text((m_Root / "out").c_str());
    }

    void TearDown() override
    {
        // The order matters: the base class is torn down while the quality settings are still
        // registered, then the manager slot is cleared, and the object is destroyed last, so the
        // slot never points at a destroyed object.
        fs::remove_all(m_Root);
        FrameworkTest::TearDown();
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
    }

    // A raw pointer owned by the fixture: produced in SetUp, destroyed in TearDown. The manager
    // table only refers to it in between.
    QualitySettings* m_Quality = nullptr;
    fs::path m_Root;
    Ref<MovieCaptureFromScene> m_Capture;
};

TEST_F(MovieCaptureTest, EveryEncoderEntryRaisesTheMissingLibraryErrorOnEveryCall)
{
    // Receives the codec and device names. The lambdas below capture it by reference, so it has to
    // outlive the table.
    Ref<System::String> name;
    // One row for each entry, with the label printed on failure. The lambdas drop the entries'
    // differing return values so that all of them fit std::function<void()>. The arguments are
    // mere placeholders: the error is raised before they could matter.
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"Init", [] { MovieCapturePlugin::Init(); }},
        {"GetNumAVIVideoCodecs", [] { MovieCapturePlugin::GetNumAVIVideoCodecs(); }},
        {"GetAVIVideoCodecName", [&] { MovieCapturePlugin::GetAVIVideoCodecName(0, name); }},
        {"IsConfigureVideoCodecSupported", [] { MovieCapturePlugin::IsConfigureVideoCodecSupported(0); }},
        {"ConfigureVideoCodec", [] { MovieCapturePlugin::ConfigureVideoCodec(0); }},
        {"GetNumAVIAudioCodecs", [] { MovieCapturePlugin::GetNumAVIAudioCodecs(); }},
        {"GetAVIAudioCodecName", [&] { MovieCapturePlugin::GetAVIAudioCodecName(0, name); }},
        {"IsConfigureAudioCodecSupported", [] { MovieCapturePlugin::IsConfigureAudioCodecSupported(0); }},
        {"ConfigureAudioCodec", [] { MovieCapturePlugin::ConfigureAudioCodec(0); }},
        {"GetNumAVIAudioInputDevices", [] { MovieCapturePlugin::GetNumAVIAudioInputDevices(); }},
        {"GetAVIAudioInputDeviceName", [&] { MovieCapturePlugin::GetAVIAudioInputDeviceName(0, name); }},
        {"CreateRecorderAVI",
         [] { MovieCapturePlugin::CreateRecorderAVI(Text("a.avi"), 4, 4, 30, 0, true, -1, false, -1, -1, -1, -1, true); }},
        {"CreateRecorderPipe", [] { MovieCapturePlugin::CreateRecorderPipe(Text("p"), 4, 4, 30, 0, true); }},
        {"Start", [] { MovieCapturePlugin::Start(0); }},
        {"IsNewFrameDue", [] { MovieCapturePlugin::IsNewFrameDue(0); }},
        {"EncodeFrame", [] { MovieCapturePlugin::EncodeFrame(0, nullptr); }},
        {"EncodeAudio", [] { MovieCapturePlugin::EncodeAudio(0, nullptr, 0); }},
        {"EncodeFrameWithAudio", [] { MovieCapturePlugin::EncodeFrameWithAudio(0, nullptr, nullptr, 0); }},
        {"Pause", [] { MovieCapturePlugin::Pause(0); }},
        {"Stop", [] { MovieCapturePlugin::Stop(0); }},
        {"FreeRecorder", [] { MovieCapturePlugin::FreeRecorder(0); }},
        {"GetNumDroppedFrames", [] { MovieCapturePlugin::GetNumDroppedFrames(0); }},
        {"GetNumDroppedEncoderFrames", [] { MovieCapturePlugin::GetNumDroppedEncoderFrames(0); }},
        {"GetNumEncodedFrames", [] { MovieCapturePlugin::GetNumEncodedFrames(0); }},
        {"GetEncodedSeconds", [] { MovieCapturePlugin::GetEncodedSeconds(0); }},
    };
    for (const auto& [entry, call] : entries)
    {
        EXPECT_EQ(MissingLibraryMessage(call), kMissingLibrary) << entry;
        // The second call shows that a failed load is not remembered as done: the entry raises the
        // same error again instead of calling through an unbound function.
        EXPECT_EQ(MissingLibraryMessage(call), kMissingLibrary) << entry << ", second call";
    }
}

TEST_F(MovieCaptureTest, SizesAreDividedAndRaisedToMultiplesOfFourAndTheRenderEventCarriesTheHandle)
{
    struct Case
    {
        int32_t width, height, downScale;
        ME::Vector2 custom;
        float expectedWidth, expectedHeight;
    };
    // The size is divided by downScale, then each side is raised to a multiple of four: 1919 / 2
    // is about 959 and becomes 960, 1079 / 2 is about 539 and becomes 540. A downScale of 100
    // selects the custom size, where 641.5 becomes 644 and 479.9 becomes 480; with a custom width
    // of 0 the undivided source size is used instead. A downScale of 0 gives 0 by 0 rather than a
    // division by zero.
    const Case cases[] = {
        {1919, 1079, 2, {0, 0}, 960, 540},
        {1919, 1079, 1, {0, 0}, 1920, 1080},
        {1919, 1079, 100, {0, 720}, 1920, 1080},
        {1919, 1079, 100, {641.5f, 479.9f}, 644, 480},
        {1919, 1079, 0, {0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const ME::Vector2 size = MovieCaptureBase::GetRecordingResolution(c.width, c.height, c.downScale, c.custom);
        EXPECT_EQ(size.x, c.expectedWidth) << c.downScale;
        EXPECT_EQ(size.y, c.expectedHeight) << c.downScale;
    }
    m_Capture->downScale = 2;
    // The same numbers as the first row, now through the instance, which takes downScale from its
    // own field and keeps the result for the two getters.
    m_Capture->SelectRecordingResolution(1919, 1079);
    EXPECT_EQ(m_Capture->GetRecordingWidth(), 960);
    EXPECT_EQ(m_Capture->GetRecordingHeight(), 540);
    // The handle sits in the low bits of the id: handle 3 gives 0x0FA30000 + 3.
    EXPECT_EQ(MovieCapturePlugin::RenderEventId(3), 0x0FA30003);
}

// The start fails at the recorder's creation: the sync and the frame rate are put back, the old
// file of the same name stays, and nothing is written. The scene source's preparation chose the
// native grab of bottom-up 32-bit pixels and let its blit material go.
TEST_F(MovieCaptureTest, AFailedStartLeavesSyncAndFrameRateAndDeletesNothing)
{
    const fs::path old = m_Root / "out" / "movie.avi";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // capture looks at the folder.
    std::ofstream(old) << "old video";
    // This second reference keeps the material reachable after the capture has dropped its own, so
    // that the test can destroy it at the end.
    Ref<ME::Material> blit = SR::New<ME::Material>(Ref<ME::Shader>());
    m_Capture->blitMaterial = blit;
    // Set to the opposite of what the preparation chooses, so the check for true further down
    // proves that the start changed it.
    m_Capture->useNativeGrab = false;
    m_Capture->autoGenerateFilename = false;
    m_Capture->forceFilename = Text("movie.avi");
    // Both values differ from the 0 and -1 that the test puts back at its end. A start that merely
    // reset the pacing, instead of restoring what it found, would fail the checks on 1 and 45.
    ME::QualitySettings::set_vSyncCount(1);
    ME::Application::set_targetFrameRate(45);

    EXPECT_EQ(MissingLibraryMessage([&] { m_Capture->StartCapture(); }), kMissingLibrary);
    EXPECT_EQ(ME::QualitySettings::get_vSyncCount(), 1);
    EXPECT_EQ(ME::Application::get_targetFrameRate(), 45);
    EXPECT_FALSE(m_Capture->get_IsCapturing());
    EXPECT_EQ(Entries(m_Root), (std::vector<std::string>{"out", "out/movie.avi"}));
    // The path is settled before the recorder is created and remains after the failure. As
    // movie.avi is taken, the name gets a number before its extension: movie-1.avi.
    EXPECT_EQ(m_Capture->get_LastFilePath()->ToUTF8(), (m_Root / "out" / "movie-1.avi").string());
    std::string content;
    std::getline(std::ifstream(old), content);
    EXPECT_EQ(content, "old video");
    EXPECT_TRUE(m_Capture->useNativeGrab);
    EXPECT_TRUE(m_Capture->blitMaterial.IsNull());
    EXPECT_EQ(m_Capture->pixelFormat, 0);
    EXPECT_FALSE(m_Capture->isTopDown);
    // The capture only let go of its reference and did not destroy the material, so the test has
    // to.
    ME::Object::DestroyImmediate(Ref<ME::Object>(blit.Get()), false);
    // Puts the pacing back so that 1 and 45 do not reach the tests that run later.
    ME::QualitySettings::set_vSyncCount(0);
    ME::Application::set_targetFrameRate(-1);
}

// The camera source prepares from the base's settings alone: no size, no file, then the library.
TEST_F(MovieCaptureTest, TheCameraSourceStartsWithoutSizeOrFileAndFailsAtTheLibrary)
{
    Ref<Kits::MovieCapture::MovieCaptureFromCamera> camera =
        AddScript<Kits::MovieCapture::MovieCaptureFromCamera>(MakeGameObject("Camera"));
    EXPECT_EQ(MissingLibraryMessage([&] { camera->StartCapture(); }), kMissingLibrary);
    // The path stays null although the start got as far as the library: unlike the scene source,
    // this one never runs the step that settles a file name, and the width stays 0 for the same
    // reason.
    EXPECT_TRUE(camera->get_LastFilePath().IsNull());
    EXPECT_EQ(camera->GetRecordingWidth(), 0);
    EXPECT_FALSE(camera->get_IsCapturing());
    Ref<ME::Texture2D> frame = SR::New<ME::Texture2D>(4, 4);
    // Encoding a texture goes to the library even though no recorder was ever created, so it
    // raises instead of returning quietly.
    EXPECT_EQ(MissingLibraryMessage([&] { camera->EncodeTexture(frame); }), kMissingLibrary);
    ME::Object::DestroyImmediate(Ref<ME::Object>(frame.Get()), false);
}

// The texture source sizes its frame texture before the library refuses the recorder: the fast
// layout packs two output pixels per texel. Without its material it refuses to prepare; without a
// texture the preparation raises and the frame step does nothing, nor without a recorder.
TEST_F(MovieCaptureTest, TheTextureSourceSizesItsFrameTextureAndNeedsItsMaterialAndTexture)
{
    Ref<ME::Texture2D> source = SR::New<ME::Texture2D>(1280, 720);
    // With the fast layout a 1280 wide source needs 1280 / 2 = 640 texels a row; the plain layout
    // needs one texel a pixel, so 1280. Only the width is packed, and the height stays 720 in
    // both.
    for (const auto& [fast, frameWidth] : {std::pair{true, 640}, std::pair{false, 1280}})
    {
        Ref<MovieCaptureFromTexture> capture = AddScript<MovieCaptureFromTexture>(MakeGameObject("Texture"));
        capture->outputFolderType = 1;
        capture->outputFolderPath = Text((m_Root / "out").c_str());
        capture->useFastPixelFormat = fast;
        // Has to come before StartCapture, because Start makes the materials the preparation asks
        // for. The "Unstarted" capture below skips it and is refused.
        capture->Start();
        capture->SetSourceTexture(Ref<ME::Texture>(source.Get()));
        EXPECT_EQ(MissingLibraryMessage([&] { capture->StartCapture(); }), kMissingLibrary) << fast;
        EXPECT_EQ(capture->GetRecordingWidth(), 1280) << fast;
        EXPECT_EQ(capture->GetRecordingHeight(), 720) << fast;
        ASSERT_FALSE(capture->frameTexture.IsNull()) << fast;
        EXPECT_EQ(capture->frameTexture->get_width(), frameWidth) << fast;
        EXPECT_EQ(capture->frameTexture->get_height(), 720) << fast;
        EXPECT_EQ(capture->pixelFormat, fast ? 2 : 0);
        // Stopping after a failed start must not raise: there is no recorder, so the library is
        // not called. OnDestroy then releases both materials that Start made.
        capture->StopCapture();
        capture->OnDestroy();
        EXPECT_TRUE(capture->rgbaMaterial.IsNull() && capture->packedMaterial.IsNull());
    }

    Ref<MovieCaptureFromTexture> unstarted = AddScript<MovieCaptureFromTexture>(MakeGameObject("Unstarted"));
    unstarted->SetSourceTexture(Ref<ME::Texture>(source.Get()));
    // Empties the log first, so that the message found after the next call can only come from that
    // call.
    TakeLog();
    EXPECT_FALSE(unstarted->StartCapture());
    EXPECT_NE(TakeLog().find(MovieCaptureFromTexture::kNoMaterial), std::string::npos);
    EXPECT_TRUE(unstarted->frameTexture.IsNull());

    Ref<MovieCaptureFromTexture> empty = AddScript<MovieCaptureFromTexture>(MakeGameObject("Empty"));
    empty->Start();
    // Starts as false, so the check fails both when StartCapture raises nothing and when it raises
    // another kind of exception.
    bool nullReference = false;
    try
    {
        empty->StartCapture();
    }
    catch (const SR::ManagedException& e)
    {
        nullReference = e.As<System::NullReferenceException>() != nullptr;
    }
    EXPECT_TRUE(nullReference);
    // As if a recorder were running: the frame step waits for the recorder only with a texture.
    empty->capturing = true;
    // A handle of 0 counts as a valid recorder and -1 as none. The three CaptureFrame calls below
    // vary one condition at a time: no texture returns quietly, texture and handle 0 reach the
    // library, texture and handle -1 return quietly again.
    empty->handle = 0;
    EXPECT_EQ(MissingLibraryMessage([&] { empty->CaptureFrame(); }), "no exception");
    // The overload with a rectangle takes a part of the source, here the middle half of its width,
    // from 0.25 to 0.75, at full height.
    empty->SetSourceTexture(Ref<ME::Texture>(source.Get()), ME::RectCtor(0.25f, 0, 0.5f, 1));
    EXPECT_EQ(MissingLibraryMessage([&] { empty->CaptureFrame(); }), kMissingLibrary);
    empty->handle = -1;
    EXPECT_EQ(MissingLibraryMessage([&] { empty->CaptureFrame(); }), "no exception");
    // Undoes the pretended recording before OnDestroy, so the clean-up does not treat it as a
    // running one.
    empty->capturing = false;
    empty->OnDestroy();
    // Destroyed last, because every capture in this test uses the same source texture.
    ME::Object::DestroyImmediate(Ref<ME::Object>(source.Get()), false);
}

// A prefix, or a fixed name, that reaches outside the output folder is refused before anything
// changes: no library call, no file, the pacing untouched.
TEST_F(MovieCaptureTest, HostileOutputNamesAreRefused)
{
    // The length of 3 passed with it below counts a, NUL and b. Without an explicit length the
    // name would end after the a and look harmless.
    const char16_t withNul[] = u"a\0b";
    // The label is kept apart from the name so that a failure message stays readable for the name
    // with a NUL in it.
    const std::vector<std::pair<std::string, Ref<System::String>>> names = {
        {"../x", Text("../x")},
        {"/etc/x", Text("/etc/x")},
        {"a/b", Text("a/b")},
        {"a\\b", Text("a\\b")},
        {"NUL", Ref<System::String>(System::String::NewUTF16(withNul, 3))},
    };
    ME::QualitySettings::set_vSyncCount(1);
    ME::Application::set_targetFrameRate(45);
    // Each name is tried by both routes: as the prefix of a generated name, then as the fixed
    // name. The switch autoGenerateFilename decides which of the two fields is used.
    for (const bool fixedName : {false, true})
    {
        for (const auto& [label, name] : names)
        {
            m_Capture->autoGenerateFilename = !fixedName;
            if (fixedName)
                m_Capture->forceFilename = name;
            else
                m_Capture->filenamePrefix = name;
            TakeLog();
            EXPECT_FALSE(m_Capture->StartCapture()) << label;
            EXPECT_NE(TakeLog().find(MovieCaptureBase::kFilenameRefused), std::string::npos) << label;
            // A refused name is not even remembered; the path would otherwise hold the hostile
            // value after the call.
            EXPECT_TRUE(m_Capture->get_LastFilePath().IsNull()) << label;
            EXPECT_EQ(ME::QualitySettings::get_vSyncCount(), 1) << label;
            EXPECT_EQ(ME::Application::get_targetFrameRate(), 45) << label;
        }
        // The extension is a part of the name too.
        m_Capture->filenamePrefix = Text("capture");
        // The prefix is harmless at this point, so the refusal can only come from the separators
        // in the extension. It is set back to avi afterwards, or the next pass of the loop would
        // be refused for the wrong reason.
        m_Capture->filenameExtension = Text("/../../avi");
        m_Capture->autoGenerateFilename = true;
        EXPECT_FALSE(m_Capture->StartCapture());
        m_Capture->filenameExtension = Text("avi");
    }
    EXPECT_EQ(Entries(m_Root), (std::vector<std::string>{"out"}));
    ME::QualitySettings::set_vSyncCount(0);
    ME::Application::set_targetFrameRate(-1);
}

// A fixed name goes into the folder of its folder type, except type 0 with a rooted folder, which
// takes the name alone; a generated name always joins the folder. A name that could reach outside
// is refused by every type.
TEST_F(MovieCaptureTest, FixedNamesResolveIntoTheirFolderAndHostileOnesAreRefused)
{
    // Works out the expected folder independently of the capture. lexically_normal resolves the
    // dots in the path as text, so the folder need not exist on disk.
    const std::string application =
        (fs::absolute(ME::Application::get_dataPath()->ToUTF8()).lexically_normal() / MovieCaptureBase::kApplicationFolder)
            .string();
    struct Case
    {
        int32_t type;
        const char* folder;
        std::string expected;
    };
    // A relative folder of type 0 goes below the application's folder, while type 1 uses it as
    // given; a trailing slash is not doubled, and an empty folder adds nothing. Types 2 and -1
    // ignore the folder, which leaves the name alone.
    const Case cases[] = {
        {0, "clips", application + "/clips/movie.avi"},
        {0, "", application + "/movie.avi"},
        {0, "/var/clips", "movie.avi"},
        {1, "/var/clips/", "/var/clips/movie.avi"},
        {1, "clips", "clips/movie.avi"},
        {1, "", "movie.avi"},
        {2, "/var/clips", "movie.avi"},
        {-1, "clips", "movie.avi"},
    };
    for (const Case& c : cases)
    {
        Ref<System::String> path = MovieCaptureBase::ResolveFilePath(c.type, Text(c.folder), Text("movie.avi"));
        ASSERT_FALSE(path.IsNull()) << c.type << " " << c.folder;
        EXPECT_EQ(path->ToUTF8(), c.expected) << c.type << " " << c.folder;
    }
    // The same input as the third row above, where the fixed name came out alone; a generated name
    // keeps its rooted folder.
    EXPECT_EQ(MovieCaptureBase::GenerateFilePath(0, Text("/var/clips"), Text("movie.avi"))->ToUTF8(),
              "/var/clips/movie.avi");

    const char16_t withNul[] = u"a\0b";
    // Besides separators and a NUL, this includes "..", which has no separator but is the parent
    // folder, and the empty and null names, which would leave only the folder as the path.
    const Ref<System::String> hostile[] = {Text("../x"), Text("/etc/x"), Text("a/b"), Text("a\\b"), Text(".."),
                                           Text(""), Ref<System::String>(System::String::NewUTF16(withNul, 3)),
                                           Ref<System::String>()};
    for (const int32_t type : {0, 1, 2})
        for (const Ref<System::String>& name : hostile)
            EXPECT_TRUE(MovieCaptureBase::ResolveFilePath(type, Text("clips"), name).IsNull())
                << type << " " << (name.IsNull() ? "null" : name->ToUTF8());

    // Preparing a fixed name in a fresh folder makes the folder; type 0 with a rooted folder made
    // none, and the name stands alone.
    m_Capture->autoGenerateFilename = false;
    m_Capture->forceFilename = Text("take.avi");
    m_Capture->outputFolderPath = Text((m_Root / "out" / "new").c_str());
    // An ASSERT, because the path read on the next line would be null after a refusal.
    ASSERT_TRUE(m_Capture->PrepareFilename());
    EXPECT_EQ(m_Capture->get_LastFilePath()->ToUTF8(), (m_Root / "out" / "new" / "take.avi").string());
    EXPECT_TRUE(fs::is_directory(m_Root / "out" / "new"));
    // Type 0 with a rooted folder gives the bare name. The folder is not part of the resulting
    // path, so making it would leave a stray "other" behind.
    m_Capture->outputFolderType = 0;
    m_Capture->outputFolderPath = Text((m_Root / "other").c_str());
    ASSERT_TRUE(m_Capture->PrepareFilename());
    EXPECT_EQ(m_Capture->get_LastFilePath()->ToUTF8(), "take.avi");
    EXPECT_FALSE(fs::exists(m_Root / "other"));
}

// A pipe output is the FIFO its reader made, under the name given; a file output of the same name
// still steps past it to a free one.
TEST_F(MovieCaptureTest, APipeOutputIsTheReadersOwnFifo)
{
    const fs::path fifo = m_Root / "out" / "movie.pipe";
    // mkfifo returns 0 on success. The test stops here otherwise, since without the FIFO the name
    // would be free and the step to movie-1.pipe could not be seen.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    m_Capture->autoGenerateFilename = false;
    m_Capture->forceFilename = Text("movie.pipe");
    // Output type 1 is the pipe: the existing entry is the wanted target, so the name is kept.
    // With type 0 the same entry counts as a taken name and is stepped past.
    m_Capture->outputType = 1;
    ASSERT_TRUE(m_Capture->PrepareFilename());
    EXPECT_EQ(m_Capture->get_LastFilePath()->ToUTF8(), fifo.string());
    m_Capture->outputType = 0;
    ASSERT_TRUE(m_Capture->PrepareFilename());
    EXPECT_EQ(m_Capture->get_LastFilePath()->ToUTF8(), (m_Root / "out" / "movie-1.pipe").string());
    // Neither preparation removes the FIFO or creates a file; they only settle the path.
    EXPECT_EQ(Entries(m_Root), (std::vector<std::string>{"out", "out/movie.pipe"}));
}

// The size query answers 0 until a recorder's file exists, follows the file as it grows, and raises
// once the file it has seen is gone; a stop forgets the file. The static query raises for a
// missing file.
TEST_F(MovieCaptureTest, FileSizesFollowTheOutputFileAndAMissingFileRaises)
{
    // Like MissingLibraryMessage, but it tells the exceptions apart by type and not by text. Both
    // returns build a std::string, since a lambda without a stated return type must return one
    // type throughout.
    auto raised = [](const std::function<void()>& call) {
        try
        {
            call();
        }
        catch (const SR::ManagedException& e)
        {
            return std::string(e.As<System::IO::FileNotFoundException>() != nullptr ? "FileNotFoundException"
                                                                                     : "another exception");
        }
        return std::string("no exception");
    };
    const fs::path file = m_Root / "out" / "movie.avi";
    const Ref<System::String> path = Text(file.c_str());
    EXPECT_EQ(raised([&] { MovieCaptureBase::GetFileSize(path); }), "FileNotFoundException");
    // The path exists but is a folder, and that counts as a missing file too.
    EXPECT_EQ(raised([&] { MovieCaptureBase::GetFileSize(Text((m_Root / "out").c_str())); }), "FileNotFoundException");

    m_Capture->filePath = path;
    std::ofstream(file) << "12345";
    // The file is there with five bytes, but the handle is still -1, so the size is 0: the
    // recorder decides, not the file.
    EXPECT_EQ(m_Capture->GetCaptureFileSize(), 0) << "no recorder";
    EXPECT_EQ(MovieCaptureBase::GetFileSize(path), 5);
    fs::remove(file);
    // As if a recorder were writing the file.
    m_Capture->handle = 0;
    EXPECT_EQ(m_Capture->GetCaptureFileSize(), 0) << "not made yet";
    std::ofstream(file) << "12345";
    // From this call on the capture holds on to the file's information in fileInfo. That turns a
    // missing file from "not made yet", which gives 0, into an error.
    EXPECT_EQ(m_Capture->GetCaptureFileSize(), 5);
    std::ofstream(file, std::ios::app) << "678";
    // The information is read afresh on each query: 5 bytes and 3 appended give 8, not the 5 seen
    // before.
    EXPECT_EQ(m_Capture->GetCaptureFileSize(), 8);
    fs::remove(file);
    EXPECT_EQ(raised([&] { m_Capture->GetCaptureFileSize(); }), "FileNotFoundException");
    // The pretended recorder is taken away first, so the stop has nothing to end in the library
    // and still clears fileInfo.
    m_Capture->handle = -1;
    m_Capture->StopCapture();
    EXPECT_TRUE(m_Capture->fileInfo.IsNull());
    m_Capture->handle = 0;
    // The file is still gone, as it was when the query raised above. The answer is 0 because
    // fileInfo is null again, so the file counts as never seen.
    EXPECT_EQ(m_Capture->GetCaptureFileSize(), 0) << "forgotten at stop";
    m_Capture->handle = -1;
}

// The family's number holder is a registered component that keeps its stored default.
TEST_F(MovieCaptureTest, TheSettingComponentHoldsItsDefault)
{
    // Looks the class up by its name in the same image as MovieCaptureBase, which succeeds only if
    // the component is registered there.
    EXPECT_NE(SR::RuntimeApiFindClass(SR::RuntimeApiClassGetImage(MovieCaptureBase::StaticClass()), "Kits.MovieCapture",
                                      "MovieCaptureSetting"),
              nullptr);
    Ref<Kits::MovieCapture::MovieCaptureSetting> setting =
        AddScript<Kits::MovieCapture::MovieCaptureSetting>(MakeGameObject("Setting"));
    ASSERT_FALSE(setting.IsNull());
    EXPECT_EQ(setting->value, 800.0f);
}

// Traces a buffer of eight samples. The first block fills 5 places, the second adds 6, 7 and 8 and
// loses 9 and 10, and the third is lost whole. Blocks are cut by sample and not by channel pair,
// as the odd length of 5 with 2 channels shows.
TEST_F(MovieCaptureTest, TheListenerKeepsWhatFitsAndDropsTheRestUntilEmptied)
{
    Ref<ListenerAudioCapture> listener = AddScript<ListenerAudioCapture>(MakeGameObject("Listener"));
    listener->AllocateBuffer(8);
    auto block = [](std::initializer_list<float> values) {
        Ref<ListenerAudioCapture::Samples> samples(ListenerAudioCapture::Samples::New(int32_t(values.size())));
        std::copy(values.begin(), values.end(), samples->begin());
        return samples;
    };
    listener->OnAudioFilterRead(block({1, 2, 3, 4, 5}), 2);
    listener->OnAudioFilterRead(block({6, 7, 8, 9, 10}), 2);
    listener->OnAudioFilterRead(block({11, 12}), 2);
    EXPECT_EQ(listener->TakeSamples(), 8);
    EXPECT_EQ(std::vector<float>(listener->get_PCMData()->begin(), listener->get_PCMData()->end()),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    listener->OnAudioFilterRead(block({13}), 2);
    // Taking the samples does not empty the buffer, so 13 was dropped and the count is still 8.
    // Only FlushBuffer makes room, after which writing begins at index 0 again.
    EXPECT_EQ(listener->TakeSamples(), 8);
    listener->FlushBuffer();
    listener->OnAudioFilterRead(block({14, 15}), 2);
    EXPECT_EQ(listener->TakeSamples(), 2);
    EXPECT_EQ((*listener->get_PCMData())[0], 14.0f);

    // Modes -1 to 8.
    const int32_t channels[] = {0, 0, 1, 2, 4, 5, 6, 8, 2, 0};
    // The table is shifted by one so that mode -1 reads channels[0]. Both ends, -1 and 8, lie
    // outside the known modes and give 0 rather than reading past a table.
    for (int32_t mode = -1; mode < 9; ++mode)
        EXPECT_EQ(ListenerAudioCapture::SpeakerModeChannels(mode), channels[mode + 1]) << mode;
}

// Each component has its place in the tools' component menu, under a neutral kit name.
TEST_F(MovieCaptureTest, EachComponentHasItsComponentMenuEntry)
{
    using SR::TypeOf;
    struct Case
    {
        Ref<System::Type> type;
        const char* menu;
    };
    const Case cases[] = {
        {TypeOf<MovieCaptureFromCamera>(), "Movie Capture/From Camera (requires camera)"},
        {TypeOf<MovieCaptureFromScene>(), "Movie Capture/From Scene"},
        {TypeOf<MovieCaptureFromTexture>(), "Movie Capture/From Texture"},
        {TypeOf<ListenerAudioCapture>(), "Movie Capture/Audio Capture (requires AudioListener)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.menu);
        // The false leaves out inherited attributes, so each component must carry the menu entry
        // itself and not get it from its base.
        Ref<System::Array> menus = c.type->GetCustomAttributes(TypeOf<ME::ComponentMenuAttribute>(), false);
        // An ASSERT, since the next line reads element 0 of the array without a check.
        ASSERT_EQ(menus->GetLength(), 1);
        auto* menu = static_cast<ME::ComponentMenuAttribute*>(static_cast<System::Object**>(menus->GetData())[0]);
        EXPECT_EQ(menu->m_ComponentMenu->ToUTF8(), c.menu);
    }
}

// The sound comes from the audio listener: adding the capture to an object brings one.
TEST_F(MovieCaptureTest, TheListenerCaptureBringsItsAudioListener)
{
    Ref<ME::GameObject> object = MakeGameObject("Listener");
    Ref<ListenerAudioCapture> listener = AddScript<ListenerAudioCapture>(object);
    ASSERT_FALSE(listener.IsNull());
    // The test adds nothing but the capture, so a living AudioListener on the object came with it.
    EXPECT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(object->GetComponent<ME::AudioListener>().Get())));
}

// The panel's start selects the options from the capture's values before the library fails; the
// settings pass writes the options back, so values not offered become the first option.
TEST_F(MovieCaptureTest, ThePanelSelectsOptionsClampsTheCustomSizeAndColoursTheRate)
{
    Ref<MovieCapturePanel> panel = AddScript<MovieCapturePanel>(MakeGameObject("Panel"));
    panel->capture = Ref<MovieCaptureBase>(m_Capture.Get());
    m_Capture->frameRate = 20;
    m_Capture->downScale = 3;
    // The selections are read from the capture before the codec lists are asked of the library, so
    // they hold even though the call raises.
    EXPECT_EQ(MissingLibraryMessage([&] { panel->Start(); }), kMissingLibrary);
    EXPECT_EQ(panel->frameRateSelection, 0);
    EXPECT_EQ(panel->downScaleSelection, 0);
    // Neither 20 frames a second nor a division by 3 is offered, so both selections fell to 0.
    // Writing them back changes the capture to the first options, 15 and 1.
    panel->ApplySelections();
    EXPECT_EQ(m_Capture->frameRate, 15);
    EXPECT_EQ(m_Capture->downScale, 1);
    m_Capture->frameRate = 50;
    m_Capture->downScale = 100;
    EXPECT_EQ(MissingLibraryMessage([&] { panel->Start(); }), kMissingLibrary);
    EXPECT_EQ(panel->frameRateSelection, 4);
    // Option 5 is the custom size, which the capture stores as the downScale of 100.
    EXPECT_EQ(panel->downScaleSelection, 5);

    // The order of the rows matters. Numbers are limited to 0 to 4096, while text that is not a
    // number leaves the width alone, so "abc" and "" still show the 640 set by the row before
    // them.
    const std::pair<const char*, float> widths[] = {{"5000", 4096}, {"-5", 0}, {"640", 640}, {"abc", 640}, {"", 640}};
    for (const auto& [text, expected] : widths)
    {
        panel->SetCustomWidthText(Text(text));
        EXPECT_EQ(m_Capture->customSize.x, expected) << text;
    }
    panel->SetCustomHeightText(Text("99999"));
    EXPECT_EQ(m_Capture->customSize.y, 4096.0f);

    // Against a target of 30, a rate of 28.5 is green but 28.0 is already yellow, so the limit
    // lies between them; 27 is still yellow and 20 is red.
    const std::pair<float, ME::Color> rates[] = {
        {27.0f, ME::ColorYellow()}, {28.5f, ME::ColorGreen()}, {20.0f, ME::ColorRed()}, {28.0f, ME::ColorYellow()}};
    for (const auto& [fps, colour] : rates)
    {
        const ME::Color drawn = MovieCapturePanel::RateColour(fps, 30);
        // Compares the three colour parts and leaves alpha out.
        EXPECT_TRUE(drawn.r == colour.r && drawn.g == colour.g && drawn.b == colour.b) << fps;
    }
}
// A click on entry k of a chooser list sets the capture's index to k - 1 and its name to the entry's,
// and closes the list; the status view's sound lines follow the capture's sound settings.
TEST_F(MovieCaptureTest, ThePanelsChooserListsSetTheCaptureAndTheStatusShowsItsSound)
{
    Ref<MovieCapturePanel> panel = AddScript<MovieCapturePanel>(MakeGameObject("Panel"));
    panel->capture = Ref<MovieCaptureBase>(m_Capture.Get());
    auto names = [](std::initializer_list<const char*> texts) {
        Ref<MovieCapturePanel::TextArray> array(MovieCapturePanel::TextArray::New(int32_t(texts.size())));
        int32_t i = 0;
        for (const char* text : texts)
            (*array)[i++] = Text(text);
        return array;
    };
    // Filled by hand, as the library that would list the names is missing. Entry 0 of each list is
    // the label for no choice, which is why entry k stands for index k - 1 and entry 0 for -1.
    panel->videoCodecNames = names({MovieCaptureBase::kUncompressedLabel, "X264", "MJPG"});
    panel->audioDeviceNames = names({MovieCaptureBase::kNoDeviceLabel, "Microphone"});
    panel->audioCodecNames = names({MovieCaptureBase::kUncompressedLabel, "PCM"});
    struct Case
    {
        int32_t list, entry, expectedIndex;
        const char* expectedName;
        // Pointers to members let one loop check the index and name fields of all three lists.
        int32_t MovieCaptureBase::*index;
        Ref<System::String> MovieCaptureBase::*name;
    };
    // Later checks build on the state these rows leave: the last audio device is none, and the
    // audio codec is PCM with index 0.
    const Case cases[] = {
        {MovieCapturePanel::kVideoCodecList, 2, 1, "MJPG", &MovieCaptureBase::videoCodecIndex,
         &MovieCaptureBase::videoCodecName},
        {MovieCapturePanel::kVideoCodecList, 0, -1, MovieCaptureBase::kUncompressedLabel,
         &MovieCaptureBase::videoCodecIndex, &MovieCaptureBase::videoCodecName},
        {MovieCapturePanel::kAudioDeviceList, 1, 0, "Microphone", &MovieCaptureBase::audioDeviceIndex,
         &MovieCaptureBase::audioDeviceName},
        {MovieCapturePanel::kAudioDeviceList, 0, -1, MovieCaptureBase::kNoDeviceLabel,
         &MovieCaptureBase::audioDeviceIndex, &MovieCaptureBase::audioDeviceName},
        {MovieCapturePanel::kAudioCodecList, 1, 0, "PCM", &MovieCaptureBase::audioCodecIndex,
         &MovieCaptureBase::audioCodecName},
    };
    for (const Case& c : cases)
    {
        panel->ToggleList(c.list);
        EXPECT_EQ(panel->openList, c.list);
        panel->ChooseListEntry(c.list, c.entry);
        EXPECT_EQ(m_Capture.Get()->*c.index, c.expectedIndex) << c.list << "/" << c.entry;
        EXPECT_EQ((m_Capture.Get()->*c.name)->ToUTF8(), c.expectedName) << c.list << "/" << c.entry;
        EXPECT_EQ(panel->openList, MovieCapturePanel::kNoList);
    }
    // One list at a time; its button closes it again; an entry past the end changes nothing.
    panel->ToggleList(MovieCapturePanel::kVideoCodecList);
    panel->ToggleList(MovieCapturePanel::kAudioCodecList);
    EXPECT_EQ(panel->openList, MovieCapturePanel::kAudioCodecList);
    // The list has entries 0 and 1, so 2 is one past the end. The index keeps its 0 and the list
    // stays open; had it closed, the toggle below would open it again and the final check would
    // fail.
    panel->ChooseListEntry(MovieCapturePanel::kAudioCodecList, 2);
    EXPECT_EQ(m_Capture->audioCodecIndex, 0);
    panel->ToggleList(MovieCapturePanel::kAudioCodecList);
    EXPECT_EQ(panel->openList, MovieCapturePanel::kNoList);

    // Collects only the second part of each row, the value shown, so the rows' captions can change
    // without breaking the test.
    auto values = [&] {
        std::vector<std::string> shown;
        for (const auto& row : panel->AudioStatusRows())
            shown.push_back(row.second);
        return shown;
    };
    m_Capture->listenerSampleRate = 48000;
    m_Capture->listenerChannels = 2;
    m_Capture->noAudio = true;
    EXPECT_TRUE(values().empty()) << "sound off";
    m_Capture->noAudio = false;
    m_Capture->isRealTime = false;
    EXPECT_TRUE(values().empty()) << "not real-time";
    m_Capture->isRealTime = true;
    panel->ChooseListEntry(MovieCapturePanel::kAudioDeviceList, 1);
    // With a recording device chosen, only its name and the codec are shown; the listener's rate
    // and channels do not apply to it.
    EXPECT_EQ(values(), (std::vector<std::string>{"Microphone", "PCM"}));
    panel->ChooseListEntry(MovieCapturePanel::kAudioDeviceList, 0);
    // Without a device the sound is taken from the listener, so its rate and channel count join
    // the rows: 48000 is shown as "48000hz" and 2 as "2".
    EXPECT_EQ(values(), (std::vector<std::string>{MovieCaptureBase::kNoDeviceLabel, "PCM", "48000hz", "2"}));
}
} // namespace

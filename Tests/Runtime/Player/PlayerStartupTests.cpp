#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "Runtime/Mono/Messages/ScriptMessageReceiver.h"
#include "Runtime/Player/PlayerLoop.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/Services/PluginRelaySender.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Counts the frames that drive it.
class CountingProceduralSystem : public ProceduralMaterialSystem
{
public:
    void UpdateFrame(bool) override { ++frames; }
    int frames = 0;

protected:
    bool HasPendingGenerations() override { return false; }
    void RunMainThreadWork() override {}
};

// A data folder without the global managers stops the start-up with its one line, whether or not
// a player data archive is there.
TEST(PlayerStartup, AFolderWithoutTheGlobalManagersIsRefused)
{
    // The archive writer writes through the file system.
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    for (const bool withArchive : {false, true})
    {
        SCOPED_TRACE(withArchive ? "an archive without them" : "an empty folder");
        TempFolder empty;
        ASSERT_TRUE(empty.IsValid());
        if (withArchive)
        {
            ASSERT_TRUE(WriteArchive(core::string(empty.PathOf("data.mirel3d").c_str()), {{"level0", {1, 2, 3, 4}, 4}},
                                     ArchiveWriterSettings()));
        }
        LogCapture capture;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(empty.PathOf("").c_str(), empty.PathOf("").c_str()));
        EXPECT_EQ(GetFileSystem().GetPlayerData() != nullptr, withArchive);
        EXPECT_TRUE(Contains(capture.Text(), "No GlobalGameManagers file was found, quitting player!\n"))
            << capture.Text();
        EXPECT_FALSE(HasGlobalManager(kManagerTimeManager));
        EXPECT_TRUE(PlayerCleanup(true));
    }
    EXPECT_TRUE(Contains(GetEngineVersionText(), "5.3.7f1 ("));
}

// A data folder whose managed folder or core library is missing or damaged: one line naming what
// was wrong, then the runtime's failure line, byte for byte.
TEST(PlayerStartup, AScriptRuntimeThatCannotStartIsReported)
{
    struct Case
    {
        const char* marker; // null: no managed folder at all
        const char* cause;
    };
    const Case cases[] = {
        {nullptr, "The managed folder '%s/Managed' is missing or not a folder.\n"},
        {"", "The core library marker '%s/Managed/mscorlib.dll' is missing.\n"},
        {"MirelAssembly 1\nmscorlib.dl\n",
         "The core library marker '%s/Managed/mscorlib.dll' is damaged or not a file.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cause);
        TempFolder data;
        ASSERT_TRUE(data.IsValid());
        if (c.marker != nullptr)
        {
            std::filesystem::create_directory(data.PathOf("Managed"));
            if (c.marker[0] != '\0')
                data.Write("Managed/mscorlib.dll",
                           std::vector<unsigned char>(c.marker, c.marker + std::strlen(c.marker)));
        }
        const std::string folder = data.PathOf("");
        char cause[512];
        std::snprintf(cause, sizeof(cause), c.cause, folder.substr(0, folder.size() - 1).c_str());
        LogCapture capture;
        EXPECT_FALSE(PlayerInitScriptingRuntime(folder.substr(0, folder.size() - 1).c_str()));
        EXPECT_EQ(capture.Text(), std::string(cause) + "   QUADREL intialization failed\n");
        EXPECT_FALSE(Mirel::ScriptRuntime::RuntimeApiIsInitialized());
    }
}
} // namespace

namespace
{
// The whole sequence on the content builder's player data, as the player runs it.
TEST(PlayerStartup, StartsOnThePlayerDataLoadsTheFirstSceneAndShutsDown)
{
    ASSERT_TRUE(PlayerInitScriptingRuntime(MIREL_DATA_DIR));
    // The bundle holding the data folder, so the built-in resource file is found in it.
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    EXPECT_TRUE(HasGlobalManager(kManagerPlayerSettings));
    EXPECT_TRUE(HasGlobalManager(kManagerBuildSettings));
    {
        LogCapture capture;
        EXPECT_TRUE(PlayerInitEngineGraphics()) << capture.Text();
        EXPECT_TRUE(
            Contains(capture.Text(), std::string("Initialize engine version: ") + GetEngineVersionText() + "\n"))
            << capture.Text();
    }
    EXPECT_TRUE(HasGlobalManager(kManagerTimeManager));
    // The script manager started over the data's "Managed" folder and opened the engine assembly;
    // the game's assembly is listed after it.
    ASSERT_NE(GetMonoManager(), nullptr);
    ASSERT_EQ(GetMonoManager()->GetAssemblyCount(), 2);
    EXPECT_NE(GetMonoManager()->GetAssemblyImage(0), nullptr);
    {
        LogCapture capture;
        EXPECT_TRUE(PlayerInitEngineGraphics());
        EXPECT_FALSE(Contains(capture.Text(), "Initialize engine version"));
    }
    {
        // Graphics start-up leaves the built-in colour-space vectors of the loaded settings (gamma
        // here) in the device for the first frame.
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        EXPECT_TRUE(PlayerInitEngineGraphics());
        const BuiltinShaderParamValues::Vector4& grey =
            device.GetBuiltinParamValues().vectors[FindVectorParam("mirel_ColorSpaceGrey")];
        EXPECT_EQ(grey.x, 0.5f);
        EXPECT_EQ(grey.w, 0.5f);
        SetGfxDevice(nullptr);
    }
    {
        // A driver below the API level's minimum refuses graphics start-up with the check's message.
        RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        const GraphicsCapabilities saved = GetGraphicsCaps();
        GetGraphicsCaps().rendererString = "TestGPU";
        GetGraphicsCaps().gles.apiLevel = 1;
        GetGraphicsCaps().gles.majorVersion = 1;
        GetGraphicsCaps().gles.minorVersion = 9;
        LogCapture capture;
        EXPECT_FALSE(PlayerInitEngineGraphics());
        EXPECT_TRUE(Contains(capture.Text(), "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 2.0 is required. "
                                             "Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9\n"))
            << capture.Text();
        GetGraphicsCaps() = saved;
        SetGfxDevice(nullptr);
    }
    {
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        PlayerLoadFirstScene();
        // The scene's stored render settings were loaded and applied: the linear fog reached the
        // device's built-in vectors, the flat ambient colour the probe, the default reflection the
        // probes. The ambient vectors follow once the ambient globals are set up for drawing.
        const RenderSettings* settings = GetRenderSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->GetFog());
        EXPECT_EQ(settings->GetAmbientMode(), 3);
        // The scene names no spot cookie: the built-in soft one was loaded from the resource file.
        const Texture2D* cookie = settings->GetSpotCookie();
        ASSERT_NE(cookie, nullptr);
        EXPECT_EQ(cookie, GetResourceManagerBuiltins().GetBuiltinResource<Texture2D>("Soft.psd"));
        EXPECT_EQ(std::string(cookie->GetName()), "Soft");
        // The probe holds the colour in linear space.
        const auto toLinear = [](float c) { return std::pow((c + 0.055f) / 1.055f, 2.4f); };
        SphericalHarmonicsL2 flat;
        flat.AddAmbientLight(ColorRGBAf{toLinear(0.5f), toLinear(0.25f), toLinear(0.125f), 1});
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_FLOAT_EQ(settings->GetAmbientProbe().sh[i], flat.sh[i]) << i;
        settings->SetupAmbientShaderGlobals();
        struct Expected
        {
            const char* name;
            float x, y, z, w;
        };
        for (const Expected& e : std::initializer_list<Expected>{
                 {"mirel_FogStart", 20, 20, 20, 20},
                 {"mirel_FogEnd", 120, 120, 120, 120},
                 {"mirel_FogColor", 0.625f, 0.75f, 0.875f, 1},
                 {"mirel_FogParams", 0.01f * 1.2011224f, 0.01f * 1.442695f, -0.01f, 1.2f},
                 {"mirel_AmbientSky", 0.5f, 0.25f, 0.125f, 1},
                 {"mirel_AmbientEquator", 0.25f, 0.25f, 0.25f, 1},
                 {"mirel_AmbientGround", 0.125f, 0.125f, 0.125f, 1},
                 {"glstate_lightmodel_ambient", 0.25f, 0.125f, 0.0625f, 0.5f},
             })
        {
            const BuiltinShaderParamValues::Vector4& v =
                device.GetBuiltinParamValues().vectors[FindVectorParam(e.name)];
            EXPECT_FLOAT_EQ(v.x, e.x) << e.name;
            EXPECT_FLOAT_EQ(v.y, e.y) << e.name;
            EXPECT_FLOAT_EQ(v.z, e.z) << e.name;
            EXPECT_FLOAT_EQ(v.w, e.w) << e.name;
        }
        ASSERT_NE(GetReflectionProbeManager(), nullptr);
        EXPECT_EQ(GetReflectionProbeManager()->GetDefaultReflectionIntensity(), settings->GetReflectionIntensity());
        SetGfxDevice(nullptr);
    }
    SceneRecord* scene = GetRuntimeSceneManager()->GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetBuildIndex(), 0);
    EXPECT_EQ(scene->CountRoots(), 6u);

    // The engine assembly has none of the methods the frame calls: the calls are skipped without
    // a line, frame after frame.
    {
        LogCapture capture;
        for (int frame = 0; frame < 3; ++frame)
        {
            QueueDisplayListChangedEvent();
            QueueAdvertisementEvent(kAdBannerWasClicked);
            UpdateScriptDisplayList(nullptr, 0);
            PlayerLoop(true, true);
        }
        EXPECT_EQ(capture.Text(), "");
    }

    // Nothing creates the procedural-material system and its two classes are not registered, so
    // frames run nothing procedural; a system installed is driven once per frame, and no more once
    // it is gone.
    EXPECT_EQ(GetProceduralMaterialSystem(), nullptr);
    EXPECT_EQ(FindClassRecord(185), nullptr);
    EXPECT_EQ(FindClassRecord(186), nullptr);
    {
        CountingProceduralSystem procedural;
        SetProceduralMaterialSystem(&procedural);
        PlayerLoop(true, true);
        PlayerLoop(true, true);
        SetProceduralMaterialSystem(nullptr);
        PlayerLoop(true, true);
        EXPECT_EQ(procedural.frames, 2);
    }

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_FALSE(HasGlobalManager(kManagerTimeManager));
}

// The content builder's player data copied into a fresh folder, with only the named items of it.
class PlayerDataCopy
{
public:
    explicit PlayerDataCopy(std::initializer_list<const char*> kept)
    {
        std::error_code error;
        for (const char* name : kept)
        {
            std::filesystem::copy(std::filesystem::path(MIREL_DATA_DIR) / name, m_Folder.PathOf(name),
                                  std::filesystem::copy_options::recursive, error);
            m_Valid = m_Valid && !error;
        }
    }

    bool IsValid() const { return m_Folder.IsValid() && m_Valid; }
    std::string Path() const { return m_Folder.PathOf(""); }

private:
    TempFolder m_Folder;
    bool m_Valid = true;
};

std::vector<std::string> GameObjectNames()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::kClassID, found, false);
    std::vector<std::string> names;
    for (Object* object : found)
        names.push_back(static_cast<GameObject*>(object)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// The printed lines, less those that begin with the prefix (timings).
std::vector<std::string> LinesWithout(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) != 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A data folder with nothing but "Managed" and the player data archive starts as one with the
// loose files: the global managers, the first scene and its shared assets are all found in the
// archive and read from it, and the scene runs its frames. (Where both are there, the archive is
// asked first, so the builder's own folder says nothing about the loose files.)
TEST(PlayerStartup, StartsFromThePlayerDataArchiveAloneAsFromTheLooseFiles)
{
    struct Case
    {
        const char* name;
        std::initializer_list<const char*> kept;
        bool archiveMounted;
    };
    const Case cases[] = {
        {"loose files",
         {"Managed", "globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"},
         false},
        {"archive alone", {"Managed", "data.mirel3d"}, true},
    };
    std::vector<std::vector<std::string>> printed;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerDataCopy data(c.kept);
        ASSERT_TRUE(data.IsValid());
        LogCapture capture;
        ASSERT_TRUE(PlayerInitScriptingRuntime(data.Path().c_str())) << capture.Text();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(data.Path().c_str(), data.Path().c_str())) << capture.Text();
        EXPECT_EQ(GetFileSystem().GetPlayerData() != nullptr, c.archiveMounted);
        ASSERT_TRUE(PlayerInitEngineGraphics()) << capture.Text();
        PlayerLoadFirstScene();
        SceneRecord* scene = GetRuntimeSceneManager()->GetActiveScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetBuildIndex(), 0);
        EXPECT_EQ(scene->CountRoots(), 6u);
        EXPECT_EQ(GameObjectNames(),
                  (std::vector<std::string>{"Body", "FrontWheel", "Game", "GestureInitializer", "GesturePrefabs",
                                            "GestureTemplates", "Ground", "RearWheel", "TestCar", "TouchScreenGestures",
                                            "Vehicle"}));
        ASSERT_NE(GetTimeManager(), nullptr);
        const int32_t firstFrame = GetTimeManager()->GetFrameCount();
        for (int frame = 0; frame < 3; ++frame)
            PlayerLoop(true, true);
        EXPECT_EQ(GetTimeManager()->GetFrameCount(), firstFrame + 3);
        EXPECT_TRUE(PlayerCleanup(true));
        printed.push_back(LinesWithout(capture.Text(), "UnloadTime: "));
    }
    // Nothing more to say about the archive than about the loose files: no damaged or short read.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1], printed[0]);
}

// Where in the archive file the compressed block lies that holds the first bytes of the named
// file; false when the archive does not open or has no such file.
bool FindBlockHolding(const std::string& archive, const char* name, uint64_t& start, uint64_t& size)
{
    // The reader opens its file through the file system, which the start creates for itself later.
    const bool ownFileSystem = GetFileSystemPtr() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    bool found = false;
    if (reader->Initialize(archive.c_str(), 0) == 0)
    {
        const dynamic_array<uint64_t>& uncompressed = reader->GetUncompressedOffsets();
        for (const ArchiveNode& node : reader->GetNodes())
        {
            if (!(node.path == name))
                continue;
            for (size_t block = 0; !found && block < reader->GetBlocks().size(); ++block)
            {
                if (node.offset < uncompressed[block] || node.offset >= uncompressed[block + 1])
                    continue;
                start = reader->GetDataStart() + reader->GetCompressedOffsets()[block];
                size = reader->GetBlocks()[block].compressedSize;
                found = true;
            }
        }
    }
    reader->CloseFile();
    reader->Release();
    if (ownFileSystem)
        DestroyFileSystem();
    return found;
}

// A damaged block of the archive (the compressed block that holds the start of the global
// managers, which the start reads first, overwritten) is reported, and the start stops. The block is
// found through the archive's own block table, so the damage lands in it however the content
// before and after it grows.
TEST(PlayerStartup, ADamagedBlockOfThePlayerDataArchiveIsReported)
{
    PlayerDataCopy data({"Managed", "data.mirel3d"});
    ASSERT_TRUE(data.IsValid());
    const std::string archive = data.Path() + "data.mirel3d";
    uint64_t blockStart = 0;
    uint64_t blockSize = 0;
    ASSERT_TRUE(FindBlockHolding(archive, "globalgamemanagers", blockStart, blockSize));
    ASSERT_GT(blockSize, 0u);
    {
        std::fstream file(archive, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(blockStart));
        const std::string damage(size_t(blockSize), '\xFF');
        file.write(damage.data(), std::streamsize(damage.size()));
        ASSERT_TRUE(file.good());
    }
    LogCapture capture;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(data.Path().c_str(), data.Path().c_str()));
    EXPECT_NE(GetFileSystem().GetPlayerData(), nullptr);
    EXPECT_TRUE(Contains(capture.Text(), "Most likely data file is corrupted")) << capture.Text();
    EXPECT_TRUE(PlayerCleanup(true));
}

std::atomic<bool> s_BackgroundJobRunning;
std::atomic<bool> s_BackgroundJobFinished;
std::atomic<bool> s_JobSystemThroughoutTheBackgroundJob;

// Runs long enough for the clean-up to get past the job system, were it not waiting for this job.
void WatchTheJobSystem(void*)
{
    s_BackgroundJobRunning = true;
    for (int i = 0; i < 100; ++i)
    {
        if (GetJobSystem() == nullptr)
            s_JobSystemThroughoutTheBackgroundJob = false;
        Thread::Sleep(0.002);
    }
    s_BackgroundJobFinished = true;
}

// The clean-up destroys the background queue before the job system: a background job that runs
// when the clean-up starts finishes while the job system is still there, and the queue is gone.
TEST(PlayerStartup, TheCleanUpDestroysTheBackgroundQueueBeforeTheJobSystem)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    ASSERT_NE(GetJobSystem(), nullptr);
    s_BackgroundJobRunning = false;
    s_BackgroundJobFinished = false;
    s_JobSystemThroughoutTheBackgroundJob = true;
    GetBackgroundJobQueue().ScheduleJob(&WatchTheJobSystem, nullptr);
    while (!s_BackgroundJobRunning.load())
        std::this_thread::yield();
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_TRUE(s_BackgroundJobFinished.load()) << "the clean-up waited for the background job";
    while (!s_BackgroundJobFinished.load())
        std::this_thread::yield();
    EXPECT_TRUE(s_JobSystemThroughoutTheBackgroundJob.load());
    EXPECT_EQ(GetBackgroundJobQueuePtr(), nullptr);
    EXPECT_EQ(GetJobSystem(), nullptr);
}

// The clean-up unmounts the player data archive that the start mounted, so the engine starts again
// in the same process without complaint, the archive mounted anew.
TEST(PlayerStartup, StartsAgainAfterACleanUpWithThePlayerDataArchiveMountedAnew)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_NE(GetFileSystem().GetPlayerData(), nullptr);
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(GetFileSystem().GetPlayerData(), nullptr);
    EXPECT_EQ(GetFileSystem().GetDefaultHandler(), GetFileSystem().GetLocalHandler());

    LogCapture capture;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/..")) << capture.Text();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << capture.Text();
    EXPECT_FALSE(Contains(capture.Text(), "already mounted")) << capture.Text();
    EXPECT_NE(GetFileSystem().GetPlayerData(), nullptr);
    PlayerLoadFirstScene();
    ASSERT_NE(GetRuntimeSceneManager()->GetActiveScene(), nullptr);
    EXPECT_EQ(GetRuntimeSceneManager()->GetActiveScene()->CountRoots(), 6u);
    EXPECT_TRUE(PlayerCleanup(true));
}

int s_ModuleStartups = 0;
int s_ModuleShutdowns = 0;
int s_StartsOfTheRecord = 0;

void CountModuleStartup()
{
    ++s_ModuleStartups;
}

void CountModuleShutdown()
{
    ++s_ModuleShutdowns;
}

void CountStartOfTheRecord(LifecycleCallbacks&)
{
    ++s_StartsOfTheRecord;
}

// The modules start with every start of the engine and stop with every clean-up; the record's own
// start runs once in the process.
// The classes serving their own animated properties register them through the animation module
// as the engine starts; the clean-up forgets them with their classes.
TEST(PlayerStartup, TheStartedEngineHoldsTheRegisteredAnimationBindings)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    EXPECT_EQ(GetAnimationModule(), &GetAnimationModuleInstance());
    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    // Blend shapes, renderer materials and values, sprites, script enabled flags, lights.
    for (int32_t customType : {20, 21, 22, 23, 24, 25})
        EXPECT_NE(registry.GetCustomBinding(customType), nullptr) << customType;
    GenericBinding binding;
    registry.GenerateGenericBinding("Lamp", 108, 0, "m_Intensity", false, binding);
    EXPECT_EQ(binding.customType, 25);
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(GetAnimationModule(), nullptr);
    EXPECT_EQ(registry.GetCustomBinding(25), nullptr);
}

// What the frames of the legacy animation test saw, in order: "fixed" and "frame" updates of the
// legacy lists, and each physics step with the animated x and the fixed clock's time.
struct AnimationFrameStep
{
    std::string what;
    float x;
    double time;
};
std::vector<AnimationFrameStep> s_AnimationSteps;
Transform* s_AnimatedTransform = nullptr;
PlayerLoopHooks::Hook s_LegacyUpdate = nullptr;
PlayerLoopHooks::FixedStepHook s_PhysicsStep = nullptr;

TEST(PlayerStartup, LegacyAnimationsThatAnimatePhysicsSampleOncePerFixedStepBeforeThePhysicsStep)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    EXPECT_NE(GetAnimationStateNetworkProvider(), nullptr);
    TimeManager* time = GetTimeManager();
    ASSERT_NE(time, nullptr);
    GameObject& animated = CreateGameObject("Animated", "Transform", "Animation", nullptr);
    auto* animation = animated.QueryComponent<Animation>();
    ASSERT_NE(animation, nullptr);
    // x runs with the clip's time, looping every 100 s.
    auto* clip =
        static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("slide");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    Vector3Curve slide;
    AnimationCurveVec3::Keyframe first(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    AnimationCurveVec3::Keyframe last(100.0f, Vector3f(100.0f, 0.0f, 0.0f));
    first.outSlope = last.inSlope = Vector3f(1.0f, 0.0f, 0.0f);
    slide.curve.AddKey(first);
    slide.curve.AddKey(last);
    clip->GetPositionCurves().push_back(slide);
    clip->InitializeAfterLoad(0);
    animation->SetClips({PPtr<AnimationClip>(clip->GetInstanceID())});
    animation->SetClip(clip->GetInstanceID());
    animation->SetAnimatePhysics(true);
    ASSERT_TRUE(animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_EQ(animation->GetUpdateListMembership(), 2);

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_NE(hooks.legacyAnimationUpdate, nullptr);
    s_LegacyUpdate = hooks.legacyAnimationUpdate;
    s_PhysicsStep = hooks.physicsFixedUpdate;
    s_AnimatedTransform = &animated.GetTransform();
    hooks.legacyAnimationUpdate = [] {
        s_AnimationSteps.push_back({GetTimeManager()->IsInFixedStep() ? "fixed" : "frame", 0.0f, 0.0});
        s_LegacyUpdate();
    };
    hooks.physicsFixedUpdate = [](float step) {
        s_AnimationSteps.push_back(
            {"physics", s_AnimatedTransform->GetLocalPosition().x, GetTimeManager()->GetCurTime()});
        if (s_PhysicsStep != nullptr)
            s_PhysicsStep(step);
    };
    // Each frame advances 0.04 s: two fixed steps of 0.02 s.
    time->SetCaptureFramerate(25);
    for (int frame = 0; frame < 6; ++frame)
        PlayerLoop(true, false);
    time->SetCaptureFramerate(0);
    hooks.legacyAnimationUpdate = s_LegacyUpdate;
    hooks.physicsFixedUpdate = s_PhysicsStep;

    // Every physics step comes right after one fixed-step update and sees the pose of its time.
    int physicsSteps = 0;
    for (size_t i = 0; i < s_AnimationSteps.size(); ++i)
    {
        const AnimationFrameStep& step = s_AnimationSteps[i];
        if (step.what != "physics")
            continue;
        ++physicsSteps;
        ASSERT_GE(i, 1u);
        EXPECT_EQ(s_AnimationSteps[i - 1].what, "fixed") << i;
        EXPECT_NEAR(step.x, float(step.time), 1e-4f) << i;
        if (i >= 2)
        {
            EXPECT_NE(s_AnimationSteps[i - 2].what, "fixed") << i;
        }
    }
    EXPECT_GE(physicsSteps, 8);
    s_AnimationSteps.clear();
    DestroyObjectHighLevel(&animated);
    DestroyObjectHighLevel(clip);
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(GetAnimationStateNetworkProvider(), nullptr);
}

TEST(PlayerStartup, EachStartAndCleanUpRunsTheModulesStartUpAndShutDownArrays)
{
    LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
    const bool startedBefore = lifecycle.started;
    lifecycle.moduleStartup.Register(&CountModuleStartup);
    lifecycle.moduleShutdown.Register(&CountModuleShutdown);
    lifecycle.onceAtStart.Register(&CountStartOfTheRecord);

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
        EXPECT_EQ(s_ModuleStartups, round);
        EXPECT_EQ(s_ModuleShutdowns, round - 1);
        EXPECT_TRUE(lifecycle.started);
        EXPECT_EQ(s_StartsOfTheRecord, startedBefore ? 0 : 1);
        EXPECT_TRUE(PlayerCleanup(true));
        EXPECT_EQ(s_ModuleShutdowns, round);
        EXPECT_EQ(s_ModuleStartups, round);
    }
    // A clean-up without a start stops nothing.
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(s_ModuleShutdowns, 2);

    lifecycle.moduleStartup.Unregister(&CountModuleStartup);
    lifecycle.moduleShutdown.Unregister(&CountModuleShutdown);
    lifecycle.onceAtStart.Unregister(&CountStartOfTheRecord);
}
} // namespace

namespace
{
int s_TimeScaleZeroCalls = 0;
int s_ReentryAttempts = 0;

void CountTimeScaleZero()
{
    ++s_TimeScaleZeroCalls;
}

// Tries to run a frame from inside a frame.
void ReenterPlayerLoop()
{
    ++s_ReentryAttempts;
    PlayerLoop(true, true);
}

// Frames of the engine started on the built data: the hooks run at their points, a frame from
// inside a frame is refused, and the pacing follows the quality level and the target rate.
TEST(PlayerLoopFrames, FramesRunTheirStagesOnTheStartedEngine)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.onTimeScaleZero = &CountTimeScaleZero;
    TimeManager* time = GetTimeManager();
    ASSERT_NE(time, nullptr);
    time->SetTimeScale(0.5f);
    for (int i = 0; i < 3; ++i)
        PlayerLoop(true, true);
    EXPECT_EQ(s_TimeScaleZeroCalls, 0);
    time->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
        PlayerLoop(true, true);
    EXPECT_EQ(s_TimeScaleZeroCalls, 3);
    time->SetTimeScale(1.0f);
    hooks.onTimeScaleZero = nullptr;

    hooks.textUpdate = &ReenterPlayerLoop;
    {
        LogCapture capture;
        PlayerLoop(false, true);
        EXPECT_EQ(s_ReentryAttempts, 1);
        EXPECT_TRUE(Contains(capture.Text(), "An abnormal situation has occurred: the PlayerLoop internal function "
                                             "has been called recursively."))
            << capture.Text();
    }
    hooks.textUpdate = nullptr;

    // The built quality level ("Good") waits for one vertical blank: the screen's 60 Hz.
    EXPECT_EQ(GetEffectiveFrameRate(), 60);
    EXPECT_TRUE(PlayerCleanup(true));
    // Without quality settings the target decides: none means as fast as 1000 frames a second.
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetEffectiveFrameRate(), 1000);
    SetTargetFrameRate(45);
    EXPECT_EQ(GetEffectiveFrameRate(), 45);
    SetTargetFrameRate(5000);
    EXPECT_EQ(GetEffectiveFrameRate(), 1000);
    SetTargetFrameRate(-1);
}
} // namespace

namespace
{
std::vector<std::string> s_FrameSteps;

void RecordGIUpdate()
{
    s_FrameSteps.push_back("realtimeGIUpdate");
}

void RecordBeforeRendering()
{
    s_FrameSteps.push_back("canvasBeforeRendering1");
}

class RecordingReceiver : public IScriptMessageReceiver
{
public:
    bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr) override
    {
        s_FrameSteps.push_back(std::string(gameObject.GetName()) + "." + methodName);
        return true;
    }
};

// The frame delivers the queued native messages once, after the renderer-scene steps and before
// the canvas prepares rendering.
TEST(PlayerLoopFrames, DeliversTheQueuedScriptMessagesAtTheirPoint)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    CreateGameObject("Plugin Listener", "Transform", nullptr);
    RecordingReceiver receiver;
    SetScriptMessageReceiver(&receiver);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.realtimeGIUpdate = &RecordGIUpdate;
    hooks.canvasBeforeRendering1 = &RecordBeforeRendering;

    QueueScriptMessage("Plugin Listener", "OnAdLoaded", "banner");
    QueueScriptMessage("Plugin Listener", "OnAdClosed", "banner");
    PlayerLoop(false, true);
    EXPECT_EQ(s_FrameSteps, (std::vector<std::string>{"realtimeGIUpdate", "Plugin Listener.OnAdLoaded",
                                                      "Plugin Listener.OnAdClosed", "canvasBeforeRendering1"}));
    s_FrameSteps.clear();
    PlayerLoop(false, true);
    EXPECT_EQ(s_FrameSteps, (std::vector<std::string>{"realtimeGIUpdate", "canvasBeforeRendering1"}));

    hooks.realtimeGIUpdate = nullptr;
    hooks.canvasBeforeRendering1 = nullptr;
    SetScriptMessageReceiver(nullptr);
    s_FrameSteps.clear();
    EXPECT_TRUE(PlayerCleanup(true));
}

uint32_t s_SharedRenderersBeforeRendering = 0;

void CountSharedIntermediateRenderers()
{
    s_SharedRenderersBeforeRendering = GetRendererScene().GetIntermediateRenderers().GetCount();
}

// A renderer queued in the scene's shared list is there for every camera of the frame and goes
// with the frame's end, back to its pool.
TEST(PlayerLoopFrames, SharedIntermediateRenderersLastTheFrame)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.canvasBeforeRendering1 = &CountSharedIntermediateRenderers;
    IntermediateRendererPool& pool = CanvasBatchIntermediateRenderer::GetPool();
    const uint32_t live = pool.GetLiveCount();
    Matrix4x4f identity;
    identity.SetIdentity();
    ASSERT_NE(CreateCanvasBatchIntermediateRenderer(nullptr, nullptr, nullptr, 0, nullptr, identity, 0, AABB(),
                                                    PPtr<Mirel::Material>(), 0, 0, false, nullptr),
              nullptr);
    PlayerLoop(false, true);
    EXPECT_EQ(s_SharedRenderersBeforeRendering, 1u);
    EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(pool.GetLiveCount(), live);
    hooks.canvasBeforeRendering1 = nullptr;
    EXPECT_TRUE(PlayerCleanup(true));
}

// A service stand-in asked during a frame (here from its Update step) answers in the next frame's
// delivery, not in its own.
void AskTheRelaySenderOnce()
{
    static bool asked = false;
    if (!asked)
        Mirel::Services::SendToPluginRelay("OnRunStarted", "");
    asked = true;
}

TEST(PlayerLoopFrames, DeliversTheServiceAnswersInTheNextFrame)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    CreateGameObject(Mirel::Services::kPluginRelayObjectName, "Transform", nullptr);
    RecordingReceiver receiver;
    SetScriptMessageReceiver(&receiver);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.realtimeGIUpdate = &RecordGIUpdate;
    hooks.directorAfterUpdate = &AskTheRelaySenderOnce;

    PlayerLoop(false, true);
    EXPECT_EQ(s_FrameSteps, (std::vector<std::string>{"realtimeGIUpdate"}));
    s_FrameSteps.clear();
    PlayerLoop(false, true);
    const std::string answer = std::string(Mirel::Services::kPluginRelayObjectName) + ".OnRunStarted";
    EXPECT_EQ(s_FrameSteps, (std::vector<std::string>{"realtimeGIUpdate", answer}));

    hooks.realtimeGIUpdate = nullptr;
    hooks.directorAfterUpdate = nullptr;
    SetScriptMessageReceiver(nullptr);
    s_FrameSteps.clear();
    EXPECT_TRUE(PlayerCleanup(true));
}

// The engine's threads allocate once as they start (their temporary stacks), which may happen
// during the first frames: wait until no thread has allocated for a while.
void WaitUntilTheProcessStopsAllocating()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    uint64_t count = GetAllocationCount();
    Clock::time_point stableSince = Clock::now();
    while (Clock::now() < giveUp && Clock::now() - stableSince < std::chrono::milliseconds(250))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const uint64_t now = GetAllocationCount(); now != count)
        {
            count = now;
            stableSince = Clock::now();
        }
    }
}

// A steady frame of the started engine with 1,000 idle game objects allocates nothing through the
// memory manager (operator new is routed through it as well), neither on the main thread nor on
// any other, in the host's mode and in batch mode.
TEST(PlayerLoopFrames, AnEmptyFrameAllocatesNothing)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    for (int i = 0; i < 1000; ++i)
        CreateGameObject("Idle", "Transform", nullptr);
    // Warm: the first frames create what later frames only reuse.
    for (int i = 0; i < 5; ++i)
        PlayerLoop(false, true);
    WaitUntilTheProcessStopsAllocating();
    for (bool batchMode : {false, true})
    {
        SCOPED_TRACE(batchMode ? "batch mode" : "host mode");
        for (int frame = 0; frame < 5; ++frame)
        {
            const uint64_t process = GetAllocationCount();
            const uint64_t mainThread = GetThreadAllocationCount();
            PlayerLoop(batchMode, true);
            EXPECT_EQ(GetThreadAllocationCount() - mainThread, 0u) << "frame " << frame;
            EXPECT_EQ(GetAllocationCount() - process, 0u) << "frame " << frame;
        }
    }

    // The count sees what a frame's work allocates.
    GetPlayerLoopHooks().particlesUpdate = [] {
        std::string* volatile text = new std::string(64, 'x');
        delete text;
    };
    const uint64_t before = GetThreadAllocationCount();
    PlayerLoop(false, true);
    EXPECT_GE(GetThreadAllocationCount() - before, 2u);
    GetPlayerLoopHooks().particlesUpdate = nullptr;
    EXPECT_TRUE(PlayerCleanup(true));
}
} // namespace

/*
 * Checks the script-facing audio settings and clip calls against a live audio manager whose output
 * renders only when a test asks it to. The fixture starts the manager and puts it in the global
 * manager slot, where the static settings calls find it; a test empties that slot to see how they
 * answer without a system. Clip calls go through the script twin of a native clip, with a null
 * receiver and again after the native clip is destroyed. Several tests also capture the log,
 * because answering quietly is part of what they check.
 */
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/Subsystems/AudioScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Audio/AudioClip.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace audio_script_calls_tests
{
namespace
{
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;
using Settings = MirelEngine::AudioSettings;
using Failure = std::pair<std::string, std::string>;

// The audio manager on the hand-pumped null output, in its global slot.
class AudioScriptApiCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The output type has to be chosen before the manager initialises, since that step brings
        // up the sound system checked below.
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeNoSoundNRT, nullptr);
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        m_Manager->ResetToDefaults();
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        SetGlobalManager(kManagerAudioManager, m_Manager.get());
    }
    void TearDown() override
    {
        // The slot holds a bare pointer, so it is emptied before the manager it points to is
        // destroyed.
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeAutoDetect, nullptr);
    }

    std::unique_ptr<AudioManager> m_Manager;
};
} // namespace

TEST_F(AudioScriptApiCallsTest, SettingsAnswerFromTheManagerAndItsSystem)
{
    LogCapture log;
    uint32_t length = 0;
    int count = 0;
    ASSERT_EQ(m_Manager->GetFMODSystem()->getDSPBufferSize(&length, &count), Mirel::AudioKit::kOk);
    // Starting from -1 exposes a call that leaves its outputs untouched.
    int32_t bufferLength = -1;
    int32_t numBuffers = -1;
    Settings::GetDSPBufferSize(bufferLength, numBuffers);
    // Integers are widened to double, which holds 32-bit values exactly, so one table with plain
    // equality serves them and the clock. The clock is expected at 0 because no block has been
    // rendered yet.
    struct Case { const char* call; double got; double expected; };
    const Case cases[] = {
        {"driverCapabilities", double(Settings::get_driverCapabilities()), double(m_Manager->GetDriverSpeakerMode())},
        {"speakerMode", double(Settings::get_speakerMode()), 2.0},
        {"outputSampleRate", double(Settings::get_outputSampleRate()), 48000.0},
        {"dspTime", Settings::get_dspTime(), 0.0},
        {"GetDSPBufferSize length", double(bufferLength), double(length)},
        {"GetDSPBufferSize count", double(numBuffers), double(count)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.call;
    // Two zero lengths would agree in the table above, so the length must also be positive.
    EXPECT_GT(bufferLength, 0);
    EXPECT_EQ(log.Text(), "");
}

// Each hand-pumped block moves the script's DSP time on by its length over the output rate.
TEST_F(AudioScriptApiCallsTest, DspTimeAdvancesByOneBlockLengthOverTheRatePerBlock)
{
    int32_t blockLength = 0;
    int32_t blocks = 0;
    Settings::GetDSPBufferSize(blockLength, blocks);
    const double rate = Settings::get_outputSampleRate();
    ASSERT_GT(rate, 0.0);
    for (int block = 1; block <= 3; ++block)
    {
        ASSERT_EQ(m_Manager->GetFMODSystem()->RenderBlocks(1), Mirel::AudioKit::kOk);
        // With a block of 1024 frames at 48000 Hz, the third round expects 3 * 1024 / 48000 =
        // 0.064 seconds. The integer product is divided by a double, so no fraction is lost.
        EXPECT_DOUBLE_EQ(Settings::get_dspTime(), block * blockLength / rate) << block;
    }
}

// Without a kit system the rate is 0 and the buffer outputs keep their values; neither logs while
// audio is merely not set up.
TEST_F(AudioScriptApiCallsTest, WithoutASystemTheRateIsZeroAndTheOutputsAreLeft)
{
    // Only the slot is emptied. The fixture still owns the manager, and TearDown may clear the
    // slot a second time.
    SetGlobalManager(kManagerAudioManager, nullptr);
    LogCapture log;
    EXPECT_EQ(Settings::get_outputSampleRate(), 0);
    EXPECT_EQ(Settings::get_dspTime(), 0.0);
    // Two different non-zero values reveal a zeroed output as well as a swapped pair.
    int32_t bufferLength = 7;
    int32_t numBuffers = 9;
    Settings::GetDSPBufferSize(bufferLength, numBuffers);
    EXPECT_EQ(bufferLength, 7);
    EXPECT_EQ(numBuffers, 9);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioScriptApiCallsTest, ClipCallsReachTheClipAndANullOrDestroyedClipRaises)
{
    auto* native = static_cast<::AudioClip*>(ProduceObject(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(native, nullptr);
    native->ResetToDefaults();
    // Half a second of 16-bit mono at 48 kHz, with no sample data supplied: the length read back
    // below comes from this description alone.
    native->SetFormat(1, 48000, 16, 0.5f);
    Ref<MirelEngine::AudioClip> clip = Ref<MirelEngine::AudioClip>::FromObject(ObjectToScriptingObject(native));
    ASSERT_EQ(clip->GetRuntimeClass(), MirelEngine::AudioClip::StaticClass());
    // The tolerance of 0.0001 seconds is about 4.8 frames at 48 kHz.
    EXPECT_NEAR(clip->get_length(), 0.5f, 1e-4f);
    EXPECT_TRUE(clip->get_preloadAudioData());
    // A pre-loaded clip is not unloaded on request: it says so and stays as it was.
    {
        LogCapture log;
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_NE(log.Text().find("UnloadAudioData()"), std::string::npos) << log.Text();
    }
    EXPECT_NEAR(clip->get_length(), 0.5f, 1e-4f);

    using Twin = MirelEngine::AudioClip;
    // These static entry points take the receiver as a plain object pointer, so null can be passed
    // without calling a member function on it.
    const std::pair<const char*, std::function<void(System::Object*)>> calls[] = {
        {"get_length", [](System::Object* self) { Twin::s_GetLength(self); }},
        {"UnloadAudioData", [](System::Object* self) { Twin::s_UnloadAudioData(self); }},
        {"get_preloadAudioData", [](System::Object* self) { Twin::s_GetPreloadAudioData(self); }},
    };
    for (const auto& entry : calls)
        EXPECT_EQ(Raised([&] { entry.second(nullptr); }).first, "NullReferenceException") << entry.first;

    DestroySingleObject(native);
    // The twin outlives its native clip, so the receiver is not null this time; the exception has
    // to come from the native object being gone.
    for (const auto& entry : calls)
        EXPECT_EQ(Raised([&] { entry.second(clip.Get()); }).first, "NullReferenceException") << entry.first;
}

// The record of the methods native audio code calls back finds all three quietly, and is made
// again when the script manager refills its tables.
TEST_F(AudioScriptApiCallsTest, TheCallbackRecordFindsTheClipAndSettingsMethods)
{
    LogCapture log;
    const AudioScriptingClasses& record = GetAudioScriptingClasses();
    EXPECT_NE(record.invokePCMReaderCallback, nullptr);
    EXPECT_NE(record.invokePCMSetPositionCallback, nullptr);
    EXPECT_NE(record.invokeOnAudioConfigurationChanged, nullptr);
    RebuildAudioScriptingClasses();
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_NE(GetAudioScriptingClassesIfBuilt(), nullptr);
    EXPECT_NE(GetAudioScriptingClassesIfBuilt()->invokeOnAudioConfigurationChanged, nullptr);
    EXPECT_EQ(log.Text(), "");
}
} // namespace audio_script_calls_tests

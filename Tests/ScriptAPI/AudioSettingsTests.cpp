#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/Subsystems/AudioScripting.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audio_settings_tests
{
namespace
{
using Mirel::ScriptRuntime::Ref;
using Script = MirelEngine::AudioSettings;

// What the subscribed handler heard, one flag a notice.
std::vector<bool>& Heard()
{
    static std::vector<bool> s_Heard;
    return s_Heard;
}

void Hear(bool deviceWasChanged)
{
    Heard().push_back(deviceWasChanged);
}

// The audio manager on the hand-pumped null output, the bridge's invoker installed as the
// scripting runtime's start installs it, and one script handler subscribed.
class AudioScriptApiSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Heard().clear();
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeNoSoundNRT, nullptr);
        InstallAudioScripting();
        s_Handler = Script::AudioConfigurationChangeHandler::Bind<&Hear>();
        Script::add_OnAudioConfigurationChanged(s_Handler);
    }
    void TearDown() override
    {
        Script::remove_OnAudioConfigurationChanged(s_Handler);
        s_Handler = nullptr;
        SetAudioConfigurationScriptInvoker(nullptr);
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeAutoDetect, nullptr);
    }

    // Static, so that the collector sees it as a root.
    static inline Ref<Script::AudioConfigurationChangeHandler> s_Handler;
};
} // namespace

// The engine's table of script methods finds the notice's method, so the start-up logs no
// "Unable to find method" line for it.
TEST_F(AudioScriptApiSettingsTest, TheRequiredMethodIsFound)
{
    LogCapture log;
    RebuildCommonScriptingClasses();
    EXPECT_NE(GetCommonScriptingClasses().audioSettings_InvokeOnAudioConfigurationChanged, nullptr);
    EXPECT_EQ(log.Text().find("InvokeOnAudioConfigurationChanged"), std::string::npos) << log.Text();
}

// A device-list change reaches the handler with true once, at the next update; a full reset of
// the sound system reaches it with false; after unsubscribing nothing is heard.
TEST_F(AudioScriptApiSettingsTest, AHandlerHearsWhetherTheDeviceChanged)
{
    AudioManager manager(kMemDefault);
    manager.ResetToDefaults();
    manager.InitializeAfterLoad(0);
    ASSERT_NE(manager.GetFMODSystem(), nullptr);

    manager.GetFMODSystem()->SimulateDeviceListChange();
    manager.Update();
    manager.Update();
    EXPECT_EQ(Heard(), (std::vector<bool>{true}));

    manager.ShutdownReinitializeAndReload();
    EXPECT_EQ(Heard(), (std::vector<bool>{true, false}));

    Script::remove_OnAudioConfigurationChanged(s_Handler);
    manager.ShutdownReinitializeAndReload();
    EXPECT_EQ(Heard(), (std::vector<bool>{true, false}));
}
} // namespace audio_settings_tests

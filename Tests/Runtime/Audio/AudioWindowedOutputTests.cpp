// The audio manager as the windowed player runs it: an SDL window on an X server (a virtual one
// under xvfb-run), SDL's dummy audio driver behind the SDL output, the device thread registered
// through the mixer-thread hooks, and a device-list change as SDL reports it.
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

namespace Kit = Mirel::AudioKit;

std::mutex s_EventsLock;
std::vector<std::pair<std::string, std::thread::id>> s_MixerThreadEvents;
int s_ScriptCalls = 0;
bool s_LastDeviceWasChanged = false;

void RecordEvent(const char* name)
{
    std::lock_guard<std::mutex> lock(s_EventsLock);
    s_MixerThreadEvents.emplace_back(name, std::this_thread::get_id());
}

std::vector<std::pair<std::string, std::thread::id>> MixerThreadEvents()
{
    std::lock_guard<std::mutex> lock(s_EventsLock);
    return s_MixerThreadEvents;
}

// The window the player opens; skipped without an X server to open it on.
class WindowedAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no X server: " << SDL_GetError();
        m_Window = SDL_CreateWindow("Mirel audio", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240, 0);
        if (m_Window == nullptr)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            GTEST_SKIP() << "no window: " << SDL_GetError();
        }
        s_MixerThreadEvents.clear();
        s_ScriptCalls = 0;
        m_StartUpHooks = SetAudioMixerThreadHooks({[] { RecordEvent("started"); }, [] { RecordEvent("stopping"); }});
        SetAudioConfigurationScriptInvoker([](bool deviceWasChanged) {
            ++s_ScriptCalls;
            s_LastDeviceWasChanged = deviceWasChanged;
        });
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
    }
    void TearDown() override
    {
        if (m_Window == nullptr)
            return;
        SetAudioConfigurationScriptInvoker(nullptr);
        SetAudioMixerThreadHooks(m_StartUpHooks);
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_VIDEODRIVER");
    }

    // As the player's loop does each frame: SDL's queue emptied, then the audio update.
    static void Frame(AudioManager& manager)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
        {
        }
        manager.Update();
    }

    static bool WaitForClock(AudioManager& manager, uint64_t after)
    {
        for (int i = 0; i < 2000 && manager.GetDSPClock() <= after; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return manager.GetDSPClock() > after;
    }

    SDL_Window* m_Window = nullptr;
    AudioMixerThreadHooks m_StartUpHooks;
};

TEST_F(WindowedAudioTest, TheSdlOutputOpensAndClosesCleanlyAndADeviceListChangeTellsScriptsOnce)
{
    LogCapture log;
    {
        AudioManager manager(kMemDefault);
        manager.CheckConsistency();
        manager.InitializeAfterLoad(0);
        ASSERT_NE(manager.GetFMODSystem(), nullptr);
        Kit::OutputType output = Kit::kOutputTypeUnknown;
        manager.GetFMODSystem()->getOutput(&output);
        ASSERT_EQ(output, Kit::kOutputTypeSDL);
        ASSERT_TRUE(WaitForClock(manager, 0)) << "the device renders";
        for (int i = 0; i < 3; ++i)
            Frame(manager);
        EXPECT_EQ(s_ScriptCalls, 0) << "opening the device is no change of the device list";

        SDL_Event added{};
        added.type = SDL_AUDIODEVICEADDED;
        added.adevice.which = 0;
        added.adevice.iscapture = 0;
        ASSERT_EQ(SDL_PushEvent(&added), 1) << SDL_GetError();
        const uint64_t before = manager.GetDSPClock();
        for (int i = 0; i < 3; ++i)
            Frame(manager);
        EXPECT_EQ(s_ScriptCalls, 1);
        EXPECT_TRUE(s_LastDeviceWasChanged);
        manager.GetFMODSystem()->getOutput(&output);
        EXPECT_EQ(output, Kit::kOutputTypeSDL);
        EXPECT_TRUE(WaitForClock(manager, before)) << "the device renders again after the change";
    }
    EXPECT_EQ(log.Text(), "");

    // The change moved the output to the default device again: two device threads, each
    // registered on itself before it mixed and unregistered on itself as it ended.
    const auto events = MixerThreadEvents();
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].first, i % 2 == 0 ? "started" : "stopping") << i;
        EXPECT_NE(events[i].second, std::this_thread::get_id()) << i;
    }
    EXPECT_EQ(events[0].second, events[1].second);
    EXPECT_EQ(events[2].second, events[3].second);
}
} // namespace

// The kit's mixer thread as the engine starts it with the script runtime running: the SDL output's
// device thread (SDL's dummy driver) is registered with the collector before any unit runs on it.
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/System.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Audio/AudioManager.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

// The collector's thread calls are declared only for a threaded build, as the runtime uses it.
#define GC_THREADS
#include <gc/gc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
namespace Kit = Mirel::AudioKit;

// The object model and the script runtime as the player starts them, without player data; the
// test main has installed the engine's mixer-thread hooks.
class ScriptRuntimeEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        ASSERT_TRUE(Mirel::ScriptRuntime::RuntimeApiInitialize("Test Root Domain"));
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ScriptRuntimeEnvironment);

std::atomic<int> s_Blocks{0};
std::atomic<int> s_UnregisteredBlocks{0};

// What a script filter would need of the thread it runs on.
Kit::Result CheckRegistered(Kit::DSP*, float* in, float* out, uint32_t length, int inChannels, int)
{
    s_UnregisteredBlocks += GC_thread_is_registered() ? 0 : 1;
    ++s_Blocks;
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return Kit::kOk;
}

TEST(AudioMixerThreadScripting, TheSdlDeviceThreadIsRegisteredWithTheCollectorBeforeAUnitRunsOnIt)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetAudioOutputChoice(Kit::kOutputTypeSDL, nullptr);
    LogCapture log;
    {
        AudioManager manager(kMemDefault);
        manager.CheckConsistency();
        manager.InitializeAfterLoad(0);
        ASSERT_NE(manager.GetFMODSystem(), nullptr);
        Kit::DSPDescription description;
        std::strncpy(description.name, "Probe", sizeof(description.name) - 1);
        description.read = &CheckRegistered;
        Kit::DSP* unit = nullptr;
        ASSERT_EQ(manager.GetFMODSystem()->createDSP(&description, &unit), Kit::kOk);
        ASSERT_EQ(manager.GetChannelGroup_FMODMaster()->addDSP(unit), Kit::kOk);
        for (int i = 0; i < 2000 && s_Blocks.load() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A collection while the device thread mixes stops it with the others, as a registered thread.
        GC_gcollect();
        for (int i = 0; i < 2000 && s_Blocks.load() < 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(s_Blocks.load(), 8) << "the device renders";
        EXPECT_EQ(s_UnregisteredBlocks.load(), 0);
        unit->release();
    }
    EXPECT_EQ(log.Text(), "");
    SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
    unsetenv("SDL_AUDIODRIVER");
}
} // namespace

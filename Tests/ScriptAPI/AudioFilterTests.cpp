#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/ChannelGroup.h"
#include "Platform/AudioKit/DSP.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Subsystems/AudioScripting.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/Subsystems/ScriptAudioBufferProvider.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace audio_filter_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Kit = Mirel::AudioKit;
using SR::Ref;
using SR::TypeOf;
using Samples = SR::ManagedArray<float>;

// What the filter script saw, one entry a call: the array's address and length, the channels.
struct FilterCall
{
    uintptr_t array;
    int32_t length;
    int32_t channels;
};
std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_Calls;
    return s_Calls;
}

class HalvingFilter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(HalvingFilter, MirelEngine::MonoBehaviour, "Game", "HalvingFilter")
    void OnAudioFilterRead(Ref<Samples> data, int32_t channels)
    {
        FilterCalls().push_back({reinterpret_cast<uintptr_t>(data.Get()), data->GetLength(), channels});
        if (s_Halve)
        {
            for (float& sample : *data)
                sample *= 0.5f;
        }
    }
    static inline bool s_Halve = true;
};

void RegisterAudioFilterTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<HalvingFilter>(image);
}

constexpr int kLoopFrames = 1024;

// The manager on the hand-pumped WAV-file output with the bridge's filter road installed, the audio
// module in its slot, and a looping stereo ramp exactly one block long playing into the effects mix.
class AudioScriptApiFilterTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIAudioFilterTests.dll", &RegisterAudioFilterTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIAudioFilterTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }

    void SetUp() override
    {
        FilterCalls().clear();
        HalvingFilter::s_Halve = true;
        m_Path = AudioKitTest::TempPath("mirel-script-filter.wav");
        SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, m_Path.c_str());
        InstallAudioScripting();
        // The start-up's module stands aside for the test's own and comes back after it.
        m_StartupModule = GetAudioModule();
        SetAudioModule(&m_Module);
        m_Manager = std::make_unique<AudioManager>(kMemDefault);
        m_Manager->ResetToDefaults();
        m_Manager->InitializeAfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        SetGlobalManager(kManagerAudioManager, m_Manager.get());

        std::vector<double> ramp;
        for (int frame = 0; frame < kLoopFrames; ++frame)
        {
            ramp.push_back(-0.8 + 1.6 * frame / kLoopFrames);
            ramp.push_back(0.6 - 1.2 * frame / kLoopFrames);
        }
        const std::vector<uint8_t> bytes = AudioKitTest::MakeWav(2, 48000, 16, false, ramp);
        const Kit::CreateSoundExInfo info = AudioKitTest::MemoryInfo(bytes);
        Kit::System* system = m_Manager->GetFMODSystem();
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                      Kit::kModeOpenMemory | Kit::kMode2D | Kit::kModeCreateSample | Kit::kModeLoopNormal,
                                      &info, &m_Sound),
                  Kit::kOk);
        ASSERT_EQ(system->playSound(Kit::kChannelFree, m_Sound, true, &m_Channel), Kit::kOk);
        ASSERT_EQ(m_Channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), Kit::kOk);
        ASSERT_EQ(m_Channel->setPaused(false), Kit::kOk);
    }

    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectHighLevel(m_GameObject);
        m_GameObject = nullptr;
        if (m_Sound != nullptr)
            m_Sound->release();
        SetGlobalManager(kManagerAudioManager, nullptr);
        m_Manager.reset();
        SetAudioModule(m_StartupModule);
        SetAudioFilterScripting({});
        SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
        std::remove(m_Path.c_str());
    }

    // A game object with the filter script, then a listener, which takes the script's unit.
    MonoBehaviour& MakeListenerWithFilter()
    {
        m_GameObject = &CreateGameObjectFromScript("Ears");
        Ref<MirelEngine::GameObject> twin = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(m_GameObject));
        twin->AddComponent(TypeOf<HalvingFilter>());
        m_Listener = static_cast<AudioListener*>(AddComponent(*m_GameObject, AudioListener::kClassID));
        EXPECT_NE(m_Listener, nullptr);
        return *m_GameObject->QueryComponent<MonoBehaviour>();
    }

    AudioModule m_Module;
    IAudio* m_StartupModule = nullptr;
    std::unique_ptr<AudioManager> m_Manager;
    std::string m_Path;
    Kit::Sound* m_Sound = nullptr;
    Kit::Channel* m_Channel = nullptr;
    GameObject* m_GameObject = nullptr;
    AudioListener* m_Listener = nullptr;
};
} // namespace

// A block longer than the usual one gets an array of its own of exactly its size, the script sees
// every sample and the output is written in full and no further; the usual block then gets the
// cached array again.
TEST_F(AudioScriptApiFilterTest, ALongerBlockGetsALargerArrayOfItsOwn)
{
    MonoBehaviour& script = MakeListenerWithFilter();
    auto* unit = static_cast<Kit::DSP*>(script.GetExistingAudioFilterUnit());
    ASSERT_NE(unit, nullptr);
    const ScriptAudioBufferProvider* provider = m_Manager->PeekScriptBufferProvider();
    ASSERT_NE(provider, nullptr);
    const Kit::DSPReadCallback read = GetAudioFilterScripting().read;
    ASSERT_NE(read, nullptr);

    for (const uint32_t frames : {uint32_t(kLoopFrames) * 4, uint32_t(kLoopFrames)})
    {
        SCOPED_TRACE(frames);
        FilterCalls().clear();
        // Exactly sized, so that a write past the block is caught by the address checks.
        std::vector<float> in(size_t(frames) * 2);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(i % 97) / 97.0f;
        std::vector<float> out(in.size(), -1.0f);
        ASSERT_EQ(read(unit, in.data(), out.data(), frames, 2, 2), Kit::kOk);
        ASSERT_EQ(FilterCalls().size(), 1u);
        EXPECT_EQ(FilterCalls()[0].length, int32_t(in.size()));
        EXPECT_EQ(FilterCalls()[0].array == reinterpret_cast<uintptr_t>(provider->GetCachedArray()),
                  frames == uint32_t(kLoopFrames));
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], in[i] * 0.5f) << i;
    }
}

// With no cached array (audio disabled, or no system) a request still gets an array of its full
// length, so the filter's copy of the block stays inside it.
TEST(AudioScriptApiBufferProvider, WithoutACachedArrayARequestGetsItsFullLength)
{
    ASSERT_EQ(GetAudioManagerPtr(), nullptr);
    ScriptAudioBufferProvider provider;
    EXPECT_EQ(provider.GetCachedArray(), nullptr);
    Mutex::AutoLock lock(provider.GetFilterLock());
    for (const int32_t length : {0, 1, 2048})
        EXPECT_EQ(GetScriptingArrayLength(provider.GetFilterArray(length)), length) << length;
}

// The road from the mixer: a listener's halving script filter halves every sample of the rendered
// blocks in the written output, and every call of the usual block size gets the same array.
TEST_F(AudioScriptApiFilterTest, AListenersHalvingFilterHalvesEveryWrittenSample)
{
    MakeListenerWithFilter();
    constexpr int kBlocks = 4;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(m_Manager->GetFMODSystem()->RenderBlocks(kBlocks), Kit::kOk);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(FilterCalls().size(), size_t(kBlocks));
    for (const FilterCall& call : FilterCalls())
    {
        EXPECT_EQ(call.array, FilterCalls()[0].array);
        EXPECT_EQ(call.length, 2 * kLoopFrames);
        EXPECT_EQ(call.channels, 2);
    }
    // The blocks with their filter calls, on average; printed for the record.
    std::printf("script filter: %.3f ms a block\n", seconds * 1000.0 / kBlocks);

    // The output file is complete once the system is closed.
    DestroyObjectHighLevel(m_GameObject);
    m_GameObject = nullptr;
    m_Sound->release();
    m_Sound = nullptr;
    SetGlobalManager(kManagerAudioManager, nullptr);
    m_Manager.reset();
    int channels = 0;
    const std::vector<double> written = AudioKitTest::ReadWrittenSamples(m_Path, channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(written.size(), size_t(kBlocks) * kLoopFrames * 2);
    for (size_t i = 0; i < written.size(); ++i)
    {
        const size_t frame = (i / 2) % kLoopFrames;
        const double ramp = i % 2 == 0 ? -0.8 + 1.6 * double(frame) / kLoopFrames : 0.6 - 1.2 * double(frame) / kLoopFrames;
        // The stored 16-bit ramp as the kit reads it, halved, written as 16-bit.
        const double stored = std::round(ramp * 32767.0) / 32768.0;
        ASSERT_NEAR(written[i], 0.5 * stored * 32767.0, 1.0) << "sample " << i;
    }
}
} // namespace audio_filter_tests

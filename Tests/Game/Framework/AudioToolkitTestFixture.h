#pragma once

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The audio toolkit suites' fixture: the toolkit on a headless engine with a WAV-file audio output.

class AudioManager;
class AudioClip;
class Object;

// The audio toolkit on a headless engine: the framework's scene and frames, an audio manager on
// the hand-pumped WAV-file output at 48 kHz, clips from WAV files the fixture writes, audio-object
// templates (an audio source, the audio object, a pool marker) and a controller built inactive so
// that its data is complete when it wakes. One step is one frame of one output block, so the
// toolkit clock and the DSP clock go at the same rate.
namespace audio_toolkit_test
{
using Mirel::ScriptRuntime::Ref;

class AudioToolkitTest : public framework_test::FrameworkTest
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kBlock = 1024;
    static constexpr double kStepSeconds = double(kBlock) / double(kRate);

    AudioToolkitTest();
    ~AudioToolkitTest() override;

protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override;
    void TearDown() override;

    // A mono clip of the given samples (values in [-1, 1]).
    Ref<MirelEngine::AudioClip> MakeClip(const std::vector<double>& samples);
    Ref<MirelEngine::AudioClip> MakeConstantClip(size_t frames, double value)
    {
        return MakeClip(std::vector<double>(frames, value));
    }
    // An active template with an audio source that does not play on awake, an AudioObject and,
    // when pooled, a pool marker that replays the lifecycle messages.
    Ref<MirelEngine::GameObject> MakeTemplate(bool pooled = true);
    // The singleton controller with the template and one category "Effects" holding the items.
    Ref<Game::AudioController> MakeController(Ref<MirelEngine::GameObject> audioTemplate,
                                              std::initializer_list<Ref<Game::AudioItem>> items);
    // An item of the id whose sub-items are clips (kind 0).
    static Ref<Game::AudioItem> MakeItem(const char* id, std::initializer_list<Ref<MirelEngine::AudioClip>> clips);
    static Ref<System::String> Text(const char* text) { return System::String::New(text); }

    // Frames of one block each: the scripts, the audio manager's update, one block rendered.
    void Step(int count = 1);
    // Frames without rendering: the toolkit clock moves, the DSP clock does not.
    void FramesOnly(int count);
    // Closes the output and reads the mix: channel 0 of every frame written.
    std::vector<double> FinishAndRead();

    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<AudioManager> m_Manager;
    ::Object* m_ScriptManager = nullptr;
    std::vector<::Object*> m_Clips;
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>> m_Templates;
};
} // namespace audio_toolkit_test

// The manager's frame update of 100 playing 3D sources (spatial blend 1, logarithmic rolloff, each
// at its own position, the listener at the origin) against a plain loop that computes the same
// logarithmic rolloff and an equal-power pan for the same 100 positions into an array. The output
// is the hand-pumped null one and nothing is pumped, so the update mixes no blocks.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace Kit = Mirel::AudioKit;

constexpr int kSources = 100;
constexpr int kRate = 48000;
constexpr float kMinDistance = 2.0f;

// One second of a quiet tone, mono 16-bit at 48 kHz.
std::vector<uint8_t> ToneWav()
{
    const uint32_t frames = kRate;
    std::vector<uint8_t> file(44 + frames * 2);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    std::memcpy(file.data(), "RIFF", 4);
    put(4, uint32_t(file.size() - 8), 4);
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, kRate, 4);
    put(28, kRate * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(file.data() + 36, "data", 4);
    put(40, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        put(44 + size_t(i) * 2, uint32_t(uint16_t(int16_t(std::lround(3000.0 * std::sin(i * 0.0627))))), 2);
    return file;
}

// Spread around the listener on a spiral, from inside MinDistance out to 60 units, so that both
// the clamped and the falling part of the rolloff and every pan direction occur.
Vector3f SourcePosition(int i)
{
    const float angle = float(i) * 2.39996f;
    const float radius = 0.5f + 0.6f * float(i);
    return Vector3f(radius * std::cos(angle), 0.1f * float(i % 7) - 0.3f, radius * std::sin(angle));
}

// The reference: each position's rolloff gain (MinDistance / distance, clamped to 0..1) and its
// equal-power left and right gains from the direction's side component (the listener faces +z).
void PlainRolloffAndPan(const std::vector<Vector3f>& positions, std::vector<float>& gains)
{
    constexpr float kQuarterPi = 0.785398163f;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f& p = positions[i];
        const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const float rolloff = std::clamp(kMinDistance / std::max(distance, 0.000001f), 0.0f, 1.0f);
        const float pan = distance > 0.0f ? p.x / distance : 0.0f;
        const float angle = (pan + 1.0f) * kQuarterPi;
        gains[2 * i] = rolloff * std::cos(angle);
        gains[2 * i + 1] = rolloff * std::sin(angle);
    }
}

void SourceUpdateVersusPlainLoop(benchmark::State& state)
{
    StartEngineClasses();
    char pattern[] = "/tmp/audiosource-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
    {
        state.SkipWithError("no temporary folder for the clip");
        return;
    }
    const std::string folder = made;
    SetAudioDataRoots({folder});
    SetAudioOutputChoice(Kit::kOutputTypeNoSoundNRT, nullptr);
    auto manager = std::make_unique<AudioManager>(kMemDefault);
    manager->CheckConsistency();
    manager->InitializeAfterLoad(0);
    SetGlobalManager(kManagerAudioManager, manager.get());

    const std::vector<uint8_t> wav = ToneWav();
    const std::string path = folder + "/tone.wav";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetFormat(1, kRate, 16, 1.0f);
    clip->SetLoadSettings(SampleClip::kDecompressOnLoad, 0, true, false);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Size = wav.size();
    clip->SetResource(resource);
    clip->InitializeAfterLoad(0);

    std::vector<GameObject*> gameObjects;
    GameObject& ears = CreateGameObjectWithHideFlags("Ears", true, 0, "Transform", nullptr);
    gameObjects.push_back(&ears);
    AddComponent(ears, AudioListener::kClassID);

    std::vector<AudioSource*> sources;
    std::vector<Vector3f> positions;
    for (int i = 0; i < kSources; ++i)
    {
        // Set up inactive, so that the source does not play on awake before it has its clip.
        GameObject& speaker = CreateGameObjectWithHideFlags("Speaker", false, 0, "Transform", nullptr);
        gameObjects.push_back(&speaker);
        auto* source = static_cast<AudioSource*>(AddComponent(speaker, AudioSource::kClassID));
        source->SetPlayOnAwake(false);
        source->SetAudioClip(PPtr<AudioClip>(clip->GetInstanceID()));
        source->SetLoop(true);
        source->SetSpatialBlend(1.0f);
        source->SetRolloffMode(0);
        source->SetMinDistance(kMinDistance);
        positions.push_back(SourcePosition(i));
        speaker.GetTransform().SetPosition(positions.back());
        speaker.Activate();
        source->Play();
        sources.push_back(source);
    }
    manager->Update();
    int playing = 0;
    for (const AudioSource* source : sources)
        playing += source->IsPlaying() && source->GetMainChannel().Get() != nullptr;
    if (clip->GetLoadState() != SoundHandle::kLoaded || playing != kSources)
        state.SkipWithError("the 100 sources are not all playing on a channel");

    std::vector<float> gains(size_t(kSources) * 2);
    const uint64_t clock = manager->GetDSPClock();
    CompareWithReference(
        state, {.ours = "update", .reference = "plain", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds,
                .roundsPerIteration = 16},
        [&] { manager->Update(); },
        [&] {
            PlainRolloffAndPan(positions, gains);
            benchmark::DoNotOptimize(gains.data());
        });
    // The update walked the sources and mixed nothing.
    state.counters["blocks_mixed"] = double(manager->GetDSPClock() - clock);

    for (GameObject* gameObject : gameObjects)
        DestroyObjectHighLevel(gameObject);
    DestroySingleObject(clip);
    SetGlobalManager(kManagerAudioManager, nullptr);
    manager.reset();
    SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
    SetAudioDataRoots({});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
} // namespace

BENCHMARK(SourceUpdateVersusPlainLoop)->Unit(benchmark::kMicrosecond);

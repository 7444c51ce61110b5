// 1,000 plays of one audio id through the audio toolkit, each object taken from the pool and
// handed back, against instantiating the same audio-object template per play, starting its source
// with the clip and destroying it; and, as a further reference, the copies alone without a voice.
// Ratio = the toolkit's time / the copies-with-a-voice time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using SR::Ref;

// Serves both as the loop count of each timed block and as unitsPerRound below, so reported times
// stay per play if it changes.
constexpr int kPlays = 1000;
constexpr int kRate = 48000;

// Creates a native object and returns its script-side counterpart. The cast is unchecked, so it
// relies on the counterpart of a native GameObject being the script GameObject.
Ref<GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<GameObject>(static_cast<GameObject*>(ObjectToScriptingObject(&gameObject)));
}

// A short clip from a WAV file in a folder of its own.
Ref<MirelEngine::AudioClip> MakeClip()
{
    // Runs once per process, so later calls reuse the folder. mkdtemp writes the final name over
    // the X's, hence a writable array instead of a literal; it returns null on failure, and /tmp
    // is then used itself.
    static std::string folder = [] {
        char pattern[] = "/tmp/audio-benchmark-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made == nullptr ? "/tmp" : made);
    }();
    SetAudioDataRoots({folder});
    // 4,800 samples at 48,000 a second last 0.1 s, the length passed to SetFormat below. Channels,
    // rate and bit depth are repeated there too, so change both places together.
    const std::vector<uint8_t> wav = AudioKitTest::MakeWav(1, kRate, 16, false, std::vector<double>(4800, 0.25));
    const std::string path = folder + "/tick.wav";
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the clip is pointed at it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetFormat(1, kRate, 16, 0.1f);
    clip->SetLoadSettings(SampleClip::kDecompressOnLoad, 0, true, false);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    // The byte size of the whole file as written, not a sample count.
    resource.m_Size = wav.size();
    clip->SetResource(resource);
    clip->InitializeAfterLoad(0);
    return Ref<MirelEngine::AudioClip>::FromObject(ObjectToScriptingObject(clip));
}

// The timed copies read audioTemplate; plays go through the static AudioController::Play, so
// controller isn't read after setup.
struct Fixture
{
    Ref<GameObject> audioTemplate;
    Ref<Game::AudioController> controller;
};

// Everything is built on the first call and the same fixture is returned afterwards, so setup
// stays out of the timed blocks and the process is started only once.
Fixture& GetFixture()
{
    static Fixture fixture = [] {
        StartScriptAPIBenchmarkProcess("Audio Benchmarks", "AudioBenchmarks.dll", &Tarnwell::RegisterFrameworkClasses);
        RememberScriptingClassLookups();
        auto* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
        // The output type is chosen before the AudioManager is created and initialized.
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeNoSoundNRT, nullptr);
        auto* audio = new AudioManager(kMemDefault);
        audio->CheckConsistency();
        audio->InitializeAfterLoad(0);
        SetGlobalManager(kManagerAudioManager, audio);
        // Copies bind their scripts through the scripts' assets, which the script manager keeps.
        auto* manager =
            static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerMonoManager, manager);
        // These are the two script components the template carries. Another script added to the
        // template needs an entry here as well, or its copies have no asset to bind through.
        for (SR::RuntimeClass* klass : {Game::AudioObject::StaticClass(), Tarnwell::PoolableObject::StaticClass()})
            CreateMonoScriptForClass(klass)->Rebuild(klass);

        Fixture f;
        f.audioTemplate = MakeObject("Audio Object");
        // Components are added and configured while the object is inactive, so playOnAwake is
        // already off when it is activated below and a source starts only when told to.
        f.audioTemplate->SetActive(false);
        SR::RefCast<MirelEngine::AudioSource>(f.audioTemplate->AddComponent(SR::TypeOf<MirelEngine::AudioSource>()))
            ->set_playOnAwake(false);
        f.audioTemplate->AddComponent(SR::TypeOf<Game::AudioObject>());
        // The benchmark hands each object back before the next play, so it needs just one of these
        // at a time.
        SR::RefCast<Tarnwell::PoolableObject>(f.audioTemplate->AddComponent(SR::TypeOf<Tarnwell::PoolableObject>()))
            ->preloadAmount = 4;
        f.audioTemplate->SetActive(true);

        Ref<GameObject> holder = MakeObject("Audio");
        // Kept inactive until the template and the categories are in place, so that the controller
        // is activated with its complete setup.
        holder->SetActive(false);
        f.controller = SR::RefCast<Game::AudioController>(holder->AddComponent(SR::TypeOf<Game::AudioController>()));
        f.controller->audioObjectTemplate = f.audioTemplate;
        Ref<Game::AudioCategory> category = SR::New<Game::AudioCategory>(f.controller);
        category->name = System::String::New("Effects");
        Ref<Game::AudioItem> item = SR::New<Game::AudioItem>();
        // Must equal the id the benchmark plays. The chain to the sound is controller, category
        // "Effects", item "tick", its single sub-item, then the clip.
        item->id = System::String::New("tick");
        // The timed loop plays this id 1,000 times without waiting, so no minimum gap between
        // plays may apply.
        item->minReplayInterval = 0.0f;
        Ref<Game::AudioSubItem> sub = SR::New<Game::AudioSubItem>();
        sub->clip = MakeClip();
        item->subItems = Game::AudioItem::SubItemArray::New(1);
        (*item->subItems)[0] = sub;
        category->items = Game::AudioCategory::ItemArray::New(1);
        (*category->items)[0] = item;
        f.controller->categories = Game::AudioController::CategoryArray::New(1);
        (*f.controller->categories)[0] = category;
        holder->SetActive(true);
        return f;
    }();
    return fixture;
}

// Checks one play first, then times three variants in each iteration: pooled plays, copies that
// play, and bare copies.
void BM_PooledPlayAgainstInstantiate(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Created once out here, so making the string is not part of the measured cost.
    Ref<System::String> id = System::String::New("tick");
    Ref<Game::AudioObject> first = Game::AudioController::Play(id, MirelEngine::Vector3{}, nullptr);
    // The timed loop dereferences the result of Play without a check, so a play that yields
    // nothing has to end the run here.
    if (first.IsNull() || !first->IsPlaying())
    {
        state.SkipWithError("the toolkit did not play the item");
        return;
    }
    // Taken from the source the toolkit just played, so the reference plays the same clip. The
    // object is then handed back before timing starts.
    Ref<MirelEngine::AudioClip> clip = first->get_primarySource()->get_clip();
    first->DestroyAudioObject();
    BenchmarkComparison comparison(
        state, {.ours = "pooled_play", .reference = "instantiate_play_destroy", .unitsPerRound = kPlays});
    // The copies alone, without a voice: what the pool saves, for reading the ratio against.
    const int copiesOnly = comparison.AddReference("instantiate_destroy");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            for (int i = 0; i < kPlays; ++i)
                Game::AudioController::Play(id, MirelEngine::Vector3{}, nullptr)->DestroyAudioObject();
        });
        comparison.TimeReference([&] {
            for (int i = 0; i < kPlays; ++i)
            {
                Ref<GameObject> copy = MirelEngine::Object::Instantiate(f.audioTemplate);
                Ref<MirelEngine::AudioSource> source = copy->GetComponent<MirelEngine::AudioSource>();
                // The template's source was never given a clip, so each copy needs one before it
                // can play.
                source->set_clip(clip);
                source->AudioSourcePlay();
                // Destroys the copy on the spot, so that cost falls inside the timed block and
                // copies don't pile up over the 1,000 rounds.
                MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(copy.Get()), false);
            }
        });
        // The index sends this time to the second reference. The gap between the two references is
        // what fetching the source, setting the clip and starting it add.
        comparison.TimeReference(
            [&] {
                for (int i = 0; i < kPlays; ++i)
                {
                    Ref<GameObject> copy = MirelEngine::Object::Instantiate(f.audioTemplate);
                    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(copy.Get()), false);
                }
            },
            copiesOnly);
    }
    comparison.Report();
}
// A fixed count instead of a time-based one: 10 iterations of 1,000 make 10,000 plays per variant.
BENCHMARK(BM_PooledPlayAgainstInstantiate)->Iterations(10);
} // namespace

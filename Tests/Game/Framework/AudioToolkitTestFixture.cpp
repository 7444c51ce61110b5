/*
 * Runs the audio toolkit on a real AudioManager whose output goes to a WAV file in a temporary
 * folder, so that a test can check the mix sample by sample. SetUp starts the manager and the
 * scripts, the Make functions build clips, templates, items and a controller, and Step moves
 * frames and sound on together. FinishAndRead ends the recording and returns it. TearDown uses
 * m_Templates and m_Clips to find what the test made.
 */
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "Tests/Platform/AudioKit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>

namespace audio_toolkit_test
{
namespace SR = Mirel::ScriptRuntime;
namespace Kit = Mirel::AudioKit;

AudioToolkitTest::AudioToolkitTest() = default;
AudioToolkitTest::~AudioToolkitTest() = default;

void AudioToolkitTest::SetUp()
{
    FrameworkTest::SetUp();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/audio-toolkit-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_Folder = made;
    SetAudioDataRoots({m_Folder});
    m_Path = m_Folder + "/out.wav";
    // The output and its path must be set before the manager is initialised, which starts the
    // sound system on them.
    SetAudioOutputChoice(Kit::kOutputTypeWavWriterNRT, m_Path.c_str());
    m_Manager = std::make_unique<AudioManager>(kMemDefault);
    m_Manager->CheckConsistency();
    m_Manager->InitializeAfterLoad(0);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    SetGlobalManager(kManagerAudioManager, m_Manager.get());
    // Copies bind their scripts through the scripts' assets.
    m_ScriptManager = framework_test::StartScriptManagerFor(
        {Game::AudioObject::StaticClass(), Tarnwell::PoolableObject::StaticClass()});
    Game::AudioController::InitializeClassState();
}

void AudioToolkitTest::TearDown()
{
    // The copies the toolkit made go with the test, parked ones included. The pools' parking
    // objects are found first: a template's own audio object is live too and goes with the rest.
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>> parking;
    for (const Ref<MirelEngine::GameObject>& made : m_Templates)
    {
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(made.Get())))
            continue;
        Ref<Tarnwell::PoolableObject> marker = made->GetComponent<Tarnwell::PoolableObject>();
        if (marker.IsNull())
            continue;
        Ref<MirelEngine::Transform> parent = Tarnwell::ObjectSpawner::GetPool(marker)->get_ParkingParent();
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(parent.Get())))
            parking.push_back(parent->get_gameObject());
    }
    Ref<System::TypeArrayOf<Game::AudioObject>> live = Tarnwell::TypeRegistry::GetAll<Game::AudioObject>();
    // Destroying one object can take others below it along, so each is checked right before its
    // turn.
    for (int32_t i = 0; i < live->GetLength(); ++i)
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>((*live)[i].Get())))
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>((*live)[i]->get_gameObject().Get()), false);
    for (const Ref<MirelEngine::GameObject>& parent : parking)
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(parent.Get())))
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(parent.Get()), false);
    m_Templates.clear();
    // The pools are static and would carry references to destroyed objects into the next test.
    if (!Tarnwell::ObjectSpawner::pools.IsNull())
        Tarnwell::ObjectSpawner::pools->Clear();
    FrameworkTest::TearDown();
    framework_test::StopScriptManager(m_ScriptManager);
    // Does nothing if the test has already read the mix. Otherwise it deletes the manager here,
    // before the clips it may still be playing are destroyed.
    FinishAndRead();
    for (::Object* clip : m_Clips)
        DestroySingleObject(clip);
    m_Clips.clear();
    SetAudioOutputChoice(Kit::kOutputTypeAutoDetect, nullptr);
    SetAudioDataRoots({});
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
    Game::AudioController::InitializeClassState();
}

Ref<MirelEngine::AudioClip> AudioToolkitTest::MakeClip(const std::vector<double>& samples)
{
    const std::vector<uint8_t> wav = AudioKitTest::MakeWav(1, kRate, 16, false, samples);
    const std::string path = m_Folder + "/clip" + std::to_string(m_Clips.size()) + ".wav";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the clip is set up to load it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(clip, nullptr);
    m_Clips.push_back(clip);
    clip->SetName(("clip" + std::to_string(m_Clips.size())).c_str());
    clip->SetFormat(1, kRate, 16, float(samples.size()) / float(kRate));
    clip->SetLoadSettings(SampleClip::kDecompressOnLoad, 0, true, false);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Size = wav.size();
    clip->SetResource(resource);
    clip->InitializeAfterLoad(0);
    return Ref<MirelEngine::AudioClip>::FromObject(ObjectToScriptingObject(clip));
}

Ref<MirelEngine::GameObject> AudioToolkitTest::MakeTemplate(bool pooled)
{
    Ref<MirelEngine::GameObject> made = MakeGameObject("Audio Object");
    // Inactive while it is put together, so that its scripts wake only when the source and the
    // optional pool marker are in place.
    made->SetActive(false);
    Ref<MirelEngine::AudioSource> source = SR::RefCast<MirelEngine::AudioSource>(
        made->AddComponent(SR::TypeOf<MirelEngine::AudioSource>()));
    source->set_playOnAwake(false);
    AddScript<Game::AudioObject>(made);
    if (pooled)
        AddScript<Tarnwell::PoolableObject>(made)->capacity = 64;
    made->SetActive(true);
    m_Templates.push_back(made);
    return made;
}

Ref<Game::AudioItem> AudioToolkitTest::MakeItem(const char* id, std::initializer_list<Ref<MirelEngine::AudioClip>> clips)
{
    Ref<Game::AudioItem> item = SR::New<Game::AudioItem>();
    item->id = Text(id);
    item->subItems = Game::AudioItem::SubItemArray::New(int32_t(clips.size()));
    int32_t i = 0;
    for (const Ref<MirelEngine::AudioClip>& clip : clips)
    {
        Ref<Game::AudioSubItem> sub = SR::New<Game::AudioSubItem>();
        sub->clip = clip;
        (*item->subItems)[i++] = sub;
    }
    return item;
}

Ref<Game::AudioController> AudioToolkitTest::MakeController(Ref<MirelEngine::GameObject> audioTemplate,
                                                            std::initializer_list<Ref<Game::AudioItem>> items)
{
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Audio");
    // The controller must not wake before its template and categories are set, so the holder is
    // activated last.
    holder->SetActive(false);
    Ref<Game::AudioController> controller = AddScript<Game::AudioController>(holder);
    controller->audioObjectTemplate = audioTemplate;
    Ref<Game::AudioCategory> effects = SR::New<Game::AudioCategory>(controller);
    effects->name = Text("Effects");
    effects->items = Game::AudioCategory::ItemArray::New(int32_t(items.size()));
    int32_t i = 0;
    for (const Ref<Game::AudioItem>& item : items)
        (*effects->items)[i++] = item;
    controller->categories = Game::AudioController::CategoryArray::New(1);
    (*controller->categories)[0] = effects;
    holder->SetActive(true);
    return controller;
}

void AudioToolkitTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Scripts run first and the block is rendered last, so a step's sound can already carry
        // that step's changes. One step writes one block, which puts step 6, counted from 0, at
        // sample 6 * kBlock of the mix.
        m_Frames.Frame(kStepSeconds);
        m_Manager->Update();
        m_Manager->GetFMODSystem()->RenderBlocks(1);
    }
}

void AudioToolkitTest::FramesOnly(int count)
{
    // Time moves on for the scripts without any sound being written: 23 frames here and one Step
    // make 24 frames of a fade but a single block.
    for (int i = 0; i < count; ++i)
    {
        m_Frames.Frame(kStepSeconds);
        m_Manager->Update();
    }
}

// Gives the mix once per test and an empty list after that. Step must not follow it, as it deletes
// the manager that Step works on.
std::vector<double> AudioToolkitTest::FinishAndRead()
{
    if (m_Manager == nullptr)
        return {};
    SetGlobalManager(kManagerAudioManager, nullptr);
    // Deleting the manager closes the WAV file, so this comes before reading it. The global
    // pointer is cleared first so that nothing finds a manager being deleted.
    m_Manager.reset();
    int channels = 0;
    const std::vector<double> samples = AudioKitTest::ReadWrittenSamples(m_Path, channels);
    std::vector<double> first;
    // Without channels there is nothing to return, and the loop below would advance by 0 and never
    // end.
    if (channels <= 0)
        return first;
    // The channels are interleaved: with two of them this keeps samples 0, 2, 4 and so on, the
    // first channel alone.
    for (size_t i = 0; i < samples.size(); i += size_t(channels))
        first.push_back(samples[i]);
    return first;
}
} // namespace audio_toolkit_test
